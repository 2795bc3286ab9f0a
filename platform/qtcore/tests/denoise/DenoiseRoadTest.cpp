// The AI noise reduction's road through the stack on a real photo: adjust
// (preview tiles of the view), amounts (no inference), pan (only the new
// tiles), cancel, apply (the candidate blended into the pixels), removal,
// undo through the chroma rebuild, applied results found again from stored
// settings and from the candidate file, and stacks closed with jobs running.

#include "platform/core/ZNImage.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNCoreDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreStackConfig2.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/testing/WaitFor.h"

#include <gtest/gtest.h>

#include <climits>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <opencv2/imgproc.hpp>

namespace {

using namespace ZNCoreDenoiseAI;

// The high-ISO photo, a crop of 3 x 2 tiles (the last column partial).
constexpr int kWidth = 2 * kTileSize + kTileSize / 2, kHeight = 2 * kTileSize;

ZNImageRef loadPhoto16()
{
    QImage q(QStringLiteral(HD_TESTDATA_DIR "/photos/olympus_pen_e-p3_iso1600.jpg"));
    if (q.isNull())
        return nullptr;
    q = q.copy(400, 300, kWidth, kHeight).convertToFormat(QImage::Format_RGB888);
    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(ZNRect{0, 0, kWidth, kHeight}, 16, 3, kZNImageModelRGB, &image) != 0)
        return nullptr;
    std::vector<uint16_t> row(size_t(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
        const uchar *p = q.constScanLine(y);
        for (int i = 0; i < kWidth * 3; ++i)
            row[size_t(i)] = uint16_t(p[i] * 257);
        ZNImageWrite(image, ZNRect{0, y, kWidth, 1}, 0, -1, row.data(), 0);
    }
    return image;
}

// The services a run needs, the photo and a cache folder of its own.
class DenoiseRoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sService = new ZNCoreMLInferenceService;
        ASSERT_EQ(sService->initialize(nullptr, 0), 0);
        ASSERT_EQ(sService->startup(nullptr, false), 0);
        setInferenceService(sService);
        sTasks = new ZNBackgroundTaskMgr;
        ASSERT_EQ(sTasks->initialize(), 0);
        ZNCoreStackConfig2::sharedInstance()->initialize(sTasks);
    }
    static void TearDownTestSuite()
    {
        ZNCoreStackConfig2::sharedInstance()->initialize(nullptr);
        sTasks->shutdown();
        sTasks->Release();
        setInferenceService(nullptr);
        delete sService;
    }
    void SetUp() override
    {
        setCacheFolder(mCache.path());
        mPhoto = loadPhoto16();
        if (!mPhoto)
            GTEST_SKIP() << "test photo missing";
    }
    void TearDown() override
    {
        ASSERT_TRUE(hdWaitFor([] { return ZNCoreStackConfig2::sharedInstance()->runningJobsCount() == 0; }, 60000));
        if (mPhoto)
            ZNImageRelease(mPhoto);
    }

    ZNRef<PCStackCtrlr> newStack(ZNImageRef pixels = nullptr)
    {
        ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
        ZNRef<ZNCoreStackMips> mips(new ZNCoreStackMips(pixels ? pixels : mPhoto));
        stack->setMips(mips.get());
        return stack;
    }
    static void setAmount(PCStackCtrlr *stack, const char *name, double value)
    {
        stack->denoiseAIBundle()->denoiseItem()->setParamFloat(ZNCoreStack::key(name), value);
    }
    static void setAmounts(PCStackCtrlr *stack, double luma, double chroma)
    {
        setAmount(stack, ZNCoreStackBundleDenoiseAI::kLumaAmount, luma);
        setAmount(stack, ZNCoreStackBundleDenoiseAI::kChromaAmount, chroma);
    }
    static int configure(PCStackCtrlr *stack, bool enabled, bool adjust)
    {
        ZNCoreStackConfig config;
        return stack->configureDenoiseAI(&config, enabled, adjust);
    }
    // The stack's full render at 100 %, float RGB.
    static cv::Mat render(ZNCoreStackCtrlr *stack, double scale = 1.0, bool before = false)
    {
        ZNCoreStackCreateImageParams params(QStringLiteral("test"));
        params.setScaleFactor(scale);
        params.setBefore(before);
        ZNCoreImage *image = nullptr;
        if (stack->createImage(params, &image) != 0)
            return cv::Mat();
        ZNRef<ZNCoreImage> graph(image);
        ZNCoreRenderOptions options;
        options.useCache = false;
        ZNImageRef out = nullptr;
        if (graph->render(graph->extent(), options, &out) != 0)
            return cv::Mat();
        cv::Mat rgb = readFloatRGB(out, ZNImageGetBounds(out));
        ZNImageRelease(out);
        return rgb;
    }
    cv::Mat original() const { return readFloatRGB(mPhoto, ZNRect{0, 0, kWidth, kHeight}); }
    static double maxDiff(const cv::Mat &a, const cv::Mat &b) { return cv::norm(a, b, cv::NORM_INF); }
    static ZNRect tileRect(int column, int row, int columns = 1)
    {
        return ZNRect{column * kTileSize, row * kTileSize, columns * kTileSize, kTileSize};
    }

    static ZNCoreMLInferenceService *sService;
    static ZNBackgroundTaskMgr *sTasks;
    QTemporaryDir mCache;
    ZNImageRef mPhoto = nullptr;
};
ZNCoreMLInferenceService *DenoiseRoad::sService = nullptr;
ZNBackgroundTaskMgr *DenoiseRoad::sTasks = nullptr;

