// The built-in denoise engine against OpenCV's non-local means
// (fastNlMeansDenoisingColored, template 7, search 21) on the Kodak parrots
// with seeded Gaussian noise (8-bit, clipped), both on the same threads in
// the same run. The peer's h and hColor are swept to its best PSNR outside
// the timing; ours uses its own noise estimate. G'MIC's patch-based
// "denoise" (package gmic) is reported too, its parameters swept likewise
// (its time includes its start-up and the PNG files). Then the speed and
// peak memory of ours on a 24-megapixel photo.

#include "PairReporter.h"

#include "BenchSupport.h"

#include "platform/qtcore/services/ZNCoreMLEngines.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

const char *kPhoto = HD_TESTDATA_DIR "/photos/kodak_kodim23_parrots.png";

int threadCount()
{
    if (const char *env = std::getenv("HD_BENCH_THREADS"))
        return std::max(1, std::atoi(env));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

cv::Mat loadRGB8(const QString &path)
{
    QImage q(path);
    if (q.isNull())
        return cv::Mat();
    q = q.convertToFormat(QImage::Format_RGB888);
    return cv::Mat(q.height(), q.width(), CV_8UC3, q.bits(), size_t(q.bytesPerLine())).clone();
}

bool saveRGB8(const cv::Mat &rgb, const QString &path)
{
    return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).save(path, "PNG");
}

double psnr8(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    d.convertTo(d, CV_64F);
    d = d.mul(d);
    const cv::Scalar s = cv::sum(d);
    const double mse = (s[0] + s[1] + s[2]) / (double(a.total()) * 3.0);
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

cv::Mat addNoise8(const cv::Mat &clean, double sigma, uint64_t seed)
{
    cv::Mat noise(clean.size(), CV_32FC3), f, out;
    cv::RNG(seed).fill(noise, cv::RNG::NORMAL, 0.0, sigma);
    clean.convertTo(f, CV_32FC3);
    f += noise;
    f.convertTo(out, CV_8UC3); // rounds and clips
    return out;
}

struct Case {
    cv::Mat clean, noisy;
    double sigma = 0;
    float h = 0, hColor = 0;
    double nlmPsnr = 0, noisyPsnr = 0;
    double gmicPsnr = 0, gmicSeconds = 0;
    std::string gmicParams;
};

Case &caseFor(int sigma)
{
    static Case cases[2];
    Case &c = cases[sigma == 15 ? 0 : 1];
    if (!c.clean.empty())
        return c;
    c.clean = loadRGB8(QString::fromLatin1(kPhoto));
    if (c.clean.empty())
        return c;
    c.sigma = sigma;
    c.noisy = addNoise8(c.clean, sigma, 2024 + uint64_t(sigma));
    c.noisyPsnr = psnr8(c.clean, c.noisy);
    // The peer's best strengths, outside the timing.
    cv::Mat bgr;
    cv::cvtColor(c.noisy, bgr, cv::COLOR_RGB2BGR);
    for (double kh : {0.35, 0.45, 0.55, 0.65})
        for (double kc : {0.35, 0.5, 0.7, 0.9}) {
            cv::Mat out;
            cv::fastNlMeansDenoisingColored(bgr, out, float(kh * sigma), float(kc * sigma), 7, 21);
            cv::cvtColor(out, out, cv::COLOR_BGR2RGB);
            const double p = psnr8(c.clean, out);
            if (p > c.nlmPsnr) {
                c.nlmPsnr = p;
                c.h = float(kh * sigma);
                c.hColor = float(kc * sigma);
            }
        }
    // G'MIC's patch-based denoise: spatial and photometric deviations and
    // the patch and search sizes swept around its best region (found by a
    // wider sweep on this photo), without the fast approximation.
    if (bench::haveTool("gmic")) {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("noisy.png")), out = dir.filePath(QStringLiteral("out.png"));
        saveRGB8(c.noisy, in);
        for (int spatial : {4, 6})
            for (double kp : {0.44, 0.5})
                for (const char *sizes : {"7,10", "9,12"}) {
                    char params[64];
                    std::snprintf(params, sizeof params, "%d,%.1f,%s,1,0", spatial, kp * sigma, sizes);
                    const double t = bench::runTool("gmic -v -1 " + bench::quote(in) + " denoise " + std::string(params) +
                                                    " o " + bench::quote(out));
                    const cv::Mat result = loadRGB8(out);
                    if (t <= 0 || result.empty())
                        continue;
                    const double p = psnr8(c.clean, result);
                    if (p > c.gmicPsnr) {
                        c.gmicPsnr = p;
                        c.gmicSeconds = t;
                        c.gmicParams = params;
                    }
                }
    }
    return c;
}

double runOurs(const cv::Mat &noisy8, cv::Mat &out8, int threads, bool chromaWiener = false)
{
    const auto start = bench::Clock::now();
    cv::Mat in, out;
    noisy8.convertTo(in, CV_32FC3, 1.0 / 255.0);
    ZNCoreMLDenoiseParams params;
    params.threads = threads;
    params.chromaWiener = chromaWiener;
    if (ZNCoreMLEngines::denoise(in, out, params) != 0)
        return -1;
    out.convertTo(out8, CV_8UC3, 255.0);
    return bench::seconds(start);
}

