#include "rawengine/processing/ZNRawCurveTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const double kX[6] = {0, 29.0 / 255, 71.0 / 255, 128.0 / 255, 192.0 / 255, 1};
const double kY[6] = {0, 47.0 / 255, 140.0 / 255, 209.0 / 255, 240.0 / 255, 1};
constexpr int kNoGamma = 2;

std::vector<float> floatTable(const double *x, const double *y, int n, int entries, int gamma = kNoGamma)
{
    std::vector<float> t(size_t(entries), -1.0f);
    buildPolynomialCurveTable(x, y, n, t.data(), entries, kZNRawCurve32, gamma);
    return t;
}

} // namespace

TEST(CurveTable, DefaultCurvePassesThroughItsPointsWithoutOvershoot)
{
    // 256 entries put every control point on a sample.
    const std::vector<float> t = floatTable(kX, kY, 6, 256);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(t[size_t(std::lround(kX[i] * 255))], kY[i], 1e-6) << "point " << i;
    for (size_t m = 1; m < t.size(); ++m)
        EXPECT_GE(t[m], t[m - 1]) << "at " << m;
}

TEST(CurveTable, EightBitOutputTableRisesFromZeroTo255)
{
    for (int gamma : {0, 1, kNoGamma}) {
        std::vector<int32_t> t(8192, -1);
        buildPolynomialCurveTable(kX, kY, 6, t.data(), 8192, kZNRawCurve8, gamma);
        EXPECT_EQ(t.front(), 0) << gamma;
        EXPECT_EQ(t.back(), 255) << gamma;
        for (size_t m = 1; m < t.size(); ++m)
            ASSERT_GE(t[m], t[m - 1]) << "gamma " << gamma << " at " << m;
    }
}

TEST(CurveTable, GammaSelectorsAndKinds)
{
    const double x[2] = {0, 1}, y[2] = {0, 1};
    struct Case {
        int gamma;
        double atHalf;
    };
    const Case cases[] = {
        {0, 1.055 * std::pow(0.5, 1 / 2.4) - 0.055},
        {1, std::pow(0.5, 0.45470694)},
        {7, 0.5},
    };
    for (const Case &c : cases) {
        const std::vector<float> f = floatTable(x, y, 2, 3, c.gamma);
        EXPECT_NEAR(f[1], c.atHalf, 1e-6) << c.gamma;
        std::vector<int32_t> t16(3), t8(3);
        buildPolynomialCurveTable(x, y, 2, t16.data(), 3, kZNRawCurve16, c.gamma);
        buildPolynomialCurveTable(x, y, 2, t8.data(), 3, kZNRawCurve8, c.gamma);
        EXPECT_EQ(t16[1], std::lround(c.atHalf * 65535)) << c.gamma;
        EXPECT_EQ(t16[2], 65535);
        EXPECT_EQ(t8[1], std::lround(c.atHalf * 255)) << c.gamma;
    }
}

TEST(CurveTable, ClampsAndDropsCrowdedUpperPoints)
{
    // (0.55, 1) lies above 0.25 and within 0.1 of (0.5, 0.5): dropped, so the
    // curve is the straight line through the rest.
    const double x[4] = {0, 0.5, 0.55, 1}, y[4] = {0, 0.5, 1.0, 1};
    const std::vector<float> t = floatTable(x, y, 4, 101);
    EXPECT_NEAR(t[55], 0.55, 1e-6);
    // A crowded point below 0.25 stays.
    const double lx[4] = {0, 0.1, 0.15, 1}, ly[4] = {0, 0.1, 0.4, 1};
    EXPECT_NEAR(floatTable(lx, ly, 4, 101)[15], 0.4, 1e-6);
    // Samples outside 0..1 are clamped.
    const double hx[2] = {0, 1}, hy[2] = {-0.5, 1.5};
    const std::vector<float> h = floatTable(hx, hy, 2, 5);
    EXPECT_EQ(h.front(), 0.0f);
    EXPECT_EQ(h.back(), 1.0f);
}