// Local noise: the mean absolute difference to a 3x3 box blur.
double roughness(const cv::Mat &rgb, const ZNRect &r)
{
    const cv::Mat part = rgb(cv::Rect(r.x, r.y, r.width, r.height));
    cv::Mat smooth;
    cv::blur(part, smooth, cv::Size(3, 3));
    const cv::Scalar m = cv::mean(cv::abs(part - smooth));
    return (m[0] + m[1] + m[2]) / 3;
}

TEST_F(DenoiseRoad, AdjustAmountPanCancelApplyAndRemove)
{
    ZNRef<PCStackCtrlr> stack = newStack();
    const cv::Mat orig = original();
    ASSERT_LT(maxDiff(render(stack.get()), orig), 1e-4);   // no bundle yet

    // Adjust over the view's first column of tiles: those tiles only.
    stack->setDenoiseViewRect(ZNRect{0, 0, kTileSize, kHeight});
    setAmounts(stack.get(), 1.0, 1.0);
    const quint64 calls0 = providerCalls(), tiles0 = tilesComputed();
    ASSERT_EQ(configure(stack.get(), true, true), 0);
    EXPECT_TRUE(stack->denoiseAIAdjusting());
    EXPECT_GT(stack->denoiseAIBundle()->denoiseID(), 0);   // the service's model
    EXPECT_EQ(tilesComputed() - tiles0, 2u);
    EXPECT_EQ(providerCalls() - calls0, 1u);               // one run for the column
    const cv::Mat adjusted = render(stack.get());
    const ZNRect left = tileRect(0, 0), right = tileRect(1, 0);
    // The engine's quality has tests of its own: here the tiles are smoother.
    EXPECT_LT(roughness(adjusted, left), 0.97 * roughness(orig, left));
    EXPECT_LT(maxDiff(adjusted(cv::Rect(kTileSize, 0, kWidth - kTileSize, kHeight)),
                      orig(cv::Rect(kTileSize, 0, kWidth - kTileSize, kHeight))),
              1e-4);                                        // not computed: unchanged
    EXPECT_LT(maxDiff(render(stack.get(), 1.0, true), orig), 1e-4);   // the "before" half
    // Below 100 % the reduction shows too.
    const cv::Mat half = render(stack.get(), 0.5);
    ASSERT_FALSE(half.empty());
    EXPECT_GT(maxDiff(half(cv::Rect(0, 0, kTileSize / 2, kHeight / 2)), [&] {
        cv::Mat r;
        cv::resize(orig(cv::Rect(0, 0, kTileSize, kHeight)), r, cv::Size(kTileSize / 2, kHeight / 2), 0, 0, cv::INTER_AREA);
        return r;
    }()), 1e-3);

    // Amounts are render-time only; 0 gives the original back.
    const quint64 calls1 = providerCalls();
    setAmounts(stack.get(), 0.0, 0.0);
    ASSERT_EQ(configure(stack.get(), true, true), 0);
    EXPECT_LT(maxDiff(render(stack.get()), orig), 1e-4);
    setAmounts(stack.get(), 0.5, 0.5);
    ASSERT_EQ(configure(stack.get(), true, true), 0);
    const cv::Mat halfway = render(stack.get());
    cv::Mat expected;
    cv::addWeighted(orig(cv::Rect(0, 0, kTileSize, kHeight)), 0.5, adjusted(cv::Rect(0, 0, kTileSize, kHeight)), 0.5, 0,
                    expected);
    EXPECT_LT(maxDiff(halfway(cv::Rect(0, 0, kTileSize, kHeight)), expected), 2e-3);
    EXPECT_EQ(providerCalls(), calls1);

    // Pan right by a column: only that column is made, by a job.
    const quint64 tiles1 = tilesComputed();
    stack->beginDenoiseROIChange();
    stack->setDenoiseViewRect(ZNRect{kTileSize / 2, 0, kTileSize, kHeight});
    EXPECT_TRUE(stack->endDenoiseROIChange());
    ASSERT_TRUE(hdWaitFor([&] { return stack->pendingDenoiseJobs() == 0; }, 60000));
    EXPECT_EQ(tilesComputed() - tiles1, 2u);
    EXPECT_EQ(stack->denoiseCandidate()->presentCount(), 4);
    EXPECT_LT(roughness(render(stack.get()), right), roughness(orig, right));
    // Nothing is missing there any more: nothing is queued.
    stack->beginDenoiseROIChange();
    EXPECT_FALSE(stack->endDenoiseROIChange());

    // A pan cancelled by the next one keeps the tiles there are.
    stack->setDenoiseViewRect(ZNRect{2 * kTileSize, 0, 64, kHeight});
    stack->beginDenoiseROIChange();
    EXPECT_TRUE(stack->endDenoiseROIChange());
    stack->beginDenoiseROIChange();   // cancels the queued job
    EXPECT_EQ(stack->pendingDenoiseJobs(), 0);
    stack->setDenoiseViewRect(ZNRect{0, 0, kTileSize, kHeight});
    EXPECT_FALSE(stack->endDenoiseROIChange());
    ASSERT_TRUE(hdWaitFor([] { return ZNCoreStackConfig2::sharedInstance()->runningJobsCount() == 0; }, 60000));
    EXPECT_GE(stack->denoiseCandidate()->presentCount(), 4);

    // Apply: the rest is computed and the candidate blended into the
    // pixels; the render needs no filter any more.
    setAmounts(stack.get(), 1.0, 1.0);
    ASSERT_EQ(configure(stack.get(), true, false), 0);
    EXPECT_FALSE(stack->denoiseAIAdjusting());
    EXPECT_TRUE(stack->hasDenoiseResult());
    const CandidateRef candidate = stack->denoiseCandidate();
    ASSERT_TRUE(candidate && candidate->complete());
    const cv::Mat applied = render(stack.get());
    for (int i = 0; i < candidate->tileCount(); ++i) {
        const ZNRect t = candidate->tileRect(i);
        cv::Mat tile;
        candidate->denoised(i)->convertTo(tile, CV_32F, 1.0 / 65535.0);
        EXPECT_LT(maxDiff(applied(cv::Rect(t.x, t.y, t.width, t.height)), tile), 2.0 / 65535) << "tile " << i;
    }
    // The preview tiles were kept: the applied pixels match what was shown.
    EXPECT_LT(maxDiff(applied(cv::Rect(0, 0, kTileSize, kHeight)), adjusted(cv::Rect(0, 0, kTileSize, kHeight))), 1e-4);
    EXPECT_TRUE(QFile::exists(candidatePath(stack->denoiseDocumentID(), candidate->key())));

    // Removal: the original pixels come back, exactly as without a bundle.
    ASSERT_EQ(configure(stack.get(), false, false), 0);
    EXPECT_LT(maxDiff(render(stack.get()), orig), 1e-4);
    EXPECT_EQ(stack->mips()->baseImage(), mPhoto);
}

