// The develop tables: white balance, colour matrices, the output curve, the
// level tables, the adjustment block, and the per-pixel operations of
// process version 2.

#include "rawengine/builder/ZNRawLinearImageInfo.h"
#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/processing/CurveSpline.h"
#include "rawengine/processing/ZNRawCurveTable.h"
#include "rawengine/tests/TiffBuilder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using tifftest::Entry;
using tifftest::TiffBuilder;

namespace {

struct Releaser {
    void operator()(ZNRawProxyBuilder *b) const
    {
        if (b)
            b->Release();
    }
};
using BuilderPtr = std::unique_ptr<ZNRawProxyBuilder, Releaser>;

// A raw builder described by a linear image info: camera white balance
// (r, g, b), identity camera matrix, white point 65535, exposure factor 1.
BuilderPtr rawBuilder(float r = 2, float g = 1, float b = 1.5f, int version = 1)
{
    BuilderPtr builder(new ZNRawProxyBuilder);
    ZNRawLinearImageInfo info;
    info.setRedCoef(r);
    info.setGreenCoef(g);
    info.setBlueCoef(b);
    info.setBaselineExposure(1);
    info.setWhitePoint(65535);
    info.setExtendedColorInfo(true);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    info.setColorMatrix(identity);
    builder->loadLinearImageInfo(info);
    builder->setMajorProcessVersion(version);
    builder->setProcessParams(kDefaultV2ProcessParams);
    return builder;
}

std::vector<int32_t> build8(ZNRawProxyBuilder &b)
{
    std::vector<int32_t> table(8192);
    b.buildTables(table.data(), int(table.size()), kZNRawCurve8);
    return table;
}

std::vector<int32_t> reference8(const double x[6], const double y[6], int gamma)
{
    std::vector<int32_t> table(8192);
    buildPolynomialCurveTable(x, y, 6, table.data(), int(table.size()), kZNRawCurve8, gamma);
    return table;
}

QByteArray dcpProfile(const std::vector<float> &forward, const std::vector<float> &curve)
{
    TiffBuilder t(true);
    t.bytes[2] = 'R';
    t.bytes[3] = 'C';
    std::vector<Entry> entries;
    const auto floats = [&t](uint16_t tag, const std::vector<float> &v) {
        Entry e{tag, 11, uint32_t(v.size()), {}};
        for (float f : v) {
            const std::vector<uint8_t> bytes = t.u32({std::bit_cast<uint32_t>(f)});
            e.payload.insert(e.payload.end(), bytes.begin(), bytes.end());
        }
        return e;
    };
    if (!curve.empty())
        entries.push_back(floats(50940, curve));
    if (!forward.empty()) {
        Entry e{50965, 10, 9, {}};
        for (float f : forward) {
            const std::vector<uint8_t> bytes = t.u32({uint32_t(std::lround(f * 10000)), 10000});
            e.payload.insert(e.payload.end(), bytes.begin(), bytes.end());
        }
        entries.push_back(e);
    }
    const auto place = t.addIfd(entries);
    t.setFirstIfd(place.offset);
    return QByteArray(reinterpret_cast<const char *>(t.bytes.data()), qsizetype(t.bytes.size()));
}

void expectWB(const ZNRawProxyBuilder &b, float r, float g, float bl, float tolerance = 1e-4f)
{
    float wr, wg, wb;
    b.developWB(wr, wg, wb);
    EXPECT_NEAR(wr, r, tolerance);
    EXPECT_NEAR(wg, g, tolerance);
    EXPECT_NEAR(wb, bl, tolerance);
}

} // namespace

