// The geometric lens model: defaults, the forward map, the frame fit and
// the inverse grid.

#include "rawengine/processing/ZNRawDistort.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

ZNRAWLENSPARAMS poly3(float k1)
{
    ZNRAWLENSPARAMS p{};
    p.model = 1;
    p.distParamA = k1;
    p.cameraCrop = p.lensCrop = 1;
    return p;
}

ZNRawDistort built(const ZNRAWLENSPARAMS &p, int w = 600, int h = 400, bool inverse = true)
{
    ZNRawDistort d;
    d.setSize(w, h);
    d.buildGeometricMap(p, ZNRawDistort::kDefaultTableSize);
    if (inverse)
        d.buildInverseTable(w, h);
    return d;
}

double radiusRatio(const ZNRawDistort &d, double x, double y)
{
    const double cx = (d.width() - 1) * 0.5, cy = (d.height() - 1) * 0.5;
    double sx, sy;
    d.sourceCoord(x, y, sx, sy);
    return std::hypot(sx - cx, sy - cy) / std::hypot(x - cx, y - cy);
}

} // namespace

TEST(RawDistort, Defaults)
{
    ZNRawDistort d;
    EXPECT_EQ(d.tableSize(), 16000);
    EXPECT_EQ(d.model(), 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(d.scales()[k], 1.0);
    EXPECT_FALSE(d.hasInverseTable());
    int x = 0, y = 0;
    d.getCoordInverse(x, y, 17, 23, 100, 100);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 23);
}

TEST(RawDistort, ZeroCoefficientsGiveTheIdentity)
{
    for (int model : {0, 1, 2, 3}) {
        SCOPED_TRACE(model);
        ZNRAWLENSPARAMS p{};
        p.model = model;
        p.cameraCrop = 0; // no crop factor known: must not matter
        const ZNRawDistort d = built(p);
        EXPECT_EQ(d.scales()[0], 1.0);
        for (const auto &[x, y] : {std::pair{0.0, 0.0}, {599.0, 399.0}, {123.5, 321.25}}) {
            double sx, sy;
            d.sourceCoord(x, y, sx, sy);
            EXPECT_DOUBLE_EQ(sx, x);
            EXPECT_DOUBLE_EQ(sy, y);
            int ix, iy;
            d.getCoordInverse(ix, iy, int(x), int(y), 600, 400);
            EXPECT_EQ(ix, int(x));
            EXPECT_EQ(iy, int(y));
        }
    }
}

TEST(RawDistort, BarrelAndPincushionAndTheFrameFit)
{
    struct Case {
        const char *name;
        ZNRAWLENSPARAMS params;
        bool barrel;
    };
    ZNRAWLENSPARAMS profile{};
    profile.model = 3;
    profile.distParamA = 1;
    profile.distParamB = -0.05f;
    ZNRAWLENSPARAMS manual = poly3(0.5f); // the record's own coefficient is ignored
    manual.manual = true;
    manual.distAddParamA = 1; // 0.04: pincushion
    ZNRAWLENSPARAMS cropped = poly3(-0.03f);
    cropped.lensCrop = 1;
    cropped.cameraCrop = 0; // treated as 1, not as an infinite scale
    const Case cases[] = {
        {"poly3 barrel", poly3(-0.03f), true},
        {"poly3 pincushion", poly3(0.03f), false},
        {"profile barrel", profile, true},
        {"manual pincushion", manual, false},
        {"camera crop 0", cropped, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ZNRawDistort d = built(c.params, 600, 400, false);
        // Barrel: the periphery of the source is compressed, so an output
        // corner draws from relatively nearer the centre than a point half
        // way out.
        const double mid = radiusRatio(d, 449.5, 299.5), corner = radiusRatio(d, 599, 399);
        ASSERT_TRUE(std::isfinite(mid) && std::isfinite(corner));
        if (c.barrel)
            EXPECT_LT(corner, mid);
        else
            EXPECT_GT(corner, mid);
        // The fit fills the frame: no border pixel samples outside the
        // source, and at least one border pixel reaches its edge.
        double worst = 0;
        for (int i = 0; i <= 100; ++i)
            for (const auto &[x, y] : {std::pair{5.99 * i, 0.0}, {5.99 * i, 399.0}, {0.0, 3.99 * i}, {599.0, 3.99 * i}}) {
                double sx, sy;
                d.sourceCoord(x, y, sx, sy);
                EXPECT_GE(sx, -1e-3);
                EXPECT_LE(sx, 599 + 1e-3);
                EXPECT_GE(sy, -1e-3);
                EXPECT_LE(sy, 399 + 1e-3);
                worst = std::max({worst, std::abs(sx - 299.5) / 299.5, std::abs(sy - 199.5) / 199.5});
            }
        EXPECT_NEAR(worst, 1.0, 1e-3);
    }
}

TEST(RawDistort, InverseAfterForwardWithinHalfAPixel)
{
    for (float k : {-0.05f, 0.05f}) {
        SCOPED_TRACE(k);
        const ZNRawDistort d = built(poly3(k), 1200, 800);
        EXPECT_EQ(d.inverseHoles(), 0);
        for (int y = 0; y < 800; y += 37)
            for (int x = 0; x < 1200; x += 41) {
                double sx, sy, bx, by;
                d.sourceCoord(x, y, sx, sy);
                ASSERT_TRUE(d.inverseCoord(sx, sy, bx, by));
                EXPECT_NEAR(bx, x, 0.5);
                EXPECT_NEAR(by, y, 0.5);
            }
    }
}

TEST(RawDistort, InverseGridHasNoHoles)
{
    // A lens function that folds back before the corners leaves source
    // regions no output reaches; every grid point must still answer.
    const ZNRawDistort d = built(poly3(-0.6f), 900, 600);
    EXPECT_GT(d.inverseHoles(), 0); // the case does reach beyond the 3-cell fill
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 900; x += 7) {
            double bx, by;
            ASSERT_TRUE(d.inverseCoord(x, y, bx, by));
            ASSERT_TRUE(std::isfinite(bx) && std::isfinite(by)) << x << "," << y;
        }
}

TEST(RawDistort, CopyAssignmentDoesNotShareTheInverseTable)
{
    const ZNRawDistort source = built(poly3(-0.05f));
    ASSERT_TRUE(source.hasInverseTable());
    ZNRawDistort copy;
    copy = source;
    EXPECT_FALSE(copy.hasInverseTable());
    EXPECT_EQ(copy.width(), 600);
    EXPECT_EQ(copy.scales()[0], source.scales()[0]);
    double ax, ay, bx, by;
    source.sourceCoord(10, 20, ax, ay);
    copy.sourceCoord(10, 20, bx, by);
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(ay, by);
    copy.buildInverseTable(600, 400);
    EXPECT_TRUE(copy.hasInverseTable());
}
