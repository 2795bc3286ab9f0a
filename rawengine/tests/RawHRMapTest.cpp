#include "rawengine/builder/ZNRawHRMap.h"
#include "rawengine/builder/ZNRawHalveImage.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

using Pixel = std::array<uint16_t, 3>;

// A W x H image of one colour with some pixels set.
struct Image {
    int w, h;
    std::vector<uint16_t> px;
    Image(int w_, int h_, Pixel fill) : w(w_), h(h_), px(size_t(w_) * size_t(h_) * 3)
    {
        for (size_t i = 0; i < px.size(); i += 3)
            std::copy(fill.begin(), fill.end(), px.begin() + qsizetype(i));
    }
    void set(int x, int y, Pixel p) { std::copy(p.begin(), p.end(), px.begin() + (y * w + x) * 3); }
};

// The map's value for a pixel whose channel means are (r, g, b) and whose
// smallest own channel is m.
std::array<float, 3> expected(double r, double g, double b, double m)
{
    const double k = m / (g + 0.0001);
    return {float((r - g) * k + m), float(m), float((b - g) * k + m)};
}

std::array<float, 3> resultAt(const ZNRawHRMap &map, int x, int y)
{
    const float *p = map.result() + 3 * (y * map.width() + x);
    return {p[0], p[1], p[2]};
}

void expectNear(const std::array<float, 3> &a, const std::array<float, 3> &b, const char *what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a[size_t(c)], b[size_t(c)], 0.02f) << what << " channel " << c;
}

constexpr int kMax = 10000; // clipped from 9900 on

} // namespace

TEST(HRMap, ClippedPixelsTakeTheRatiosOfTheirKind)
{
    // 8 x 8 at scale 1: the search radius (250) covers the image, and the
    // visited sites are columns and rows 0 and 4.
    struct Case {
        const char *what;
        Pixel pixel;                                    // at (0, 0)
        Pixel neighbour;                                // at (4, 0)
        bool searched;                                  // the neighbour counts
    };
    const Case cases[] = {
        {"nothing clipped: own ratios", {1000, 2000, 3000}, {500, 800, 1000}, false},
        {"green clipped, r < b, matching neighbour", {1000, 9950, 2000}, {500, 800, 1000}, true},
        {"green clipped, r < b, nothing alike", {1000, 9950, 2000}, {500, 800, 400}, false},
        {"green clipped, r >= b", {2000, 9950, 1000}, {1000, 800, 500}, true},
        {"green and blue clipped", {1000, 9950, 9999}, {500, 800, 1000}, true},
        {"red and green clipped", {9950, 9950, 1000}, {800, 900, 500}, true},
        {"red and blue clipped: never searched", {9950, 2000, 9950}, {1000, 800, 1000}, false},
    };
    for (const Case &c : cases) {
        // Every other pixel is clipped, so only the neighbour can count.
        Image img(8, 8, {9999, 9999, 9999});
        img.set(0, 0, c.pixel);
        img.set(4, 0, c.neighbour);
        ZNRawHRMap map(1);
        ASSERT_TRUE(map.setup(img.w, img.h, img.px.data(), 0));
        map.setMaxLevel(kMax);
        ASSERT_TRUE(map.buildMap2());
        const Pixel &p = c.pixel, &n = c.neighbour;
        const double m = std::min({p[0], p[1], p[2]});
        const auto want = c.searched ? expected((p[0] + n[0]) / 2.0, (p[1] + n[1]) / 2.0, (p[2] + n[2]) / 2.0, m)
                                     : expected(p[0], p[1], p[2], m);
        expectNear(resultAt(map, 0, 0), want, c.what);
        // The unclipped neighbour keeps its own ratios, green = its minimum.
        expectNear(resultAt(map, 4, 0), expected(n[0], n[1], n[2], std::min({n[0], n[1], n[2]})), c.what);
    }
}

TEST(HRMap, BandedBuildEqualsSingleThreadBuild)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> v(0, 11000);
    Image img(70, 53, {0, 0, 0});
    for (uint16_t &s : img.px)
        s = uint16_t(std::min(v(rng), 65535));
    ZNRawHRMap one(1), many(4);
    for (ZNRawHRMap *m : {&one, &many}) {
        ASSERT_TRUE(m->setup(img.w, img.h, img.px.data(), 0));
        m->setMaxLevel(kMax);
        m->setScale(0.04f); // radius 10: a real window inside the image
        ASSERT_TRUE(m->buildMap2());
    }
    for (int i = 0; i < img.w * img.h * 3; ++i)
        ASSERT_EQ(one.result()[i], many.result()[i]) << "sample " << i;
}

