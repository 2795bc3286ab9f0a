#include "edit/tools/PCToolController.h"

#include "edit/controller/PCController.h"
#include "edit/emitter/PCEmitter.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtWidgets/QApplication>

PCToolController::PCToolController()
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("mPanAndZoomToolButton"));
    button->setText(tr("Zoom"));
    button->setToolTip(tr("Pan and Zoom"));
    button->setCheckable(true);
    connect(button, &QToolButton::clicked, this, [this] { switchToTool(kToolPanAndZoom); });
    mPanAndZoomButton = button;
}

PCToolController::~PCToolController()
{
    // The button belongs to the tool well while it shows there; one never
    // placed is ours.
    if (mPanAndZoomButton && !mPanAndZoomButton->parent())
        delete mPanAndZoomButton;
}

QList<PCToolController::ToolGroup> PCToolController::toolGroups() const
{
    QList<ToolGroup> groups;
    if (mPanAndZoomButton)
        groups.append(ToolGroup{{{mPanAndZoomButton.data(), nullptr}}, tr("View")});
    return groups;
}

void PCToolController::activateDefaultTool()
{
    switchToTool(kToolPanAndZoom);
}

void PCToolController::deactivateTools()
{
    if (mCurrentTool != kToolNone)
        changeTool(kToolNone);
}

void PCToolController::switchToTool(int toolID)
{
    if (toolID == kToolPanAndZoom && toolID != mCurrentTool)
        changeTool(toolID);
}

void PCToolController::beginOneShotTool(int tool)
{
    endOneShotTool();
    mToolBeforeOneShot = mCurrentTool;
    changeTool(tool);
    mOneShotActive = true;
}

void PCToolController::endOneShotTool()
{
    if (mOneShotActive)
        changeTool(mToolBeforeOneShot);
    mOneShotActive = false;
}

void PCToolController::changeTool(int toolID)
{
    // Any selection while a run is on ends the run; whoever ran it learns
    // of it from the emitter.
    if (mOneShotActive) {
        mOneShotActive = false;
        if (PCEmitter *emitter = mController ? mController->emitter() : nullptr)
            emit emitter->clearOneShotToolSession();
    }
    emit toolAboutToChange();
    mCurrentTool = toolID;
    if (mPanAndZoomButton)
        mPanAndZoomButton->setChecked(toolID == kToolPanAndZoom);
    emit toolChanged(mToolMode);
}

void PCToolController::setToolMode(int mode, bool force)
{
    if (mode == mToolMode && !force)
        return;
    mToolMode = mode;
    emit toolChanged(mode);
}

// ---------------------------------------------------------------------------
// Zoom requests

namespace {

// The preview the editor shows: the controller's, else the host's.
ZNCoreViewController *editorViewController(PCController *controller)
{
    if (!controller)
        return nullptr;
    if (ZNCoreViewController *view = controller->viewController())
        return view;
    TYLHost *host = controller->host();
    return host ? host->activeViewController() : nullptr;
}

} // namespace

void PCToolController::zoomToMagnification(bool quiet, double magnification)
{
    if (currentToolAllowsZoom()) {
        if (ZNCoreViewController *view = editorViewController(mController))
            view->zoomToMag(magnification, true);
        return;
    }
    if (mCurrentTool == kToolCrop || quiet)
        return;
    ++mBeeps;
    QApplication::beep();
}

void PCToolController::zoomIn()
{
    if (!currentToolAllowsZoom()) {
        ++mBeeps;
        QApplication::beep();
        return;
    }
    if (ZNCoreViewController *view = editorViewController(mController))
        view->zoomIn(true);
}

void PCToolController::zoomOut()
{
    if (!currentToolAllowsZoom()) {
        ++mBeeps;
        QApplication::beep();
        return;
    }
    if (ZNCoreViewController *view = editorViewController(mController))
        view->zoomOut(true);
}

double PCToolController::currentMagnification() const
{
    ZNCoreViewController *view = editorViewController(mController);
    return view ? view->screenMag() : 0.0;
}
