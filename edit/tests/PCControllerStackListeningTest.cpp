// The editor controller as the listener of the stack it edits and of its
// document: view and navigator refreshes, the configuration of hot-pixel
// changes, target-layer changes, the wait for background jobs, the end of
// a preset hover, the deferred flatten jobs, the region-of-interest pair of
// the noise-reduction preview, and the generative-AI messages.

#include "edit/controller/PCController.h"
#include "edit/controller/PCDeferredJobs.h"
#include "edit/tests/PCModuleFixture.h"
#include "edit/tools/PCToolController.h"
#include "edit/view/PCView.h"
#include "edit/view/PCViewLayers.h"
#include "edit/view/PCViewLayersContainer.h"

#include "platform/core/ZNImage.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreMLImageGenerationResult.h"
#include "edit/tests/PCDenoiseServicesFixture.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreStackConfig2.h"
#include "platform/qtcore/services/ZNCoreStackConfigJob.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/testing/WaitFor.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/tyl/TYLUndoStack.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"
#include "platform/widgets/ZNCoreViewUpdateInfo.h"

#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace {

using Request = ZNCoreViewUpdate::Request;

// The module test host with a navigator.
class ListeningHost : public PCTestHost
{
public:
    ~ListeningHost() override { nav->Release(); }
    ZNCoreViewControllerNav *navigatorViewController() override { return nav; }
    ZNCoreViewControllerNav *nav = new ZNCoreViewControllerNav;
};

struct SeenRequest
{
    Request kind;
    ZNCoreViewController *controller;
    bool redraw;
};

// One controller editing a document of one layer (two when asked), every
// view request recorded.
struct ListeningFixture
{
    explicit ListeningFixture(int layers = 1)
        : settings(dir.filePath(QStringLiteral("run.ini")))
    {
        PCModel::registerClasses();
        controller = new PCController(&undo);
        controller->setHostConfig(&config);
        doc = new PCStackDocCtrlr;
        for (int i = 0; i < layers; ++i) {
            ZNCoreStackLayer *layer = nullptr;
            EXPECT_EQ(doc->createLayer(QStringLiteral("Layer %1").arg(i), &layer), 0);
            EXPECT_EQ(doc->insertLayer(layer, i), 0);
            layer->Release();
        }
        doc->setTargetLayer(0);
        EXPECT_EQ(controller->initialize(&host, &settings, doc, true), 0);
        ZNCoreViewUpdate::setObserver([this](Request kind, ZNCoreViewController *c, const ZNCoreViewUpdateInfo *info) {
            seen.push_back({kind, c, info && info->redraw});
        });
    }
    ~ListeningFixture()
    {
        ZNCoreViewUpdate::setObserver(nullptr);
        controller->view()->teardown(true);
        controller->Release();
        doc->Release();
    }
    PCStackCtrlr *stack() const { return controller->stackCtrlr(); }
    int count(Request kind, ZNCoreViewController *c) const
    {
        return int(std::count_if(seen.begin(), seen.end(),
                                 [&](const SeenRequest &r) { return r.kind == kind && r.controller == c; }));
    }
    ZNCoreViewController *main() const { return host.controller; }
    ZNCoreViewController *nav() const { return host.nav; }

    QTemporaryDir dir;
    PCTestHostConfig config;
    ListeningHost host;
    TYLSettings settings;
    TYLUndoStack undo;
    PCController *controller = nullptr;
    PCStackDocCtrlr *doc = nullptr;
    std::vector<SeenRequest> seen;
};

} // namespace

