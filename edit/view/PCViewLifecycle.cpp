// The view through one use of the edit module: attaching the controller,
// activation and deactivation, the panels' panes, the routing of stack and
// document changes, persona tabs, the event filter, the mask tools and the
// edit modes.

#include "edit/view/PCView.h"

#include "edit/controller/PCController.h"
#include "edit/emitter/PCEmitter.h"
#include "edit/module/PCDebugOptions.h"
#include "edit/panes/ZNCoreStackPaneCtrlr.h"
#include "edit/personas/PCSubView.h"
#include "edit/tools/PCToolController.h"
#include "edit/view/PCViewLayers.h"
#include "edit/view/PCViewLayersContainer.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNPreferenceKeys.h"
#include "platform/core/IZNPreferences.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/ZNQtStringUtils.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackChangeMsg.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLNavigatorCtrlr.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/widgets/VemoPanes.h"
#include "platform/widgets/VemoTabbedWidget.h"
#include "platform/widgets/VemoZoomSliderWidget.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNDelayedTimer.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QDockWidget>

#include <cmath>

namespace {

constexpr int kErrMalformed = 1005;
constexpr int kErrCancelled = 1007;

// The stack's group of that class, without making it.
ZNCoreStackGroup *existingGroup(ZNCoreStackCtrlr *stack, const char *classID)
{
    return stack ? stack->groupWithClassID(QString::fromLatin1(classID)) : nullptr;
}

} // namespace

void PCView::targetingLog(const QString &line) const
{
    if (pcDebugOptions().logUITargeting)
        ZNQtStringUtils::ZNLogQString(line);
}

ZNCoreViewController *PCView::viewController() const
{
    if (mController && mController->viewController())
        return mController->viewController();
    return mHost ? mHost->activeViewController() : nullptr;
}

QWidget *PCView::previewWidget() const
{
    if (mController && mController->viewWidget())
        return mController->viewWidget();
    ZNCoreViewController *view = viewController();
    return view ? view->view() : nullptr;
}

// ---------------------------------------------------------------------------
// Attaching and tearing down

int PCView::attachController(PCController *controller, QObject *parent)
{
    if (!controller)
        return fail(kErrMalformed, __LINE__);
    setParent(parent);
    if (controller != mController) {
        controller->AddRef();
        if (mController)
            mController->Release();
        mController = controller;
    }
    mToolController = controller->toolController();
    mEmitter = controller->emitter();
    mHost = controller->host();
    mMainWindow = mHost ? mHost->mainWidget() : nullptr;

    for (auto &[name, panel] : mPanels) {
        const auto it = mPersonaPages.find(panel->panelIndex());
        if (it == mPersonaPages.end())
            continue;   // no page: the persona was registered too late
        if (const int result = panel->attach(it->second.fixedPanes, it->second.scrolledPanes, controller))
            fail(result, __LINE__);
        if (it->second.scrolledPanes)
            it->second.scrolledPanes->installEventFilter(this);
    }
    if (layersAllowed())
        mLayers->setController(controller);
    if (mEmitter && controller->maskModeNotificationsEnabled())
        connect(mEmitter, &PCEmitter::maskModeAltered, this, &PCView::onMaskModeAltered, Qt::UniqueConnection);
    return 0;
}

void PCView::teardown(bool)
{
    if (mHost) {
        for (auto &[index, page] : mPersonaPages) {
            if (page.scrolledPanes)
                page.scrolledPanes->removeEventFilter(this);
        }
    }
    delete mUndoDockWidget.data();
    delete mOverrideUndoDockWidget.data();
    if (mEmitter)
        disconnect(mEmitter, &PCEmitter::maskModeAltered, this, &PCView::onMaskModeAltered);
    if (layersAllowed())
        mLayers->detach();
    if (mController) {
        PCController *controller = mController;
        mController = nullptr;
        controller->Release();
    }
    mToolController = nullptr;
    mEmitter = nullptr;
    mHost = nullptr;
    mMainWindow = nullptr;
}

// ---------------------------------------------------------------------------
// Activation

