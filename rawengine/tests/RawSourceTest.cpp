#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawImage.h"
#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/RawImage.h"
#include "rawengine/processing/ZNRawMatrix3.h"
#include "rawengine/processing/ZNRawSource.h"
#include "rawengine/tests/CameraSupportFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QMap>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using RawSpeed::CFAColor;
using RawSpeed::iPoint2D;

const QString kRaw = QStringLiteral(HD_TESTDATA_DIR "/raw/");

struct SourceDeleter {
    void operator()(ZNRawSource *s) const
    {
        if (s)
            s->Release();
    }
};
using SourcePtr = std::unique_ptr<ZNRawSource, SourceDeleter>;

// A tile of a source, given back to it afterwards.
std::vector<uint16_t> tileOf(ZNRawSource &source, int x, int y, int w, int h)
{
    auto *tile = static_cast<uint16_t *>(source.rect(x, y, w, h));
    if (!tile)
        return {};
    std::vector<uint16_t> out(tile, tile + size_t(w) * size_t(h) * size_t(source.samplesPerPixel()));
    source.release(tile);
    return out;
}

// A decoded raw image of w x h sites (uncropped), every sample `fill`.
RawSpeed::RawImage rawImage(int w, int h, uint16_t fill = 0, uint32_t cpp = 1)
{
    RawSpeed::RawImage raw = RawSpeed::RawImage::create(iPoint2D(w, h), RawSpeed::TYPE_USHORT16, cpp);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint16_t *>(raw->getDataUncropped(0, uint32_t(y)));
        for (int x = 0; x < w * int(cpp); ++x)
            row[x] = fill;
    }
    raw->cfa.setCFA(RawSpeed::CFA_RED, RawSpeed::CFA_GREEN, RawSpeed::CFA_GREEN, RawSpeed::CFA_BLUE);
    for (int &b : raw->blackLevelSeparate)
        b = 0;
    raw->whitePoint = 65535;
    raw->wbCoeffs[0] = raw->wbCoeffs[1] = raw->wbCoeffs[2] = 1.0f;
    return raw;
}

void setSample(RawSpeed::RawImage &raw, int x, int y, uint16_t value)
{
    reinterpret_cast<uint16_t *>(raw->getDataUncropped(0, uint32_t(y)))[x] = value;
}

uint16_t sample(const RawSpeed::RawImage &raw, int x, int y)
{
    return reinterpret_cast<uint16_t *>(raw->getDataUncropped(0, uint32_t(y)))[x];
}

// File facts with properties from two maps: the file's own and the
// camera data's.
struct Props {
    QMap<QString, QString> file, database;
    ZNRawImage::FileFacts facts(bool isDNG, bool mergedHDR = false) const
    {
        ZNRawImage::FileFacts f;
        f.isDNG = isDNG;
        f.mergedHDR = mergedHDR;
        f.property = [this](const QString &name, bool fromDatabase) {
            return (fromDatabase ? database : file).value(name);
        };
        return f;
    }
};

} // namespace

