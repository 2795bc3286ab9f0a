#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawImage.h"
#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/RawImage.h"
#include "rawengine/processing/ZNRawMatrix3.h"
#include "rawengine/processing/ZNRawSource.h"
#include "rawengine/tests/CameraSupportFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QMap>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using RawSpeed::CFAColor;
using RawSpeed::iPoint2D;
constexpr CFAColor R = RawSpeed::CFA_RED, G = RawSpeed::CFA_GREEN, B = RawSpeed::CFA_BLUE;

struct Releaser {
    void operator()(ZNRawBase *b) const
    {
        if (b)
            b->Release();
    }
};
using BuilderPtr = std::unique_ptr<ZNRawProxyBuilder, Releaser>;
using SourcePtr = std::unique_ptr<ZNRawSource, Releaser>;

// A decoded w x h raw image (uncropped), RGGB, black 0, white 65535,
// neutral balance, ISO 100.
RawSpeed::RawImage rawImage(int w = 16, int h = 12)
{
    RawSpeed::RawImage raw = RawSpeed::RawImage::create(iPoint2D(w, h), RawSpeed::TYPE_USHORT16, 1);
    raw->cfa.setCFA(R, G, G, B);
    for (int &b : raw->blackLevelSeparate)
        b = 0;
    raw->whitePoint = 65535;
    raw->wbCoeffs[0] = raw->wbCoeffs[1] = raw->wbCoeffs[2] = 1.0f;
    raw->metadata.isoSpeed = 100;
    return raw;
}

// One set-up: the raw image, the file's and the camera data's
// properties, and what the builder reported.
struct Trial {
    RawSpeed::RawImage raw = rawImage();
    QMap<QString, QString> file, database;
    bool dng = false, mergedHDR = false;
    int noiseISO = -1; // the ISO the noise profile was asked for
    BuilderPtr builder{new ZNRawProxyBuilder};

    bool run()
    {
        ZNRawProxyBuilder::SourceFacts f;
        f.isDNG = dng;
        f.mergedHDR = mergedHDR;
        f.altId = QStringLiteral("ALT");
        f.property = [this](const QString &name, bool fromDatabase) { return (fromDatabase ? database : file).value(name); };
        f.noiseProfile = [this](int iso, double scale[3], double offset[3]) {
            noiseISO = iso;
            for (int c = 0; c < 3; ++c) {
                scale[c] = 0.01 * (c + 1);
                offset[c] = 0.001;
            }
        };
        return builder->setupSource(*raw, f, QStringLiteral("Make"), QStringLiteral("Model"));
    }
    int h() const { return int(raw->pitch / 2); }
    std::array<int, 4> quad() const
    {
        std::array<int, 4> q{};
        builder->quadOffsets(q.data());
        return q;
    }
    std::array<float, 3> wb() const
    {
        std::array<float, 3> w{};
        builder->cameraWB(w[0], w[1], w[2]);
        return w;
    }
};

} // namespace