TEST(BuildTables, DevelopWhiteBalance)
{
    struct Case {
        const char *name;
        float temperature, tint;
        bool pick;
        float expected[3]; // before scaling to the sum
        float sum;
    };
    const Case cases[] = {
        {"warmer by 0.4", 0.4f, 0, false, {2.8986f, 1, 1.0870f}, 4.5f},
        {"picked (1, 1, 1): sum still from the camera", 0.4f, 0, true, {2, 1.38f, 1}, 4.5f},
        {"neutral", 0, 0, false, {2, 1, 1.5f}, 4.5f},
        {"cooler by 0.4, tint 0.5", -0.4f, 0.5f, false, {2, 1.3 * 0.835, 1.5f * 1.7f}, 4.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuilderPtr b = rawBuilder();
        b->params()->mTemperature = c.temperature;
        b->params()->mTint = c.tint;
        if (c.pick) {
            b->params()->mPickWB = true;
            b->params()->mPickWBRed = b->params()->mPickWBGreen = b->params()->mPickWBBlue = 1;
        }
        build8(*b);
        const float total = c.expected[0] + c.expected[1] + c.expected[2];
        expectWB(*b, c.expected[0] * c.sum / total, c.expected[1] * c.sum / total, c.expected[2] * c.sum / total);
    }
}

TEST(BuildTables, NegativeModeChangesOnlyTheBuild)
{
    for (int noAuto : {1, 0}) {
        SCOPED_TRACE(noAuto);
        BuilderPtr b = rawBuilder();
        ZNRAWPARAMETERS &p = *b->params();
        p.mNegative = 1;
        p.mNoAutoAdjust = noAuto;
        p.mEVComp = 0.1f;
        p.mWhites = 0.2f;
        b->calibration()->ev_bias = 0.05f; // zeroed for the build
        const ZNRAWPARAMETERS before = p;
        const ZNRAWCALIBRATION calibrationBefore = *b->calibration();
        build8(*b);
        EXPECT_EQ(std::memcmp(&before, b->params(), sizeof before), 0);
        EXPECT_EQ(std::memcmp(&calibrationBefore, b->calibration(), sizeof calibrationBefore), 0);

        // (2, 1, 1.5) over the largest, red and blue exchanged and scaled.
        expectWB(*b, 0.75f * 0.5f, 0.5f * 0.8f, 1.0f * 1.1f);
        const ZNRawProxyBuilder::Adjustments &adj = b->adjustments();
        EXPECT_EQ(adj.negative, 1);
        if (noAuto) {
            EXPECT_NEAR(adj.exposure, std::pow(2.0, -0.5), 1e-6); // EV negated, no bias
            EXPECT_NEAR(adj.blacks, 0.02f * -0.2f, 1e-7);         // old whites, negated
            EXPECT_FLOAT_EQ(adj.saturationMatrix[0], adj.baseColorMatrix[0]);
        } else {
            // k = (1.5 * 1) * (2 * 0.018) of the camera coefficients.
            const double ev = (0.55 - 0.1) + 0.55 - 0.9 * (0.054 * 18.181818181818183);
            EXPECT_NEAR(adj.exposure, std::pow(2.0, 5 * ev), 1e-4);
            EXPECT_NEAR(adj.whites, 10 * 0.4f, 1e-6); // minus old blacks (0) + 0.4
            const float s = -0.45f;
            EXPECT_NEAR(adj.saturationMatrix[1], (1 + s) * adj.baseColorMatrix[1] - s * 0.65f, 1e-6);
        }
    }
}

TEST(BuildTables, SaturationAndOutputCurves)
{
    {
        SCOPED_TRACE("saturation -1 renders grey");
        BuilderPtr b = rawBuilder();
        b->params()->mSaturation = -1;
        build8(*b);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(b->adjustments().saturationMatrix[k * 3 + 0], 0.25f);
            EXPECT_FLOAT_EQ(b->adjustments().saturationMatrix[k * 3 + 1], 0.65f);
            EXPECT_FLOAT_EQ(b->adjustments().saturationMatrix[k * 3 + 2], 0.1f);
        }
    }
    const double x[6] = {0, 29.0 / 255, 71.0 / 255, 128.0 / 255, 192.0 / 255, 1};
    const double y[6] = {0, 47.0 / 255, 140.0 / 255, 209.0 / 255, 240.0 / 255, 1};
    struct Case {
        const char *name;
        int version, target;
        double innerX2;
        int gamma;
    };
    const Case cases[] = {
        {"target 0: the sRGB curve whatever the colour space", 1, 0, 71.0 / 255, 0},
        {"target 1: the colour space's curve", 1, 1, 71.0 / 255, 1},
        {"version 2 moves the second point by ContrastBias", 2, 1, 71.0 / 255 - 0.01, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuilderPtr b = rawBuilder(2, 1, 1.5f, c.version);
        b->setColorSpace(1);
        b->setTargetColorSpace(c.target);
        double cx[6];
        std::copy(x, x + 6, cx);
        cx[2] = c.innerX2;
        EXPECT_EQ(build8(*b), reference8(cx, y, c.gamma));
    }
    EXPECT_NEAR(71.0 / 255 - 0.01, 0.2684, 1e-4);
}

TEST(BuildTables, CameraProfileMatrixAndCurve)
{
    BuilderPtr b = rawBuilder();
    const QByteArray profile = dcpProfile({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0.5f, 0.6f, 1, 1});
    ASSERT_TRUE(b->setCameraProfile(&profile));
    std::vector<int32_t> table = build8(*b);

    // Identity camera matrix and forward matrix: the balance cancels in the
    // row normalisation and the develop matrix is XYZ to ProPhoto with
    // rows summing to 1.
    const double q[3][3] = {{1.3459433, -0.2556075, -0.0511118}, {-0.5445989, 1.5081673, 0.0205351}, {0, 0, 1.2118128}};
    for (int r = 0; r < 3; ++r) {
        const double sum = q[r][0] + q[r][1] + q[r][2];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(b->adjustments().colorMatrix[r * 3 + c], q[r][c] / sum, 1e-6);
    }
    // The profile curve through the spline, and the plain control points.
    CurveSpline spline;
    spline.append(0, 0);
    spline.append(0.5, 0.6f);
    spline.append(1, 1);
    spline.prepare();
    for (int i : {0, 1000, 4096, 8191})
        EXPECT_NEAR(b->profileCurveTable()[i], spline.value(i / 8191.0), 1e-6) << i;
    const double x[6] = {0, 29.0 / 255, 71.0 / 255, 128.0 / 255, 192.0 / 255, 1};
    const double y[6] = {0, 29.0 / 255, 71.0 / 255, 128.0 / 255, 192.0 / 255, 1};
    EXPECT_EQ(table, reference8(x, y, 1));

    // A zero reference coefficient makes the balancing diagonal singular:
    // the source set-up's matrix stays, finite.
    b->params()->mPickWB = true;
    b->params()->mPickWBRed = 0;
    b->params()->mPickWBGreen = b->params()->mPickWBBlue = 1;
    build8(*b);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(b->adjustments().colorMatrix[k], b->adjustments().baseColorMatrix[k]);
        EXPECT_TRUE(std::isfinite(b->adjustments().wb[k % 3]));
    }

    // Without a profile the saturated matrix follows the base matrix.
    ASSERT_TRUE(b->setCameraProfile(nullptr));
    b->params()->mSaturation = 0.5f;
    build8(*b);
    EXPECT_NEAR(b->adjustments().saturationMatrix[4], 1.5f * b->adjustments().baseColorMatrix[4] - 0.5f * 0.65f, 1e-6);
}