// A change of the stack reaches the controller through its listener part:
// a "lite" change leaves the view's scale and the navigator alone, any
// other re-applies the scale and asks the navigator for a new image.
TEST(PCControllerStackListening, LiteChangesSkipTheScaleAndTheNavigator)
{
    struct Case {
        const char *context;
        int scale, navigator;
    } cases[] = {{"lite", 0, 0}, {"", 1, 1}, {"ApplySnapShot", 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.context);
        ListeningFixture f;
        ZNCoreStackChangeMsg msg{QString::fromLatin1(c.context)};
        msg.setNeedsToBuildPixels(false);
        msg.addChange(ZNCoreStackChange::kChanged, f.stack()->detailsBundle(), QLatin1String(PCModel::kGroupDevelop), 0);
        f.seen.clear();
        f.stack()->postChangeMsg(msg);
        EXPECT_EQ(f.count(Request::ReapplyScale, f.main()), c.scale);
        EXPECT_EQ(f.count(Request::NewImage, f.nav()), c.navigator);
    }
}

// stackChanged reaches the views: the main view redrawn, the navigator a
// new image; another layer's stack is not the controller's concern.
TEST(PCControllerStackListening, StackChangedRedrawsTheMainViewAndTheNavigator)
{
    ListeningFixture f(2);
    f.stack()->stackChanged(false);
    ASSERT_EQ(f.count(Request::Update, f.main()), 1);
    EXPECT_TRUE(f.seen.front().redraw);
    EXPECT_EQ(f.count(Request::NewImage, f.nav()), 1);

    f.seen.clear();
    f.doc->layerAtIndex(1)->stackCtrlr()->stackChanged(false);
    EXPECT_TRUE(f.seen.empty());
}

// Hot-pixel removal is configured on its own whenever it flips, and only
// then; other changes of the details bundle run no configuration.
TEST(PCControllerStackListening, HotPixelChangesRunTheirOwnConfiguration)
{
    ListeningFixture f;
    ZNCoreStackBundleChildDetails *details = f.stack()->detailsBundle();
    ASSERT_NE(details, nullptr);
    auto send = [&](bool on) {
        details->detailsItem()->setParamBool(ZNCoreStack::key(ZNCoreStackBundleChildDetails::kRemoveHotPixels), on);
        CFDictionaryRef info = nullptr;
        ASSERT_EQ(details->createInfo(info), 0);
        ZNCoreStackChangeMsg msg;
        msg.setNeedsToBuildPixels(false);
        msg.addChange(ZNCoreStackChange::kChanged, details, QLatin1String(PCModel::kGroupDevelop), 0, info);
        CFRelease(info);
        f.stack()->postChangeMsg(msg);
    };
    struct Step {
        const char *name;
        bool on;
        int rebuilds;   // in total so far
    } steps[] = {{"on", true, 1}, {"on again", true, 1}, {"off", false, 2}, {"off again", false, 2}};
    const int before = f.stack()->chromaRebuilds();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        send(s.on);
        EXPECT_EQ(f.stack()->chromaRebuilds() - before, s.rebuilds);
    }
}

// A change of the target layer: the controller edits the new layer's
// stack in mode 0; no layer at all puts the editor in mode 2.
TEST(PCControllerStackListening, TargetLayerChangesSetTheEditorMode)
{
    ListeningFixture f(2);
    ZNCoreStackCtrlr *second = f.doc->layerAtIndex(1)->stackCtrlr();
    int snapshots = 0;
    f.controller->setSnapshotsChangedCallback([&] { ++snapshots; });

    PCDocModelChangeMsg none;
    none.changes.push_back(PCDocModelChange{5, nullptr, nullptr, false, -1});
    f.controller->docModelDidChange(none);
    EXPECT_EQ(f.controller->editorMode(), 2);
    EXPECT_EQ(snapshots, 0);

    ASSERT_EQ(f.doc->setTargetLayer(1), 0);
    EXPECT_EQ(f.controller->editorMode(), 0);
    EXPECT_EQ(f.controller->stackCtrlr(), second);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(f.controller->toolController()->target(), f.doc);

    // The new stack is the one listened to.
    f.seen.clear();
    second->stackChanged(false);
    EXPECT_EQ(f.count(Request::Update, f.main()), 1);
    f.seen.clear();
    f.doc->layerAtIndex(0)->stackCtrlr()->stackChanged(false);
    EXPECT_TRUE(f.seen.empty());
}

