// The develop table build, which runs before every preview render and on
// every slider move: time per call for the preview's own 8-bit output table
// (8,192 entries) and a 65,536-entry float table as the decode chains ask
// for, in process versions 1 and 2, with and without a camera profile tone
// curve (sampled through the spline at the table's size). Its budget is a
// small share of the preview update's.

#include "rawengine/builder/ZNRawLinearImageInfo.h"
#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/processing/ZNRawCurveTable.h"
#include "rawengine/processing/ZNRawLutCorvelFormat.h"

#include <benchmark/benchmark.h>

#include <QtCore/QByteArray>

#include <bit>
#include <vector>

namespace {

// The maker-format profile with only a tone curve of five points.
QByteArray profileWithCurve()
{
    const float points[10] = {0, 0, 0.1f, 0.06f, 0.3f, 0.3f, 0.6f, 0.72f, 1, 1};
    QByteArray out;
    const auto put = [&out](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.append(char(v >> (8 * i)));
    };
    put(corvel::kSignature, 2);
    put(1, 2);
    QByteArray header;
    const int base = 4 + corvel::kHeaderSize;
    for (int i = 0; i < 2; ++i)
        header.append(char(corvel::kTagCurve >> (8 * i)));
    for (uint32_t v : {5u, uint32_t(base)})
        for (int i = 0; i < 4; ++i)
            header.append(char(v >> (8 * i)));
    for (int i = 0; i < corvel::kHeaderSize; ++i)
        header[i] = char(uint8_t(header[i]) ^ corvel::kHeaderMask[i]);
    out += header;
    for (float v : points)
        put(std::bit_cast<uint32_t>(v) ^ corvel::kCurveMask, 4);
    return out;
}

void buildTables(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int version = int(state.range(1));
    const bool withProfile = state.range(2) != 0;
    auto *builder = new ZNRawProxyBuilder;
    ZNRawLinearImageInfo info;
    info.setRedCoef(2);
    info.setGreenCoef(1);
    info.setBlueCoef(1.5f);
    info.setBaselineExposure(1);
    info.setWhitePoint(60000);
    info.setExtendedColorInfo(true);
    const float camera[9] = {0.7f, -0.1f, -0.1f, -0.4f, 1.2f, 0.2f, -0.1f, 0.2f, 0.6f};
    info.setColorMatrix(camera);
    builder->loadLinearImageInfo(info);
    builder->setMajorProcessVersion(version);
    if (withProfile) {
        const QByteArray profile = profileWithCurve();
        if (!builder->setCameraProfile(&profile)) {
            state.SkipWithError("profile not loaded");
            builder->Release();
            return;
        }
    }
    ZNRAWPARAMETERS &p = *builder->params();
    p.mTemperature = 0.2f;
    p.mShadow = 0.3f;
    p.mHighlight = -0.2f;
    p.mDehaze = 0.2f;
    p.mSaturation = 0.1f;
    std::vector<float> table(static_cast<size_t>(count));
    const int kind = count == ZNRawProxyBuilder::kOutputTableSize ? kZNRawCurve8 : kZNRawCurve32;
    for (auto _ : state) {
        builder->buildTables(table.data(), count, kind);
        benchmark::DoNotOptimize(table.data());
        // A slider move changes one value between builds.
        p.mEVComp = p.mEVComp > 0.1f ? 0 : p.mEVComp + 0.01f;
    }
    builder->Release();
}

} // namespace

BENCHMARK(buildTables)
    ->ArgNames({"entries", "version", "profile"})
    ->ArgsProduct({{8192, 65536}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
