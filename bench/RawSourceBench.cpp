// Raw source creation (camera lookup, levels, crop, pattern phase, the
// in-place calibration through one 65536-entry table, white balance and
// matrix) on the Canon D30 CRW and the CinemaDNG of the shared test data, in
// milliseconds. Each file is decoded once; its uncalibrated samples are put
// back, untimed, before every run.

#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawImage.h"
#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/RawImage.h"
#include "rawengine/processing/ZNRawSource.h"

#include <benchmark/benchmark.h>

#include <QtCore/QString>

#include <cstring>
#include <vector>

namespace {

bool loadCameraData()
{
    static const bool loaded = [] {
        const QString dir = QStringLiteral(HD_CAMERA_DATA_DIR);
        return ZNRawFileSupport::loadCameraSupportFiles(dir + QStringLiteral("/cameras.xml"),
                                                        dir + QStringLiteral("/camera_spec.jsn"),
                                                        dir + QStringLiteral("/iso_spec.jsn"), true);
    }();
    return loaded;
}

void createRawSource(benchmark::State &state, const char *file)
{
    if (!loadCameraData()) {
        state.SkipWithError("camera support data missing");
        return;
    }
    ZNRawFileSupport support;
    if (!support.parseFile(QStringLiteral(HD_TESTDATA_DIR "/raw/") + QString::fromLatin1(file))
        || !support.decodeFile()) {
        state.SkipWithError("file not decoded");
        return;
    }
    RawSpeed::RawImageData &raw = *support.decoder()->mRaw;
    uint8_t *data = raw.getDataUncropped(0, 0);
    const size_t bytes = size_t(raw.pitch) * size_t(raw.getUncroppedDim().y);
    const std::vector<uint8_t> original(data, data + bytes);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(data, original.data(), bytes);
        state.ResumeTiming();
        ZNRawImage image;
        ZNRawSource *source = image.createRawSource(&support);
        if (!source) {
            state.SkipWithError("no source");
            break;
        }
        benchmark::DoNotOptimize(source->data());
        source->Release();
    }
    state.counters["Msites"] = double(raw.getUncroppedDim().area()) / 1e6;
}

void BM_CreateRawSourceCrw(benchmark::State &state)
{
    createRawSource(state, "canon_eos_d30.crw");
}

void BM_CreateRawSourceCinemaDng(benchmark::State &state)
{
    createRawSource(state, "blackmagic_pocket_cinema_camera_cfa.dng");
}

} // namespace

BENCHMARK(BM_CreateRawSourceCrw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateRawSourceCinemaDng)->Unit(benchmark::kMillisecond);
