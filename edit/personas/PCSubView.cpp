#include "edit/personas/PCSubView.h"

#include "edit/controller/PCController.h"
#include "edit/panes/ZNCoreStackPane.h"
#include "edit/panes/ZNCoreStackPaneCtrlr.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/tyl/IZNModuleCtrlr.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoPaneControlsWidget.h"
#include "platform/widgets/VemoResetToolButton.h"
#include "platform/widgets/VemoTabbedWidget.h"

#include <QtCore/QSignalBlocker>

namespace {

constexpr int kErrMissing = 1026;

// The application's pane preferences: the host's own pane column carries
// them, so every pane column of the window keeps its state in one place.
IVemoPanePreferences *panePreferences(IZNModuleCtrlr *controller)
{
    TYLHost *host = controller ? controller->moduleHost() : nullptr;
    VemoPanes *browse = host ? host->browsePanes() : nullptr;
    return browse ? browse->preferences() : nullptr;
}

} // namespace

PCSubView::PCSubView()
    : mPaneCtrlr(new ZNCoreStackPaneCtrlr)
{
}

PCSubView::~PCSubView()
{
    if (mPaneCtrlr)
        mPaneCtrlr->Release();
    delete mControlsWidget.data();
}

int PCSubView::logFailure(int code, int line) const
{
    return ZNLogFailure(code, kLogSource, line);
}

PCController *PCSubView::editorController() const
{
    return dynamic_cast<PCController *>(mController);
}

int PCSubView::attach(VemoPanes *header, VemoPanes *filters, IZNModuleCtrlr *controller)
{
    mHeaderPanes = header;
    mFilterPanes = filters;
    mController = controller;
    if (IVemoPanePreferences *preferences = panePreferences(controller)) {
        if (header)
            header->setPreferences(preferences);
        if (filters)
            filters->setPreferences(preferences);
    }
    mPaneCtrlr->rebindAllPanes(editorController());
    mPaneCtrlr->setStackCtrlr(controller ? controller->currentStackCtrlr() : nullptr);
    mPaneCtrlr->setUndoStack(controller ? controller->moduleUndoStack() : nullptr);
    mPaneCtrlr->setGroupClassID(mGroupName);
    mPaneCtrlr->setPaneContainer(filters);
    mPaneCtrlr->setPersonalityID(QByteArray::fromStdString(mPersonaID));
    return 0;
}

int PCSubView::showPanes()
{
    mPaneCtrlr->showPanes();
    mPanesShown = true;
    return 0;
}

int PCSubView::hidePanes()
{
    mPaneCtrlr->removeAllPanes();
    mPanesShown = false;
    return 0;
}

int PCSubView::showControls(bool)
{
    if (mControlsWidget) {
        updateControlsWidget(mPaneCtrlr);
        return 0;
    }
    mControlsWidget = createControlsWidget(mPaneCtrlr);
    auto *controls = qobject_cast<VemoPaneControlsWidget *>(mControlsWidget.data());
    if (controls && mHeaderPanes) {
        const bool selectable = isControlsPaneSelectable();
        if (VemoPane *pane = mHeaderPanes->addControlsWidget(controls)) {
            pane->setPaneBorderStyle(1);
            pane->setSelectable(selectable);
            if (selectable) {
                pane->setPaneSelectionVisible(false);
                pane->setPaneHovered(false);
                const QSignalBlocker blocker(mHeaderPanes.data());
                mHeaderPanes->setSelectedPane(pane);
                pane->setPaneSelectionState(0);
            }
        }
    }
    if (mHeaderPanes)
        mHeaderPanes->setVisible(mControlsWidget != nullptr);
    return 0;
}

int PCSubView::clear()
{
    mPaneCtrlr->purgePanes();
    if (auto *controls = qobject_cast<ZNCoreStackPane *>(mControlsWidget.data()))
        controls->updateControlsFromBundle();
    mPopulated = false;
    return 0;
}

