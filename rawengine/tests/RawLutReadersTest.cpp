// The lookup-table file readers: camera profiles (DCP and the engine's own
// format) and look tables (.cube, .3dl), with the limits on what a file may
// declare.

#include "rawengine/processing/ZNRawLutCorvelFormat.h"
#include "rawengine/processing/ZNRawLutReaders.h"
#include "rawengine/tests/TiffBuilder.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <vector>

using tifftest::Entry;
using tifftest::TiffBuilder;

namespace {

// The fuzz targets start from the fixtures that load (see
// fuzz/CMakeLists.txt): with HD_LUT_SEED_DIR set they are written there.
void writeSeed(const QString &name, const QByteArray &bytes)
{
    const QByteArray dir = qgetenv("HD_LUT_SEED_DIR");
    if (dir.isEmpty())
        return;
    QFile f(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray bytesOf(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// The DCP tags the reader knows.
enum : uint16_t {
    kColorMatrix1 = 50721,
    kToneCurve = 50940,
    kForwardMatrix2 = 50965,
    kLookDims = 50981,
    kLookData = 50982,
    kLookEncoding = 51108,
};

Entry floats(const TiffBuilder &t, uint16_t tag, const std::vector<float> &v)
{
    Entry e{tag, 11, uint32_t(v.size()), {}};
    for (float f : v) {
        const std::vector<uint8_t> b = t.u32({std::bit_cast<uint32_t>(f)});
        e.payload.insert(e.payload.end(), b.begin(), b.end());
    }
    return e;
}

Entry rationals(const TiffBuilder &t, uint16_t tag, const std::vector<int32_t> &numerators, int32_t denominator)
{
    Entry e{tag, 10, uint32_t(numerators.size()), {}};
    for (int32_t n : numerators) {
        const std::vector<uint8_t> b = t.u32({uint32_t(n), uint32_t(denominator)});
        e.payload.insert(e.payload.end(), b.begin(), b.end());
    }
    return e;
}

QByteArray dcp(bool littleEndian, const std::function<std::vector<Entry>(const TiffBuilder &)> &entries)
{
    TiffBuilder t(littleEndian);
    // Real profiles carry "IIRC" rather than the TIFF magic; the reader
    // must not care.
    t.bytes[2] = 'R';
    t.bytes[3] = 'C';
    const auto place = t.addIfd(entries(t));
    t.setFirstIfd(place.offset);
    return bytesOf(t.bytes);
}

float saturation(const D3VEC &c)
{
    float h, s, v;
    ZNRawHSV::fromRgb(c.x, c.y, c.z, h, s, v);
    return s;
}

const D3VEC &gridAt(const ZNRaw3DLut &lut, int r, int g, int b)
{
    const int n = lut.dim();
    return lut.getMap()[r * n * n + g * n + b];
}

QByteArray cubeText(int size, int dataLines, const char *before = "", const char *extraLine = nullptr)
{
    QByteArray t = "TITLE \"test\"\n# comment\n";
    t += before;
    t += "LUT_3D_SIZE " + QByteArray::number(size) + "\n";
    t += "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
    for (int i = 0; i < dataLines; ++i) {
        if (extraLine && i == dataLines - 1) {
            t += extraLine;
            t += "\n";
            continue;
        }
        // Red fastest: the identity of a size-2 cube.
        t += QByteArray::number(i & 1) + " " + QByteArray::number((i >> 1) & 1) + " "
             + QByteArray::number((i >> 2) & 1) + "\n";
    }
    return t;
}

QByteArray threeDl(int largest, int triples, const char *shaper = "0 512 1023")
{
    QByteArray t = "3DMESH\nMesh 1 10\n";
    t += shaper;
    t += "\n";
    for (int i = 0; i < triples; ++i)
        t += i == triples - 1 ? QByteArray::number(largest) + " 0 0\n" : QByteArray("0 1 2\n");
    return t;
}

} // namespace

// ---------------------------------------------------------------- table of the main cases

TEST(RawLutReaders, LoadResults)
{
    struct Case {
        const char *name;
        std::function<ZNRaw3DLut *()> make;
        QByteArray data;
        bool loads;
        const char *seed = nullptr;
    };
    const auto dcpReader = [] { return static_cast<ZNRaw3DLut *>(new ZNRawLutDCP); };
    const auto cubeReader = [] { return static_cast<ZNRaw3DLut *>(new ZNRawLutCUBE); };
    const auto dlReader = [] { return static_cast<ZNRaw3DLut *>(new ZNRawLut3DL); };
    const auto ownReader = [] { return static_cast<ZNRaw3DLut *>(new ZNRawLutCorvel); };
    const Case cases[] = {
        {"DCP II without look table", dcpReader, dcp(true, [](const TiffBuilder &) { return std::vector<Entry>{}; }),
         true, "empty.dcp"},
        {"DCP with another byte order mark", dcpReader, QByteArray("XX\x2A\0\x08\0\0\0\0\0", 10), false},
        {"DCP of one byte", dcpReader, QByteArray("I"), false},
        {"cube size 2, eight lines", cubeReader, cubeText(2, 8), true, "identity2.cube"},
        {"cube size 2, seven lines", cubeReader, cubeText(2, 7), false},
        {"cube size 2, nine lines", cubeReader, cubeText(2, 9), false},
        {"cube lines before the size are dropped", cubeReader, cubeText(2, 8, "0.5 0.5 0.5\n0 0 0\n"), true},
        {"cube line starting with a minus is ignored", cubeReader, cubeText(2, 8, "", "-0.01 0 0"), false},
        {"cube size 1", cubeReader, cubeText(1, 8), false},
        {"3dl of 27 triples", dlReader, threeDl(1023, 27), true, "mesh3.3dl"},
        {"3dl of 26 triples", dlReader, threeDl(1023, 26), false},
        {"own format with another signature", ownReader, QByteArray("\xBA\xAB\0\0", 4), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNRaw3DLut *lut = c.make();
        QByteArray data = c.data;
        EXPECT_EQ(lut->load(data), c.loads);
        EXPECT_EQ(lut->profileData(), c.data);
        if (c.loads)
            EXPECT_TRUE(lut->build());
        if (c.seed)
            writeSeed(QString::fromLatin1(c.seed), c.data);
        lut->Release();
    }
}

// ---------------------------------------------------------------- DCP

TEST(RawLutReaders, DcpWithoutLookTableBuildsTheSoftenedIdentity)
{
    ZNRawLutDCP lut;
    QByteArray data = dcp(true, [](const TiffBuilder &) { return std::vector<Entry>{}; });
    ASSERT_TRUE(lut.load(data));
    ASSERT_TRUE(lut.build());
    ASSERT_EQ(lut.dim(), 42);
    EXPECT_FALSE(lut.requirePreGamma());
    EXPECT_FALSE(lut.hasMatrix());
    EXPECT_FALSE(lut.applyCurve());
    // Saturated colours and greys stay; a faint tint loses saturation but
    // keeps its value.
    const D3VEC &red = gridAt(lut, 41, 0, 0);
    EXPECT_NEAR(red.x, 1.0f, 1e-4f);
    EXPECT_NEAR(red.y, 0.0f, 1e-4f);
    const D3VEC &grey = gridAt(lut, 20, 20, 20);
    EXPECT_NEAR(grey.x, 20 / 41.0f, 1e-6f);
    EXPECT_NEAR(grey.z, 20 / 41.0f, 1e-6f);
    const D3VEC &tint = gridAt(lut, 41, 40, 40);
    EXPECT_LT(saturation(tint), 0.5f * (1.0f / 41.0f));
    EXPECT_NEAR(std::max({tint.x, tint.y, tint.z}), 1.0f, 1e-5f);
}

TEST(RawLutReaders, DcpReadsItsTagsInEitherByteOrder)
{
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        QByteArray data = dcp(little, [](const TiffBuilder &t) {
            std::vector<Entry> e;
            e.push_back(rationals(t, kColorMatrix1, {1, 2, 3, 4, 5, 6, 7, 8, -9}, 10));
            e.push_back(floats(t, kToneCurve, {0.0f, 0.0f, 0.5f, 0.6f, 1.0f, 1.0f}));
            e.push_back(rationals(t, kForwardMatrix2, {10000, 0, 0, 0, 10000, 0, 0, 0, 5000}, 10000));
            e.push_back(t.longs(kLookDims, {2, 2, 1}));
            // Every hue turned by 60 degrees, saturation and value kept.
            e.push_back(floats(t, kLookData, {60, 1, 1, 60, 1, 1, 60, 1, 1, 60, 1, 1}));
            e.push_back(t.longs(kLookEncoding, {1}));
            return e;
        });
        writeSeed(little ? QStringLiteral("look-ii.dcp") : QStringLiteral("look-mm.dcp"), data);
        ZNRawLutDCP lut;
        ASSERT_TRUE(lut.load(data));
        EXPECT_FLOAT_EQ(lut.colorMatrix()[0], 0.1f);
        EXPECT_FLOAT_EQ(lut.colorMatrix()[8], -0.9f);
        EXPECT_TRUE(lut.hasMatrix());
        EXPECT_FLOAT_EQ(lut.forwardMatrix()[4], 1.0f);
        EXPECT_FLOAT_EQ(lut.forwardMatrix()[8], 0.5f);
        ASSERT_EQ(lut.curve()->size(), 3);
        EXPECT_FLOAT_EQ((*lut.curve())[1].x, 0.5f);
        EXPECT_FLOAT_EQ((*lut.curve())[1].y, 0.6f);
        EXPECT_TRUE(lut.applyCurve());
        EXPECT_TRUE(lut.requirePreGamma()); // encoding 1: sRGB-encoded input
        EXPECT_EQ(lut.hueDivisions(), 2);
        EXPECT_EQ(lut.entries().size(), 4);

        ASSERT_TRUE(lut.build());
        const D3VEC &red = gridAt(lut, 41, 0, 0);
        EXPECT_NEAR(red.x, 1.0f, 1e-4f);
        EXPECT_NEAR(red.y, 1.0f, 1e-4f); // red turned into yellow
        EXPECT_NEAR(red.z, 0.0f, 1e-4f);
    }
}

// Sizes come from the file: a declaration beyond the limits or beyond the
// file's own length fails the load before anything is allocated.
TEST(RawLutReaders, DcpOversizedDeclarationsFail)
{
    struct Case {
        const char *name;
        std::function<std::vector<Entry>(const TiffBuilder &)> entries;
    };
    const Case cases[] = {
        {"look table of a billion entries",
         [](const TiffBuilder &t) {
             return std::vector<Entry>{t.longs(kLookDims, {1000, 1000, 1000}), floats(t, kLookData, {0, 1, 1})};
         }},
        {"look table of millions of entries, each axis allowed",
         [](const TiffBuilder &t) { return std::vector<Entry>{t.longs(kLookDims, {1000, 1000, 2})}; }},
        {"negative divisions", [](const TiffBuilder &t) { return std::vector<Entry>{t.longs(kLookDims, {90, 0xFFFFFFFF, 1})}; }},
        {"look data longer than the file",
         [](const TiffBuilder &t) {
             return std::vector<Entry>{t.longs(kLookDims, {90, 30, 16}), floats(t, kLookData, {0, 1, 1, 0, 1, 1})};
         }},
        {"tone curve longer than the file",
         [](const TiffBuilder &t) {
             Entry e = floats(t, kToneCurve, {0, 0, 1, 1});
             e.count = 0x40000000;
             return std::vector<Entry>{e};
         }},
        {"look data given twice",
         [](const TiffBuilder &t) {
             return std::vector<Entry>{t.longs(kLookDims, {1, 1, 1}), floats(t, kLookData, {0, 1, 1}),
                                       floats(t, kLookData, {0, 1, 1})};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data = dcp(true, c.entries);
        ZNRawLutDCP lut;
        EXPECT_FALSE(lut.load(data));
    }

    // A directory that claims more entries than the file holds.
    QByteArray data = dcp(true, [](const TiffBuilder &t) { return std::vector<Entry>{t.longs(kLookEncoding, {1})}; });
    data[8] = char(0xFF);
    data[9] = char(0xFF);
    ZNRawLutDCP lut;
    EXPECT_FALSE(lut.load(data));
}

TEST(RawLutReaders, DcpLookTableIgnoredUntilDataMatchesItsDivisions)
{
    // Divisions declared, data missing: the look table is not sampled.
    QByteArray data = dcp(true, [](const TiffBuilder &t) { return std::vector<Entry>{t.longs(kLookDims, {4, 4, 4})}; });
    ZNRawLutDCP lut;
    ASSERT_TRUE(lut.load(data));
    D3VEC v{0.8f, 0.2f, 0.1f, 1.0f};
    lut.ip(&v, 1.0f);
    EXPECT_FLOAT_EQ(v.x, 0.8f);
    EXPECT_FLOAT_EQ(v.y, 0.2f);
    EXPECT_FLOAT_EQ(v.z, 0.1f);
}

// ---------------------------------------------------------------- own format

TEST(RawLutReaders, SavedTableReadsBackThroughTheOwnFormatReader)
{
    ZNRawLutCUBE cube;
    QByteArray text = cubeText(2, 8);
    ASSERT_TRUE(cube.setupProfile(text));
    // Turn the identity into something uneven, with values to clamp.
    ORColorShift s{};
    s.red = 255;
    s.hueRangeStart = -90.0f;
    s.hueRangeEnd = 90.0f;
    s.rangeSoftness = 0.3f;
    s.saturationHigh = 1.0f;
    s.hueShift = 1.3f;
    s.valueShift = 3.0f;
    QList<ORColorShift *> shifts{&s};
    cube.updateModifies(shifts);

    QByteArray saved("prefix");
    ASSERT_TRUE(cube.saveAsCCP(saved));
    QByteArray file = saved.mid(6);
    ASSERT_EQ(uint8_t(file[0]), 0xAB);
    ASSERT_EQ(uint8_t(file[1]), 0xBA);

    writeSeed(QStringLiteral("shifted2.ccp"), file);
    ZNRawLutCorvel back;
    ASSERT_TRUE(back.load(file));
    ASSERT_TRUE(back.build());
    EXPECT_TRUE(back.requirePreGamma());
    EXPECT_FALSE(back.hasMatrix());
    EXPECT_FALSE(back.applyCurve());
    ASSERT_EQ(back.dim(), cube.dim());
    for (int i = 0; i < 8; ++i) {
        const D3VEC &a = cube.getMap()[i];
        const D3VEC &b = back.getMap()[i];
        EXPECT_NEAR(b.x, std::clamp(a.x, 0.0f, 1.0f), 1.0f / 65535) << i;
        EXPECT_NEAR(b.y, std::clamp(a.y, 0.0f, 1.0f), 1.0f / 65535) << i;
        EXPECT_NEAR(b.z, std::clamp(a.z, 0.0f, 1.0f), 1.0f / 65535) << i;
    }
}

namespace {

// An own-format file record by record, as another writer of the format
// would produce it.
struct OwnFile {
    QByteArray bytes;
    std::vector<std::array<int32_t, 3>> records; // tag, A, B
    QByteArray payload;

    QByteArray assemble() const
    {
        QByteArray out;
        auto put = [&out](uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                out.append(char(v >> (8 * i)));
        };
        put(corvel::kSignature, 2);
        put(uint32_t(records.size()), 2);
        for (const auto &r : records) {
            QByteArray h;
            for (int i = 0; i < 2; ++i)
                h.append(char(r[0] >> (8 * i)));
            for (int v : {r[1], r[2]})
                for (int i = 0; i < 4; ++i)
                    h.append(char(uint32_t(v) >> (8 * i)));
            for (int i = 0; i < corvel::kHeaderSize; ++i)
                h[i] = char(uint8_t(h[i]) ^ corvel::kHeaderMask[i]);
            out += h;
        }
        return out + payload;
    }
    int payloadOffset() const { return 4 + corvel::kHeaderSize * int(records.size()); }
};

} // namespace

TEST(RawLutReaders, OwnFormatMatrixAndCurve)
{
    OwnFile f;
    f.records = {{corvel::kTagForwardMatrix, 0, 0}, {corvel::kTagCurve, 2, 0}, {99, 5, 5}, {corvel::kTagPreGamma, 1, 0}};
    const int base = f.payloadOffset();
    f.records[0][2] = base;
    f.records[1][2] = base + 36;
    for (int k = 0; k < 9; ++k) {
        const uint32_t bits = std::bit_cast<uint32_t>(float(k) * 0.5f);
        for (int b = 0; b < 4; ++b)
            f.payload.append(char(uint8_t(bits >> (8 * b)) ^ corvel::matrixMask(4 * k + b)));
    }
    for (float v : {0.0f, 0.1f, 1.0f, 0.9f}) {
        const uint32_t bits = std::bit_cast<uint32_t>(v) ^ corvel::kCurveMask;
        for (int b = 0; b < 4; ++b)
            f.payload.append(char(bits >> (8 * b)));
    }
    QByteArray data = f.assemble();
    writeSeed(QStringLiteral("matrix-curve.ccp"), data);
    ZNRawLutCorvel lut;
    ASSERT_TRUE(lut.load(data));
    EXPECT_TRUE(lut.hasMatrix());
    EXPECT_FLOAT_EQ(lut.forwardMatrix()[0], 0.0f);
    EXPECT_FLOAT_EQ(lut.forwardMatrix()[7], 3.5f);
    ASSERT_EQ(lut.curve()->size(), 2);
    EXPECT_FLOAT_EQ((*lut.curve())[0].y, 0.1f);
    EXPECT_FLOAT_EQ((*lut.curve())[1].x, 1.0f);
    EXPECT_FALSE(lut.requirePreGamma()); // B = 0
    EXPECT_EQ(lut.dim(), 0);             // no grid record
}

TEST(RawLutReaders, OwnFormatOversizedDeclarationsFail)
{
    struct Case {
        const char *name;
        std::array<int32_t, 3> record;
        int payloadBytes;
    };
    const Case cases[] = {
        {"grid of 300 points per axis", {corvel::kTagGrid, 300, 14}, 64},
        {"grid longer than the file", {corvel::kTagGrid, 200, 14}, 64},
        {"grid of one point", {corvel::kTagGrid, 1, 14}, 64},
        {"grid at a negative offset", {corvel::kTagGrid, 2, -4}, 64},
        {"curve of a million points", {corvel::kTagCurve, 1000000, 14}, 64},
        {"curve of negative length", {corvel::kTagCurve, -1, 14}, 64},
        {"matrix past the end", {corvel::kTagForwardMatrix, 0, 40}, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OwnFile f;
        f.records = {c.record};
        f.payload = QByteArray(c.payloadBytes, '\0');
        QByteArray data = f.assemble();
        ZNRawLutCorvel lut;
        EXPECT_FALSE(lut.load(data));
    }
    // More record headers than the file holds.
    QByteArray data("\xAB\xBA\xFF\x0F", 4);
    ZNRawLutCorvel lut;
    EXPECT_FALSE(lut.load(data));
}

// ---------------------------------------------------------------- .cube

TEST(RawLutReaders, CubeBuildPutsRedFastestDataIntoTheGrid)
{
    // Size 2 with distinct entries: entry i of the file is (i, 10 + i, 20 + i) / 100.
    QByteArray text = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        text += QByteArray::number(i / 100.0) + " " + QByteArray::number((10 + i) / 100.0) + " "
                + QByteArray::number((20 + i) / 100.0) + "\n";
    ZNRawLutCUBE lut;
    ASSERT_TRUE(lut.load(text));
    ASSERT_TRUE(lut.build());
    EXPECT_EQ(lut.size(), 2);
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b) {
                const int i = r + 2 * g + 4 * b;
                EXPECT_NEAR(gridAt(lut, r, g, b).x, i / 100.0f, 1e-6f) << r << g << b;
            }
    // setupProfile leaves the identity in the grid and the file in the entries.
    ZNRawLutCUBE setup;
    ASSERT_TRUE(setup.setupProfile(text));
    EXPECT_NEAR(gridAt(setup, 1, 0, 0).x, 1.0f, 1e-6f);
    EXPECT_NEAR(setup.entries()[1].x, 0.01f, 1e-6f);
}

TEST(RawLutReaders, CubeDroppedLinesAndDomain)
{
    QByteArray text = cubeText(2, 8, "0.5 0.5 0.5\n0.5 0.5 0.5\n");
    text.replace("DOMAIN_MAX 1 1 1", "DOMAIN_MAX 1 2 4");
    ZNRawLutCUBE lut;
    ASSERT_TRUE(lut.load(text));
    ASSERT_EQ(lut.entries().size(), 8);
    EXPECT_EQ(lut.entries()[0].x, 0.0f); // not one of the early lines
    EXPECT_EQ(lut.domainMin()[0], 0.0f);
    EXPECT_EQ(lut.domainMax()[2], 4.0f);
}

TEST(RawLutReaders, CubeHugeSizeFailsAtOnce)
{
    QByteArray text = cubeText(100000, 8);
    ZNRawLutCUBE lut;
    EXPECT_FALSE(lut.load(text));
    EXPECT_TRUE(lut.entries().isEmpty());
    // Allowed per axis, but more lines than the file could ever hold.
    QByteArray small = cubeText(200, 8);
    EXPECT_FALSE(lut.load(small));
    EXPECT_FALSE(lut.build());
}

// ---------------------------------------------------------------- .3dl

TEST(RawLutReaders, ThreeDlBitDepthFromTheLargestValue)
{
    struct Case {
        int largest;
        int depth;
    };
    for (const Case c : {Case{4095, 12}, Case{1023, 10}, Case{65535, 16}}) {
        SCOPED_TRACE(c.largest);
        ZNRawLut3DL lut;
        QByteArray text = threeDl(c.largest, 27);
        ASSERT_TRUE(lut.load(text));
        EXPECT_EQ(lut.bitDepth(), c.depth);
        ASSERT_EQ(lut.shaper().size(), 3);
        ASSERT_TRUE(lut.build());
        ASSERT_EQ(lut.dim(), 3);
        EXPECT_NEAR(gridAt(lut, 2, 2, 2).x, 1.0f, 1e-6f); // largest / (2^depth − 1)
        EXPECT_NEAR(gridAt(lut, 0, 0, 0).z, 2.0f / float((1 << c.depth) - 1), 1e-7f);
    }
    // Values already within 0..1 stay as they are.
    ZNRawLut3DL unit;
    QByteArray text = "0 1\n";
    for (int i = 0; i < 8; ++i)
        text += "0.25 0.5 1\n";
    ASSERT_TRUE(unit.load(text));
    ASSERT_TRUE(unit.build());
    EXPECT_FLOAT_EQ(gridAt(unit, 1, 1, 1).x, 0.25f);
}

TEST(RawLutReaders, ThreeDlOversizedShaperFails)
{
    QByteArray shaper;
    for (int i = 0; i < 300; ++i)
        shaper += QByteArray::number(i) + " ";
    ZNRawLut3DL lut;
    QByteArray text = threeDl(1023, 27, shaper.constData());
    EXPECT_FALSE(lut.load(text));
    QByteArray fits = threeDl(1023, 27, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31");
    EXPECT_FALSE(lut.load(fits)); // 32³ triples cannot be in a file this short
    EXPECT_FALSE(lut.build());
}
