// The 3D lookup table: interpolation, colour-shift builds, image mapping,
// colour transfer, copying, saving and the built-in default cube.

#include "rawengine/processing/ZNRaw3DLut.h"
#include "rawengine/processing/ZNRawLutReaders.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A table whose grid is the identity of a chosen size, with direct access to
// its entries.
class TestLut : public ZNRaw3DLut
{
public:
    explicit TestLut(int dim)
    {
        allocateGrid(dim);
        reset();
    }
    bool build() override { return true; }
    D3VEC &at(int r, int g, int b) { return grid()[r * dim() * dim() + g * dim() + b]; }
};

D3VEC sample(const ZNRaw3DLut &lut, float x, float y, float z, float strength = 1.0f)
{
    D3VEC v{x, y, z, 0.0f};
    lut.interpolate(&v, strength);
    return v;
}

void expectColour(const D3VEC &v, float r, float g, float b, float tol = 1e-6f)
{
    EXPECT_NEAR(v.x, r, tol);
    EXPECT_NEAR(v.y, g, tol);
    EXPECT_NEAR(v.z, b, tol);
}

void expectIdentityGrid(ZNRaw3DLut &lut, bool withEntries)
{
    const int n = lut.dim();
    const float top = float(n - 1);
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                SCOPED_TRACE(testing::Message() << "grid point " << r << " " << g << " " << b);
                expectColour(lut.getMap()[r * n * n + g * n + b], r / top, g / top, b / top);
                if (withEntries)
                    expectColour(lut.entries()[r + g * n + b * n * n], r / top, g / top, b / top);
            }
}

ORColorShift shift(float r, float g, float b)
{
    ORColorShift s{};
    s.red = r;
    s.green = g;
    s.blue = b;
    s.rangeSoftness = 0.5f;
    s.saturationLow = 0.0f;
    s.saturationHigh = 1.0f;
    return s;
}

struct EdgeCase {
    const char *name;
    std::function<void()> run;
};

void PrintTo(const EdgeCase &c, std::ostream *os)
{
    *os << c.name;
}

const EdgeCase kEdgeCases[] = {
    {"Dim2IdentityAfterReset",
     [] {
         TestLut lut(2);
         expectColour(sample(lut, 0.5f, 0.25f, 1.0f), 0.5f, 0.25f, 1.0f);
     }},
    {"CoordinateAtDimMinusOneUsesTheLastPointAlone",
     [] {
         TestLut lut(3);
         lut.at(2, 2, 2) = {0.1f, 0.2f, 0.3f, 0.0f};
         lut.at(2, 2, 1) = {0.9f, 0.9f, 0.9f, 0.0f};
         expectColour(sample(lut, 2.0f, 2.0f, 2.0f), 0.1f, 0.2f, 0.3f);
         // Halfway along blue between the two changed points, red and green
         // at their last point.
         expectColour(sample(lut, 2.0f, 2.0f, 1.5f), 0.5f, 0.55f, 0.6f);
         // A stray coordinate past the grid is limited to it, not read beyond.
         expectColour(sample(lut, 2.7f, 9.0f, 2.0f), 0.1f, 0.2f, 0.3f);
     }},
    {"EmptyShiftListLeavesIdentityMirroredIntoTheEntries",
     [] {
         TestLut lut(5);
         lut.at(1, 2, 3) = {0.7f, 0.7f, 0.7f, 0.0f};
         QList<ORColorShift *> none;
         lut.updateModifies(none);
         ASSERT_EQ(lut.entries().size(), 125);
         expectIdentityGrid(lut, true);
     }},
    {"GreyGridPointUntouchedByEveryShift",
     [] {
         TestLut lut(5);
         ORColorShift a = shift(255, 0, 0);
         a.hueRangeStart = -179.0f; // all but a sliver opposite the key
         a.hueRangeEnd = 179.0f;
         a.hueShift = 2.0f;
         a.saturationShift = 3.0f;
         a.valueShift = -4.0f;
         ORColorShift b = a;
         b.valueShift = 4.0f;
         QList<ORColorShift *> shifts{&a, &b};
         lut.updateModifies(shifts);
         for (int i = 0; i < 5; ++i)
             expectColour(lut.at(i, i, i), i / 4.0f, i / 4.0f, i / 4.0f, 0.0f);
         // A coloured point is moved, so the shifts did act.
         EXPECT_GT(std::fabs(lut.at(4, 0, 0).y - 0.0f) + std::fabs(lut.at(4, 0, 0).x - 1.0f), 0.01f);
     }},
    {"WrapAroundHueRangeAtFullWeight",
     [] {
         TestLut lut(3);
         ORColorShift s = shift(255, 0, 0); // key hue 0
         s.hueRangeStart = 300.0f;          // 5 sextants
         s.hueRangeEnd = 60.0f;             // 1 sextant: the range wraps past 6
         s.valueShift = -1.0f;              // value − 0.1 at full weight
         QList<ORColorShift *> shifts{&s};
         lut.updateModifies(shifts);
         expectColour(lut.at(2, 1, 0), 0.9f, 0.45f, 0.0f, 1e-5f); // hue 0.5
         expectColour(lut.at(2, 0, 1), 0.9f, 0.0f, 0.45f, 1e-5f); // hue 5.5
         expectColour(lut.at(0, 2, 2), 0.0f, 1.0f, 1.0f, 1e-5f);  // hue 3: outside
     }},
    {"MapOfBlackAndWhiteThroughTheIdentity",
     [] {
         TestLut lut(17);
         unsigned char px[] = {0, 0, 0, 255, 255, 255, 0, 255, 0};
         ASSERT_TRUE(lut.map(px, 3, 1));
         const unsigned char want[] = {0, 0, 0, 255, 255, 255, 0, 255, 0};
         EXPECT_EQ(std::memcmp(px, want, sizeof px), 0);
         unsigned short px16[] = {0, 0, 0, 65535, 65535, 65535};
         ASSERT_TRUE(lut.map16(px16, 2, 1));
         EXPECT_EQ(px16[0], 0);
         EXPECT_EQ(px16[5], 65535);
     }},
};