TEST(HRMap, LookupRepeatsEdgesAndFollowsTheScale)
{
    // 8 x 6 halved once: a 4 x 3 map at scale 0.5.
    Image img(8, 6, {0, 0, 0});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            img.set(x, y, {uint16_t(100 * x + 10), uint16_t(1000 + 100 * y), uint16_t(50 * x + 20 * y + 5)});
    ZNRawHRMap map(2);
    ASSERT_TRUE(map.setup(img.w, img.h, img.px.data(), 1));
    EXPECT_EQ(map.width(), 4);
    EXPECT_EQ(map.height(), 3);
    EXPECT_FLOAT_EQ(map.scale(), 0.5f);
    map.setMaxLevel(65535);
    ASSERT_TRUE(map.buildMap2());
    EXPECT_FALSE(map.hasSource());
    float r, g, b;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            ASSERT_TRUE(map.lookup2(2 * x, 2 * y, 0, 0, r, g, b));
            const auto want = resultAt(map, x, y);
            EXPECT_FLOAT_EQ(r, want[0] + 0.0001f);
            EXPECT_FLOAT_EQ(g, want[1] + 0.0001f);
            EXPECT_FLOAT_EQ(b, want[2] + 0.0001f);
        }
    // Past the last column and row: the corner pixel, not memory beyond it.
    ASSERT_TRUE(map.lookup2(7, 5, 0, 0, r, g, b));
    EXPECT_FLOAT_EQ(r, resultAt(map, 3, 2)[0] + 0.0001f);
    ASSERT_TRUE(map.lookup2(1000, 1000, 0, 0, r, g, b));
    EXPECT_FLOAT_EQ(b, resultAt(map, 3, 2)[2] + 0.0001f);
    // Halfway between two columns.
    ASSERT_TRUE(map.lookup2(1, 0, 0, 0, r, g, b));
    EXPECT_NEAR(r, (resultAt(map, 0, 0)[0] + resultAt(map, 1, 0)[0]) / 2 + 0.0001f, 1e-3);

    ZNRawHRMap empty(1);
    EXPECT_FALSE(empty.lookup2(0, 0, 0, 0, r, g, b));
    EXPECT_FALSE(empty.buildMap2());
}

TEST(HRMap, DeepCopyAfterABuildCopiesOnlyTheResult)
{
    Image img(6, 4, {100, 200, 300});
    ZNRawHRMap map(1);
    ASSERT_TRUE(map.setup(img.w, img.h, img.px.data(), 0));
    map.setMaxLevel(kMax);
    ASSERT_TRUE(map.buildMap2());
    ZNRawHRMap copy(3);
    copy.deepCopy(&map);
    EXPECT_EQ(copy.width(), 6);
    EXPECT_EQ(copy.maxLevel(), map.maxLevel());
    EXPECT_FALSE(copy.hasSource());
    EXPECT_FALSE(copy.hasMinimumMap());
    ASSERT_NE(copy.result(), nullptr);
    EXPECT_NE(copy.result(), map.result());
    for (int i = 0; i < 6 * 4 * 3; ++i)
        EXPECT_EQ(copy.result()[i], map.result()[i]);

    // Before a build the source copy goes along too.
    ZNRawHRMap prepared(1), copy2(1);
    ASSERT_TRUE(prepared.setup(img.w, img.h, img.px.data(), 0));
    copy2.deepCopy(&prepared);
    EXPECT_TRUE(copy2.hasSource());
    copy2.setMaxLevel(kMax);
    EXPECT_TRUE(copy2.buildMap2());
}

TEST(HRMap, HalvingDropsTheOddEdgeInPlace)
{
    // 3 x 3, one channel: the result is the mean of the top-left block.
    uint16_t px[9] = {1, 2, 100, 3, 5, 100, 100, 100, 100};
    znrawHalveImage16(3, 3, px, 1);
    EXPECT_EQ(px[0], (1 + 2 + 3 + 5) >> 2);
    // Three channels, 4 x 2: two output pixels packed at the start.
    uint16_t rgb[24];
    for (int i = 0; i < 24; ++i)
        rgb[i] = uint16_t(i * 10);
    znrawHalveImage16(4, 2, rgb, 3);
    EXPECT_EQ(rgb[0], (0 + 30 + 120 + 150) >> 2);
    EXPECT_EQ(rgb[5], (80 + 110 + 200 + 230) >> 2);
}
