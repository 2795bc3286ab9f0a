// A 24-megapixel 16-bit photo through the stack renderer (layer opacity,
// the transform's rotation and scale) to 8-bit sRGB, set against the same
// work done directly with OpenCV (cv::warpAffine from the same level,
// cv::resize for the fit level, the colour conversion, convertTo) on the
// same pixels in the same run with the same thread count:
//   at fit (the 0.25 level, kept by both sides, as a view keeps it),
//   a 1920 x 1080 region at 100 %,
//   the full frame.
// Targets: at most 1.5x at fit and at 100 %, 2x for the full frame. The
// renders bypass the tile cache (render mode 2) so that every iteration
// does the work; a cached preview pass afterwards reports the cache's bytes
// against its budget.

#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNCorePixelJob.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/render/ZNCoreStackModel.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr double kFit = 0.25;
constexpr double kDegrees = 3.0;
constexpr double kScale = 1.05;
constexpr double kOpacity = 0.8;
const ZNRect kRegion100{(kWidth - 1920) / 2, (kHeight - 1080) / 2, 1920, 1080};

int threadCount()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// The 16-bit RGB photo, made once: gradients with noise on top.
ZNImageRef basePixels()
{
    static ZNImageRef image = bench::noisyGradientImage(kWidth, kHeight, 16, 7);
    return image;
}

ZNColorProfileRef profile(uint32_t code)
{
    return ZNColorProfileCreateStandard(code);
}

// Our side: a one-layer document at the opacity with the transform turned
// and scaled; every render builds its graph and runs a pixel job.
class Renderer
{
public:
    Renderer() : mDoc(new PCStackDocCtrlr), mSRGB(profile(kZNColorProfileStandardSRGB))
    {
        mDoc->setLayerPixels(0, basePixels(), 1);
        mDoc->layerAtIndex(0)->setOpacity(kOpacity);
        auto *stack = static_cast<PCStackCtrlr *>(mDoc->docStackCtrlr());
        ZNCoreStackItem *transform =
            stack->developGroup()
                ->bundleWithClassID(QString::fromLatin1(PCModel::kBundleTransform))
                ->stackItemWithClassID(QString::fromLatin1(PCModel::kItemTransform));
        transform->setParamFloat(ZNCoreStack::key("Rotate"), float(kDegrees));
        transform->setParamFloat(ZNCoreStack::key("Scale"), float(kScale));
    }
    ~Renderer()
    {
        ZNColorProfileRelease(mSRGB);
        mDoc->Release();
    }

    // Seconds, or -1 when the render fails.
    double render(double scale, const ZNRect &region, int mode = 2)
    {
        const auto start = bench::Clock::now();
        ZNCoreStackCreateImageParams params(QStringLiteral("RenderBench"));
        params.setRenderID(QStringLiteral("RenderBench"));
        params.setScaleFactor(scale);
        ZNCoreImage *image = nullptr;
        if (mDoc->createImage(params, &image) != 0)
            return -1;
        ZNCorePixelJob *job = ZNCorePixelJob::create(image, mode);
        image->Release();
        job->setMaxThreads(threadCount());
        job->setDrawRect(region);
        job->setOutputDepth(8);
        job->setOutputTransparency(false);
        job->setOutputProfile(mSRGB);
        const int result = ZNCorePixelCreator::sharedInstance()->renderJobSync(job);
        job->Release();
        return result == 0 ? bench::seconds(start) : -1;
    }

private:
    PCStackDocCtrlr *mDoc;
    ZNColorProfileRef mSRGB;
};

// The direct side on views of the same pixels: the fit level made once (as
// the mips keep it), then per render the warp, the colour conversion and
// the 8-bit result with the opacity folded in.
class Direct
{
public:
    Direct()
        : mBase(kHeight, kWidth, CV_16UC3, ZNImageLockBuffer(basePixels()), size_t(ZNImageGetRowBytes(basePixels()))),
          mWorking(profile(kZNColorProfileStandardProPhoto22)), mSRGB(profile(kZNColorProfileStandardSRGB))
    {
        cv::resize(mBase, mFit, cv::Size(), kFit, kFit, cv::INTER_AREA);
    }
    ~Direct()
    {
        ZNColorProfileRelease(mSRGB);
        ZNColorProfileRelease(mWorking);
        ZNImageUnlockBuffer(basePixels());
    }

