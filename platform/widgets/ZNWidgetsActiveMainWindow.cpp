#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

namespace {
// Climbs from a window to the main window that owns it (a dialog's parent
// chain leads to the window it was opened over).
QMainWindow *owningMainWindow(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *main = qobject_cast<QMainWindow *>(w->window()))
            return main;
        w = w->window();
    }
    return nullptr;
}
} // namespace

QWidget *ZNWidgetsActiveMainWindow()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    if (QMainWindow *main = owningMainWindow(QApplication::activeWindow()))
        return main;
    if (QMainWindow *main = owningMainWindow(QApplication::activeModalWidget()))
        return main;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *main = qobject_cast<QMainWindow *>(top);
        if (main && main->isVisible())
            return main;
    }
    return nullptr;
}
