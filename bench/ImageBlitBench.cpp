// Scaling a camera-sized photo down to a preview: the bicubic blit against
// OpenCV's own bicubic resize of the same pixels, in the same run. The blit
// is meant to cost at most 1.3 times the bare resize; the ratio (ZNImageBlit3
// time / cv::resize time, from the paired benchmark) is printed after the
// table.

#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"
#include "platform/core/ZNImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int32_t kSourceWidth = 6000;
constexpr int32_t kSourceHeight = 4000;
constexpr int32_t kLongSide = 2048;
constexpr double kTargetRatio = 1.3;

const ZNRect kSourceRect{0, 0, kSourceWidth, kSourceHeight};
const ZNRect kTargetRect{0, 0, kLongSide, int32_t(int64_t(kSourceHeight) * kLongSide / kSourceWidth)};

// The 24-megapixel 8-bit RGB source, made once: smooth gradients with noise
// on top, so that neither side works on flat or repeating data.
ZNImageRef sourceImage()
{
    static ZNImageRef image = bench::noisyGradientImage(kSourceWidth, kSourceHeight, 8, 1);
    return image;
}

void BM_ZNImageBlit3Bicubic(benchmark::State &state)
{
    ZNImageRef target = nullptr;
    ZNImageCreateWithParams2(kTargetRect, 8, 3, kZNImageModelRGB, &target);
    for (auto _ : state) {
        if (ZNImageBlit3(sourceImage(), kSourceRect, target, kTargetRect, 0, 3, nullptr) != 0) {
            state.SkipWithError("ZNImageBlit3 failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSourceWidth) * kSourceHeight);
    ZNImageRelease(target);
}
BENCHMARK(BM_ZNImageBlit3Bicubic)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// OpenCV on a view of the very same pixels, into a preallocated result, as
// the blit has.
struct OpenCVViews {
    cv::Mat source;
    cv::Mat target;
    OpenCVViews()
        : source(kSourceHeight, kSourceWidth, CV_8UC3, ZNImageLockBuffer(sourceImage()),
                 size_t(ZNImageGetRowBytes(sourceImage())))
        , target(kTargetRect.height, kTargetRect.width, CV_8UC3)
    {
    }
    ~OpenCVViews() { ZNImageUnlockBuffer(sourceImage()); }
};

void BM_OpenCVResizeCubic(benchmark::State &state)
{
    OpenCVViews cv;
    for (auto _ : state) {
        cv::resize(cv.source, cv.target, cv.target.size(), 0, 0, cv::INTER_CUBIC);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSourceWidth) * kSourceHeight);
}
BENCHMARK(BM_OpenCVResizeCubic)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The two one after the other in every iteration (in alternating order), so
// that both see the same machine: other work on it moves the two separate
// figures above by more than the difference between them. Its time is the
// pair's; the ratio printed at the end comes from here.
void BM_BlitAgainstResizePaired(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    ZNImageRef target = nullptr;
    ZNImageCreateWithParams2(kTargetRect, 8, 3, kZNImageModelRGB, &target);
    OpenCVViews cv;
    double blitTotal = 0;
    double resizeTotal = 0;
    bool blitFirst = true;
    for (auto _ : state) {
        double blit = 0;
        double resize = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            if ((turn == 0) == blitFirst) {
                if (ZNImageBlit3(sourceImage(), kSourceRect, target, kTargetRect, 0, 3, nullptr) != 0)
                    state.SkipWithError("ZNImageBlit3 failed");
                blit = std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                cv::resize(cv.source, cv.target, cv.target.size(), 0, 0, cv::INTER_CUBIC);
                resize = std::chrono::duration<double>(Clock::now() - start).count();
            }
            benchmark::ClobberMemory();
        }
        blitFirst = !blitFirst;
        blitTotal += blit;
        resizeTotal += resize;
        state.SetIterationTime(blit + resize);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["blit_ms"] = blitTotal * 1e3 / n;
    state.counters["resize_ms"] = resizeTotal * 1e3 / n;
    state.counters["ratio"] = resizeTotal > 0 ? blitTotal / resizeTotal : 0;
    ZNImageRelease(target);
}
BENCHMARK(BM_BlitAgainstResizePaired)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4.0);
} // namespace

int main(int argc, char **argv)
{
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    const double ratio = reporter.counter("BM_BlitAgainstResizePaired", "ratio");
    if (ratio > 0) {
        std::printf("\n%dx%d -> %dx%d bicubic, all threads: ZNImageBlit3 %.2f ms, cv::resize %.2f ms, "
                    "ratio %.3fx (target <= %.1fx: %s)\n",
                    kSourceWidth, kSourceHeight, kTargetRect.width, kTargetRect.height,
                    reporter.counter("BM_BlitAgainstResizePaired", "blit_ms"),
                    reporter.counter("BM_BlitAgainstResizePaired", "resize_ms"), ratio, kTargetRatio,
                    ratio <= kTargetRatio ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    ZNImageRelease(sourceImage());
    return 0;
}
