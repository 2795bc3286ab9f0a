// The demosaic filters (simple debayer, gradient smoothing, chroma) over the
// Canon D30 CRW's calibrated mosaic of the shared test data, rendered in
// bands of even height as a decode renders them, at 1, 2 and all threads
// (MP/s). A paired benchmark sets the three at all threads against LibRaw's
// whole development of the same file (dcraw_emu -T of package libraw-bin,
// working in a tmpfs folder), in turns within each iteration. Target: at
// most 0.5x, leaving room for the rest of the chain.

#include "bench/PairReporter.h"

#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawImage.h"
#include "rawengine/processing/ZNRawBandRender.h"
#include "rawengine/processing/ZNRawChroma.h"
#include "rawengine/processing/ZNRawGradientSmooth.h"
#include "rawengine/processing/ZNRawSimpleDebayer.h"
#include "rawengine/processing/ZNRawSource.h"

#include <QtCore/QString>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

constexpr double kTargetRatio = 0.5;
const std::string kFile = std::string(HD_TESTDATA_DIR) + "/raw/canon_eos_d30.crw";
const std::string kTmp = "/dev/shm/hushdesk-rawdemosaicbench.crw";

// The file decoded and its raw source created once; the filters only read
// the mosaic.
struct Mosaic {
    ZNRawFileSupport support;
    ZNRawImage image;
    ZNRawSource *source = nullptr;
    bool bayer = true;
    ~Mosaic()
    {
        if (source)
            source->Release();
    }
};

Mosaic *mosaic()
{
    static std::unique_ptr<Mosaic> m = [] {
        auto made = std::make_unique<Mosaic>();
        const QString dir = QStringLiteral(HD_CAMERA_DATA_DIR);
        if (!ZNRawFileSupport::loadCameraSupportFiles(dir + QStringLiteral("/cameras.xml"),
                                                      dir + QStringLiteral("/camera_spec.jsn"),
                                                      dir + QStringLiteral("/iso_spec.jsn"), true)
            || !made->support.parseFile(QString::fromStdString(kFile)) || !made->support.decodeFile())
            return std::unique_ptr<Mosaic>();
        made->source = made->image.createRawSource(&made->support);
        if (!made->source)
            return std::unique_ptr<Mosaic>();
        made->bayer = !made->image.levels().xtrans;
        return made;
    }();
    return m.get();
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One render of the whole crop through the three filters.
double renderOnce(Mosaic &m, int threads)
{
    ZNRawSimpleDebayer debayer;
    ZNRawGradientSmooth smooth;
    ZNRawChroma chroma;
    debayer.setSource(m.source);
    debayer.setIsBayer(m.bayer);
    smooth.setSource(&debayer);
    smooth.setIsBayer(m.bayer);
    chroma.setSource(&smooth);
    chroma.setRawSource(m.source);
    chroma.setIsBayer(m.bayer);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::uint16_t> rgb =
        znraw::renderBands(chroma, m.image.width(), m.image.height(), threads, m.bayer ? 2 : 6);
    benchmark::DoNotOptimize(rgb.data());
    return rgb.empty() ? -1.0 : seconds(start);
}

int allThreads()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void BM_DemosaicCrw(benchmark::State &state)
{
    Mosaic *m = mosaic();
    if (!m) {
        state.SkipWithError("CRW or camera data missing");
        return;
    }
    const int threads = state.range(0) > 0 ? int(state.range(0)) : allThreads();
    for (auto _ : state) {
        const double t = renderOnce(*m, threads);
        if (t < 0) {
            state.SkipWithError("render failed");
            return;
        }
        state.SetIterationTime(t);
    }
    state.counters["threads"] = threads;
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * m->image.width() * m->image.height() / 1e6,
                                                benchmark::Counter::kIsRate);
}
// 0: all threads.
BENCHMARK(BM_DemosaicCrw)->Arg(1)->Arg(2)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DemosaicAgainstDcrawEmu(benchmark::State &state)
{
    Mosaic *m = mosaic();
    if (!m) {
        state.SkipWithError("CRW or camera data missing");
        return;
    }
    if (std::system("command -v dcraw_emu >/dev/null 2>&1") != 0) {
        state.SkipWithError("dcraw_emu (libraw-bin) missing");
        return;
    }
    std::filesystem::copy_file(kFile, kTmp, std::filesystem::copy_options::overwrite_existing);
    double ours = 0, tool = 0;
    for (auto _ : state) {
        const double a = renderOnce(*m, allThreads());
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system(("dcraw_emu -T " + kTmp + " >/dev/null 2>&1").c_str());
        benchmark::DoNotOptimize(rc);
        const double b = seconds(start);
        ours += a;
        tool += b;
        state.SetIterationTime(a + b);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["tool_ms"] = tool / n * 1000;
    state.counters["ratio"] = tool > 0 ? ours / tool : 0;
}
BENCHMARK(BM_DemosaicAgainstDcrawEmu)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char **argv)
{
    const int rc = runPairedMain(argc, argv,
                                 {{"BM_DemosaicAgainstDcrawEmu",
                                   "CRW debayer + smoothing + chroma vs dcraw_emu -T of the whole file", kTargetRatio}});
    std::filesystem::remove(kTmp);
    std::filesystem::remove(kTmp + ".tiff");
    return rc;
}
