// The editor controller as a listener of the document and of the stack it
// edits: view and navigator refreshes, the configurations that follow a
// change, the end of a preset hover preview, the flatten scheduled after
// every change, and the wait for background stack jobs.

#include "edit/controller/PCController.h"

#include "edit/commands/PCStackConfig.h"
#include "edit/controller/PCControllerProgressRun.h"
#include "edit/controller/PCDeferredJobs.h"
#include "edit/module/PCPlugin.h"
#include "edit/tools/PCToolController.h"
#include "edit/view/PCView.h"
#include "edit/view/PCViewLayers.h"
#include "edit/view/PCViewLayersContainer.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackConfig2.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackChangeMsg.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"
#include "platform/widgets/ZNCoreViewUpdateInfo.h"

namespace {

constexpr int kErrMissing = 1026;
// Tool kinds whose strokes show their own progress: the view is not
// redrawn over them after a document change.
constexpr int kToolRetouch = 25;
constexpr int kToolRetouchAlt = 26;
// The tag of a retouch tool's view updates.
constexpr uint32_t kRetouchUpdateTag = 0xcafef00d;

bool hotPixelRemovalOn(const ZNCoreStackChange &change, ZNCoreStackBundleChildDetails *details)
{
    return change.values ? ZNCoreStackBundleChildDetails::hotPixelsChanged(change.values.get())
                         : details->removeHotPixels();
}

ZNCoreStackBundleChildDetails *existingDetailsBundle(PCStackCtrlr *stack)
{
    return stack ? dynamic_cast<ZNCoreStackBundleChildDetails *>(
                       stack->bundleWithClassID(QLatin1String(PCModel::kBundleDetails)))
                 : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Who is listened to

void PCController::setStackCtrlr(PCStackCtrlr *stack)
{
    if (stack == mStackCtrlr)
        return;
    if (mStackCtrlr)
        mStackCtrlr->removeListener(this);
    ZNReplaceReference(mStackCtrlr, stack);
    if (mStackCtrlr)
        mStackCtrlr->addListener(this);
    // Hot-pixel removal is configured when it flips, from what the new
    // stack holds now.
    ZNCoreStackBundleChildDetails *details = existingDetailsBundle(mStackCtrlr);
    mHotPixelsOn = details && details->removeHotPixels();
}

ZNCoreViewController *PCController::mainViewController() const
{
    if (ZNCoreViewController *view = viewController())
        return view;
    return mHost ? mHost->activeViewController() : nullptr;
}

ZNCoreViewController *PCController::navigatorController() const
{
    if (mPlugin)
        return mPlugin->navigatorViewController();
    return mHost ? mHost->navigatorViewController() : nullptr;
}

void PCController::refreshPluginState(bool full, bool now)
{
    // The module object refreshes its thumbnails when it offers to.
    if (!mPlugin)
        return;
    const QMetaObject *meta = mPlugin->metaObject();
    if (meta->indexOfMethod("requestThumbnailUpdate(bool,bool)") < 0)
        return;
    QMetaObject::invokeMethod(mPlugin, "requestThumbnailUpdate", Qt::DirectConnection, Q_ARG(bool, full),
                              Q_ARG(bool, now));
}

void PCController::refreshPluginTarget()
{
    // A new target changes every thumbnail of the filters shown.
    refreshPluginState(true, false);
}

PCController::StackChangeFlags PCController::toolStackChangeFlags() const
{
    // The tools report no state of their own that holds back heal maps or
    // effect set-ups yet.
    return StackChangeFlags{false, false, false, false, false};
}

// ---------------------------------------------------------------------------
// Listener overrides

void PCController::stackModelDidChange(ZNCoreStackCtrlr *ctrlr, const ZNCoreStackChangeMsg &msg)
{
    if (ctrlr && ctrlr == mStackCtrlr)
        stackModelDidChange(msg);
}

void PCController::stackDidChange(ZNCoreStackCtrlr *ctrlr, bool live)
{
    if (ctrlr && ctrlr == mStackCtrlr)
        stackDidChange(live);
}

void PCController::docTargetDidChange(ZNCoreStackDocCtrlr *doc)
{
    if (!doc || doc != mDocCtrlr)
        return;
    PCDocModelChangeMsg msg;
    PCDocModelChange change;
    change.kind = 5;
    change.layer = doc->targetLayer();
    change.index = doc->targetLayerIndex();
    msg.changes.push_back(change);
    docModelDidChange(msg);
}

// ---------------------------------------------------------------------------
// Stack changes

void PCController::stackDidChange(bool live)
{
    (void)live;
    ZNCoreViewUpdateInfo info;
    info.redraw = true;
    ZNCoreViewUpdate::request(mainViewController(), info);
    ZNCoreViewUpdate::requestNewImage(navigatorController());
    if (mStackCtrlr && !mStackCtrlr->inLiveUpdate())
        refreshPluginState(false, false);
}

void PCController::stackDidChangeRetouch()
{
    if (ZNCoreViewController *view = mainViewController()) {
        ZNCoreViewUpdateInfo info;
        info.redraw = false;
        // A retouch tool's strokes are marked; the tools take the region
        // from the view themselves once the image is shown.
        if (mToolController && mToolController->currentToolID() == kToolRetouch)
            info.tag = kRetouchUpdateTag;
        ZNCoreViewUpdate::request(view, info);
    }
    if (ZNCoreViewController *nav = navigatorController())
        ZNCoreViewUpdate::request(nav, ZNCoreViewUpdateInfo());
}

void PCController::stackModelDidChange(const ZNCoreStackChangeMsg &msg)
{
    if (!mStackCtrlr)
        return;
    // A reaction may replace the stack listened to: this one stays until
    // the message is handled.
    const ZNRef<PCStackCtrlr> stack = ZNRef<PCStackCtrlr>::retain(mStackCtrlr);
    const bool lite = msg.context() == QLatin1String("lite");

    StackChangeFlags flags = toolStackChangeFlags();
    for (const ZNCoreStackChange &change : msg.changes())
        configureForStackChange(change, msg, flags);

    if (msg.needsToBuildPixels()) {
        configureForEditing(msg);
    } else if (flags[3]) {
        auto *config = new PCStackConfig;
        config->setChangeMsg(&msg);
        fail(stack->configurePixelMasksForEditing(config), __LINE__);
        config->deleteLater();
    }

    if (mView) {
        ZNCoreStackChangeMsg copy(msg);
        mView->stackModelDidChange(&copy);
    }

    bool cropEnabled = false;
    bool retouch = false;
    bool removed = false;
    for (const ZNCoreStackChange &change : msg.changes()) {
        ZNCoreStackNode *node = change.node.get();
        if (change.groupID == QLatin1String(PCModel::kGroupRetouch))
            retouch = true;
        if (change.kind == ZNCoreStackChange::kRemoved)
            removed = true;
        if (change.kind == ZNCoreStackChange::kChanged) {
            if (auto *details = dynamic_cast<ZNCoreStackBundleChildDetails *>(node)) {
                const bool on = hotPixelRemovalOn(change, details);
                if (on != mHotPixelsOn) {
                    mHotPixelsOn = on;
                    runHotPixelsConfiguration();
                }
            }
        }
        if (node && node->classID() == QLatin1String(PCModel::kBundleCrop) && node->enabled())
            cropEnabled = true;
    }

    if (!lite)
        refreshViewAndNavigator();
    if (flags[2] && !flags[0])
        updateMaps();
    if (flags[4] && mDocCtrlr) {
        auto *config = new PCStackConfig;
        config->setChangeMsg(&msg);
        fail(mDocCtrlr->configureAutoCropForEditing(config), __LINE__);
        config->deleteLater();
    }
    refreshPluginState(retouch || cropEnabled, false);
    cancelPresetHover();
    // Pixels kept for nodes that went are dropped in the background.
    if (removed)
        PCDeferredJobRemoveUnusedPixels::scheduleJob(mDocCtrlr);
    PCDeferredJobScheduleFlatten::scheduleJob(mDocCtrlr);
}

void PCController::runHotPixelsConfiguration()
{
    if (!mStackCtrlr)
        return;
    auto *config = new PCStackConfig;
    fail(mStackCtrlr->hotPixelsChanged(config), __LINE__);
    config->deleteLater();
}

// ---------------------------------------------------------------------------
// Document changes

void PCController::docModelDidChange(const PCDocModelChangeMsg &msg)
{
    if (mView)
        fail(mView->handleDocModelChange(msg), __LINE__);

    const int layerChangesBefore = mZnphotoLayerChanges;
    bool stackChanged = false;
    bool targetChanged = false;
    bool docChanged = false;
    for (const PCDocModelChange &change : msg.changes) {
        switch (change.kind) {
        case 5: {
            targetChanged = true;
            ZNCoreStackCtrlr *layerStack = change.layer ? change.layer->stackCtrlr() : nullptr;
            auto *stack = dynamic_cast<PCStackCtrlr *>(layerStack);
            if (layerStack && layerStack != mStackCtrlr && stack) {
                setStackCtrlr(stack);
                if (mView)
                    mView->rebindPanels(mStackCtrlr);
                stackChanged = true;
                if (mSnapshotsChangedCallback)
                    mSnapshotsChangedCallback();
            }
            setEditorMode(change.layer ? 0 : 2, false);
            break;
        }
        case 6:
            docChanged = true;
            break;
        case 1:
        case 2:
        case 4:
        case 7:
            ++mZnphotoLayerChanges;
            break;
        default:
            break;
        }
    }
    if (mZnphotoLayerChanges > layerChangesBefore && mHost && mDocCtrlr)
        mHost->setResetButtonMode(mDocCtrlr->numLayers() == 1);

    if (stackChanged) {
        if (mToolController)
            mToolController->updateTargets(mDocCtrlr);
        refreshPluginTarget();
    } else if (targetChanged) {
        refreshPluginTarget();
    } else {
        ZNCoreViewUpdateInfo info;
        info.scope = 0;
        const int tool = mToolController ? mToolController->currentToolID() : 0;
        info.redraw = !mToolController || (tool != kToolRetouch && tool != kToolRetouchAlt);
        ZNCoreViewUpdate::request(mainViewController(), info);
        ZNCoreViewUpdate::requestNewImage(navigatorController());
        if (mStackCtrlr && !mStackCtrlr->inLiveUpdate())
            refreshPluginState(false, false);
    }
    if (docChanged)
        refreshPluginState(true, false);

    cancelPresetHover();
    PCDeferredJobScheduleFlatten::scheduleJob(mDocCtrlr);
}

// ---------------------------------------------------------------------------
// Views

void PCController::requestViewUpdate()
{
    ZNCoreViewUpdateInfo info;
    info.redraw = true;
    ZNCoreViewUpdate::request(mainViewController(), info);
}

void PCController::refreshViewAndNavigator()
{
    ZNCoreViewUpdate::reapplyScale(mainViewController());
    ZNCoreViewUpdate::requestNewImage(navigatorController());
}

// ---------------------------------------------------------------------------
// Background jobs

int PCController::waitBackgroundJobs()
{
    ZNCoreStackConfig2 *queue = ZNCoreStackConfig2::sharedInstance();
    if (queue->runningJobsCount() == 0)
        return 0;
    // The jobs end on the GUI thread, which the progress keeps serving;
    // the poll only watches the count. Every job ends promptly once
    // cancelled or done, so there is no time limit and no Cancel.
    PCControllerRunUnderProgress(mHost ? mHost->mainWindow() : nullptr,
                                 tr("Waiting for background work to finish."), [queue] {
                                     while (queue->runningJobsCount() > 0)
                                         QThread::msleep(100);
                                 });
    return 0;
}

// ---------------------------------------------------------------------------
// The preset hover preview

namespace {
constexpr const char *kPresetBrowserPreview = "PresetBrowserPreview";
}

bool PCController::isPresetHoverEnabled() const
{
    const bool setting = !mSettings || mSettings->value(QLatin1String(kPresetBrowserPreview), true).toBool();
    return setting && mDocFullyLoaded;
}

void PCController::beginPresetHoverPreview(const QString &presetID, PCStackDocCtrlr *previewDoc,
                                           CFDictionaryRef snapshot)
{
    if (previewDoc != mHoverPreviewDoc) {
        endHoverPreviewDoc(false);
        ZNReplaceReference(mHoverPreviewDoc, previewDoc);
    }
    if (snapshot)
        CFRetain(snapshot);
    if (mHoverPreviewSnapshot)
        CFRelease(mHoverPreviewSnapshot);
    mHoverPreviewSnapshot = snapshot;
    mHoverPresetID = presetID;
    if (ZNCoreViewController *view = mainViewController(); view && mHoverPreviewDoc)
        view->setDataProvider(mHoverPreviewDoc, true);
}

void PCController::endHoverPreviewDoc(bool requestUpdate)
{
    if (!mHoverPreviewDoc)
        return;
    ZNCoreViewController *view = mainViewController();
    if (view && view->dataProvider() == mHoverPreviewDoc)
        view->setDataProvider(mDocCtrlr, false);
    ZNReplaceReference(mHoverPreviewDoc, nullptr);
    if (requestUpdate)
        requestViewUpdate();
}

void PCController::presetHoverEnd()
{
    const bool setting = !mSettings || mSettings->value(QLatin1String(kPresetBrowserPreview), true).toBool();
    if (!setting || !mPresetHoverGate)
        return;
    if (mPresetDelegate) {
        mPresetDelegate->endPresetHover();
        return;
    }
    if (mHoverPreviewSnapshot) {
        CFRelease(mHoverPreviewSnapshot);
        mHoverPreviewSnapshot = nullptr;
    }
    endHoverPreviewDoc(!mApplyingPreset);
    mHoverPresetID.clear();
    mHoverInsert = 0;
    mHoverFlags = 0;
    mHoverEffectsIndex = -1;
}

void PCController::cancelPresetHover()
{
    if (!isPresetHoverEnabled())
        return;
    if (mHoverPreviewSnapshot) {
        CFRelease(mHoverPreviewSnapshot);
        mHoverPreviewSnapshot = nullptr;
    }
    // The preset being applied replaces the preview itself.
    if (mApplyingPreset)
        return;
    endHoverPreviewDoc(true);
    mHoverPresetID.clear();
    mHoverInsert = 0;
    mHoverFlags = 0;
    mHoverEffectsIndex = -1;
}
