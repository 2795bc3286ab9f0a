#pragma once

// Module tips: a short guided tour of a module, one tip after another, each
// pointing at widgets found by object name under the window the tips were
// set up for ("parentName:childName" names a child of a named widget).
// Before each tip the controller says which names it is about to point at,
// so that the module can bring hidden widgets forward first.
//
// Whether the user wants tips at all is asked by the application; until it
// installs its question, tips are not offered.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QLabel;

class VemoGettingStartedCtrlr : public QObject
{
    Q_OBJECT
public:
    struct TipInfo
    {
        QString title;
        QString text;
        QStringList objectNames;
        int arrowSide = 0;
        int flags = 0;
    };

    explicit VemoGettingStartedCtrlr(QObject *parent = nullptr);
    ~VemoGettingStartedCtrlr() override;

    void initialize(const QString &title, QWidget *window);
    void addTips(const std::vector<TipInfo> &tips);
    void clearTips() { mTips.clear(); }
    const std::vector<TipInfo> &tips() const { return mTips; }
    QString title() const { return mTitle; }
    QWidget *window() const { return mWindow; }

    // Starts the tour at its first tip; true when a tip was shown.
    bool run();
    // Moves on; the tour ends after the last tip.
    void next();
    void stop();
    bool isRunning() const { return mCurrent >= 0; }
    int currentTip() const { return mCurrent; }

    // The application's question whether the named module's tips may be
    // shown (asked once per user); none installed answers no.
    using AskHook = std::function<bool(const QString &moduleName)>;
    static void setAskHook(AskHook hook);
    static bool askShowModuleTips(const QString &moduleName);

signals:
    void aboutToEnterTip(QStringList &inNewObjectNames);

private:
    void showTip(int index);

    QString mTitle;
    QPointer<QWidget> mWindow;
    std::vector<TipInfo> mTips;
    int mCurrent = -1;
    QPointer<QWidget> mBubble;
};
