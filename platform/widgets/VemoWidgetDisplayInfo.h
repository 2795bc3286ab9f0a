#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QScreen>

class QWidget;

// Follows the screen that shows a widget's window and names the display
// profile of that screen: the screen's name, or the standard sRGB profile
// while no screen is known. A child of the watched widget.
class VemoWidgetDisplayInfo : public QObject
{
    Q_OBJECT
public:
    // The profile assumed while no screen is known.
    static const char *const kDefaultProfileName;

    explicit VemoWidgetDisplayInfo(QWidget *window);

    QString displayProfileName() const { return mProfileName; }
    QScreen *screen() const { return mScreen; }

public slots:
    // The window is on this screen now (null: unknown); emits
    // displayProfileNameChanged when the name differs from the last one.
    void screenDidChange(QScreen *screen);

signals:
    void displayProfileNameChanged(const QString &displayProfileName);

protected:
    // The profile name for a screen: its name, or the default profile for
    // no screen or an unnamed one.
    virtual QString profileNameFor(const QScreen *screen) const;
    // Takes the watched window's screen as the starting point; subclasses
    // that rename profiles call it from their constructor.
    void resetToCurrentScreen();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindowHandle();

    QPointer<QWidget> mWidget;
    QPointer<QScreen> mScreen;
    QObject *mHandle = nullptr;
    QString mProfileName;
};