TEST(SetupSource, EdgeCasesOfTheRawSetUp)
{
    struct Case {
        const char *what;
        std::function<void(Trial &)> arrange;
        std::function<void(Trial &)> check;
    };
    const Case cases[] = {
        {"ISO 25 becomes 100; noise looked up for 25",
         [](Trial &s) {
             s.raw->metadata.isoSpeed = 25;
             s.file[QStringLiteral("BaselineNoise")] = QStringLiteral("4");
         },
         [](Trial &s) {
             EXPECT_EQ(s.builder->iso(), 100);
             EXPECT_FLOAT_EQ(s.builder->noiseScale(), 2.0f);
             EXPECT_EQ(s.noiseISO, 25);
             double scale[3], offset[3];
             s.builder->noiseProfile(scale, offset);
             EXPECT_DOUBLE_EQ(scale[2], 0.03);
         }},
        {"baseline noise 0 counts as 1; no baseline exposure gives factor 1",
         [](Trial &s) {
             s.raw->metadata.isoSpeed = 400;
             s.file[QStringLiteral("BaselineNoise")] = QStringLiteral("0");
         },
         [](Trial &s) {
             EXPECT_FLOAT_EQ(s.builder->noiseScale(), 2.0f);
             EXPECT_EQ(s.builder->exposureFactor(), 1.0f);
         }},
        {"baseline exposure 2 doubles", [](Trial &s) { s.file[QStringLiteral("BaselineExposure")] = QStringLiteral("2"); },
         [](Trial &s) { EXPECT_FLOAT_EQ(s.builder->exposureFactor(), 2.0f); }},
        {"white 16383 with black 0: 14 bits",
         [](Trial &s) { s.raw->whitePoint = 16383; },
         [](Trial &s) {
             EXPECT_FLOAT_EQ(s.builder->scale(), 4.0f / 65535.0f);
             EXPECT_EQ(s.builder->linearTable()[16383], 65532);
             EXPECT_EQ(s.builder->linearTable()[16384], 65535);
             EXPECT_EQ(s.builder->linearTable()[65535], 65535);
             EXPECT_EQ(s.builder->linearTable()[1], 4);
             EXPECT_FLOAT_EQ(s.builder->scaledWhitePoint(), 16383.0f * 4);
         }},
        {"white 16384 is 14 bits too", [](Trial &s) { s.raw->whitePoint = 16384; },
         [](Trial &s) { EXPECT_FLOAT_EQ(s.builder->scale(), 4.0f / 65535.0f); }},
        {"white 65536 is the camera's WhiteLevel",
         [](Trial &s) {
             s.raw->whitePoint = 65536;
             s.file[QStringLiteral("WhiteLevel")] = QStringLiteral("4095");
             for (int &b : s.raw->blackLevelSeparate)
                 b = 100;
         },
         [](Trial &s) {
             EXPECT_FLOAT_EQ(s.builder->scale(), 16.0f / 65535.0f);
             EXPECT_FLOAT_EQ(s.builder->blackOffset(), 100.0f);
             EXPECT_FLOAT_EQ(s.builder->scaledWhitePoint(), (4095.0f - 100) * 16);
             EXPECT_EQ(s.builder->linearTable()[100], 0);
             EXPECT_EQ(s.builder->linearTable()[101], 16);
         }},
        {"merged HDR DNG: the cube",
         [](Trial &s) {
             s.dng = s.mergedHDR = true;
             s.raw->whitePoint = 4095;
         },
         [](Trial &s) {
             for (int i : {0, 1000, 2048, 3000, 4095}) {
                 const double v = std::min(1.0, i * 16.0 / 65535.0);
                 EXPECT_EQ(s.builder->linearTable()[i], int(v * v * v * 65535 + 1e-7)) << i;
             }
             EXPECT_EQ(s.builder->linearTable()[2048], 8192); // 0.5000076 cubed
         }},
        {"merged flag on a non-DNG file: linear",
         [](Trial &s) {
             s.mergedHDR = true;
             s.raw->whitePoint = 4095;
         },
         [](Trial &s) { EXPECT_EQ(s.builder->linearTable()[2048], 32768); }},
        {"WB (2, 1, 1.5) kept", [](Trial &s) { s.raw->wbCoeffs[0] = 2, s.raw->wbCoeffs[1] = 1, s.raw->wbCoeffs[2] = 1.5f; },
         [](Trial &s) { EXPECT_EQ(s.wb(), (std::array<float, 3>{2, 1, 1.5f})); }},
        {"WB (4, 2, 3) scaled to the smallest",
         [](Trial &s) { s.raw->wbCoeffs[0] = 4, s.raw->wbCoeffs[1] = 2, s.raw->wbCoeffs[2] = 3; },
         [](Trial &s) { EXPECT_EQ(s.wb(), (std::array<float, 3>{2, 1, 1.5f})); }},
        {"WB (2, 0, 1.5) neutral", [](Trial &s) { s.raw->wbCoeffs[0] = 2, s.raw->wbCoeffs[1] = 0, s.raw->wbCoeffs[2] = 1.5f; },
         [](Trial &s) { EXPECT_EQ(s.wb(), (std::array<float, 3>{1, 1, 1})); }},
        {"WB with a negative or NaN neutral",
         [](Trial &s) { s.raw->wbCoeffs[0] = -2, s.raw->wbCoeffs[2] = std::nanf(""); },
         [](Trial &s) { EXPECT_EQ(s.wb(), (std::array<float, 3>{1, 1, 1})); }},
        {"green first, red to its right",
         [](Trial &s) { s.raw->cfa.setCFA(G, R, B, G); },
         [](Trial &s) {
             EXPECT_EQ(s.quad(), (std::array<int, 4>{1, 0, s.h() + 1, s.h()}));
             EXPECT_TRUE(s.builder->isBayerLayout());
         }},
        {"green first, blue to its right", [](Trial &s) { s.raw->cfa.setCFA(G, B, R, G); },
         [](Trial &s) { EXPECT_EQ(s.quad(), (std::array<int, 4>{s.h(), 0, s.h() + 1, 1})); }},
        {"red first", [](Trial &) {},
         [](Trial &s) { EXPECT_EQ(s.quad(), (std::array<int, 4>{0, 1, s.h(), s.h() + 1})); }},
        {"blue first", [](Trial &s) { s.raw->cfa.setCFA(B, G, G, R); },
         [](Trial &s) { EXPECT_EQ(s.quad(), (std::array<int, 4>{s.h() + 1, 1, s.h(), 0})); }},
        {"crop origin added to the offsets",
         [](Trial &s) {
             s.dng = true;
             s.file[QStringLiteral("DefaultCropOrigin")] = QStringLiteral("2 4");
             s.file[QStringLiteral("DefaultCropSize")] = QStringLiteral("8 6");
         },
         [](Trial &s) {
             const int o = 4 * s.h() + 2;
             EXPECT_EQ(s.quad(), (std::array<int, 4>{o, o + 1, o + s.h(), o + s.h() + 1}));
             int w, h;
             s.builder->fullFrameSize(w, h);
             EXPECT_EQ(w, 8);
             EXPECT_EQ(h, 6);
             EXPECT_EQ(s.builder->width(), 4);
             EXPECT_EQ(s.builder->height(), 3);
         }},
        {"DNG whose origin moved off the primary parity in x and y: red and blue exchanged",
         [](Trial &s) {
             s.dng = true;
             s.file[QStringLiteral("DefaultCropOrigin")] = QStringLiteral("1 1");
             s.file[QStringLiteral("DefaultCropSize")] = QStringLiteral("8 6");
             s.file[QStringLiteral("ActiveArea")] = QStringLiteral("1 1 12 16");
         },
         [](Trial &s) {
             EXPECT_EQ(s.builder->cropX(), 2);
             EXPECT_EQ(s.builder->cropY(), 2);
             const int o = 2 * s.h() + 2;
             EXPECT_EQ(s.quad(), (std::array<int, 4>{o + s.h() + 1, o + 1, o + s.h(), o}));
         }},
        {"database re-crop keeps the primary parity",
         [](Trial &s) {
             s.dng = true;
             s.file[QStringLiteral("DefaultCropOrigin")] = QStringLiteral("1 1");
             s.file[QStringLiteral("DefaultCropSize")] = QStringLiteral("4 4");
             s.database[QStringLiteral("DefaultCropOrigin")] = QStringLiteral("2 4");
             s.database[QStringLiteral("DefaultCropSize")] = QStringLiteral("10 8");
             s.file[QStringLiteral("ActiveArea")] = QStringLiteral("0 0 12 16");
         },
         [](Trial &s) {
             int w, h;
             s.builder->fullFrameSize(w, h);
             EXPECT_EQ(w, 10);
             EXPECT_EQ(h, 8);
             EXPECT_EQ(s.builder->cropX(), 1);
             EXPECT_EQ(s.builder->cropY(), 3);
         }},
        {"non-DNG re-crop of a high-resolution frame",
         [](Trial &s) { s.file[QStringLiteral("ActiveArea")] = QStringLiteral("0 0 12 8"); },
         [](Trial &s) {
             int w, h;
             s.builder->fullFrameSize(w, h);
             EXPECT_EQ(w, 16);
             EXPECT_EQ(h, 12);
         }},
        {"maker, model, alternative id",
         [](Trial &) {},
         [](Trial &s) {
             EXPECT_EQ(s.builder->maker(), QStringLiteral("Make"));
             EXPECT_EQ(s.builder->model(), QStringLiteral("Model"));
             EXPECT_EQ(s.builder->altId(), QStringLiteral("ALT"));
             EXPECT_EQ(s.builder->rowPitch(), int(s.raw->pitch));
             EXPECT_EQ(s.builder->rawFrameSize(), int(s.raw->pitch) * 12);
             EXPECT_EQ(s.builder->rawSamples(), s.raw->getDataUncropped(0, 0));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Trial s;
        s.builder->setLastError(9);
        c.arrange(s);
        ASSERT_TRUE(s.run());
        EXPECT_EQ(s.builder->lastError(), 0);
        c.check(s);
    }
}

TEST(SetupSource, XTransLayoutPutsOneSiteInAllFourOffsets)
{
    const CFAColor pattern[6][6] = {
        {G, G, R, G, G, B}, {G, G, B, G, G, R}, {B, R, G, R, B, G},
        {G, G, B, G, G, R}, {G, G, R, G, G, B}, {R, B, G, B, R, G},
    };
    Trial s;
    s.raw = rawImage(24, 24);
    s.raw->cfa.setSize(iPoint2D(6, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            s.raw->cfa.setColorAt(iPoint2D(x, y), pattern[y][x]);
    s.dng = true;
    s.file = {{QStringLiteral("DefaultCropOrigin"), QStringLiteral("1 1")},
              {QStringLiteral("DefaultCropSize"), QStringLiteral("12 12")}};
    ASSERT_TRUE(s.run());
    EXPECT_FALSE(s.builder->isBayerLayout());
    const int at = 3 * s.h() + 3;
    EXPECT_EQ(s.quad(), (std::array<int, 4>{at, at, at, at}));
}

TEST(SetupSource, ColourMatricesAndOutputTable)
{
    // The develop matrix of a real camera matrix: rows sum to 1, and it is
    // the inverse of the row-normalised camera-to-working matrix.
    const QString d30 = QStringLiteral("0.9900 -0.2900 -0.0800 -0.5300 1.2600 0.3000 -0.1200 0.2000 0.7400");
    for (int space : {0, 1}) {
        Trial s;
        s.builder->setColorSpace(space);
        s.file[QStringLiteral("ColorMatrix2")] = d30;
        ASSERT_TRUE(s.run());
        const float *m = s.builder->adjustments().colorMatrix;
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(m[3 * r] + m[3 * r + 1] + m[3 * r + 2], 1.0f, 1e-5) << "space " << space << " row " << r;
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(m[k], s.builder->adjustments().baseColorMatrix[k]);
        const double *c = s.builder->xyzToCamera();
        EXPECT_DOUBLE_EQ(c[0], 0.99);
        // cameraToXYZ x xyzToCamera = identity.
        double a[3][3], b[3][3], p[3][3];
        for (int k = 0; k < 9; ++k) {
            a[k / 3][k % 3] = s.builder->cameraToXYZ()[k];
            b[k / 3][k % 3] = c[k];
        }
        ZNRawMatrix3::multiply(a, b, p);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[r][k], r == k ? 1.0 : 0.0, 1e-9);
        const int32_t *t = s.builder->outputTable();
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[8191], 255);
        for (int i = 1; i < 8192; ++i)
            ASSERT_GE(t[i], t[i - 1]) << i;
    }

    // An empty text, a singular matrix and one whose rows cancel all give
    // the identity's matrices; nothing infinite reaches the builder.
    Trial reference;
    ASSERT_TRUE(reference.run());
    for (const char *text : {"", "1 2 3 2 4 6 0 0 1", "1 -1 0 0 1 -1 -1 0 1", "nan 0 0 0 1 0 0 0 1"}) {
        Trial s;
        s.file[QStringLiteral("ColorMatrix2")] = QString::fromLatin1(text);
        ASSERT_TRUE(s.run()) << text;
        for (int k = 0; k < 9; ++k) {
            EXPECT_TRUE(std::isfinite(s.builder->adjustments().colorMatrix[k])) << text;
            EXPECT_FLOAT_EQ(s.builder->adjustments().colorMatrix[k], reference.builder->adjustments().colorMatrix[k])
                << text;
            EXPECT_EQ(s.builder->xyzToCamera()[k], k % 4 == 0 ? 1.0 : 0.0) << text;
        }
    }

    // AnalogBalance scales the rows of a DNG's matrix only when it has three
    // positive numbers.
    struct Balance {
        const char *text;
        double row0, row2;
    };
    const Balance balances[] = {{"2 1 0.5", 2.0, 0.5}, {"2 1", 1, 1}, {"2 0 1", 1, 1}, {"2 -1 1", 1, 1}, {"a b c", 1, 1}};
    for (const Balance &bal : balances) {
        Trial s;
        s.dng = true;
        s.file[QStringLiteral("ColorMatrix1")] = QStringLiteral("1 0 0 0 1 0 0 0 1");
        s.file[QStringLiteral("AnalogBalance")] = QString::fromLatin1(bal.text);
        ASSERT_TRUE(s.run());
        EXPECT_DOUBLE_EQ(s.builder->xyzToCamera()[0], bal.row0) << bal.text;
        EXPECT_DOUBLE_EQ(s.builder->xyzToCamera()[8], bal.row2) << bal.text;
    }
}

TEST(SetupSource, FailuresAndTheNonRawSource)
{
    {
        Trial s;
        s.raw->cfa.setSize(iPoint2D(0, 0));
        EXPECT_FALSE(s.run());
        EXPECT_EQ(s.builder->lastError(), kZNRawSetupNoCFA);
    }
    // Levels with no range: the set-up fails instead of dividing by zero,
    // having written only what came before.
    for (int white : {0, -5, 100, 50}) {
        Trial s;
        s.raw->whitePoint = white;
        for (int &b : s.raw->blackLevelSeparate)
            b = 100;
        s.raw->metadata.isoSpeed = 800;
        EXPECT_FALSE(s.run()) << white;
        EXPECT_EQ(s.builder->lastError(), kZNRawSetupBadLevels) << white;
        EXPECT_EQ(s.builder->iso(), 800);
        EXPECT_EQ(s.builder->rawSamples(), nullptr);
        EXPECT_EQ(s.builder->width(), 0);
    }
    {
        Trial s;
        s.raw = RawSpeed::RawImage::create();
        s.raw->cfa.setCFA(R, G, G, B);
        s.raw->whitePoint = 4095;
        s.raw->blackLevelSeparate[0] = 0;
        EXPECT_THROW(s.run(), std::runtime_error);
    }
    {
        ZNRawFileSupport unparsed;
        BuilderPtr b(new ZNRawProxyBuilder);
        EXPECT_FALSE(b->setupSource(&unparsed));
        EXPECT_EQ(b->lastError(), kZNRawSetupNoDecoder);
    }
    // Null: the non-raw source of setAuxRAWData.
    std::vector<uint8_t> pixels(10 * 6 * 3, 7);
    BuilderPtr b(new ZNRawProxyBuilder);
    b->setLastError(9);
    b->setAuxRAWData(pixels.data(), 10, 7, 30);
    ASSERT_TRUE(b->setupSource(nullptr));
    EXPECT_EQ(b->maker(), QStringLiteral("JPEG"));
    EXPECT_EQ(b->model(), QStringLiteral("JPEG"));
    EXPECT_EQ(b->width(), 5);
    EXPECT_EQ(b->height(), 3);
    EXPECT_EQ(b->rowPitch(), 30);
    EXPECT_EQ(b->lastError(), 9);
    EXPECT_TRUE(b->isNonRawSource());
    EXPECT_EQ(b->rawSamples(), pixels.data());
    for (int i : {0, 1, 4095, 65535})
        EXPECT_EQ(b->linearTable()[i], i);
    EXPECT_FLOAT_EQ(b->scale(), 1.0f / 65535.0f);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(b->adjustments().colorMatrix[k], identity[k]);
}

class SetupSourceRealFiles : public ::testing::Test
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

TEST_F(SetupSourceRealFiles, SameCropAndLevelsAsTheRawSource)
{
    const QString rawDir = QStringLiteral(HD_TESTDATA_DIR "/raw/");
    const QStringList files = QDir(rawDir).entryList(QDir::Files);
    int compared = 0;
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        ZNRawFileSupport support;
        if (!support.parseFile(rawDir + name) || !support.decodeFile())
            continue;
        BuilderPtr builder(new ZNRawProxyBuilder);
        bool set = false;
        try {
            set = builder->setupSource(&support);
        } catch (const std::exception &) {
            set = false;
        }
        ZNRawImage image;
        SourcePtr source;
        try {
            source.reset(image.createRawSource(&support));
        } catch (const std::exception &) {
        }
        // Both succeed or both fail on the same file.
        EXPECT_EQ(set, source != nullptr) << builder->lastError() << " / " << image.lastError();
        if (!set || !source)
            continue;
        ++compared;
        const ZNRawImage::Levels &lv = image.levels();
        int w, h;
        builder->fullFrameSize(w, h);
        EXPECT_EQ(w, image.width());
        EXPECT_EQ(h, image.height());
        EXPECT_EQ(builder->cropX(), lv.crop.cropX);
        EXPECT_EQ(builder->cropY(), lv.crop.cropY);
        EXPECT_EQ(builder->isBayerLayout(), !lv.xtrans);
        // The raw source starts on the blue site of the first quad.
        int quad[4];
        builder->quadOffsets(quad);
        EXPECT_EQ(quad[3], source->originY() * (builder->rowPitch() / 2) + source->originX());
        EXPECT_EQ(int(builder->blackOffset()), lv.black);
        EXPECT_FLOAT_EQ(builder->scale() * 65535.0f, std::ldexp(1.0f, 16 - lv.bits));
        float r, g, b, r2, g2, b2;
        builder->cameraWB(r, g, b);
        image.wbCoef(r2, g2, b2);
        EXPECT_FLOAT_EQ(r, r2);
        EXPECT_FLOAT_EQ(g, g2);
        EXPECT_FLOAT_EQ(b, b2);
    }
    EXPECT_GE(compared, 2);
}

TEST_F(SetupSourceRealFiles, CameraMissingFromTheCameraData)
{
    camfix::Files files;
    files.write("camera_spec.jsn", "[]", true);
    ASSERT_TRUE(ZNRawFileSupport::loadCameraSupportFiles(files.xml(), files.properties(), files.iso(), true));
    ZNRawFileSupport support;
    ASSERT_TRUE(support.parseFile(QStringLiteral(HD_TESTDATA_DIR "/raw/canon_eos_d30.crw")));
    ASSERT_TRUE(support.decodeFile());
    BuilderPtr builder(new ZNRawProxyBuilder);
    EXPECT_FALSE(builder->setupSource(&support));
    EXPECT_EQ(builder->lastError(), kZNRawSetupUnknownCamera);
    EXPECT_TRUE(builder->maker().isEmpty());
}

TEST(SetupSource, SameCropAsTheRawSourceOnFixtures)
{
    struct Case {
        const char *what;
        bool dng;
        QMap<QString, QString> file, database;
        int offX, offY, dimW, dimH; // the decoder's own crop
    };
    const QString size = QStringLiteral("DefaultCropSize"), origin = QStringLiteral("DefaultCropOrigin"),
                  area = QStringLiteral("ActiveArea");
    const Case cases[] = {
        {"no properties", false, {}, {}, 0, 0, 16, 12},
        {"decoder crop", false, {}, {}, 2, 2, 12, 8},
        {"active area", false, {{area, QStringLiteral("2 2 10 14")}}, {}, 0, 0, 16, 12},
        {"high-resolution re-crop", false, {{area, QStringLiteral("0 0 12 8")}}, {}, 0, 0, 16, 12},
        {"DNG crop", true, {{size, QStringLiteral("8 6")}, {origin, QStringLiteral("2 4")}}, {}, 0, 0, 16, 12},
        {"DNG crop past the frame", true, {{size, QStringLiteral("16 12")}, {origin, QStringLiteral("4 4")}}, {},
         0, 0, 16, 12},
        {"DNG database re-crop", true,
         {{size, QStringLiteral("4 4")}, {origin, QStringLiteral("1 1")}, {area, QStringLiteral("0 0 12 16")}},
         {{size, QStringLiteral("10 8")}, {origin, QStringLiteral("2 4")}}, 0, 0, 16, 12},
        {"DNG database re-crop undone by a small active area", true,
         {{size, QStringLiteral("4 4")}, {origin, QStringLiteral("1 1")}, {area, QStringLiteral("0 0 6 6")}},
         {{size, QStringLiteral("10 8")}, {origin, QStringLiteral("2 4")}}, 0, 0, 16, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Trial s;
        s.dng = c.dng;
        s.file = c.file;
        s.database = c.database;
        if (c.offX || c.offY || c.dimW != 16 || c.dimH != 12)
            s.raw->subFrame(iPoint2D(c.offX, c.offY), iPoint2D(c.dimW, c.dimH));
        ASSERT_TRUE(s.run());
        ZNRawImage image;
        ZNRawImage::FileFacts facts;
        facts.isDNG = c.dng;
        facts.property = [&c](const QString &name, bool fromDatabase) { return (fromDatabase ? c.database : c.file).value(name); };
        SourcePtr source(image.createRawSource(*s.raw, facts));
        ASSERT_TRUE(source);
        int w, h;
        s.builder->fullFrameSize(w, h);
        EXPECT_EQ(w, image.width());
        EXPECT_EQ(h, image.height());
        EXPECT_EQ(s.builder->cropX(), image.levels().crop.cropX);
        EXPECT_EQ(s.builder->cropY(), image.levels().crop.cropY);
    }
}