TEST_F(DenoiseRoad, UndoRedoThroughTheChromaRebuildAndStoredSettings)
{
    ZNRef<PCStackCtrlr> stack = newStack();
    const cv::Mat orig = original();
    setAmounts(stack.get(), 1.0, 1.0);
    ASSERT_EQ(configure(stack.get(), true, true), 0);
    ASSERT_EQ(configure(stack.get(), true, false), 0);   // apply
    const cv::Mat applied = render(stack.get());
    CFDictionaryRef appliedInfo = nullptr;
    ASSERT_EQ(stack->denoiseAIBundle()->createInfo(appliedInfo), 0);
    ZNCFRef<CFDictionaryRef> redoInfo(appliedInfo);

    struct Step {
        const char *name;
        bool enabled;
        double luma;
        bool fromMemory;   // no model run: the candidate is in memory
    } steps[] = {
        {"undo to off", false, 1.0, true},
        {"redo", true, 1.0, true},
        {"half the luminance", true, 0.5, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ(stack->setNodeEnabled(stack->denoiseAIBundle(), step.enabled), 0);
        setAmount(stack.get(), ZNCoreStackBundleDenoiseAI::kLumaAmount, step.luma);
        const quint64 calls = providerCalls();
        ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
        ASSERT_EQ(op->initialize(stack.get()), 0);
        ZNCoreStackConfig config;
        config.addOp(op.get());
        ASSERT_EQ(stack->configureForEditing(&config, 1.0), 0);
        EXPECT_EQ(providerCalls(), calls);
        const cv::Mat now = render(stack.get());
        if (!step.enabled)
            EXPECT_LT(maxDiff(now, orig), 1e-4);
        else if (step.luma == 1.0)
            EXPECT_LT(maxDiff(now, applied), 1e-4);
        else
            EXPECT_GT(maxDiff(now, applied), 1e-3);
    }

    // A stack built from the stored settings over the same photo renders
    // the same: its document applies the reduction before the first
    // render, from the candidate file (no model run).
    CFDataRef archive = nullptr;
    ASSERT_EQ(stack->reloadBundle(stack->denoiseAIBundle(), redoInfo.get()), 0);
    ASSERT_EQ(stack->createArchive(archive), 0);
    ZNCFRef<CFDataRef> stored(archive);
    ZNRef<PCStackDocCtrlr> doc(new PCStackDocCtrlr);
    ASSERT_EQ(doc->setLayerPixels(0, mPhoto, 1), 0);
    auto *loaded = doc->targetStackCtrlr();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->loadArchive(stored.get()), 0);
    EXPECT_TRUE(loaded->needsDenoiseResult());
    ZNCoreStackCreateImageParams params(QStringLiteral("test"));
    ZNCoreImage *graph = nullptr;
    ASSERT_EQ(doc->createImage(params, &graph), 0);
    graph->Release();
    EXPECT_FALSE(loaded->needsDenoiseResult());
    EXPECT_LT(maxDiff(render(loaded), applied), 1e-4);
}