namespace {

// A configuration job that runs until the test lets it end.
class HeldJob : public ZNCoreStackConfigJob
{
public:
    explicit HeldJob(QSemaphore *release) : mRelease(release) {}
    int process() override
    {
        mRelease->acquire();
        return 0;
    }

private:
    QSemaphore *mRelease;
};

} // namespace

// Without running jobs nothing is shown; with one, the waiting title shows
// without Cancel until the job has ended.
TEST(PCControllerStackListening, WaitBackgroundJobsWaitsForTheRunningJobs)
{
    ListeningFixture f;
    ZNCoreStackConfig2 *queue = ZNCoreStackConfig2::sharedInstance();
    queue->initialize(f.host.tasks);
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();

    const int idBefore = progress->currentProgressId();
    EXPECT_EQ(f.controller->waitBackgroundJobs(), 0);
    EXPECT_EQ(progress->currentProgressId(), idBefore) << "no progress without jobs";

    QSemaphore release;
    ASSERT_EQ(queue->addJob(new HeldJob(&release)), 0);
    ASSERT_EQ(queue->runningJobsCount(), 1);
    QString title;
    bool cancelVisible = true, running = false;
    int jobsWhileShown = -1;
    QTimer::singleShot(0, [&] {
        title = progress->title();
        cancelVisible = progress->isCancelVisible();
        running = progress->progressRunning();
        jobsWhileShown = queue->runningJobsCount();
        release.release();
    });
    EXPECT_EQ(f.controller->waitBackgroundJobs(), 0);
    EXPECT_EQ(title, QStringLiteral("Waiting for background work to finish."));
    EXPECT_FALSE(cancelVisible);
    EXPECT_TRUE(running);
    EXPECT_EQ(jobsWhileShown, 1);
    EXPECT_EQ(queue->runningJobsCount(), 0);
    EXPECT_FALSE(progress->progressRunning());
    queue->initialize(nullptr);
}

// After a change the hover preview ends, unless a preset is being applied:
// then the preview document stays (the snapshot goes either way).
TEST(PCControllerStackListening, CancelPresetHoverKeepsThePreviewWhileApplying)
{
    for (const bool applying : {false, true}) {
        SCOPED_TRACE(applying ? "applying" : "hovering");
        ListeningFixture f;
        f.controller->onDocReady(ZNCoreStackPath());
        ASSERT_TRUE(f.controller->isPresetHoverEnabled());
        ZNRef<PCStackDocCtrlr> preview(new PCStackDocCtrlr);
        CFDictionaryRef snapshot = nullptr;
        ASSERT_EQ(f.stack()->createInfo(snapshot), 0);
        f.controller->beginPresetHoverPreview(QStringLiteral("preset-1"), preview.get(), snapshot);
        CFRelease(snapshot);
        f.controller->setApplyingPreset(applying);

        f.stack()->stackChanged(false);   // no cancel: only a redraw
        EXPECT_EQ(f.controller->hoverPreviewDoc(), preview.get());
        f.doc->bundleChanged(f.stack()->detailsBundle());

        EXPECT_FALSE(f.controller->hasHoverPreviewSnapshot());
        EXPECT_EQ(f.controller->hoverPreviewDoc(), applying ? preview.get() : nullptr);
        EXPECT_EQ(f.controller->hoverPresetID().isEmpty(), !applying);
        EXPECT_EQ(f.main()->dataProvider(), applying ? static_cast<ZNCoreViewDataProvider *>(preview.get())
                                                     : static_cast<ZNCoreViewDataProvider *>(f.doc));
    }
}

