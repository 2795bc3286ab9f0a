// A 50-megapixel 16-bit four-channel host layer read into a document image
// and written back through the host's channel ports (ReadChannelPorts and
// WriteChannelPorts against the test host), set against OpenCV's cv::merge
// and cv::split doing the same interleaving on the same buffers in the same
// run. The target: at least half OpenCV's speed (its time over ours at
// least 0.5). The ratios are printed after the table.

#include "bench/PairReporter.h"
#include "hostplugin/filter/PSPixelTransfer.h"
#include "hostplugin/filter/PSProcessState.h"
#include "hostplugin/filter/PSSuites.h"
#include "hostplugin/testhost/THHost.h"
#include "platform/document/ZNChannel.h"

#include <opencv2/core.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 8660;
constexpr int32_t kHeight = 5774;  // 50.0 MP
constexpr double kTarget = 0.5;

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The host with its layer, the document image and the lists both roads use.
struct Setup {
    std::unique_ptr<THHost> host;
    ZNImageRef image = nullptr;
    CFMutableArrayRef descriptions = nullptr;
    CFMutableArrayRef channels = nullptr;
    std::vector<cv::Mat> planes;  // the host's channels, without copying
    cv::Mat interleaved;          // the image's buffer, without copying

    Setup()
    {
        host = std::make_unique<THHost>(kPIModeRGB48, kWidth, kHeight);
        host->addLayer(2, u"Layer", true, false);
        host->fillPattern(7);
        ZNImageCreateWithParams2(ZNRect{0, 0, kWidth, kHeight}, 16, 4, kZNImageModelRGB, 1, 0, &image);
        // Every page of the image is touched before any timing, so that
        // neither side pays for first faults.
        ZNImageFill(image, 0.5);
        descriptions = CFArrayCreateMutable(nullptr, 0, nullptr);
        channels = ZNChannelCreateArray();
        for (THChannel *c : host->targetPlanes()) {
            CFArrayAppendValue(descriptions, &c->desc);
            ZNChannelRef channel = ZNChannelCreate();
            CFArrayAppendValue(channels, channel);
            ZNChannelRelease(channel);
            planes.emplace_back(kHeight, kWidth, CV_16UC1, c->pixels.data());
        }
        interleaved = cv::Mat(kHeight, kWidth, CV_16UC4, ZNImageLockBuffer(image), size_t(ZNImageGetRowBytes(image)));
        PSSetBasicSuite(host->basicSuite());
    }
    ~Setup()
    {
        PSReleaseSuites();
        PSSetBasicSuite(nullptr);
        ZNImageUnlockBuffer(image);
        CFRelease(channels);
        CFRelease(descriptions);
        ZNImageRelease(image);
    }
    void markAll()
    {
        for (CFIndex i = 0; i < CFArrayGetCount(channels); ++i)
            ZNChannelSetDirty(static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, i))), true);
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void report(benchmark::State &state, double ours, double tool)
{
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["opencv_ms"] = tool / n * 1e3;
    state.counters["ratio"] = ours > 0 ? tool / ours : 0;
}

void BM_ReadChannelPortsVsMerge(benchmark::State &state)
{
    Setup &s = setup();
    const PIRect32 rect = s.host->bounds();
    double ours = 0;
    double tool = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const int32_t rc = ReadChannelPorts(s.image, s.descriptions, rect);
        const double elapsed = seconds(start);
        if (rc != 0) {
            state.SkipWithError("ReadChannelPorts failed");
            break;
        }
        start = std::chrono::steady_clock::now();
        cv::merge(s.planes, s.interleaved);
        tool += seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    report(state, ours, tool);
}
BENCHMARK(BM_ReadChannelPortsVsMerge)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WriteChannelPortsVsSplit(benchmark::State &state)
{
    Setup &s = setup();
    const PIRect32 rect = s.host->bounds();
    double ours = 0;
    double tool = 0;
    for (auto _ : state) {
        s.markAll();
        auto start = std::chrono::steady_clock::now();
        const int32_t rc = WriteChannelPorts(s.image, s.channels, s.descriptions, rect, false);
        const double elapsed = seconds(start);
        if (rc != 0) {
            state.SkipWithError("WriteChannelPorts failed");
            break;
        }
        start = std::chrono::steady_clock::now();
        cv::split(s.interleaved, s.planes);
        tool += seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    report(state, ours, tool);
}
BENCHMARK(BM_WriteChannelPortsVsSplit)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\n");
    const struct {
        const char *benchmark;
        const char *what;
    } pairs[] = {{"BM_ReadChannelPortsVsMerge", "ReadChannelPorts vs cv::merge"},
                 {"BM_WriteChannelPortsVsSplit", "WriteChannelPorts vs cv::split"}};
    for (const auto &pair : pairs) {
        const double ratio = reporter.counter(pair.benchmark, "ratio");
        if (ratio > 0)
            std::printf("50 MP 16-bit 4-channel layer, %s: ours %.1f ms, OpenCV %.1f ms, speed ratio %.2fx "
                        "(target >= %.1fx: %s)\n",
                        pair.what, reporter.counter(pair.benchmark, "ours_ms"),
                        reporter.counter(pair.benchmark, "opencv_ms"), ratio, kTarget,
                        ratio >= kTarget ? "met" : "MISSED");
    }
    return 0;
}