TEST(RawSource, TilesCopyTheBufferAndZeroOutside)
{
    // 5 x 3 samples, value 10 * y + x, rows padded to 8 samples.
    std::vector<uint16_t> buffer(8 * 3, 0xEEEE);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            buffer[size_t(y * 8 + x)] = uint16_t(10 * y + x + 1);
    ZNRawSource source;
    source.setSourceData(buffer.data(), 5, 3, 16, 1, -1, 1, 2);

    // Tile (0, 0) starts at buffer (1, -1): its first row lies above.
    const std::vector<uint16_t> expected = {
        0,  0,  0,  0,  0, //
        2,  3,  4,  5,  0, //
        12, 13, 14, 15, 0, //
        22, 23, 24, 25, 0,
    };
    EXPECT_EQ(tileOf(source, 0, 0, 5, 4), expected);
    EXPECT_EQ(tileOf(source, -2, 1, 2, 1), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(tileOf(source, 100, 100, 2, 1), (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(source.rect(0, 0, 0, 4), nullptr);

    // Several samples per pixel move together.
    ZNRawSource pairs;
    pairs.setSourceData(buffer.data(), 2, 3, 16, 1, 0, 2, 2);
    EXPECT_EQ(tileOf(pairs, 0, 1, 2, 1), (std::vector<uint16_t>{13, 14, 0, 0}));
}

TEST(RawSource, CancelledTileIsNull)
{
    std::vector<uint16_t> buffer(16, 1);
    ZNRawSource source;
    source.setSourceData(buffer.data(), 4, 4, 8, 0, 0, 1, 2);
    bool cancel = true;
    source.setCancelPtr(&cancel);
    EXPECT_EQ(source.rect(0, 0, 4, 4), nullptr);
    cancel = false;
    EXPECT_EQ(tileOf(source, 0, 0, 2, 1), (std::vector<uint16_t>{1, 1}));
}

TEST(RawMatrix3, InverseAndDeterminant)
{
    const double m[3][3] = {{2, 0, 1}, {1, 3, 0}, {0, 1, 4}};
    double inv[3][3], product[3][3];
    EXPECT_DOUBLE_EQ(ZNRawMatrix3::determinant(m), 25.0);
    ZNRawMatrix3::inverse(m, inv);
    ZNRawMatrix3::multiply(m, inv, product);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(product[r][c], r == c ? 1.0 : 0.0, 1e-12);
    // Singular: no check inside, so callers test the determinant.
    const double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 1, 1}};
    EXPECT_EQ(ZNRawMatrix3::determinant(singular), 0.0);
    ZNRawMatrix3::inverse(singular, inv);
    EXPECT_FALSE(std::isfinite(inv[0][0]));
}

TEST(RawImageSource, LevelsAndCalibration)
{
    // Four black levels average to 512 (truncated); white 16383 is 14 bits,
    // so black + 2^14 and above are full scale.
    RawSpeed::RawImage raw = rawImage(8, 4, 512);
    const int blacks[4] = {512, 512, 513, 514};
    std::copy(blacks, blacks + 4, raw->blackLevelSeparate);
    raw->whitePoint = 16383;
    setSample(raw, 1, 0, 512 + 8192);
    setSample(raw, 2, 0, 512 + 16384);
    setSample(raw, 3, 0, 65535);
    setSample(raw, 4, 0, 100); // below black
    setSample(raw, 7, 3, 512 + 4096);
    ZNRawImage image;
    SourcePtr source(image.createRawSource(*raw, Props().facts(false)));
    ASSERT_TRUE(source);
    EXPECT_EQ(image.lastError(), 0);
    EXPECT_EQ(image.levels().black, 512);
    EXPECT_EQ(image.levels().bits, 14);
    EXPECT_EQ(sample(raw, 0, 0), 0);
    EXPECT_NEAR(sample(raw, 1, 0), 32768, 1);
    EXPECT_EQ(sample(raw, 2, 0), 65535);
    EXPECT_EQ(sample(raw, 3, 0), 65535);
    EXPECT_EQ(sample(raw, 4, 0), 0);
    EXPECT_NEAR(sample(raw, 7, 3), 16384, 1); // the last sample of the last row too
    // The source serves the calibrated buffer itself.
    EXPECT_EQ(source->data(), raw->getDataUncropped(0, 0));
}

TEST(RawImageSource, WhiteLevelFromTheCameraAndDamagedLevels)
{
    struct Case {
        const char *name;
        int white;          // the decoder's white point
        const char *level;  // the camera's "WhiteLevel"
        int black;
        bool made;
        int bits;
    };
    const Case cases[] = {
        {"decoder's own", 4095, "", 0, true, 12},
        {"65536 takes the camera's", 65536, "4095", 0, true, 12},
        {"65536 without a camera level", 65536, "", 0, false, 0},
        {"zero", 0, "", 0, false, 0},
        {"negative", -5, "", 0, false, 0},
        {"not above black", 256, "", 256, false, 0},
        {"one above black", 257, "", 256, true, 9},
    };
    for (const Case &c : cases) {
        RawSpeed::RawImage raw = rawImage(4, 4, 7);
        raw->whitePoint = c.white;
        for (int &b : raw->blackLevelSeparate)
            b = c.black;
        Props props;
        if (*c.level)
            props.file.insert(QStringLiteral("WhiteLevel"), QString::fromLatin1(c.level));
        ZNRawImage image;
        SourcePtr source(image.createRawSource(*raw, props.facts(false)));
        EXPECT_EQ(bool(source), c.made) << c.name;
        EXPECT_EQ(image.lastError(), 0) << c.name;
        if (c.made)
            EXPECT_EQ(image.levels().bits, c.bits) << c.name;
        else
            EXPECT_EQ(sample(raw, 0, 0), 7) << c.name << ": samples left alone";
    }
}

TEST(RawImageSource, TwoComponentsAndMergedHdr)
{
    // Two values per site are averaged (floor) before the table.
    RawSpeed::RawImage pairs = rawImage(4, 2, 0, 2);
    pairs->whitePoint = 65535;
    auto *row = reinterpret_cast<uint16_t *>(pairs->getDataUncropped(0, 0));
    const uint16_t values[8] = {1000, 1001, 3000, 5000, 0, 1, 65535, 65535};
    std::memcpy(row, values, sizeof values);
    ZNRawImage image;
    SourcePtr source(image.createRawSource(*pairs, Props().facts(false)));
    ASSERT_TRUE(source);
    const float scale = 1.0000153f / 65536.0f;
    EXPECT_EQ(row[0], uint16_t(1000 * scale * 65535.0f));
    EXPECT_EQ(row[1], uint16_t(4000 * scale * 65535.0f));
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[3], 65535); // (1 + 2^-16) lifts 65535 / 2^16 to full scale

    // A merged HDR DNG cubes the table; the same mark on another file does not.
    for (const bool dng : {true, false}) {
        RawSpeed::RawImage raw = rawImage(4, 4, 0);
        raw->whitePoint = 65535;
        setSample(raw, 0, 0, 32768);
        ZNRawImage hdr;
        SourcePtr s(hdr.createRawSource(*raw, Props().facts(dng, true)));
        ASSERT_TRUE(s);
        EXPECT_NEAR(sample(raw, 0, 0), dng ? 8192 : 32768, 1) << dng;
    }
}