// A flatten-mask job whose bundle was deleted (or whose mask was replaced)
// meanwhile changes nothing; one whose bundle is still there is taken.
TEST(PCControllerStackWork, FlattenMaskJobsOfGoneBundlesChangeNothing)
{
    enum Fate { kKept, kDeleted, kMaskReplaced };
    for (const Fate fate : {kKept, kDeleted, kMaskReplaced}) {
        SCOPED_TRACE(int(fate));
        ListeningFixture f;
        PCStackCtrlr *stack = f.stack();
        ZNCoreStackGroup *effects = stack->effectsGroup();
        ZNCoreStackBundle *raw = nullptr;
        ASSERT_EQ(stack->createBundle(effects->classID(), QLatin1String(PCModel::kBundleVignette), &raw), 0);
        ZNRef<ZNCoreStackBundle> bundle(raw);
        ASSERT_EQ(stack->insertBundle(effects, bundle.get(), -1), 0);
        bundle->setSupportsMask(true);
        ASSERT_EQ(bundle->makeMask(), 0);

        PCDeferredJobFlattenMask job(f.doc, bundle.get());
        if (fate == kDeleted)
            ASSERT_EQ(stack->removeBundle(effects, bundle.get()), 0);
        if (fate == kMaskReplaced) {
            bundle->removeMask();
            ASSERT_EQ(bundle->makeMask(), 0);
        }
        f.controller->jobCompleted(&job);
        EXPECT_EQ(stack->hasFlattenedPixels(bundle.get()), fate == kKept);
        EXPECT_EQ(stack->maskNeedsFlatten(bundle.get()), fate != kKept);
    }
}

// While a retouch tool or the crop tool is in use, healing groups are not
// flattened and the pixels of deleted bundles are kept; other tools let
// both go ahead.
TEST(PCControllerStackWork, RetouchAndCropToolsHoldBackFlattening)
{
    struct Case {
        int tool;
        bool holds;
    } cases[] = {{15, true}, {16, true}, {18, true}, {25, true}, {26, true},
                 {PCToolController::kToolPanAndZoom, false}, {17, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        ListeningFixture f;
        PCStackCtrlr *stack = f.stack();
        ZNCoreStackGroup *healing = stack->ensureGroup(QLatin1String(ZNCoreStackEditing::kGroupHealingBrush));
        ASSERT_NE(healing, nullptr);
        ZNCoreStackGroup *effects = stack->effectsGroup();
        ZNCoreStackBundle *raw = nullptr;
        ASSERT_EQ(stack->createBundle(effects->classID(), QLatin1String(PCModel::kBundleVignette), &raw), 0);
        ZNRef<ZNCoreStackBundle> gone(raw);
        ASSERT_EQ(stack->insertBundle(effects, gone.get(), -1), 0);
        ASSERT_EQ(stack->setFlattenMaskPixels(gone.get(), nullptr, ZNCoreStackPixelPair()), 0);
        ASSERT_EQ(stack->removeBundle(effects, gone.get()), 0);
        f.controller->toolController()->beginOneShotTool(c.tool);
        // Whatever the changes above scheduled has run.
        hdWaitFor([] { return false; }, 50);

        PCDeferredJobScheduleFlatten schedule(f.doc);
        f.controller->jobCompleted(&schedule);
        PCDeferredJobRemoveUnusedPixels cleanUp(f.doc);
        f.controller->jobCompleted(&cleanUp);
        hdWaitFor([] { return false; }, 50);

        EXPECT_EQ(stack->hasFlattenedPixels(healing), !c.holds);
        EXPECT_EQ(stack->hasFlattenedPixels(gone.get()), c.holds);
        f.controller->toolController()->endOneShotTool();
    }
}

namespace {

// The high-ISO photo, a crop two tiles wide and one high.
ZNImageRef loadNoisyCrop()
{
    using ZNCoreDenoiseAI::kTileSize;
    QImage q(QStringLiteral(HD_TESTDATA_PHOTOS "/olympus_pen_e-p3_iso1600.jpg"));
    if (q.isNull())
        return nullptr;
    q = q.copy(400, 300, 2 * kTileSize, kTileSize).convertToFormat(QImage::Format_RGB888);
    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(ZNRect{0, 0, q.width(), q.height()}, 16, 3, kZNImageModelRGB, &image) != 0)
        return nullptr;
    std::vector<uint16_t> row(size_t(q.width()) * 3);
    for (int y = 0; y < q.height(); ++y) {
        const uchar *p = q.constScanLine(y);
        for (int i = 0; i < q.width() * 3; ++i)
            row[size_t(i)] = uint16_t(p[i] * 257);
        ZNImageWrite(image, ZNRect{0, y, q.width(), 1}, 0, -1, row.data(), 0);
    }
    return image;
}

} // namespace