TEST_F(DenoiseRoad, ApplyOfAnAdjustedRunAndAMissingOrCorruptCandidateFile)
{
    ZNRef<PCStackCtrlr> first = newStack();
    setAmounts(first.get(), 1.0, 1.0);
    first->setDenoiseViewRect(tileRect(0, 0));
    ASSERT_EQ(configure(first.get(), true, true), 0);
    // The document's apply completes an adjusted run.
    ZNRef<PCStackDocCtrlr> doc(new PCStackDocCtrlr);
    ASSERT_EQ(doc->setLayerPixels(0, mPhoto, 1), 0);
    PCStackCtrlr *stack = doc->targetStackCtrlr();
    setAmounts(stack, 1.0, 1.0);
    ASSERT_EQ(configure(stack, true, true), 0);
    ZNCoreStackConfig config;
    ASSERT_EQ(doc->applyDenoiseAI(&config), 0);
    EXPECT_TRUE(stack->hasDenoiseResult());
    EXPECT_TRUE(stack->denoiseCandidate()->complete());
    const cv::Mat applied = render(stack);
    EXPECT_EQ(doc->applyDenoiseAI(&config), 0);   // nothing left to do

    // A stack of the same document that has no candidate in memory (the
    // next session) reads it back from its file, or recomputes it when the
    // file is gone or damaged.
    CFDictionaryRef info = nullptr;
    ASSERT_EQ(stack->denoiseAIBundle()->createInfo(info), 0);
    ZNCFRef<CFDictionaryRef> settings(info);
    const QString path = candidatePath(stack->denoiseDocumentID(), stack->denoiseCandidate()->key());
    ASSERT_TRUE(QFile::exists(path));
    struct Case {
        const char *name;
        std::function<void()> damage;
        bool computed;
    } cases[] = {
        {"file intact", [] {}, false},
        {"file missing", [&] { QFile::remove(path); }, true},
        {"file truncated",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(f.size() / 2);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        ZNRef<PCStackCtrlr> next = newStack();
        next->setDenoiseDocumentID(stack->denoiseDocumentID());
        ASSERT_EQ(next->reloadBundle(next->denoiseAIBundle(), settings.get()), 0);
        EXPECT_TRUE(next->needsDenoiseResult());
        ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
        ASSERT_EQ(op->initialize(next.get()), 0);
        ZNCoreStackConfig rebuild;
        rebuild.addOp(op.get());
        ASSERT_EQ(next->configureForEditing(&rebuild, 1.0), 0);
        EXPECT_EQ(op->readFile(), !c.computed);
        EXPECT_EQ(op->computedTiles(), c.computed);
        EXPECT_LT(maxDiff(render(next.get()), applied), 1e-4);
    }
}

// Which runs go to the model: missing tiles at the end of one row and the
// start of the next are two runs, each with its own context; a row longer
// than the model takes in one piece is cut into even runs (no sliver).
TEST_F(DenoiseRoad, RunsOfTilesGivenToTheModel)
{
    // A strip of noise wider than two of the model's pieces.
    constexpr int kStripWidth = (2 * kMaxRunTiles + 1) * kTileSize;
    ZNImageRef strip = nullptr;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, kStripWidth, kTileSize}, 16, 3, kZNImageModelRGB, &strip), 0);
    {
        cv::Mat noise(kTileSize, kStripWidth, CV_16UC3);
        cv::RNG(7).fill(noise, cv::RNG::NORMAL, 30000, 3000);
        ZNImageWrite(strip, ZNRect{0, 0, kStripWidth, kTileSize}, 0, -1, noise.data, int64_t(noise.step));
    }
    struct Case {
        const char *name;
        ZNImageRef image;
        std::vector<int> tiles;
        quint64 runs;
    } cases[] = {
        {"both sides of a row end", mPhoto, {2, 3}, 2},
        {"a row of 2 pieces and a tile", strip, {}, 3},
    };
    for (int i = 0; i < 2 * kMaxRunTiles + 1; ++i)
        cases[1].tiles.push_back(i);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunInput input;
        input.original = ZNImageRetain(c.image);
        input.key = Key{1, 0, 1};
        const Candidate geometry(input.key, ZNImageGetBounds(c.image));
        TileMap made;
        std::vector<int> steps;
        const quint64 calls = providerCalls();
        ASSERT_EQ(computeTiles(input, geometry, c.tiles, {}, [&](int done) { steps.push_back(done); }, made), 0);
        EXPECT_EQ(providerCalls() - calls, c.runs);
        ASSERT_EQ(steps.size(), c.runs);
        // Even pieces: no run is more than a tile longer than another.
        int shortest = INT_MAX, longest = 0;
        for (size_t k = 0; k < steps.size(); ++k) {
            const int length = steps[k] - (k ? steps[k - 1] : 0);
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
            EXPECT_LE(length, kMaxRunTiles);
        }
        EXPECT_LE(longest - shortest, 1);
        ASSERT_EQ(made.size(), c.tiles.size());
        for (const auto &[index, tiles] : made) {
            const ZNRect r = geometry.tileRect(index);
            EXPECT_EQ(tiles.first->cols, r.width);
            EXPECT_EQ(tiles.first->rows, r.height);
        }
    }
    ZNImageRelease(strip);
}