class Raw3DLutEdge : public testing::TestWithParam<EdgeCase>
{
};

} // namespace

TEST_P(Raw3DLutEdge, Holds)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Cases, Raw3DLutEdge, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase> &i) { return std::string(i.param.name); });

TEST(Raw3DLut, EmptyTableRefusesEveryUse)
{
    TestLut lut(2);
    TestLut empty(2);
    empty.copyFrom(nullptr);
    EXPECT_EQ(empty.dim(), 0);
    EXPECT_EQ(empty.getMap(), nullptr);
    EXPECT_FALSE(empty.reset());
    D3VEC v{0.3f, 0.4f, 0.5f, 0.0f};
    empty.interpolate(&v, 255.0f);
    expectColour(v, 0.3f, 0.4f, 0.5f, 0.0f);
    unsigned char px[] = {10, 20, 30};
    EXPECT_FALSE(empty.map(px, 1, 1));
    EXPECT_EQ(px[0], 10);
    QByteArray out;
    EXPECT_FALSE(empty.saveAsCCP(out));
    EXPECT_TRUE(out.isEmpty());
}

// Grid values outside 0..1 (large value shifts, odd files) are limited
// before truncation instead of wrapping to the other end of the range.
TEST(Raw3DLut, MapLimitsOutOfRangeGridValues)
{
    TestLut lut(2);
    for (int g = 0; g < 2; ++g)
        for (int b = 0; b < 2; ++b) {
            lut.at(1, g, b) = {1.5f, -0.25f, 1.0004f, 0.0f};
        }
    unsigned char px[] = {255, 0, 0, 255, 255, 255};
    ASSERT_TRUE(lut.map(px, 2, 1));
    for (int i : {0, 3}) {
        EXPECT_EQ(px[i], 255);
        EXPECT_EQ(px[i + 1], 0);
        EXPECT_EQ(px[i + 2], 255);
    }
    unsigned short px16[] = {65535, 0, 0};
    ASSERT_TRUE(lut.map16(px16, 1, 1));
    EXPECT_EQ(px16[0], 65535);
    EXPECT_EQ(px16[1], 0);
    EXPECT_EQ(px16[2], 65535);
}

TEST(Raw3DLut, HueShiftTurnsTheKeyColour)
{
    TestLut lut(3);
    ORColorShift s = shift(255, 0, 0);
    s.hueRangeStart = -30.0f;
    s.hueRangeEnd = 30.0f;
    s.hueShift = 4.0f; // 0.125 / 0.5 · 4 = one sextant at full weight
    QList<ORColorShift *> shifts{&s};
    lut.updateModifies(shifts);
    expectColour(lut.at(2, 0, 0), 1.0f, 1.0f, 0.0f, 1e-5f); // red becomes yellow
    expectColour(lut.at(0, 0, 2), 0.0f, 0.0f, 1.0f, 1e-3f); // blue is far outside
}