TEST(RawImageSource, WhiteBalanceScaledToTheSmallest)
{
    struct Case {
        float in[3];
        float out[3];
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {{2.0f, 1.0f, 1.5f}, {2.0f, 1.0f, 1.5f}},
        {{2.0f, 1.0f, 0.5f}, {4.0f, 2.0f, 1.0f}},
        {{0.0f, 1.0f, 2.0f}, {1.0f, 1.0f, 1.0f}}, // a decoder without a balance
        {{nan, 1.0f, 2.0f}, {1.0f, 1.0f, 1.0f}},
        {{-1.0f, 1.0f, 2.0f}, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case &c : cases) {
        RawSpeed::RawImage raw = rawImage(4, 4);
        std::copy(c.in, c.in + 3, raw->wbCoeffs);
        ZNRawImage image;
        SourcePtr source(image.createRawSource(*raw, Props().facts(false)));
        ASSERT_TRUE(source);
        float r, g, b;
        image.wbCoef(r, g, b);
        EXPECT_FLOAT_EQ(r, c.out[0]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
        EXPECT_FLOAT_EQ(g, c.out[1]);
        EXPECT_FLOAT_EQ(b, c.out[2]);
    }
}

TEST(RawImageSource, ExposureAndMatrixChoice)
{
    struct Case {
        bool dng;
        const char *i1, *i2;
        const char *matrix;
    };
    const Case cases[] = {
        {true, "17", "21", "ColorMatrix2"},
        {true, "21", "17", "ColorMatrix1"},
        {true, "0", "0", "ColorMatrix1"},
        {true, "17", "23", "ColorMatrix2"},
        {true, "", "", "ColorMatrix1"},
        {true, "21", "0", ""}, // the chosen ColorMatrix1 is empty: the identity
        {false, "21", "17", "ColorMatrix2"}, // other files always take the second
    };
    for (const Case &c : cases) {
        RawSpeed::RawImage raw = rawImage(4, 4);
        Props props;
        props.file = {{QStringLiteral("CalibrationIlluminant1"), QString::fromLatin1(c.i1)},
                      {QStringLiteral("CalibrationIlluminant2"), QString::fromLatin1(c.i2)},
                      {QStringLiteral("ColorMatrix1"),
                       QString::fromLatin1(*c.matrix ? "1 0 0 0 1 0 0 0 1 " : "")},
                      {QStringLiteral("ColorMatrix2"), QStringLiteral("1 0 0 0 1 0 0 0 1 ")},
                      {QStringLiteral("BaselineExposure"), QStringLiteral("1")}};
        ZNRawImage image;
        SourcePtr source(image.createRawSource(*raw, props.facts(c.dng)));
        ASSERT_TRUE(source);
        EXPECT_EQ(image.levels().matrixName, QString::fromLatin1(c.matrix)) << c.i1 << "/" << c.i2 << " " << c.dng;
        EXPECT_FLOAT_EQ(image.exposureBias(), std::sqrt(2.0f));
    }
}

TEST(RawImageSource, MatrixIsTheInverseOfTheNormalisedCameraMatrix)
{
    const double proPhoto[3][3] = {
        {0.7976749, 0.1351917, 0.0313534}, {0.2880402, 0.7118741, 0.0000857}, {0, 0, 0.82521}};
    auto normalised = [&](const double cm[3][3], double out[3][3]) {
        ZNRawMatrix3::multiply(cm, proPhoto, out);
        for (int r = 0; r < 3; ++r) {
            const double sum = out[r][0] + out[r][1] + out[r][2];
            for (int c = 0; c < 3; ++c)
                out[r][c] /= sum;
        }
    };
    auto matrixFor = [](const char *text) {
        RawSpeed::RawImage raw = rawImage(4, 4);
        Props props;
        if (*text)
            props.file.insert(QStringLiteral("ColorMatrix2"), QString::fromLatin1(text));
        ZNRawImage image;
        SourcePtr source(image.createRawSource(*raw, props.facts(false)));
        std::vector<float> m(9, 0.0f);
        if (source)
            image.colorMatrix(reinterpret_cast<float(*)[3]>(m.data()));
        return m;
    };

    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double camera[3][3] = {{0.9, -0.3, -0.1}, {-0.4, 1.3, 0.1}, {-0.05, 0.2, 0.6}};
    struct Case {
        const char *text;
        const double (*cm)[3];
    };
    const Case cases[] = {
        {"", identity},
        {"0.9 -0.3 -0.1 -0.4 1.3 0.1 -0.05 0.2 0.6 ", camera},
        // Fewer than nine numbers are read again from the start.
        {"1 0 0 0", identity},
        // Singular, and rows summing to 0: the identity stands in.
        {"1 2 3 2 4 6 1 1 1", identity},
        {"0 0 0 0 0 0 0 0 0", identity},
        {"nan 0 0 0 1 0 0 0 1", identity},
    };
    for (const Case &c : cases) {
        const std::vector<float> m = matrixFor(c.text);
        double r[3][3];
        normalised(c.cm, r);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                double v = 0;
                for (int k = 0; k < 3; ++k)
                    v += m[size_t(row * 3 + k)] * r[k][col];
                EXPECT_NEAR(v, row == col ? 1.0 : 0.0, 1e-5) << c.text;
            }
    }
}

TEST(RawImageSource, BayerOriginAndCrop)
{
    // Blue at (1, 1) of the crop origin (10, 20) on a non-DNG file.
    {
        RawSpeed::RawImage raw = rawImage(100, 100);
        Props props;
        props.file = {{QStringLiteral("DefaultCropSize"), QStringLiteral("50 40")},
                      {QStringLiteral("DefaultCropOrigin"), QStringLiteral("10 20")},
                      {QStringLiteral("ActiveArea"), QStringLiteral("0 0 100 100")}};
        ZNRawImage image;
        SourcePtr source(image.createRawSource(*raw, props.facts(false)));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->originX(), 11);
        EXPECT_EQ(source->originY(), 21);
        EXPECT_EQ(image.width(), 50);
        EXPECT_EQ(image.height(), 40);
        EXPECT_FALSE(image.levels().xtrans);
    }
    // A DNG crop origin (0, 0) with blue at (0, 0) sits at (-2, -2): the
    // source's first two rows and columns are outside the buffer.
    {
        RawSpeed::RawImage raw = rawImage(8, 8, 65535);
        raw->cfa.setCFA(RawSpeed::CFA_BLUE, RawSpeed::CFA_GREEN, RawSpeed::CFA_GREEN, RawSpeed::CFA_RED);
        ZNRawImage image;
        SourcePtr source(image.createRawSource(*raw, Props().facts(true)));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->originX(), -2);
        EXPECT_EQ(source->originY(), -2);
        const std::vector<uint16_t> tile = tileOf(*source, 0, 1, 3, 1);
        EXPECT_EQ(tile, (std::vector<uint16_t>{0, 0, 0}));
        EXPECT_EQ(tileOf(*source, 2, 2, 1, 1), (std::vector<uint16_t>{65535}));
    }
    // No active area on a non-DNG file: the right and bottom edges are taken
    // as the decoder's size less its offset, so the width is dimW - 2 x offX.
    {
        RawSpeed::RawImage raw = rawImage(40, 30);
        raw->subFrame(iPoint2D(4, 2), iPoint2D(36, 28));
        ZNRawImage image;
        SourcePtr source(image.createRawSource(*raw, Props().facts(false)));
        ASSERT_TRUE(source);
        EXPECT_EQ(image.width(), 36 - 2 * 4);
        EXPECT_EQ(image.height(), 28 - 2 * 2);
        EXPECT_EQ(image.levels().crop.cropX, 4);
        EXPECT_EQ(image.levels().crop.cropY, 2);
    }
    // An active area under two thirds of the buffer's width resets the crop
    // to the decoder's own.
    {
        RawSpeed::RawImage raw = rawImage(90, 60);
        raw->subFrame(iPoint2D(2, 2), iPoint2D(86, 56));
        Props props;
        props.file = {{QStringLiteral("ActiveArea"), QStringLiteral("0 0 60 50")}};
        ZNRawImage image;
        SourcePtr source(image.createRawSource(*raw, props.facts(false)));
        ASSERT_TRUE(source);
        EXPECT_EQ(image.width(), 86);
        EXPECT_EQ(image.height(), 56);
        EXPECT_EQ(image.levels().crop.cropX, 2);
        EXPECT_EQ(image.levels().crop.cropY, 2);
    }
}