// A candidate's grid may pass through any point (the corner of the view
// that started it): its tiles still cover the image once, and the indexes,
// rows and covering sets agree with the rectangles.
TEST_F(DenoiseRoad, CandidateGridThroughAnyPoint)
{
    const ZNRect image{-3, 5, 5 * kTileSize + 17, 3 * kTileSize + 1};
    const struct {
        int x, y;
    } points[] = {{image.x, image.y}, {image.x + kTileSize / 2 + 3, image.y + 1},
                  {image.x + image.width - 1, image.y + image.height - 1}, {-1000, 999}};
    for (const auto &p : points) {
        SCOPED_TRACE(testing::Message() << "grid through " << p.x << "," << p.y);
        const Candidate c(Key{1, 0, 1}, image, p.x, p.y);
        cv::Mat count = cv::Mat::zeros(image.height, image.width, CV_32S);
        for (int i = 0; i < c.tileCount(); ++i) {
            const ZNRect t = c.tileRect(i);
            ASSERT_GT(t.width, 0);
            ASSERT_GT(t.height, 0);
            ASSERT_LE(t.width, kTileSize);
            ASSERT_LE(t.height, kTileSize);
            // Whole tiles start on the grid's lines.
            if (t.x > image.x)
                EXPECT_EQ(((t.x - p.x) % kTileSize + kTileSize) % kTileSize, 0);
            if (t.y > image.y)
                EXPECT_EQ(((t.y - p.y) % kTileSize + kTileSize) % kTileSize, 0);
            count(cv::Rect(t.x - image.x, t.y - image.y, t.width, t.height)) += 1;
            EXPECT_EQ(c.tilesCovering(t), std::vector<int>{i});
            EXPECT_EQ(c.rowOf(t.y - image.y), i / c.columns());
            EXPECT_EQ(c.rowOf(t.y + t.height - 1 - image.y), i / c.columns());
        }
        double lo = 0, hi = 0;
        cv::minMaxLoc(count, &lo, &hi);
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, 1);
        EXPECT_TRUE(c.sameGrid(Candidate(Key{2, 0, 0}, image, p.x + 7 * kTileSize, p.y - kTileSize)));
        EXPECT_FALSE(c.sameGrid(Candidate(Key{1, 0, 1}, image, p.x + 1, p.y)));
    }
}

