#include "platform/widgets/VemoWidgetDisplayInfo.h"

#include <QtCore/QEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

const char *const VemoWidgetDisplayInfo::kDefaultProfileName = "sRGB IEC61966-2.1";

VemoWidgetDisplayInfo::VemoWidgetDisplayInfo(QWidget *window)
    : QObject(window)
    , mWidget(window)
    , mProfileName(QString::fromLatin1(kDefaultProfileName))
{
    if (!window)
        return;
    window->installEventFilter(this);
    followWindowHandle();
    resetToCurrentScreen();
}

QString VemoWidgetDisplayInfo::profileNameFor(const QScreen *screen) const
{
    const QString name = screen ? screen->name() : QString();
    return name.isEmpty() ? QString::fromLatin1(kDefaultProfileName) : name;
}

void VemoWidgetDisplayInfo::resetToCurrentScreen()
{
    mScreen = mWidget ? mWidget->screen() : nullptr;
    mProfileName = profileNameFor(mScreen);
}

void VemoWidgetDisplayInfo::followWindowHandle()
{
    QWidget *top = mWidget ? mWidget->window() : nullptr;
    QWindow *handle = top ? top->windowHandle() : nullptr;
    if (handle == mHandle)
        return;
    if (mHandle)
        disconnect(mHandle, nullptr, this, nullptr);
    mHandle = handle;
    if (handle) {
        connect(handle, &QWindow::screenChanged, this, &VemoWidgetDisplayInfo::screenDidChange);
        connect(handle, &QObject::destroyed, this, [this] { mHandle = nullptr; });
    }
}

void VemoWidgetDisplayInfo::screenDidChange(QScreen *screen)
{
    mScreen = screen;
    const QString name = profileNameFor(screen);
    if (name == mProfileName)
        return;
    mProfileName = name;
    emit displayProfileNameChanged(mProfileName);
}

bool VemoWidgetDisplayInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mWidget) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
        case QEvent::ParentChange:
        case QEvent::Move:
            // The native window appears with the first show; a move may put
            // the window onto another screen before the platform says so.
            followWindowHandle();
            if (mWidget->screen() != mScreen)
                screenDidChange(mWidget->screen());
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