// The end of a region change that queued tiles shows the stack again at
// once; an end that queued nothing leaves the views alone.
TEST(PCControllerStackWork, DenoiseRegionEndShowsTheStackOnlyWhenItChanged)
{
    using ZNCoreDenoiseAI::kTileSize;
    ZNImageRef photo = loadNoisyCrop();
    if (!photo)
        GTEST_SKIP() << "test photo missing";
    {
        ListeningFixture f;
        PCDenoiseServices denoise(f.host.tasks);
        ASSERT_TRUE(denoise.started());
        ASSERT_EQ(f.doc->setLayerPixels(0, photo, 1), 0);
        PCStackCtrlr *stack = f.stack();
        stack->setDenoiseViewRect(ZNRect{0, 0, kTileSize, kTileSize});
        ZNCoreStackConfig adjust;
        ASSERT_EQ(stack->configureDenoiseAI(&adjust, true, true), 0);
        ASSERT_TRUE(stack->denoiseAIAdjusting());

        struct Step {
            const char *name;
            ZNRect view;
            int updates;
        } steps[] = {
            {"pan to the second tile", ZNRect{kTileSize, 0, kTileSize, kTileSize}, 1},
            {"back to the first, made already", ZNRect{0, 0, kTileSize, kTileSize}, 0},
        };
        for (const Step &s : steps) {
            SCOPED_TRACE(s.name);
            f.seen.clear();
            f.controller->beginDenoiseROIChange();
            stack->setDenoiseViewRect(s.view);
            f.controller->endDenoiseROIChange();
            EXPECT_EQ(f.count(Request::Update, f.main()), s.updates);
            EXPECT_EQ(f.count(Request::NewImage, f.nav()), s.updates);
            ASSERT_TRUE(hdWaitFor([] { return ZNCoreStackConfig2::sharedInstance()->runningJobsCount() == 0; }, 60000));
        }
    }
    ZNImageRelease(photo);
}

// The generative-AI message per status: title, text, buttons, and whether
// the user's answer asks to try again.
TEST(PCControllerStackWork, GenerativeAIErrorsFollowTheStatus)
{
    struct Case {
        int status;
        bool box;
        QString title, text;
        bool informative;
        bool retryOffered;
        int answer;   // the button the user presses
        bool retry;
    };
    const QString p = QStringLiteral("Provider");
    const std::vector<Case> cases = {
        {0, false, {}, {}, false, false, QMessageBox::Retry, false},
        {1, true, "Generative AI", "Invalid Results", true, true, QMessageBox::Retry, true},
        {1, true, "Generative AI", "Invalid Results", true, true, QMessageBox::Cancel, false},
        {2, true, p, "A connection to Provider could not be established; check your network connection and try again.",
         false, true, QMessageBox::Retry, true},
        {3, true, p, "Unauthorized access, check your Provider key and try again.", false, false, QMessageBox::Retry,
         false},
        {4, true, p, "Insufficient Provider credits to make this request. Please purchase more credits and try again.",
         false, true, QMessageBox::Retry, true},
        {5, true, p, "Provider has returned a corrupt or unsupported image, try again.", false, true,
         QMessageBox::Retry, true},
        {1403, true, "Provider - Unknown Error [403]", "Provider has run into an unexpected error, try again.", false,
         true, QMessageBox::Retry, true},
        {7, false, {}, {}, false, false, QMessageBox::Retry, false},
    };
    ListeningFixture f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        std::vector<VemoMessageBoxRequest> asked;
        VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &request) {
            asked.push_back(request);
            return c.answer;
        });
        ZNCoreMLImageGenerationResult result;
        result.status = c.status;
        result.providerName = p;
        EXPECT_EQ(f.controller->showGenerativeAIError(result), c.retry);
        VemoMessageBox::setTestResponder(nullptr);
        ASSERT_EQ(asked.size(), c.box ? 1u : 0u);
        if (!c.box)
            continue;
        const VemoMessageBoxRequest &r = asked.front();
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(!r.informativeText.isEmpty(), c.informative);
        const int retryCancel = QMessageBox::Retry | QMessageBox::Cancel;
        EXPECT_EQ(r.standardButtons, c.retryOffered ? retryCancel : int(QMessageBox::Ok));
        if (c.retryOffered)
            EXPECT_EQ(r.defaultButton, int(QMessageBox::Retry));
    }
}