// The first preview lays the grid through the view's corner: a view of one
// tile's size anywhere costs one tile. The grid then serves pans and Apply;
// the candidate file keeps the same pixels whatever grid reads it back.
TEST_F(DenoiseRoad, PreviewOffTheBaseGridAndItsApply)
{
    ZNRef<PCStackCtrlr> stack = newStack();
    const cv::Mat orig = original();
    setAmounts(stack.get(), 1.0, 1.0);
    const ZNRect view{kTileSize / 2 + 5, 7, kTileSize, kTileSize};
    stack->setDenoiseViewRect(view);
    const quint64 tiles0 = tilesComputed();
    ASSERT_EQ(configure(stack.get(), true, true), 0);
    EXPECT_EQ(tilesComputed() - tiles0, 1u);
    const cv::Mat adjusted = render(stack.get());
    const cv::Rect inView(view.x, view.y, view.width, view.height);
    EXPECT_LT(roughness(adjusted, view), 0.97 * roughness(orig, view));
    cv::Mat outside = cv::Mat::ones(kHeight, kWidth, CV_8U);
    outside(inView).setTo(0);
    cv::Mat diff;
    cv::absdiff(adjusted, orig, diff);
    diff.setTo(cv::Scalar::all(0), outside == 0);
    EXPECT_LT(cv::norm(diff, cv::NORM_INF), 1e-4);   // nothing beside the view

    // A pan by a tile: one more.
    const quint64 tiles1 = tilesComputed();
    stack->beginDenoiseROIChange();
    stack->setDenoiseViewRect(ZNRect{view.x, view.y + kTileSize, view.width, view.height});
    EXPECT_TRUE(stack->endDenoiseROIChange());
    ASSERT_TRUE(hdWaitFor([&] { return stack->pendingDenoiseJobs() == 0; }, 60000));
    EXPECT_EQ(tilesComputed() - tiles1, 1u);

    // Apply on that grid: every tile in the pixels, the preview's as shown.
    ASSERT_EQ(configure(stack.get(), true, false), 0);
    const CandidateRef candidate = stack->denoiseCandidate();
    ASSERT_TRUE(candidate && candidate->complete());
    const cv::Mat applied = render(stack.get());
    EXPECT_LT(maxDiff(applied(inView), adjusted(inView)), 1e-4);
    cv::Mat whole(kHeight, kWidth, CV_16UC3);
    for (int i = 0; i < candidate->tileCount(); ++i) {
        const ZNRect t = candidate->tileRect(i);
        candidate->denoised(i)->copyTo(whole(cv::Rect(t.x, t.y, t.width, t.height)));
    }
    cv::Mat wholeF;
    whole.convertTo(wholeF, CV_32F, 1.0 / 65535.0);
    EXPECT_LT(maxDiff(applied, wholeF), 2.0 / 65535);
    const CandidateRef stored = readCandidate(candidate->key(), candidate->imageRect(),
                                              candidatePath(stack->denoiseDocumentID(), candidate->key()));
    ASSERT_TRUE(stored && stored->complete());
    for (int i = 0; i < stored->tileCount(); ++i) {
        const ZNRect t = stored->tileRect(i);
        EXPECT_EQ(cv::norm(*stored->denoised(i), whole(cv::Rect(t.x, t.y, t.width, t.height)), cv::NORM_INF), 0)
            << "tile " << i;
    }
}