TEST(RawImageSource, XTransFoundOnASixBySixPattern)
{
    static const CFAColor G = RawSpeed::CFA_GREEN, R = RawSpeed::CFA_RED, B = RawSpeed::CFA_BLUE;
    const CFAColor pattern[6][6] = {
        {G, G, R, G, G, B}, {G, G, B, G, G, R}, {B, R, G, R, B, G},
        {G, G, B, G, G, R}, {G, G, R, G, G, B}, {R, B, G, B, R, G},
    };
    RawSpeed::RawImage raw = rawImage(24, 24);
    raw->cfa.setSize(iPoint2D(6, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            raw->cfa.setColorAt(iPoint2D(x, y), pattern[y][x]);
    Props props;
    props.file = {{QStringLiteral("DefaultCropOrigin"), QStringLiteral("1 1 ")},
                  {QStringLiteral("DefaultCropSize"), QStringLiteral("12 12 ")}};
    ZNRawImage image;
    SourcePtr source(image.createRawSource(*raw, props.facts(true)));
    ASSERT_TRUE(source);
    EXPECT_TRUE(image.levels().xtrans);
    // The first 2 x 2 green block from (1, 1) with blue right of it and red
    // below is at (3, 3); the source starts two pixels into the pattern.
    EXPECT_EQ(source->originX(), 5);
    EXPECT_EQ(source->originY(), 5);
}

TEST(RawImageSource, FailuresSetTheStatus)
{
    // No pattern.
    RawSpeed::RawImage raw = rawImage(4, 4, 9);
    raw->cfa = RawSpeed::ColorFilterArray();
    ZNRawImage image;
    EXPECT_EQ(image.createRawSource(*raw, Props().facts(false)), nullptr);
    EXPECT_EQ(image.lastError(), 1);
    EXPECT_EQ(sample(raw, 0, 0), 9);

    // Float samples are not calibrated as 16-bit codes.
    RawSpeed::RawImage floats = RawSpeed::RawImage::create(iPoint2D(4, 4), RawSpeed::TYPE_FLOAT32, 1);
    floats->cfa.setCFA(RawSpeed::CFA_RED, RawSpeed::CFA_GREEN, RawSpeed::CFA_GREEN, RawSpeed::CFA_BLUE);
    floats->whitePoint = 65535;
    for (int &b : floats->blackLevelSeparate)
        b = 0;
    EXPECT_EQ(image.createRawSource(*floats, Props().facts(true)), nullptr);
    EXPECT_EQ(image.lastError(), 0);

    // An unallocated buffer: the raw image's own error.
    RawSpeed::RawImage empty = RawSpeed::RawImage::create();
    empty->cfa.setCFA(RawSpeed::CFA_RED, RawSpeed::CFA_GREEN, RawSpeed::CFA_GREEN, RawSpeed::CFA_BLUE);
    empty->whitePoint = 65535;
    for (int &b : empty->blackLevelSeparate)
        b = 0;
    EXPECT_THROW(image.createRawSource(*empty, Props().facts(false)), std::runtime_error);

    // No decoder.
    ZNRawFileSupport unparsed;
    EXPECT_EQ(image.createRawSource(&unparsed), nullptr);
    EXPECT_EQ(image.lastError(), 2);
    EXPECT_FALSE(unparsed.didCreateRawSource());
}

class RawImageRealFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString dir = QStringLiteral(HD_CAMERA_DATA_DIR);
        ASSERT_TRUE(ZNRawFileSupport::loadCameraSupportFiles(dir + QStringLiteral("/cameras.xml"),
                                                             dir + QStringLiteral("/camera_spec.jsn"),
                                                             dir + QStringLiteral("/iso_spec.jsn"), true));
    }
};