    double render(bool fit, const cv::Rect &region)
    {
        const auto start = bench::Clock::now();
        const cv::Mat &source = fit ? mFit : mBase;
        cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(source.cols / 2.0f, source.rows / 2.0f), -kDegrees, kScale);
        m.at<double>(0, 2) -= region.x;
        m.at<double>(1, 2) -= region.y;
        cv::warpAffine(source, mWarped, m, region.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        ZNImageRef wrapped = nullptr;
        const ZNRect rect{0, 0, region.width, region.height};
        if (ZNImageCreateMemory(rect, 16, 3, kZNImageModelRGB, 0, mWarped.data, &wrapped) != 0)
            return -1;
        const int result = ZNColorProfileConvertProfile2(mWorking, mSRGB, wrapped, wrapped, rect, threadCount(),
                                                         kZNColorProfileIntentDefault);
        ZNImageRelease(wrapped);
        mWarped.convertTo(mOut, CV_8U, kOpacity / 257.0);
        return result == 0 ? bench::seconds(start) : -1;
    }

private:
    cv::Mat mBase;
    cv::Mat mFit;
    cv::Mat mWarped;
    cv::Mat mOut;
    ZNColorProfileRef mWorking;
    ZNColorProfileRef mSRGB;
};

void pair(benchmark::State &state, bool fit, const ZNRect &region)
{
    cv::setNumThreads(threadCount());
    Renderer ours;
    Direct direct;
    const cv::Rect cvRegion(region.x, region.y, region.width, region.height);
    ours.render(fit ? kFit : 1.0, region);   // the fit level made once, as the view's is
    bench::pairWithTool(
        state, [&] { return ours.render(fit ? kFit : 1.0, region); }, [&] { return direct.render(fit, cvRegion); });
}

void BM_FitPaired(benchmark::State &state)
{
    pair(state, true, ZNRect{0, 0, int32_t(kWidth * kFit), int32_t(kHeight * kFit)});
}
BENCHMARK(BM_FitPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_Region100Paired(benchmark::State &state)
{
    pair(state, false, kRegion100);
}
BENCHMARK(BM_Region100Paired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_FullFramePaired(benchmark::State &state)
{
    pair(state, false, ZNRect{0, 0, kWidth, kHeight});
}
BENCHMARK(BM_FullFramePaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Previews through the tile cache as a view repeats them (the fit frame and
// the region): the later renders find their tiles.
void BM_CachedPreviews(benchmark::State &state)
{
    Renderer ours;
    for (auto _ : state) {
        if (ours.render(kFit, ZNRect{0, 0, int32_t(kWidth * kFit), int32_t(kHeight * kFit)}, 1) < 0
            || ours.render(1.0, kRegion100, 1) < 0)
            state.SkipWithError("render failed");
    }
    state.counters["cache_mb"] = double(ZNCoreStackModel::cacheBytes()) / (1 << 20);
    state.counters["budget_mb"] = double(ZNCoreStackModel::cacheBudget()) / (1 << 20);
}
BENCHMARK(BM_CachedPreviews)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char **argv)
{
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\n%dx%d 16-bit, rotate %.0f deg, scale %.2f, opacity %.1f, to 8-bit sRGB, %d threads; "
                "the direct side is cv::warpAffine (+ cv::resize once for the fit level), the 16-bit colour "
                "conversion and convertTo.",
                kWidth, kHeight, kDegrees, kScale, kOpacity, threadCount());
    printPairTargets(reporter, {{"BM_FitPaired", "at fit (0.25)", 1.5},
                                {"BM_Region100Paired", "1920x1080 at 100 %", 1.5},
                                {"BM_FullFramePaired", "full frame", 2.0}});
    std::printf("tile cache: %.1f MB of a %.1f MB budget (%s)\n", double(ZNCoreStackModel::cacheBytes()) / (1 << 20),
                double(ZNCoreStackModel::cacheBudget()) / (1 << 20),
                ZNCoreStackModel::cacheBytes() <= ZNCoreStackModel::cacheBudget() ? "within" : "OVER");
    benchmark::Shutdown();
    ZNImageRelease(basePixels());
    return 0;
}