// The noise estimate samples 2x2 blocks over the middle of the photo; it
// finds what the estimator finds on every block of that area.
TEST_F(DenoiseRoad, NoiseEstimateFromSampledBlocks)
{
    QImage q(QStringLiteral(HD_TESTDATA_DIR "/photos/olympus_pen_e-p3_iso1600.jpg"));
    ASSERT_FALSE(q.isNull());
    q = q.convertToFormat(QImage::Format_RGB888);
    cv::Mat rgb8(q.height(), q.width(), CV_8UC3, q.bits(), size_t(q.bytesPerLine())), rgb16;
    rgb8.convertTo(rgb16, CV_16UC3, 257.0);
    // More noise than the photo has, of a known level.
    cv::Mat noise(rgb16.size(), CV_16SC3);
    cv::RNG(11).fill(noise, cv::RNG::NORMAL, 0, 0.03 * 65535);
    cv::add(rgb16, noise, rgb16, cv::noArray(), CV_16UC3);
    ZNImageRef image = nullptr;
    const ZNRect bounds{0, 0, rgb16.cols, rgb16.rows};
    ASSERT_EQ(ZNImageCreateWithParams2(bounds, 16, 3, kZNImageModelRGB, &image), 0);
    ZNImageWrite(image, bounds, 0, -1, rgb16.data, int64_t(rgb16.step));
    const ZNCoreMLNoiseProfile sampled = estimateNoise(image);
    const ZNCoreMLNoiseProfile full = ZNCoreMLEngines::estimateNoise(readFloatRGB(image, bounds));
    ZNImageRelease(image);
    ASSERT_TRUE(sampled.valid);
    ASSERT_TRUE(full.valid);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const double s = sampled.channels[size_t(c)].sigmaAt(0.5), f = full.channels[size_t(c)].sigmaAt(0.5);
        EXPECT_NEAR(s, f, 0.05 * f);
        EXPECT_NEAR(s, 0.03, 0.006);
    }
}

