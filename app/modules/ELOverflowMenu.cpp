#include "app/modules/ELOverflowMenu.h"

#include <QtCore/QEvent>

ELOverflowMenu::ELOverflowMenu(QWidget *button)
    : QMenu(button)
{
}

bool ELOverflowMenu::event(QEvent *event)
{
    // The button pops the menu up below itself; shift it right by the
    // button's width and up by its height.
    if (event->type() == QEvent::Show) {
        if (const QWidget *button = parentWidget())
            move(pos() + QPoint(button->width(), -button->height()));
    }
    return QMenu::event(event);
}