TEST_F(RawImageRealFiles, SourcesOfTheCrwAndTheCinemaDng)
{
    struct Case {
        const char *file;
        int width, height, originX, originY;
        int black, bits;
    };
    // CRW: decoder crop 2176 x 1448 at (48, 6) in 2224 x 1456, no active area
    // known, so the width is 2176 - 2 x 48 (and the height 1448 - 2 x 6); blue
    // at (1, 1) of the crop. CinemaDNG: crop 1920 x 1080 at (16, 16) of
    // 1952 x 1112, GBRG so blue one to the right; linearised to 16 bits.
    const Case cases[] = {
        {"canon_eos_d30.crw", 2080, 1436, 49, 7, 127, 12},
        {"blackmagic_pocket_cinema_camera_cfa.dng", 1920, 1080, 17, 16, 0, 16},
    };
    for (const Case &c : cases) {
        // The same file decoded twice: one stays uncalibrated for reference.
        ZNRawFileSupport reference, support;
        for (ZNRawFileSupport *s : {&reference, &support}) {
            ASSERT_TRUE(s->parseFile(kRaw + QString::fromLatin1(c.file))) << c.file;
            ASSERT_TRUE(s->decodeFile()) << c.file;
        }
        ZNRawImage image;
        SourcePtr source(image.createRawSource(&support));
        ASSERT_TRUE(source) << c.file << " error " << image.lastError();
        EXPECT_TRUE(support.didCreateRawSource());
        EXPECT_TRUE(support.isRAWDataCalibrated());
        EXPECT_EQ(image.width(), c.width) << c.file;
        EXPECT_EQ(image.height(), c.height) << c.file;
        EXPECT_EQ(source->originX(), c.originX) << c.file;
        EXPECT_EQ(source->originY(), c.originY) << c.file;
        EXPECT_EQ(image.levels().black, c.black) << c.file;
        EXPECT_EQ(image.levels().bits, c.bits) << c.file;

        // The first tile against the untouched samples: (s - black) / 2^bits.
        const RawSpeed::RawImage raw = reference.decoder()->mRaw;
        const std::vector<uint16_t> tile = tileOf(*source, 0, 0, 8, 8);
        ASSERT_EQ(tile.size(), 64u);
        int nonZero = 0;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                const int s = sample(raw, c.originX + i, c.originY + j);
                const double v = std::clamp((s - c.black) / std::ldexp(1.0, c.bits), 0.0, 1.0) * 65535.0;
                EXPECT_NEAR(tile[size_t(j * 8 + i)], v, 1.01) << c.file << " at " << i << "," << j;
                nonZero += tile[size_t(j * 8 + i)] > 0;
            }
        EXPECT_GT(nonZero, 0) << c.file;
    }
}

TEST_F(RawImageRealFiles, CameraMissingFromTheCameraData)
{
    // Camera data without the D30: the lookups by id, by make and model
    // and the alternative one all fail, and nothing is calibrated.
    camfix::Files files;
    files.write("camera_spec.jsn", "[]", true);
    ASSERT_TRUE(ZNRawFileSupport::loadCameraSupportFiles(files.xml(), files.properties(), files.iso(), true));
    ZNRawFileSupport support;
    ASSERT_TRUE(support.parseFile(kRaw + QStringLiteral("canon_eos_d30.crw")));
    ASSERT_TRUE(support.decodeFile());
    const uint16_t before = sample(support.decoder()->mRaw, 100, 100);
    ZNRawImage image;
    EXPECT_EQ(image.createRawSource(&support), nullptr);
    EXPECT_EQ(image.lastError(), 3);
    EXPECT_TRUE(support.didCreateRawSource());
    EXPECT_FALSE(support.isRAWDataCalibrated());
    EXPECT_EQ(sample(support.decoder()->mRaw, 100, 100), before);
}
