// The AI noise reduction through the stack on a 24-megapixel 16-bit photo
// (the high-ISO Olympus photo scaled to 6000x4000 with seeded noise added),
// each step set against OpenCV's non-local means
// (fastNlMeansDenoisingColored, template 7, search 21) on the same pixels
// (8-bit) in the same run:
//   - region preview: adjusting a run over a 1920x1080 view (noise estimate
//     and the view's tiles through the inference service) against NLM on
//     that region; target 1.0x;
//   - apply: the rest of the photo, the blend into new base pixels and the
//     candidate file, against NLM on the whole photo; target 1.2x;
//   - repaint after an amount change (no inference): rendering the view's
//     region with the new amounts against NLM on that region; target 0.1x.
// Peak memory of the process is reported after the table.

#include "PairReporter.h"

#include "BenchSupport.h"

#include "platform/core/ZNImage.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kW = 6000, kH = 4000;
const ZNRect kView{(kW - 1920) / 2, (kH - 1080) / 2, 1920, 1080};

struct Photo {
    ZNImageRef image = nullptr;   // 16-bit RGB
    cv::Mat bgr8;                  // the same pixels for the peer
};

const Photo &photo()
{
    static Photo p;
    if (p.image)
        return p;
    QImage q(QStringLiteral(HD_TESTDATA_DIR "/photos/olympus_pen_e-p3_iso1600.jpg"));
    if (q.isNull())
        return p;
    q = q.convertToFormat(QImage::Format_RGB888);
    cv::Mat small(q.height(), q.width(), CV_8UC3, q.bits(), size_t(q.bytesPerLine())), big, f;
    cv::resize(small, big, cv::Size(kW, kH), 0, 0, cv::INTER_CUBIC);
    big.convertTo(f, CV_32FC3, 257.0);
    cv::Mat noise(f.size(), CV_32FC3);
    cv::RNG(2026).fill(noise, cv::RNG::NORMAL, 0.0, 10.0 * 257.0);
    f += noise;
    cv::Mat rgb16;
    f.convertTo(rgb16, CV_16UC3);
    if (ZNImageCreateWithParams2(ZNRect{0, 0, kW, kH}, 16, 3, kZNImageModelRGB, &p.image) != 0)
        return p;
    ZNImageWrite(p.image, ZNRect{0, 0, kW, kH}, 0, -1, rgb16.data, int64_t(rgb16.step));
    cv::Mat rgb8;
    rgb16.convertTo(rgb8, CV_8UC3, 1.0 / 257.0);
    cv::cvtColor(rgb8, p.bgr8, cv::COLOR_RGB2BGR);
    return p;
}

double nlm(const cv::Mat &bgr)
{
    const auto start = bench::Clock::now();
    cv::Mat out;
    cv::fastNlMeansDenoisingColored(bgr, out, 10.0f, 10.0f, 7, 21);
    return bench::seconds(start);
}

ZNRef<PCStackCtrlr> newStack()
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNRef<ZNCoreStackMips> mips(new ZNCoreStackMips(photo().image));
    stack->setMips(mips.get());
    stack->setDenoiseViewRect(kView);
    return stack;
}

void setLuma(PCStackCtrlr *stack, double luma)
{
    stack->denoiseAIBundle()->denoiseItem()->setParamFloat(ZNCoreStack::key(ZNCoreStackBundleDenoiseAI::kLumaAmount),
                                                           luma);
}

int configure(PCStackCtrlr *stack, bool enabled, bool adjust)
{
    ZNCoreStackConfig config;
    return stack->configureDenoiseAI(&config, enabled, adjust);
}

double renderView(PCStackCtrlr *stack)
{
    const auto start = bench::Clock::now();
    ZNCoreStackCreateImageParams params(QStringLiteral("bench"));
    ZNCoreImage *image = nullptr;
    if (stack->createImage(params, &image) != 0)
        return -1;
    ZNCoreRenderOptions options;
    options.useCache = false;
    ZNImageRef out = nullptr;
    const int result = image->render(kView, options, &out);
    image->Release();
    if (out)
        ZNImageRelease(out);
    return result == 0 ? bench::seconds(start) : -1;
}