int PCView::activate(const std::string &pluginID)
{
    mCurrentPanelName = pluginID;
    if (mHost)
        mHost->installPreviewOverlay();
    PCDeferredJobMgr::sharedInstance()->setCanRunJobs(this);
    if (mHost) {
        mHost->setLeftTabVisible(QStringLiteral("Browse"), false);
        mHost->setLeftTabVisible(QStringLiteral("My Catalogs"), false);
        mHost->setLeftTabVisible(QStringLiteral("Presets"), true);
        mHost->setLeftTabVisible(QStringLiteral("Filters"), false);
        mHost->setLeftTabsCollapsible(true);
        if (TYLNavigatorCtrlr *navigator = mHost->navigatorController())
            navigator->showEditTabs();
        mHost->setDisplayMode(kDisplaySingle, true);
    }
    if (mPersonaTabs)
        connect(mPersonaTabs, &VemoTabbedWidget::tabSelected, this, &PCView::stackTabSelected, Qt::UniqueConnection);

    ZNCoreViewController *view = viewController();
    double fitMag = 0.0;
    if (view) {
        int stored = 0;
        IZNPreferences *preferences = mHost ? mHost->preferences() : nullptr;
        if (!preferences || preferences->intValue(QString::fromLatin1(ZNPreferenceKeys::kLastPreviewZoom), stored) != 0
            || stored < 0)
            stored = 0;
        const double magnification = double(stored) / 100.0;
        view->setViewMag(magnification);
        if (magnification == 0.0 && view->view()) {
            const QSize size = view->view()->imageSize();
            view->setViewCenterRI(QPointF(size.width() * 0.5, size.height() * 0.5));
        }
        fitMag = view->calcFitMag();
    }
    if (VemoZoomSliderWidget *slider = mHost ? mHost->zoomSlider() : nullptr) {
        const bool blocked = slider->blockSignals(true);
        slider->setRange(int(fitMag * 100.0), 400);
        slider->setPageStep(25);
        slider->setToolTip(tr("Set the preview magnification"));
        mActiveConnections.append(connect(slider, &VemoStepSliderWidget::sliderPressed, this, &PCView::onZoomSliderPressed));
        mActiveConnections.append(connect(slider, &VemoStepSliderWidget::sliderMoved, this, &PCView::onZoomSliderMoved));
        mActiveConnections.append(
            connect(slider, &VemoStepSliderWidget::sliderReleased, this, &PCView::onZoomSliderReleased));
        mActiveConnections.append(connect(slider, &VemoStepSliderWidget::didStep, this, &PCView::onZoomSliderDidStep));
        slider->blockSignals(blocked);
    }
    if (QWidget *preview = previewWidget()) {
        preview->installEventFilter(this);
        mFilteredPreview = preview;
    }
    connectViewSignals();
    for (auto &[name, panel] : mPanels)
        panel->enableControls();
    if (mPersonaTabs)
        mPersonaTabs->setEnabled(true);
    mActive = true;
    return 0;
}

void PCView::connectViewSignals()
{
    ZNCoreViewController *view = viewController();
    if (!view)
        return;
    mConnectedViewController = view;
    mActiveConnections.append(connect(view, &ZNCoreViewController::keyPressEventSignal, this, &PCView::onKeyPressedEvent));
    mActiveConnections.append(
        connect(view, &ZNCoreViewController::keyReleaseEventSignal, this, &PCView::onKeyReleaseEvent));
    mActiveConnections.append(connect(view, &ZNCoreViewController::roiChangedRI, this, &PCView::onROIChangedRI));
    mActiveConnections.append(
        connect(view, &ZNCoreViewController::viewWillResizeSignal, this, &PCView::onViewWillResize));
    mActiveConnections.append(connect(view, &ZNCoreViewController::viewDidResizeSignal, this, &PCView::onViewDidResize));
}

void PCView::disconnectViewSignals()
{
    for (const QMetaObject::Connection &connection : std::as_const(mActiveConnections))
        disconnect(connection);
    mActiveConnections.clear();
    if (mPersonaTabs)
        disconnect(mPersonaTabs, &VemoTabbedWidget::tabSelected, this, &PCView::stackTabSelected);
    mConnectedViewController = nullptr;
}

int PCView::deactivate()
{
    PCDeferredJobMgr::sharedInstance()->shutdown();
    if (ZNCoreViewController *view = viewController()) {
        if (singleToolProduct()) {
            view->zoomToFit(false);
        } else if (IZNPreferences *preferences = mHost ? mHost->preferences() : nullptr) {
            preferences->setIntValue(QString::fromLatin1(ZNPreferenceKeys::kLastPreviewZoom),
                                     uint32_t(view->viewMag() * 100.0));
        }
    }
    if (mFilteredPreview)
        mFilteredPreview->removeEventFilter(this);
    mFilteredPreview = nullptr;
    disconnectViewSignals();
    if (mHost)
        mHost->removePreviewOverlay();
    // A region change still settling ends now rather than never.
    if (mZoomSyncTimer->isActive() && mController)
        mController->endDenoiseROIChange();
    mZoomSyncTimer->stop();
    for (auto &[name, panel] : mPanels)
        panel->disableControls();
    if (mPersonaTabs)
        mPersonaTabs->setEnabled(false);
    mActive = false;
    return 0;
}