TEST(PCControllerStackWork, LocalGenerativeAIUnavailableOffersLearnMore)
{
    ListeningFixture f;
    std::vector<VemoMessageBoxRequest> asked;
    VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &request) {
        asked.push_back(request);
        return int(QMessageBox::Ok);
    });
    f.controller->showLocalGenerativeAIUnavailable();
    VemoMessageBox::setTestResponder(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Generative AI"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Local Gen AI is Not Available"));
    EXPECT_TRUE(asked[0].informativeText.startsWith(QStringLiteral("To use local Generative AI")));
    EXPECT_NE(asked[0].answerFor(QStringLiteral("Learn More")), 0);
}

// Live heal editing primes the healed images once, on a copy under the
// progress, and the stack edited takes them; switching it on again does
// nothing.
TEST(PCControllerStackWork, LiveHealPrimesTheHealedImagesOnce)
{
    ListeningFixture f;
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    const int before = progress->currentProgressId();
    f.controller->setLiveEditHeal(true);
    EXPECT_TRUE(f.stack()->liveEditHeal());
    EXPECT_TRUE(f.stack()->primedHealScales().contains(1.0));
    const int afterFirst = progress->currentProgressId();
    EXPECT_NE(afterFirst, before);
    EXPECT_EQ(progress->title(), QStringLiteral("Preparing to edit"));
    f.controller->setLiveEditHeal(true);
    EXPECT_EQ(progress->currentProgressId(), afterFirst) << "primed twice";
    f.controller->setLiveEditHeal(false);
    EXPECT_FALSE(f.stack()->liveEditHeal());
}

// A healing-brush change brings the heal maps up to date in the
// background: the maps come from the stack's pixels, on-the-fly map
// making ends with the last running job, and the view is shown anew.
TEST(PCControllerStackWork, HealingChangesUpdateTheHealMaps)
{
    ListeningFixture f;
    ZNCoreStackConfig2::sharedInstance()->initialize(f.host.tasks);
    ZNImageRef image = nullptr;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 64, 48}, 16, 3, kZNImageModelRGB, &image), 0);
    ASSERT_EQ(f.doc->setLayerPixels(0, image, 1), 0);
    ZNImageRelease(image);
    PCStackCtrlr *stack = f.stack();
    stack->setCreateMapAndEdgeMapDynamically(true);

    ZNCoreStackGroup *healing = stack->ensureGroup(QLatin1String(ZNCoreStackEditing::kGroupHealingBrush));
    ZNCoreStackChangeMsg msg;
    msg.setNeedsToBuildPixels(false);
    msg.addChange(ZNCoreStackChange::kChanged, healing, QLatin1String(ZNCoreStackEditing::kGroupHealingBrush), 0);
    f.seen.clear();
    stack->postChangeMsg(msg);
    ASSERT_TRUE(hdWaitFor([&] { return stack->healMapUpdates() > 0; }));
    EXPECT_EQ(stack->healMapUpdates(), 1);
    EXPECT_FALSE(stack->createMapAndEdgeMapDynamically());
    EXPECT_GE(f.count(Request::Update, f.main()), 1);
    ASSERT_TRUE(hdWaitFor([] { return ZNCoreStackConfig2::sharedInstance()->runningJobsCount() == 0; }));
    ZNCoreStackConfig2::sharedInstance()->initialize(nullptr);
}
