#include "platform/widgets/VemoMainWindow.h"

VemoMainWindow::VemoMainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
}

void VemoMainWindow::toggleFullScreen()
{
    if (windowState() & Qt::WindowFullScreen) {
        setWindowState(mStateBeforeFullScreen & ~Qt::WindowFullScreen);
        return;
    }
    mStateBeforeFullScreen = windowState() & ~Qt::WindowMinimized;
    setWindowState(mStateBeforeFullScreen | Qt::WindowFullScreen);
}

void VemoMainWindow::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
