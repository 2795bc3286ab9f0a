#pragma once

// The program's message box. It is a QMessageBox that can be answered without
// being shown:
//   - with a test responder set, the responder gets a description of the box
//     and its answer is taken as the button pressed;
//   - on a platform without a display ("offscreen") and without responder,
//     the box never waits: it answers with its default button (else Cancel,
//     No, a reject-role button, or the only button) and logs its text.
// The static forms and exec() go through the same path.

#include "platform/widgets/VemoMessageBoxRequest.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMessageBox>

#include <functional>

class QCheckBox;

class VemoMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    using Responder = std::function<int(VemoMessageBoxRequest &request)>;

    // With showDontShowAgain the box carries its own "Don't show this message
    // again" check box (see isDontShowMeThisAgainChecked).
    explicit VemoMessageBox(const QString &title = QString(), const QString &text = QString(),
                            StandardButtons buttons = NoButton, QWidget *parent = nullptr,
                            bool showDontShowAgain = false);
    // Window title, main text, informative text.
    VemoMessageBox(const QString &title, const QString &text, const QString &informativeText,
                   StandardButtons buttons = NoButton, QWidget *parent = nullptr,
                   bool showDontShowAgain = false);
    ~VemoMessageBox() override;

    // The box keeps the order in which buttons were added, so that a
    // responder's custom answer i means the i-th added button. Add buttons
    // through these (not through a QMessageBox pointer) to keep that order.
    void addButton(QAbstractButton *button, ButtonRole role);
    QPushButton *addButton(const QString &text, ButtonRole role);
    QPushButton *addButton(StandardButton button);
    // autoDefault false keeps the button from becoming the Enter default.
    QPushButton *addButton(const QString &text, ButtonRole role, bool autoDefault);

    bool isDontShowMeThisAgainChecked() const;
    void setDontShowMeThisAgainChecked(bool checked);

    int exec() override;

    static StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                   StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                  StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                   StandardButtons buttons = StandardButtons(Yes | No),
                                   StandardButton defaultButton = NoButton);
    static StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                      StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);

    // A question with a "Don't show this message again" box; dontShowAgain
    // gives the box's start state and receives its end state.
    static StandardButton questionWithDontShowAgain(QWidget *parent, const QString &title,
                                                    const QString &text, bool &dontShowAgain,
                                                    StandardButtons buttons = StandardButtons(Yes | No),
                                                    StandardButton defaultButton = NoButton);

    // Buttons with texts of the caller's choosing; the result is the index of
    // the pressed one, or -1 when the box was closed otherwise.
    static int custom(QWidget *parent, Icon icon, const QString &title, const QString &text,
                      const QStringList &buttonTexts, int defaultIndex = -1, int escapeIndex = -1);

    // Null removes the responder.
    static void setTestResponder(Responder responder);
    static bool hasTestResponder();
    // True when boxes are answered without being shown.
    static bool answersWithoutDialog();

private:
    static StandardButton ask(Icon icon, QWidget *parent, const QString &title, const QString &text,
                              StandardButtons buttons, StandardButton defaultButton);
    VemoMessageBoxRequest describe() const;
    int answerWithoutDialog();
    QList<QAbstractButton *> customButtonList() const;
    QCheckBox *answerCheckBox() const;

    QCheckBox *mDontShowAgain = nullptr;
    QList<QPointer<QAbstractButton>> mCustomButtons;
};
