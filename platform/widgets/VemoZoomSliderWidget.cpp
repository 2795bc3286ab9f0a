#include "platform/widgets/VemoZoomSliderWidget.h"

#include "platform/widgets/VemoGlyphs.h"
#include "platform/widgets/VemoToolButton.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMenu>

VemoZoomSliderWidget::VemoZoomSliderWidget(QWidget *parent)
    : VemoStepSliderWidget(VemoGlyph::Minus, VemoGlyph::Plus, parent)
    , mShortcutButton(new VemoToolButton(this))
    , mChoices(new QActionGroup(this))
{
    mShortcutButton->setObjectName(QStringLiteral("zoomStopShortcutButton"));
    mShortcutButton->setPopupMode(QToolButton::MenuButtonPopup);
    mShortcutButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    mShortcutButton->setAutoRaise(false);
    mShortcutButton->setMinimumWidth(58);
    auto *menu = new QMenu(mShortcutButton);
    for (ZNCoreViewMode mode : ZNCoreViewModeShortcutChoices()) {
        QAction *action = menu->addAction(ZNCoreViewModeLabel(mode));
        action->setCheckable(true);
        action->setData(uint(mode));
        mChoices->addAction(action);
    }
    mShortcutButton->setMenu(menu);
    connect(mChoices, &QActionGroup::triggered, this,
            [this](QAction *action) { setZoomStopShortcut(ZNCoreViewMode(action->data().toUInt())); });
    connect(mShortcutButton, &QToolButton::clicked, this, [this] { emit zoomStopShortcutClicked(mShortcut); });
    rowLayout()->insertWidget(0, mShortcutButton);
    rowLayout()->insertSpacing(1, 4);
    setMinimumWidth(180);
    updateShortcutButton();
}

void VemoZoomSliderWidget::setZoomStopShortcut(ZNCoreViewMode mode)
{
    if (ZNCoreViewModeLabel(mode).isEmpty() || mode == mShortcut)
        return;
    mShortcut = mode;
    updateShortcutButton();
    emit zoomStopShortcutChanged(mode);
}

void VemoZoomSliderWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        updateShortcutButton();
    VemoStepSliderWidget::changeEvent(event);
}

void VemoZoomSliderWidget::updateShortcutButton()
{
    const QString label = ZNCoreViewModeLabel(mShortcut);
    mShortcutButton->setText(label);
    mShortcutButton->setToolTip(tr("Zoom to %1").arg(label));
    for (QAction *action : mChoices->actions()) {
        action->setText(ZNCoreViewModeLabel(ZNCoreViewMode(action->data().toUInt())));
        action->setChecked(action->data().toUInt() == uint(mShortcut));
    }
}
