#include "app/widgets/ELFilmstrip.h"

#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoFilmstripController.h"
#include "platform/widgets/VemoFilmstripTheme.h"

#include <QtWidgets/QWidget>

ELFilmstrip::ELFilmstrip(VemoFilmstrip *strip)
    : mStrip(strip)
{
    if (VemoFilmstripController *ctrl = controller())
        connect(ctrl, &VemoFilmstripController::rightClickSignal, this, &ELFilmstrip::onRightClickSlot);
}

ELFilmstrip::~ELFilmstrip() = default;

VemoFilmstrip *ELFilmstrip::strip() const
{
    return mStrip;
}

VemoFilmstripController *ELFilmstrip::controller() const
{
    return mStrip ? mStrip->controller() : nullptr;
}

void ELFilmstrip::setDisplayProfile(const QString &profileName)
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->setDisplayProfile(profileName);
}

void ELFilmstrip::setBrowserTheme(const VemoFilmstripTheme &theme)
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->setCellStyle(theme);
}

VemoFilmstripTheme ELFilmstrip::cellStyle() const
{
    VemoFilmstripController *ctrl = controller();
    return ctrl ? ctrl->getCellStyle() : VemoFilmstripTheme::createDefaultTheme();
}

bool ELFilmstrip::hasItems() const
{
    VemoFilmstripController *ctrl = controller();
    return !ctrl || !ctrl->sceneEmpty();
}

bool ELFilmstrip::selectAll()
{
    VemoFilmstripController *ctrl = controller();
    return ctrl && ctrl->selectAllBrowseItems();
}

bool ELFilmstrip::clearSelection()
{
    VemoFilmstripController *ctrl = controller();
    return ctrl && ctrl->clearSelectedBrowseItems();
}

void ELFilmstrip::deselectMostSelected()
{
    VemoFilmstripController *ctrl = controller();
    if (ctrl && ctrl->selectedCount() > 1)
        ctrl->deselectMostSelected();
}

void ELFilmstrip::selectPreviousItem()
{
    VemoFilmstripController *ctrl = controller();
    if (ctrl && mStrip->viewWidget() && mStrip->viewWidget()->isEnabled())
        ctrl->handleLeftArrowKeyDown();
}

void ELFilmstrip::selectNextItem()
{
    VemoFilmstripController *ctrl = controller();
    if (ctrl && mStrip->viewWidget() && mStrip->viewWidget()->isEnabled())
        ctrl->handleRightArrowKeyDown();
}

void ELFilmstrip::horizontallyCenterSelection()
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->horizontallyCenterSelection();
}

void ELFilmstrip::setSelectionChangePolicy(std::function<bool(int)> policy)
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->setSelectionChangePolicy(std::move(policy));
}

void ELFilmstrip::setKeyOverride(std::function<bool(QKeyEvent *)> keyOverride)
{
    if (VemoFilmstripController *ctrl = controller())
        ctrl->setKeyOverride(std::move(keyOverride));
}

void ELFilmstrip::setContext(const QString &context)
{
    VemoFilmstripController *ctrl = controller();
    if (!ctrl)
        return;
    ctrl->setContext(context);
    if (context.isEmpty()) {
        setSelectionChangePolicy({});
        return;
    }
    QPointer<VemoFilmstripController> guarded(ctrl);
    setSelectionChangePolicy([guarded](int change) {
        return !guarded || guarded->selectedCount() + change != 0;
    });
}

void ELFilmstrip::setVisibilityCallback(std::function<void(bool)> callback)
{
    mVisibilityCallback = std::move(callback);
}

void ELFilmstrip::notifyVisibilityChanged(bool visible)
{
    if (mVisibilityCallback)
        mVisibilityCallback(visible);
}

void ELFilmstrip::onRightClickSlot(QPoint posn)
{
    // The menu's entries belong to the active module; whoever builds the
    // menu listens for this.
    emit contextMenuRequested(posn);
}