TEST(Raw3DLut, ShowChangeGreysWhatTheShownShiftLeaves)
{
    TestLut lut(3);
    ORColorShift ignored = shift(0, 0, 255);
    ignored.hueRangeStart = -180.0f;
    ignored.hueRangeEnd = 180.0f;
    ignored.valueShift = -4.0f;
    ORColorShift shown = shift(255, 0, 0);
    shown.hueRangeStart = -20.0f;
    shown.hueRangeEnd = 20.0f;
    QList<ORColorShift *> shifts{&ignored, &shown};
    lut.setShowChange(true, 1);
    lut.updateModifies(shifts);
    // Red is inside the shown range (J = 1) and keeps its colour; green is
    // far outside (J ≈ 0) and becomes its own grey 0.6; the ignored shift
    // darkens nothing.
    expectColour(lut.at(2, 0, 0), 1.0f, 0.0f, 0.0f, 1e-5f);
    expectColour(lut.at(0, 2, 0), 0.6f, 0.6f, 0.6f, 1e-4f);
}

TEST(Raw3DLut, MatchColorsMovesSourceStatisticsToTheReference)
{
    // The source is one colour (a deviation of 0 in every channel); the
    // reference has two. The grid point of the source colour must land on
    // the reference's mean colour, and nothing may become NaN.
    const int w = 4, h = 2;
    std::vector<unsigned char> source(w * h * 3, 0);
    std::vector<unsigned char> reference(w * h * 3);
    for (int i = 0; i < w * h; ++i) {
        source[3 * i] = 255; // red
        const unsigned char v = i % 2 ? 200 : 100;
        reference[3 * i] = reference[3 * i + 1] = reference[3 * i + 2] = v; // greys, mean 150
    }
    TestLut lut(3);
    ASSERT_TRUE(lut.setReference(source.data(), w, h, 0, reference.data()));
    ASSERT_TRUE(lut.matchColors(false, false));
    const float mean = 150.0f / 255.0f;
    expectColour(lut.at(2, 0, 0), mean, mean, mean, 1e-5f);
    for (int i = 0; i < 27; ++i) {
        const D3VEC &e = lut.getMap()[i];
        EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z)) << i;
    }
    EXPECT_EQ(lut.entries().size(), 27);

    // Matching an image to itself keeps the identity.
    TestLut same(3);
    ASSERT_TRUE(same.setReference(reference.data(), w, h, 0, reference.data()));
    ASSERT_TRUE(same.matchColors(false, false));
    expectColour(same.at(2, 1, 0), 1.0f, 0.5f, 0.0f, 1e-5f);

    TestLut missing(3);
    EXPECT_FALSE(missing.matchColors(false, false));
}

TEST(Raw3DLut, CopyFromTakesTheGridButNotTheEntries)
{
    TestLut source(4);
    source.at(3, 0, 0) = {0.25f, 0.5f, 0.75f, 0.0f};
    QList<ORColorShift *> none;
    source.updateModifies(none); // fills the source's entry list
    source.at(3, 0, 0) = {0.25f, 0.5f, 0.75f, 0.0f};
    TestLut copy(2);
    copy.copyFrom(&source);
    EXPECT_EQ(copy.dim(), 4);
    EXPECT_EQ(copy.stride(), 16);
    expectColour(copy.at(3, 0, 0), 0.25f, 0.5f, 0.75f, 0.0f);
    EXPECT_TRUE(copy.entries().isEmpty());
}

TEST(Raw3DLut, SaveToFileReportsFailure)
{
    TestLut lut(2);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("look.ccp"));
    EXPECT_TRUE(lut.saveAsCCP(path));
    QByteArray inMemory;
    ASSERT_TRUE(lut.saveAsCCP(inMemory));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), inMemory);
    EXPECT_FALSE(lut.saveAsCCP(dir.filePath(QStringLiteral("no/such/folder/look.ccp"))));
}

TEST(Raw3DLut, DefaultCubeIsTheIdentityOf32Points)
{
    QByteArray data("left over");
    ASSERT_EQ(ZNRaw3DLut::loadDefaultCube(data), 0);
    ZNRawLutCUBE cube;
    ASSERT_TRUE(cube.load(data));
    ASSERT_TRUE(cube.build());
    EXPECT_EQ(cube.dim(), 32);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cube.domainMin()[i], 0.0f);
        EXPECT_EQ(cube.domainMax()[i], 1.0f);
    }
    const int n = 32;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                const D3VEC &e = cube.getMap()[r * n * n + g * n + b];
                ASSERT_NEAR(e.x, r / 31.0f, 1e-6f);
                ASSERT_NEAR(e.y, g / 31.0f, 1e-6f);
                ASSERT_NEAR(e.z, b / 31.0f, 1e-6f);
            }
}