TEST_F(DenoiseRoad, BadInputChangesNothing)
{
    // No model for the problem: the service knows none after shutdown.
    ZNCoreMLInferenceService empty;
    setInferenceService(&empty);
    ZNRef<PCStackCtrlr> stack = newStack();
    EXPECT_NE(configure(stack.get(), true, true), 0);
    EXPECT_FALSE(stack->denoiseAIBundle()->enabled());
    EXPECT_FALSE(stack->denoiseAIAdjusting());
    EXPECT_EQ(stack->denoiseAIBundle()->denoiseID(), 0);
    setInferenceService(sService);

    // A model id the service does not have fails the apply; pixels stay.
    stack->denoiseAIBundle()->denoiseItem()->setParamInt(
        ZNCoreStack::key(ZNCoreStackBundleDenoiseAI::kDenoiseModelID), 987654);
    EXPECT_EQ(configure(stack.get(), true, false), 1059);
    EXPECT_EQ(stack->mips()->baseImage(), mPhoto);
    EXPECT_FALSE(stack->denoiseAIBundle()->enabled());

    // A view rectangle outside the photo is clipped to it.
    stack->setDenoiseViewRect(ZNRect{kWidth - 10, kHeight - 10, 5000, 5000});
    EXPECT_EQ(stack->denoisePreviewRect(), (ZNRect{kWidth - 10, kHeight - 10, 10, 10}));
    stack->setDenoiseViewRect(ZNRect{-500, -500, 100, 100});
    EXPECT_TRUE(stack->denoisePreviewRect().width <= 0 || stack->denoisePreviewRect().height <= 0);
    // Cache paths come from our own ids only.
    EXPECT_TRUE(candidateFolder(QStringLiteral("../../etc")).isEmpty());
    EXPECT_FALSE(candidateFolder(newDocumentID()).isEmpty());
}

TEST_F(DenoiseRoad, ClosedStacksDropTheirRunningJobs)
{
    for (int round = 0; round < 3; ++round) {
        ZNRef<PCStackCtrlr> stack = newStack();
        setAmounts(stack.get(), 1.0, 1.0);
        stack->setDenoiseViewRect(tileRect(0, 0));
        ASSERT_EQ(configure(stack.get(), true, true), 0);
        stack->setDenoiseViewRect(ZNRect{0, 0, kWidth, kHeight});
        stack->beginDenoiseROIChange();
        ASSERT_TRUE(stack->endDenoiseROIChange());
        const int present = stack->denoiseCandidate()->presentCount();
        if (round == 0) {
            stack->close();   // the job finishes unheard
            ASSERT_TRUE(hdWaitFor([] { return ZNCoreStackConfig2::sharedInstance()->runningJobsCount() == 0; }, 60000));
            EXPECT_EQ(stack->denoiseCandidate()->presentCount(), present);
        } else if (round == 1) {
            EXPECT_EQ(stack->cancelDenoiseAI(), 0);   // ends promptly, keeps the tiles
            EXPECT_EQ(stack->pendingDenoiseJobs(), 0);
            ASSERT_TRUE(hdWaitFor([] { return ZNCoreStackConfig2::sharedInstance()->runningJobsCount() == 0; }, 60000));
            EXPECT_EQ(stack->denoiseCandidate()->presentCount(), present);
        }
        // Round 2: the stack goes while its job runs.
    }
}

} // namespace