void PCSubView::applyEditorMode(int mode)
{
    const bool enabled = mode == 0;
    if (mHeaderPanes)
        mHeaderPanes->setEnabled(enabled);
    if (mFilterPanes) {
        for (int i = 0; i < mFilterPanes->paneCount(); ++i)
            mFilterPanes->paneAt(i)->setEnabled(enabled);
    }
}

int PCSubView::reattach()
{
    attach(mHeaderPanes, mFilterPanes, mController);
    return 0;
}

int PCSubView::reload(bool repopulate)
{
    if (int result = mPaneCtrlr->rebindPanes(); result != 0)
        return logFailure(result, __LINE__);
    updateControlsWidget(mPaneCtrlr);
    int result = 0;
    if (repopulate) {
        mPopulated = false;
        result = showControls(true);
    } else {
        result = addMissingPanes();
    }
    return logFailure(result, __LINE__);
}

bool PCSubView::isGroup(const QString &name) const
{
    return name == mGroupName;
}

int PCSubView::removePaneForNode(ZNCoreStackNode *node)
{
    if (!node)
        return logFailure(kErrMissing, __LINE__);
    return logFailure(mPaneCtrlr->removePaneForNode(node), __LINE__);
}

void PCSubView::refreshPanesForNode(ZNCoreStackNode *node)
{
    if (node)
        mPaneCtrlr->updatePanesFor(node);
}

int PCSubView::applyBundle(ZNCoreStackBundle *bundle, int index, bool createPaneWidget)
{
    if (!bundle)
        return logFailure(kErrMissing, __LINE__);
    return logFailure(mPaneCtrlr->insertPane(bundle, index, createPaneWidget), __LINE__);
}

int PCSubView::moveBundlePane(ZNCoreStackBundle *bundle, int index)
{
    if (!bundle)
        return logFailure(kErrMissing, __LINE__);
    if (!mPaneCtrlr->paneContainer())
        return 0;
    return logFailure(mPaneCtrlr->movePane(bundle, index), __LINE__);
}

int PCSubView::disableControls()
{
    if (mControlsWidget)
        mControlsWidget->setEnabled(false);
    return 0;
}

int PCSubView::enableControls()
{
    if (mControlsWidget)
        mControlsWidget->setEnabled(true);
    return 0;
}

void PCSubView::tabSelected(ActivationContext &context)
{
    activateForPersona(context);
    // The filter target follows the shown panes.
    if (context.controller)
        mPaneCtrlr->selectFirstPaneIfNone();
}

void PCSubView::activateForPersona(ActivationContext &context)
{
    if (context.currentPersonaID != mPersonaID) {
        if (context.controller && mPluginID)
            context.controller->switchToPlugin(mPluginID);
        if (context.tabs)
            context.tabs->selectTab(mTabName);
        if (context.host && mAnalyticsEvent)
            context.host->trackFeature(ZNCFStringToQString(mAnalyticsEvent));
    }
    if (!mResetName.isEmpty() && mControlsWidget) {
        if (auto *reset = mControlsWidget->findChild<VemoResetToolButton *>())
            reset->setToolTip(QStringLiteral("Reset ") + mResetName);
    }
    if (context.host)
        context.host->setTabVisible(QStringLiteral("Filters"), mShowFiltersTab);
}

void PCSubView::setSoloPaneEnabled(bool enabled)
{
    if (mFilterPanes)
        mFilterPanes->setSoloPaneEnabled(enabled);
}

void PCSubView::markTargetBundle(ZNCoreStackBundle *target)
{
    mPaneCtrlr->updateTargetPresentation(target);
    if (auto *controls = qobject_cast<ZNCoreStackPane *>(mControlsWidget.data()))
        controls->setTargetPresentation(controls->bundle() && controls->bundle() == target ? 1 : 0);
}

void PCSubView::updatePanes()
{
    for (int i = 0; i < mPaneCtrlr->paneCount(); ++i) {
        if (ZNCoreStackPane *pane = mPaneCtrlr->paneAt(i))
            pane->updateControlsFromBundle();
    }
    if (auto *controls = qobject_cast<ZNCoreStackPane *>(mControlsWidget.data()))
        controls->updateControlsFromBundle();
}