double runNlm(const Case &c, cv::Mat &out8)
{
    const auto start = bench::Clock::now();
    cv::Mat bgr, out;
    cv::cvtColor(c.noisy, bgr, cv::COLOR_RGB2BGR);
    cv::fastNlMeansDenoisingColored(bgr, out, c.h, c.hColor, 7, 21);
    cv::cvtColor(out, out8, cv::COLOR_BGR2RGB);
    return bench::seconds(start);
}

void paired(benchmark::State &state, int sigma, bool chromaWiener = false)
{
    const int threads = threadCount();
    cv::setNumThreads(threads);
    Case &c = caseFor(sigma);
    if (c.clean.empty()) {
        state.SkipWithError("test photo missing");
        return;
    }
    cv::Mat ours8, nlm8;
    bench::pairWithTool(
        state, [&] { return runOurs(c.noisy, ours8, threads, chromaWiener); }, [&] { return runNlm(c, nlm8); });
    state.counters["psnr_ours"] = psnr8(c.clean, ours8);
    state.counters["psnr_nlm"] = psnr8(c.clean, nlm8);
    state.counters["psnr_noisy"] = c.noisyPsnr;
}

void BM_Sigma15Paired(benchmark::State &state)
{
    paired(state, 15);
}
BENCHMARK(BM_Sigma15Paired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

void BM_Sigma25Paired(benchmark::State &state)
{
    paired(state, 25);
}
BENCHMARK(BM_Sigma25Paired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

// The engine's option of a second pass on the colour planes too.
void BM_Sigma25ChromaWienerPaired(benchmark::State &state)
{
    paired(state, 25, true);
}
BENCHMARK(BM_Sigma25ChromaWienerPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

// Peak resident memory of the process in MB (VmHWM), after clearing it.
long peakKB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

long currentKB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    const int threads = threadCount();
    std::printf("\nkodak_kodim23_parrots.png 768x512, seeded Gaussian noise, 8-bit clipped; %d threads on both sides; "
                "NLM template 7, search 21 at its best h/hColor.\n",
                threads);
    for (int sigma : {15, 25}) {
        const Case &c = caseFor(sigma);
        if (c.clean.empty())
            continue;
        const std::string name = sigma == 15 ? "BM_Sigma15Paired" : "BM_Sigma25Paired";
        std::printf("sigma %d: noisy %.2f dB; ours %.2f dB; NLM %.2f dB (h %.1f, hColor %.1f)", sigma, c.noisyPsnr,
                    reporter.counter(name, "psnr_ours"), c.nlmPsnr, c.h, c.hColor);
        const double nlmMs = reporter.counter(name, "tool_ms");
        if (c.gmicPsnr > 0)
            std::printf("; gmic denoise %.2f dB in %.0f ms = %.1fx NLM (%s, best of a sweep; its time includes its "
                        "start-up and the PNG files)",
                        c.gmicPsnr, c.gmicSeconds * 1e3, nlmMs > 0 ? c.gmicSeconds * 1e3 / nlmMs : 0.0,
                        c.gmicParams.c_str());
        std::printf("\n");
    }
    printPairTargets(reporter, {{"BM_Sigma15Paired", "sigma 15 against NLM", 1.0},
                                {"BM_Sigma25Paired", "sigma 25 against NLM", 1.0}});
    if (const double p = reporter.counter("BM_Sigma25ChromaWienerPaired", "psnr_ours"); p > 0)
        std::printf("sigma 25 with the colour planes' second pass: %.2f dB at %.2fx NLM's time (no target)\n", p,
                    reporter.counter("BM_Sigma25ChromaWienerPaired", "ratio"));
    const double best25 = std::max(caseFor(25).nlmPsnr, caseFor(25).gmicPsnr);
    const double ours25 = reporter.counter("BM_Sigma25Paired", "psnr_ours");
    std::printf("sigma 25 quality: ours %.2f dB, best peer here %.2f dB, target >= 32.9 dB and ahead of the peers: %s\n",
                ours25, best25, ours25 >= 32.9 && ours25 > best25 ? "met" : "MISSED");

    // 24 megapixels: the parrots scaled up to 6000x4000 with sigma 25 noise.
    const Case &c = caseFor(25);
    if (!c.clean.empty() && !std::getenv("HD_BENCH_SKIP_24MP")) {
        cv::Mat big, noisyBig, out8;
        cv::resize(c.clean, big, cv::Size(6000, 4000), 0, 0, cv::INTER_CUBIC);
        noisyBig = addNoise8(big, 25.0, 99);
        big.release();
        const long base = currentKB();
        resetPeak();
        const double t = runOurs(noisyBig, out8, threads);
        const long peak = peakKB();
        std::printf("24 MP (6000x4000): %.2f s, %.2f MP/s, peak memory %.0f MB above the %.0f MB before (%d threads)\n", t,
                    24.0 / t, double(peak - base) / 1024.0, double(base) / 1024.0, threads);
    }
    benchmark::Shutdown();
    return 0;
}