// ---------------------------------------------------------------------------
// The panels' panes

int PCView::createPanels()
{
    mPanelsCreated = false;
    for (auto &[name, panel] : mPanels) {
        if (const int result = panel->showControls(false))
            return fail(result, __LINE__);
    }
    if (layersAllowed()) {
        if (const int result = mLayers->loadLayers())
            return fail(result, __LINE__);
    }
    mPanelsCreated = true;
    return 0;
}

int PCView::showPanels(TYLHost *)
{
    for (auto &[name, panel] : mPanels)
        panel->showPanes();
    mPanelsShown = true;
    if (layersAllowed()) {
        if (const int result = mLayers->showLayers())
            return fail(result, __LINE__);
    }
    ZNCoreStackCtrlr *stack = mController ? mController->currentStackCtrlr() : nullptr;
    if (ZNCoreStackBundle *target = stack ? stack->targetBundle() : nullptr)
        updateMaskToolsForTarget(target);
    if (mEmitter)
        emit mEmitter->selectPanAndZoomTool();
    return 0;
}

int PCView::hidePanels(TYLHost *)
{
    for (auto &[name, panel] : mPanels)
        panel->hidePanes();
    mPanelsShown = false;
    return fail(mLayers->hideLayers(), __LINE__);
}

int PCView::removePanels()
{
    mPanelsCreated = false;
    for (auto &[name, panel] : mPanels)
        panel->clear();
    return fail(mLayers->clearLayers(), __LINE__);
}

int PCView::rebindPanels(ZNCoreStackCtrlr *)
{
    // Each panel binds to the stack its controller reports, which is the
    // one handed here.
    for (auto &[name, panel] : mPanels)
        panel->hidePanes();
    for (auto &[name, panel] : mPanels)
        panel->clear();
    for (auto &[name, panel] : mPanels)
        panel->reattach();
    for (auto &[name, panel] : mPanels) {
        if (const int result = panel->showControls(false)) {
            fail(result, __LINE__);
            break;
        }
    }
    for (auto &[name, panel] : mPanels)
        panel->showPanes();
    return 0;
}