cv::Mat viewBGR()
{
    return photo().bgr8(cv::Rect(kView.x, kView.y, kView.width, kView.height)).clone();
}

void BM_RegionPreviewPaired(benchmark::State &state)
{
    if (!photo().image) {
        state.SkipWithError("test photo missing");
        return;
    }
    const cv::Mat region = viewBGR();
    bench::pairWithTool(
        state,
        [] {
            ZNRef<PCStackCtrlr> stack = newStack();
            const auto start = bench::Clock::now();
            if (configure(stack.get(), true, true) != 0)
                return -1.0;
            return bench::seconds(start);
        },
        [&] { return nlm(region); });
}
BENCHMARK(BM_RegionPreviewPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_AmountRepaintPaired(benchmark::State &state)
{
    if (!photo().image) {
        state.SkipWithError("test photo missing");
        return;
    }
    static ZNRef<PCStackCtrlr> stack = [] {
        ZNRef<PCStackCtrlr> s = newStack();
        configure(s.get(), true, true);
        return s;
    }();
    const cv::Mat region = viewBGR();
    double luma = 0.3;
    bench::pairWithTool(
        state,
        [&] {
            const auto start = bench::Clock::now();
            luma = luma > 0.5 ? 0.3 : 0.8;
            setLuma(stack.get(), luma);
            if (configure(stack.get(), true, true) != 0)
                return -1.0;
            const double t = renderView(stack.get());
            return t < 0 ? -1.0 : bench::seconds(start);
        },
        [&] { return nlm(region); });
}
BENCHMARK(BM_AmountRepaintPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

long statusKB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

long gApplyPeakKB = 0, gApplyBaseKB = 0;

void BM_ApplyPaired(benchmark::State &state)
{
    if (!photo().image) {
        state.SkipWithError("test photo missing");
        return;
    }
    bench::pairWithTool(
        state,
        [] {
            ZNRef<PCStackCtrlr> stack = newStack();
            if (configure(stack.get(), true, true) != 0)
                return -1.0;
            gApplyBaseKB = statusKB("VmRSS:");
            std::ofstream("/proc/self/clear_refs") << "5";
            const auto start = bench::Clock::now();
            if (configure(stack.get(), true, false) != 0)
                return -1.0;
            const double t = bench::seconds(start);
            gApplyPeakKB = statusKB("VmHWM:");
            return t;
        },
        [] { return nlm(photo().bgr8); });
}
BENCHMARK(BM_ApplyPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir cache;
    ZNCoreDenoiseAI::setCacheFolder(cache.path());
    ZNCoreMLInferenceService service;
    if (service.initialize(nullptr, 0) != 0 || service.startup(nullptr, false) != 0)
        return 1;
    ZNCoreDenoiseAI::setInferenceService(&service);
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\n6000x4000 16-bit photo, view 1920x1080; NLM template 7, search 21 on the same pixels at 8 bits; "
                "OpenCV threads %d.\n",
                cv::getNumThreads());
    printPairTargets(reporter, {{"BM_RegionPreviewPaired", "region preview against NLM on the region", 1.0},
                                {"BM_ApplyPaired", "apply against NLM on the photo", 1.2},
                                {"BM_AmountRepaintPaired", "repaint after an amount change against NLM on the region",
                                 0.1}});
    if (gApplyPeakKB > 0)
        std::printf("apply: peak memory %.0f MB above the %.0f MB before\n", double(gApplyPeakKB - gApplyBaseKB) / 1024.0,
                    double(gApplyBaseKB) / 1024.0);
    ZNCoreDenoiseAI::setInferenceService(nullptr);
    benchmark::Shutdown();
    return 0;
}
