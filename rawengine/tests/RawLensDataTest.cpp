// The builder's lens record: database entries, manual amounts, vignetting
// and the inverse distortion of points.

#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/processing/ZNRawLensSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Releaser {
    void operator()(ZNRawProxyBuilder *b) const
    {
        if (b)
            b->Release();
    }
};
using BuilderPtr = std::unique_ptr<ZNRawProxyBuilder, Releaser>;

ZNRawLensEntry::Record record(std::initializer_list<std::pair<const char *, const char *>> attributes)
{
    ZNRawLensEntry::Record r;
    for (const auto &[k, v] : attributes)
        r.insert(QString::fromLatin1(k), QString::fromLatin1(v));
    return r;
}

ZNRawLensEntry zoom()
{
    ZNRawLensEntry e;
    e.cropFactor = 1.5f;
    e.distortion = {record({{"focal", "24"}, {"model", "poly3"}, {"k1", "-0.024"}}),
                    record({{"focal", "35"}, {"model", "poly3"}, {"k1", "-0.035"}}),
                    record({{"focal", "50"}, {"model", "poly5"}, {"k1", "-0.02"}, {"k2", "0.01"}})};
    e.vignetting = {record({{"focal", "50"}, {"aperture", "1.8"}, {"model", "pa"}, {"k1", "-0.18"}}),
                    record({{"focal", "50"}, {"aperture", "2.8"}, {"model", "pa"}, {"k1", "-0.28"}}),
                    record({{"focal", "50"}, {"aperture", "4"}, {"model", "pa"}, {"k1", "-0.4"}}),
                    record({{"focal", "85"}, {"aperture", "3.2"}, {"model", "pa"}, {"k1", "-0.85"}})};
    return e;
}

} // namespace

TEST(LensData, EntryRecordChoice)
{
    struct Case {
        const char *name;
        float aperture, focal, focal35;
        int model;
        float a, b, vigK1, cameraCrop;
    };
    const Case cases[] = {
        {"focal 30: the 35 record is nearer", 0, 30, 45, 1, -0.035f, 0, -0.18f, 1.5f},
        {"focal 29.5: a tie keeps the 24 record", 0, 29.5f, 0, 1, -0.024f, 0, -0.18f, 1},
        {"poly5 at focal 50; aperture 3.2 picks 2.8 among the 50 mm records", 3.2f, 50, 75, 2, -0.02f, 0.01f, -0.28f,
         1.5f},
        {"no focal length: the first records", 3.2f, 0, 0, 1, -0.024f, 0, -0.18f, 1},
        {"focal 80 and aperture 2: only the 85 record is near", 2, 80, 120, 2, -0.02f, 0.01f, -0.85f, 1.5f},
    };
    const ZNRawLensEntry entry = zoom();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuilderPtr b(new ZNRawProxyBuilder);
        ASSERT_TRUE(b->setLensData(&entry, c.aperture, c.focal, c.focal35));
        const ZNRAWLENSPARAMS &p = *b->lensParams();
        EXPECT_EQ(p.model, c.model);
        EXPECT_FLOAT_EQ(p.distParamA, c.a);
        EXPECT_FLOAT_EQ(p.distParamB, c.b);
        EXPECT_FLOAT_EQ(p.distParamC, 0);
        EXPECT_FLOAT_EQ(p.vigK1, c.vigK1);
        EXPECT_FALSE(p.manual);
        EXPECT_FLOAT_EQ(p.lensCrop, 1.5f);
        EXPECT_FLOAT_EQ(p.cameraCrop, c.cameraCrop);
        EXPECT_FALSE(b->params()->mLensDataSet);
    }
    BuilderPtr b(new ZNRawProxyBuilder);
    EXPECT_FALSE(b->setLensData(nullptr, 2, 50, 75));
}

TEST(LensData, RecordCopyEmbeddedProfileAndManualAmounts)
{
    BuilderPtr b(new ZNRawProxyBuilder);
    ZNRAWLENSPARAMS p{};
    p.model = 2;
    p.distParamA = 0.5f;
    EXPECT_TRUE(b->setLensData(p));
    EXPECT_FLOAT_EQ(b->lensParams()->distParamA, 0.5f);
    EXPECT_FALSE(b->params()->mLensDataSet);

    EXPECT_FALSE(b->hasEmbeddedLensProfile());
    EXPECT_FALSE(b->setEmbeddedLensProfile());
    EXPECT_EQ(b->lensParams()->model, 2);

    b->params()->mDistortionA = 0.3f;
    b->params()->mDistortionB = -0.2f;
    b->setupLensParams();
    EXPECT_TRUE(b->lensParams()->manual);
    EXPECT_EQ(b->lensParams()->model, 1);
    EXPECT_FLOAT_EQ(b->lensParams()->distAddParamA, 0.3f);
    EXPECT_FLOAT_EQ(b->lensParams()->distAddParamB, -0.2f);
}

TEST(LensData, Vignetting)
{
    struct Case {
        const char *name;
        float k1, amount, midpoint, r, expected;
    };
    const Case cases[] = {
        {"centre", -0.4f, 1, 0, 0, 1},
        {"manual amount at the edge", 0, 1, 0, 1, 1 + 1.332f * 3 * 0.75f},
        {"negative amount is weaker", 0, -1, 0, 1, 1 - 1.332f * 3 * 0.2f},
        {"profile fall-off undone", -0.2f, 0, 0, 1, 1 / 0.8f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuilderPtr b(new ZNRawProxyBuilder);
        ZNRAWLENSPARAMS p{};
        p.vigK1 = c.k1;
        b->setLensData(p);
        b->params()->mVignetteAmount = c.amount;
        b->params()->mVignetteMidpoint = c.midpoint;
        EXPECT_NEAR(b->vignetting(c.r), c.expected, 1e-5);
    }
}

TEST(LensData, InverseDistortPoints)
{
    BuilderPtr b(new ZNRawProxyBuilder);
    double points[4] = {10.7, 20.2, 599.0, 399.0};
    EXPECT_FALSE(b->inverseDistortPts(points, 2, 600, 400)); // no model yet

    b->params()->mDistortionA = 0.0005f;
    ASSERT_TRUE(b->prepareInverseDistort(600, 400));
    EXPECT_FALSE(b->inverseDistortPts(nullptr, 2, 600, 400));
    EXPECT_FALSE(b->inverseDistortPts(points, 0, 600, 400));
    EXPECT_TRUE(b->inverseDistortPts(points, 2, 600, 400));
    EXPECT_EQ(points[0], 10.7); // below the threshold: unchanged

    b->params()->mDistortionA = 0.01f;
    ASSERT_TRUE(b->prepareInverseDistort(600, 400));
    EXPECT_TRUE(b->inverseDistortPts(points, 2, 600, 400));
    for (double v : points)
        EXPECT_EQ(v, double(int(v)));
    // A small manual correction moves points by at most a few pixels.
    EXPECT_NEAR(points[0], 10, 3);
    EXPECT_NEAR(points[3], 399, 3);
}