int PCView::resetPanels(bool flag)
{
    for (auto &[name, panel] : mPanels) {
        if (const int result = panel->reload(flag))
            return fail(result, __LINE__);
    }
    if (layersAllowed()) {
        if (const int result = mLayers->refreshLayerPanes())
            return fail(result, __LINE__);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Change routing

int PCView::insertPaneFor(const QString &groupID, ZNCoreStackNode *node, int index)
{
    PCSubView *panel = panelForGroup(groupID);
    auto *bundle = dynamic_cast<ZNCoreStackBundle *>(node);
    return panel ? fail(panel->applyBundle(bundle, index, true), __LINE__) : 0;
}

int PCView::removePaneFor(const QString &groupID, ZNCoreStackNode *node)
{
    PCSubView *panel = panelForGroup(groupID);
    return panel ? fail(panel->removePaneForNode(node), __LINE__) : 0;
}

int PCView::movePaneFor(const QString &groupID, ZNCoreStackNode *node, int index)
{
    PCSubView *panel = panelForGroup(groupID);
    auto *bundle = dynamic_cast<ZNCoreStackBundle *>(node);
    return panel ? fail(panel->moveBundlePane(bundle, index), __LINE__) : 0;
}

int PCView::updatePanesFor(const QString &groupID, ZNCoreStackNode *node)
{
    if (PCSubView *panel = panelForGroup(groupID)) {
        panel->refreshPanesForNode(node);
    } else if (groupID == QLatin1String(PCModel::kGroupOverallSettings)) {
        for (auto &[name, each] : mPanels) {
            if (each->isEffects()) {
                each->updatePanes();
                break;
            }
        }
    } else if (groupID == QLatin1String(PCModel::kGroupLayer) && layersAllowed()) {
        mLayers->updateLayerPane(node);
    }
    if (mController)
        mController->closePropertiesForNode(node);
    return 0;
}

int PCView::stackModelDidChange(ZNCoreStackChangeMsg *inMsg)
{
    if (!inMsg)
        return 0;
    PCSubView *panel = currentPanel();
    ZNCoreStackPaneCtrlr *paneCtrlr = panel ? panel->paneCtrlr() : nullptr;
    const int targetKind = inMsg->requestedTargetKind();
    ZNCoreStackNode *targetNode = inMsg->requestedTarget();

    const bool snapshot = inMsg->context() == QLatin1String(PCStackCtrlr::kApplySnapShotMsg);
    const bool restoreAutoSelect = snapshot && paneCtrlr;
    const bool autoSelect = paneCtrlr && paneCtrlr->autoSelectPane();
    if (restoreAutoSelect)
        paneCtrlr->setAutoSelectPane(false);

    int result = 0;
    bool structural = false;
    for (const ZNCoreStackChange &change : inMsg->changes()) {
        ZNCoreStackNode *node = change.node.get();
        if (!node || node->temporary())
            continue;
        switch (change.kind) {
        case ZNCoreStackChange::kRemoved:
            result = removePaneFor(change.groupID, node);
            structural = true;
            break;
        case ZNCoreStackChange::kInserted: {
            const int position = node->parent() ? node->parent()->indexOfNode(node) : change.index;
            result = insertPaneFor(change.groupID, node, position);
            structural = true;
            int found = -1;
            if (result == 0 && snapshot && !targetNode && paneCtrlr && change.groupID == paneCtrlr->groupClassID()
                && paneCtrlr->findPaneForBundle(node, found))
                targetNode = node;
            break;
        }
        case ZNCoreStackChange::kChanged:
            updatePanesFor(change.groupID, node);
            break;
        case ZNCoreStackChange::kMoved:
            result = movePaneFor(change.groupID, node, change.index);
            break;
        default:
            break;
        }
        if (result != 0)
            break;
    }
    if (result == 0)
        result = fail(mLayers->processStackChange(*inMsg), __LINE__);
    if (restoreAutoSelect)
        paneCtrlr->setAutoSelectPane(autoSelect);
    if (result != 0)
        return result;

    if (!mController)
        return 0;
    bool taken = false;
    if (targetKind != ZNCoreStackChangeMsg::kTargetNone)
        taken = mController->applyRequestedPaneTarget(targetKind, targetNode);
    if (taken && paneCtrlr) {
        const QSignalBlocker blocker(paneCtrlr);
        paneCtrlr->setSelectedPaneForNode(targetNode, true);
    } else if (!taken && paneCtrlr && mController->paneTargetInvalidated()) {
        targetingLog(QStringLiteral("Filter targeting: recovering invalidated target for active pane group=%1")
                         .arg(paneCtrlr->groupClassID()));
        mController->ensurePaneTarget(paneCtrlr);
    }
    if (structural) {
        targetingLog(QStringLiteral("Filter targeting: refreshing pane presentation after structural stack change"));
        mController->refreshPaneTargeting();
    }
    return 0;
}

int PCView::handleDocModelChange(const PCDocModelChangeMsg &msg)
{
    ZNCoreStackDocCtrlr *doc = mController ? mController->docCtrlr() : nullptr;
    ZNCoreStackLayer *target = doc ? doc->targetLayer() : nullptr;
    if (layersAllowed()) {
        if (const int result = mLayers->processDocModelChange(msg))
            return fail(result, __LINE__);
    }
    bool targetChanged = false;
    for (const PCDocModelChange &change : msg.changes) {
        switch (change.kind) {
        case 2:
            if (mController && mController->isDocLoaded() && mLayers->layerCount() > 1)
                setLayersPaneVisible(true);
            break;
        case 3:
        case 7:
            // Deferred layer thumbnails come with the layers pane.
            break;
        case 6:
            if (change.layer && change.layer == target)
                targetChanged = true;
            break;
        default:
            break;
        }
    }
    if (targetChanged) {
        mLayers->refreshAllLayerPanes();
        if (PCSubView *panel = currentPanel())
            panel->updatePanes();
    }
    return 0;
}

void PCView::stackTabSelected(const QString &inTabName)
{
    if (mTabSelectionDepth > 0)
        return;   // activating a persona can select its tab again
    ++mTabSelectionDepth;
    targetingLog(QStringLiteral("Filter targeting: stack tab selected tab=%1 personality=%2")
                     .arg(inTabName, QString::fromStdString(mCurrentPanelName)));
    for (auto &[name, panel] : mPanels) {
        if (panel->tabName() != inTabName)
            continue;
        ActivationContext context;
        context.controller = mController;
        context.host = mHost;
        context.tabs = mPersonaTabs;
        context.currentPersonaID = mCurrentPanelName;
        panel->activateForPersona(context);
        if (mController)
            mController->ensurePaneTarget(panel->paneCtrlr());
        break;
    }
    --mTabSelectionDepth;
}

bool PCView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched && watched == mFilteredPreview.data()) {
        beginROIChange();
    } else if (event->type() == QEvent::Show && mController && mController->docCtrlr()) {
        PCSubView *panel = currentPanel();
        if (panel && watched == panel->filterPanes()) {
            if (panel->isSky()) {
                selectSkyTab();
            } else if (panel->isPortrait()) {
                mController->showRedOverlayMask(false);
                selectPortraitTab();
            } else {
                mController->showMaskByToggleMode();
            }
        }
    }
    return IZNModuleView::eventFilter(watched, event);
}

