#include "platform/widgets/VemoViewModeWidgetWithPopup.h"

#include "platform/widgets/VemoGlyphs.h"
#include "platform/widgets/VemoToolButton.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QMenu>

namespace {
constexpr int kModeCount = 5;
constexpr VemoGlyph kGlyphs[kModeCount] = {VemoGlyph::Grid, VemoGlyph::Detail, VemoGlyph::Filmstrip,
                                           VemoGlyph::Compare, VemoGlyph::Map};
const char *const kNames[kModeCount] = {
    QT_TRANSLATE_NOOP("VemoViewModeWidgetWithPopup", "Grid"),
    QT_TRANSLATE_NOOP("VemoViewModeWidgetWithPopup", "Detail"),
    QT_TRANSLATE_NOOP("VemoViewModeWidgetWithPopup", "Filmstrip"),
    QT_TRANSLATE_NOOP("VemoViewModeWidgetWithPopup", "Compare"),
    QT_TRANSLATE_NOOP("VemoViewModeWidgetWithPopup", "Map"),
};
} // namespace

VemoViewModeWidgetWithPopup::VemoViewModeWidgetWithPopup(QWidget *parent)
    : QWidget(parent)
    , mGroup(new QButtonGroup(this))
    , mPopupButton(new VemoToolButton(this))
    , mMenu(new QMenu(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int mode = 0; mode < kModeCount; ++mode) {
        auto *button = new VemoToolButton(this);
        button->setCheckable(true);
        button->setIconSize(QSize(16, 16));
        button->setIconTintingFlags(VemoToolButton::TintAll);
        button->setIcon(VemoGlyphIcon(kGlyphs[mode]));
        button->setButtonStyle(mode == 0 ? VemoToolButton::ButtonFirst
                               : mode == kModeCount - 1 ? VemoToolButton::ButtonLast
                                                        : VemoToolButton::ButtonMiddle);
        button->setFixedSize(28, 22);
        mGroup->addButton(button, mode);
        layout->addWidget(button);
    }
    mGroup->button(kViewModeGrid)->setChecked(true);
    connect(mGroup, &QButtonGroup::idClicked, this, [this](int id) { emit viewModeButtonClicked(ViewMode(id)); });

    mPopupButton->setObjectName(QStringLiteral("viewModePopupButton"));
    mPopupButton->setPopupMode(QToolButton::InstantPopup);
    mPopupButton->setIcon(VemoGlyphIcon(VemoGlyph::MenuArrow));
    mPopupButton->setIconTintingFlags(VemoToolButton::TintAll);
    mPopupButton->setIconSize(QSize(12, 12));
    mPopupButton->setFixedSize(16, 22);
    mPopupButton->setMenu(mMenu);
    layout->addSpacing(2);
    layout->addWidget(mPopupButton);
    connect(mMenu, &QMenu::aboutToShow, this, &VemoViewModeWidgetWithPopup::rebuildMenu);
    retranslate();
}

bool VemoViewModeWidgetWithPopup::usable(int mode) const
{
    QAbstractButton *button = mGroup->button(mode);
    return button && !button->isHidden() && button->isEnabled();
}

void VemoViewModeWidgetWithPopup::setCurrentOrLastButton(int mode, bool emitSignal)
{
    if (!usable(mode)) {
        mode = -1;
        for (int candidate = kModeCount - 1; candidate >= 0 && mode < 0; --candidate)
            if (usable(candidate))
                mode = candidate;
        if (mode < 0)
            return;
    }
    mGroup->button(mode)->setChecked(true);
    if (emitSignal)
        emit viewModeButtonClicked(ViewMode(mode));
}

ViewMode VemoViewModeWidgetWithPopup::currentViewMode() const
{
    const int id = mGroup->checkedId();
    return ViewMode(id < 0 ? kViewModeGrid : id);
}

void VemoViewModeWidgetWithPopup::setButtonVisible(ViewMode mode, bool visible)
{
    if (QAbstractButton *button = mGroup->button(mode))
        button->setVisible(visible);
}

bool VemoViewModeWidgetWithPopup::isButtonVisible(ViewMode mode) const
{
    QAbstractButton *button = mGroup->button(mode);
    return button && !button->isHidden();
}

void VemoViewModeWidgetWithPopup::setButtonEnabled(ViewMode mode, bool enabled)
{
    if (QAbstractButton *button = mGroup->button(mode))
        button->setEnabled(enabled);
}

VemoToolButton *VemoViewModeWidgetWithPopup::button(ViewMode mode) const
{
    return static_cast<VemoToolButton *>(mGroup->button(mode));
}

void VemoViewModeWidgetWithPopup::rebuildMenu()
{
    mMenu->clear();
    for (int mode = 0; mode < kModeCount; ++mode) {
        QAbstractButton *button = mGroup->button(mode);
        if (button->isHidden())
            continue;
        QAction *action = mMenu->addAction(button->icon(), button->toolTip());
        action->setCheckable(true);
        action->setChecked(button->isChecked());
        action->setEnabled(button->isEnabled());
        connect(action, &QAction::triggered, this, [this, mode] { setCurrentOrLastButton(mode, true); });
    }
}

void VemoViewModeWidgetWithPopup::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void VemoViewModeWidgetWithPopup::retranslate()
{
    for (int mode = 0; mode < kModeCount; ++mode)
        mGroup->button(mode)->setToolTip(tr(kNames[mode]));
    mPopupButton->setToolTip(tr("View modes"));
}
