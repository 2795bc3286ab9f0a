#include "platform/widgets/VemoToolbar.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QLayout>

VemoToolbar::VemoToolbar(Qt::Orientation orientation, QWidget *parent)
    : QToolBar(parent)
    , mGroup(new QButtonGroup(this))
{
    setOrientation(orientation);
    setMovable(false);
    setFloatable(false);
    setContentsMargins(0, 0, 0, 0);
    if (layout()) {
        layout()->setContentsMargins(0, 0, 0, 0);
        layout()->setSpacing(2);
    }
    setIconSize(QSize(20, 20));
    mGroup->setExclusive(true);
}

void VemoToolbar::addButton(QAbstractButton *button)
{
    insertButton(int(actions().size()), button);
}

void VemoToolbar::insertButton(int index, QAbstractButton *button)
{
    if (!button)
        return;
    const QList<QAction *> items = actions();
    QAction *before = index >= 0 && index < items.size() ? items[index] : nullptr;
    insertWidget(before, button);
    if (mGroupEnabled && button->isCheckable())
        mGroup->addButton(button);
}

void VemoToolbar::removeButton(QAbstractButton *button)
{
    if (!button)
        return;
    mGroup->removeButton(button);
    for (QAction *action : actions()) {
        if (widgetForAction(action) == button) {
            removeAction(action);
            break;
        }
    }
}

QList<QAbstractButton *> VemoToolbar::buttons() const
{
    QList<QAbstractButton *> result;
    for (QAction *action : actions())
        if (auto *button = qobject_cast<QAbstractButton *>(widgetForAction(action)))
            result.append(button);
    return result;
}

void VemoToolbar::setButtonGroupEnabled(bool enabled)
{
    if (enabled == mGroupEnabled)
        return;
    mGroupEnabled = enabled;
    for (QAbstractButton *button : buttons()) {
        if (!button->isCheckable())
            continue;
        if (enabled)
            mGroup->addButton(button);
        else
            mGroup->removeButton(button);
    }
}

void VemoToolbar::paintEvent(QPaintEvent *)
{
    // Nothing: the drawer or footer behind the well is the background.
}
