#include "platform/widgets/VemoMenu.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QMouseEvent>

VemoMenu::VemoMenu(QWidget *parent)
    : QMenu(parent)
{
}

VemoMenu::VemoMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
}

void VemoMenu::setSubMenuTriggerEnabled(bool enabled)
{
    mSubMenuTrigger = enabled;
}

void VemoMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (mSubMenuTrigger && event->button() == Qt::LeftButton) {
        QAction *action = actionAt(event->position().toPoint());
        if (action && action->menu() && action->isEnabled()) {
            // Plain menus only open the sub-menu; here the entry is a
            // command as well.
            action->trigger();
            emit triggered(action);
            close();
            return;
        }
    }
    QMenu::mouseReleaseEvent(event);
}

void ZNWidgetsInitStyledMenu(QMenu *menu)
{
    if (!menu)
        return;
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    QPalette palette = menu->palette();
    palette.setColor(QPalette::Window, theme.paneBackgroundColor());
    palette.setColor(QPalette::WindowText, theme.windowTextColor());
    palette.setColor(QPalette::Highlight, theme.accentColor());
    palette.setColor(QPalette::HighlightedText, theme.highlightedTextColor());
    menu->setPalette(palette);
    menu->setSeparatorsCollapsible(true);
    menu->setToolTipsVisible(true);
}

VemoMenu *ZNWidgetsCreateStyledMenu(const QString &title, QWidget *parent)
{
    auto *menu = new VemoMenu(title, parent);
    ZNWidgetsInitStyledMenu(menu);
    return menu;
}