void PCView::onDocLoaded()
{
    if (mController && mController->isDocLoaded() && mLayers->layerCount() > 1)
        setLayersPaneVisible(true);
    ZNCoreStackDocCtrlr *doc = mController ? mController->docCtrlr() : nullptr;
    if (doc && doc->numLayers() >= 1) {
        preparePortraitPanel();
        prepareSkyPanel();
    }
}

// ---------------------------------------------------------------------------
// Mask tools and edit modes

void PCView::updateMaskToolsForTarget(ZNCoreStackNode *node)
{
    PCSubView *panel = currentPanel();
    const IZNHostConfig *c = hostConfig();
    ZNCoreStackCtrlr *stack = mController ? mController->currentStackCtrlr() : nullptr;
    bool lacksEffects = false;
    if (panel && panel->isEffects() && c && (c->productIsPhotoSuite() || c->productIsEffects() || c->productIsHDR())
        && stack) {
        ZNCoreStackGroup *effects = existingGroup(stack, PCModel::kGroupEffects);
        lacksEffects = !effects || effects->childCount() == 0;
    }
    ZNCoreStackNode *parent = node ? node->parent() : nullptr;
    if (node && parent) {
        const QString group = parent->classID();
        if (group != QLatin1String(PCModel::kGroupOverallSettings)) {
            const QString own = panel ? panel->paneCtrlr()->groupClassID() : QString();
            if (group != own && group != QLatin1String(PCModel::kGroupLayer)
                && group != QLatin1String(PCModel::kGroupSky))
                node = nullptr;
        }
    }
    const bool available = node && node->classID() != QLatin1String(PCModel::kBundleEmpty) && !lacksEffects;
    if (mEmitter) {
        emit mEmitter->enableMaskBrushTool(available);
        emit mEmitter->enableChiselBrushTool(available);
        emit mEmitter->enableBlurBrushTool(available);
        emit mEmitter->enableMaskBugLinearTool(available);
        emit mEmitter->enableMaskBugRadialTool(available);
        emit mEmitter->enableRefineBrushTool(available);
        emit mEmitter->enableQuickMaskTool(available);
        emit mEmitter->enableAIQuickMaskTool(available);
        emit mEmitter->enableSegmentAnythingMaskTool(available);
        emit mEmitter->enableLineMaskTool(available);
        if (!available && mToolController && mToolController->isMaskToolCurrent())
            emit mEmitter->selectPanAndZoomTool();
    }
}

void PCView::setEditMode(int mode)
{
    mEditMode = mode;
    if (mode == 3) {
        // The noise reduction is judged at full size, before and after.
        if (mEmitter)
            emit mEmitter->selectPanAndZoomTool();
        if (mToolController && mToolController->currentMagnification() < 1.0) {
            if (ZNCoreViewController *view = viewController())
                view->zoomToMag(1.0, false);
        }
        TYLSettings *settings = mController ? mController->settings() : nullptr;
        const bool split = settings ? settings->value(QString::fromLatin1(kSplitScreenKey), true).toBool() : true;
        if (split && mHost)
            mHost->setDisplayMode(kDisplaySplitH, true);
    }
    const bool documentButtons = mode == 0 || mode == 3;
    if (mHost) {
        mHost->enableResetAllButton(documentButtons);
        mHost->enableDocumentButtons(documentButtons);
    }
    for (auto &[name, panel] : mPanels)
        panel->applyEditorMode(mode);
    if (mPersonaTabs)
        mPersonaTabs->setEnabled(mode == 0);
    if (TYLNavigatorCtrlr *navigator = mHost ? mHost->navigatorController() : nullptr) {
        navigator->setHistoryEnabled(mode == 0);
        navigator->setSnapshotsEnabled(mode == 0);
    }
    if (layersAllowed())
        mLayers->setEditMode(mode);
    if (mHost)
        mHost->setEditModeWidgets(mode);
}