TEST(BuildTables, ToneAndDetailTables)
{
    using Adj = ZNRawProxyBuilder::Adjustments;
    struct Case {
        const char *name;
        int version;
        std::function<void(ZNRawProxyBuilder &)> set;
        std::function<void(const ZNRawProxyBuilder &, const Adj &)> check;
    };
    const auto table = [](const ZNRawProxyBuilder &b, ZNRawProxyBuilder::ToneTable t) { return b.toneTable(t); };
    const Case cases[] = {
        {"all zero, version 1", 1, [](ZNRawProxyBuilder &) {},
         [&](const ZNRawProxyBuilder &b, const Adj &a) {
             for (int i = 0; i < 4096; i += 13) {
                 EXPECT_FLOAT_EQ(table(b, ZNRawProxyBuilder::kHighlightTable)[i], 1);
                 EXPECT_FLOAT_EQ(table(b, ZNRawProxyBuilder::kDehazeAmountTable)[i], 0);
                 EXPECT_FLOAT_EQ(table(b, ZNRawProxyBuilder::kDehazeGainTable)[i], 1);
                 EXPECT_FLOAT_EQ(table(b, ZNRawProxyBuilder::kShadowGainTable)[i], 1);
                 EXPECT_NEAR(table(b, ZNRawProxyBuilder::kMidtoneGainTable)[i], 1, 0.01);
             }
             EXPECT_FLOAT_EQ(a.exposure, 1);
             EXPECT_FLOAT_EQ(a.whiteLevel, 1);
             EXPECT_FLOAT_EQ(a.blacks, 0);
             EXPECT_FLOAT_EQ(a.colorNoiseStrength, 1);
             EXPECT_FLOAT_EQ(a.lumNoiseStrength, 1);
             EXPECT_FLOAT_EQ(a.sharpenAmount, 1.5f);
             EXPECT_FLOAT_EQ(a.noiseScale, 1);
         }},
        {"highlight -0.3, version 1", 1, [](ZNRawProxyBuilder &b) { b.params()->mHighlight = -0.3f; },
         [&](const ZNRawProxyBuilder &b, const Adj &a) {
             EXPECT_NEAR(a.exposure, 0.5, 1e-6);
             EXPECT_NEAR(table(b, ZNRawProxyBuilder::kHighlightTable)[4095], 0.961, 1e-6);
         }},
        {"highlight 0, version 2: shifted by 0.3, exposure x 1.1", 2, [](ZNRawProxyBuilder &) {},
         [&](const ZNRawProxyBuilder &b, const Adj &a) {
             const double hn = -0.3 * (2 * 0.02 + 1);
             EXPECT_NEAR(a.exposure, 1.1 * std::pow(2.0, 3.333333333333333 * hn), 1e-5);
             EXPECT_NEAR(table(b, ZNRawProxyBuilder::kHighlightTable)[4095], 1 - 0.65 * (-0.2 * hn), 1e-5);
             EXPECT_FLOAT_EQ(b.params()->mDefringe, 0.005f); // the floor of a raw source
             EXPECT_FLOAT_EQ(a.colorNoiseStrength, 1.5f);
         }},
        {"noise spans at 0", 1, [](ZNRawProxyBuilder &) {},
         [](const ZNRawProxyBuilder &, const Adj &a) {
             EXPECT_FLOAT_EQ(a.colorNoiseSpan, 12);
             EXPECT_FLOAT_EQ(a.lumNoiseSpan, 6);
         }},
        {"noise spans at -1", 1,
         [](ZNRawProxyBuilder &b) { b.params()->mNoiseColorSpan = b.params()->mNoiseLuminanceSpan = -1; },
         [](const ZNRawProxyBuilder &, const Adj &a) {
             EXPECT_FLOAT_EQ(a.colorNoiseSpan, 6);
             EXPECT_FLOAT_EQ(a.lumNoiseSpan, 3);
             EXPECT_FLOAT_EQ(a.lumNoiseDetail, 0);
         }},
        {"whites 0.3", 1, [](ZNRawProxyBuilder &b) { b.params()->mWhites = 0.3f; },
         [](const ZNRawProxyBuilder &, const Adj &a) { EXPECT_NEAR(a.whites, 3, 1e-6); }},
        {"whites -0.3", 1, [](ZNRawProxyBuilder &b) { b.params()->mWhites = -0.3f; },
         [](const ZNRawProxyBuilder &, const Adj &a) { EXPECT_NEAR(a.whites, -0.1, 1e-6); }},
        {"camera crop 0", 1,
         [](ZNRawProxyBuilder &b) {
             ZNRAWLENSPARAMS p{};
             p.lensCrop = 1.5f;
             b.setLensData(p);
         },
         [](const ZNRawProxyBuilder &, const Adj &a) { EXPECT_FLOAT_EQ(a.cropScale, 0.70710677f); }},
        {"lens on a smaller sensor", 1,
         [](ZNRawProxyBuilder &b) {
             ZNRAWLENSPARAMS p{};
             p.lensCrop = 1;
             p.cameraCrop = 2;
             b.setLensData(p);
         },
         [](const ZNRawProxyBuilder &, const Adj &a) { EXPECT_FLOAT_EQ(a.cropScale, 0.5f * 0.70710677f); }},
        {"vignetting table from the profile terms", 1,
         [](ZNRawProxyBuilder &b) {
             ZNRAWLENSPARAMS p{};
             p.vigK1 = -0.3f;
             b.setLensData(p);
         },
         [](const ZNRawProxyBuilder &b, const Adj &a) {
             EXPECT_FLOAT_EQ(b.vignettingTable()[0], 1);
             const float r = 4096 * a.vignetteRadius / 8192;
             EXPECT_FLOAT_EQ(b.vignettingTable()[4096], 1 / (1 - 0.3f * r));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuilderPtr b = rawBuilder(2, 1, 1.5f, c.version);
        c.set(*b);
        build8(*b);
        c.check(*b, b->adjustments());
    }
}

TEST(BuildTables, VignetteRadiusOfASquareProxy)
{
    std::vector<uint8_t> pixels(2002 * 2002 * 3);
    BuilderPtr b(new ZNRawProxyBuilder);
    b->setAuxRAWData(pixels.data(), 2002, 2002, 2002 * 3);
    ASSERT_TRUE(b->setupSource(nullptr));
    ASSERT_EQ(b->width(), 1001);
    build8(*b);
    const double corner = 2 * std::pow(1001 / 1000.0 * 0.70710677, 2);
    EXPECT_NEAR(b->adjustments().vignetteRadius, corner, 1e-5);
    EXPECT_NEAR(b->adjustments().vignetteRadius, 1.002, 1e-3);
}

TEST(ProcessOperations, VersionAndSourceGates)
{
    struct Case {
        const char *name;
        int version;
        bool nonRaw;
        bool colourActive, detailActive;
    };
    const Case cases[] = {
        {"version 1", 1, false, false, false},
        {"version 2, raw", 2, false, true, true},
        {"version 2, non-raw", 2, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuilderPtr b(new ZNRawProxyBuilder);
        b->setNonRawSource(c.nonRaw, c.version);
        b->setMajorProcessVersion(c.version);
        b->setProcessParams(kDefaultV2ProcessParams);

        float r = 0.9f, g = 0.88f, bl = 0.86f;
        b->applyProcessColorUnification(r, g, bl);
        if (c.colourActive) {
            // Pulled toward the luma 0.883 with f = (0.05 * 6.6666665)².
            EXPECT_NEAR(r, 0.898245f, 2e-5);
            EXPECT_NEAR(g, 0.880309f, 2e-5);
            EXPECT_NEAR(bl, 0.862374f, 2e-5);
        } else {
            EXPECT_EQ(r, 0.9f);
            EXPECT_EQ(bl, 0.86f);
        }

        float red[3] = {1, 0, 0};
        b->applyProcessGamutCompression(red[0], red[1], red[2]);
        if (c.colourActive) {
            const float u = 1 / 1.0001f - 0.976f, gain = 2 * u * u / (u * u + 1);
            EXPECT_NEAR(red[1], gain, 1e-6);
            EXPECT_FLOAT_EQ(red[0], 1);
        } else {
            EXPECT_EQ(red[1], 0);
        }

        const float src[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        float dst[9];
        b->applyProcessColorBoost(0.5f, 0.5f, 0.5f, src, dst);
        const float k = c.colourActive ? 0.05f : 0.0f; // grey: the full SaturationBias
        EXPECT_NEAR(dst[0], (1 + k) - k * 0.25f, 1e-6);
        EXPECT_NEAR(dst[1], -k * 0.65f, 1e-6);
        b->applyProcessColorBoost(1, 0, 0, src, dst);
        const float kSat = c.colourActive ? 0.05f * std::pow(1 - 0.1f / 1.0001f, 5.0f) : 0.0f;
        EXPECT_NEAR(dst[1], -kSat * 0.65f, 1e-6);

        EXPECT_NEAR(b->processDefringeStrength(), c.detailActive ? 0.669433f : 0.0f, 1e-5);
        EXPECT_FLOAT_EQ(b->processEdgeSlant(0.4f), c.detailActive ? 0.8f : 0.4f);
        EXPECT_FLOAT_EQ(b->processEdgeSlant(-0.4f), c.detailActive ? 0.0f : -0.4f);
    }
}

TEST(ProcessOperations, GamutLimitOneNeverCompresses)
{
    BuilderPtr b(new ZNRawProxyBuilder);
    b->setMajorProcessVersion(2);
    V2PROCESSPARMS v2 = kDefaultV2ProcessParams;
    v2.GamutLimit = 1;
    b->setProcessParams(v2);
    float r = 1, g = 0, bl = 0;
    b->applyProcessGamutCompression(r, g, bl);
    EXPECT_EQ(g, 0);
}

TEST(ProcessOperations, SharpenLimiter)
{
    struct Case {
        const char *name;
        int version;
        float limiter;
        float unsharpened, localMin, localMax, sum, sharpened, expected;
    };
    const float mean = 0.8f;
    const float h = 2 * mean - 1;
    const Case cases[] = {
        {"version 1 returns the sharpened value", 1, 0.5f, 0.7f, 0.4f, 0.8f, 6.3f, 0.95f, 0.95f},
        // L = 0 (limiter at 1/3 or more): an overshoot is brought back to
        // the local maximum.
        {"limiter 1/3 clamps an overshoot", 2, 1.0f / 3, 0.7f, 0.4f, 0.8f, 6.3f, 0.95f, 0.8f},
        {"limiter 0 leaves most of a large overshoot", 2, 0, 0.7f, 0.4f, 0.8f, 6.3f, 1.8f,
         0.8f + 1.05f * 1.0f / (0.05f + 1.0f) * 1.0f},
        {"darkening in a bright surrounding is eased", 2, 1, 0.8f, 0.4f, 0.9f, 9 * mean, 0.5f,
         mean * h + (1 - h) * 0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuilderPtr b(new ZNRawProxyBuilder);
        b->setMajorProcessVersion(c.version);
        V2PROCESSPARMS v2 = kDefaultV2ProcessParams;
        v2.SharpnessLimiter = c.limiter;
        b->setProcessParams(v2);
        EXPECT_NEAR(b->applyProcessSharpenLimiter(c.unsharpened, c.localMin, c.localMax, c.sum, c.sharpened), c.expected,
                    1e-5);
    }
}
