// The builder's colour description outside the source set-up: camera
// database entries, linear image info, camera and look profiles.

#include "rawengine/builder/ZNRawLinearImageInfo.h"
#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/processing/ZNRawLutCorvelFormat.h"
#include "rawengine/processing/ZNRawLutReaders.h"
#include "rawengine/processing/ZNRawMatrix3.h"
#include "rawengine/tests/CameraSupportFixture.h"
#include "rawengine/tests/TiffBuilder.h"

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

QByteArray emptyDcp()
{
    tifftest::TiffBuilder t(true);
    const auto place = t.addIfd({});
    t.setFirstIfd(place.offset);
    return QByteArray(reinterpret_cast<const char *>(t.bytes.data()), qsizetype(t.bytes.size()));
}

QByteArray ownFormatWithoutRecords()
{
    QByteArray out;
    out.append(char(corvel::kSignature & 0xFF));
    out.append(char(corvel::kSignature >> 8));
    out.append('\0');
    out.append('\0');
    return out;
}

QByteArray identityCube()
{
    QByteArray t = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        t += QByteArray::number(i & 1) + " " + QByteArray::number((i >> 1) & 1) + " " +
             QByteArray::number((i >> 2) & 1) + "\n";
    return t;
}

// The develop matrix that an identity camera matrix gives: the working
// primaries with normalised rows, inverted, rows normalised.
void expectPrimariesDerivation(const ZNRawProxyBuilder &b)
{
    double t[3][3] = {{0.7976749, 0.1351917, 0.0313534}, {0.2880402, 0.7118741, 0.0000857}, {0, 0, 0.82521}};
    for (auto &row : t) {
        const double s = row[0] + row[1] + row[2];
        for (double &v : row)
            v /= s;
    }
    double m[3][3];
    ZNRawMatrix3::inverse(t, m);
    for (int r = 0; r < 3; ++r) {
        const double s = m[r][0] + m[r][1] + m[r][2];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(b.adjustments().colorMatrix[r * 3 + c], m[r][c] / s, 1e-6);
    }
}

} // namespace

TEST(ProxyColor, CameraProfileReaderChoice)
{
    struct Case {
        const char *name;
        std::function<QByteArray()> bytes;
        bool loads;
        bool ownFormat;
    };
    const Case cases[] = {
        {"0xAB 0xBA: the maker's own format", ownFormatWithoutRecords, true, true},
        {"a TIFF-based profile: DCP", emptyDcp, true, false},
        {"one byte: DCP, rejected", [] { return QByteArray("\xAB", 1); }, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuilderPtr b(new ZNRawProxyBuilder);
        const QByteArray bytes = c.bytes();
        EXPECT_EQ(b->setCameraProfile(&bytes), c.loads);
        if (c.loads) {
            ASSERT_NE(b->cameraProfileLUT(), nullptr);
            EXPECT_EQ(dynamic_cast<ZNRawLutCorvel *>(b->cameraProfileLUT()) != nullptr, c.ownFormat);
            EXPECT_NE(dynamic_cast<ZNRawLutDCP *>(b->cameraProfileLUT()), nullptr);
        } else {
            EXPECT_EQ(b->cameraProfileLUT(), nullptr);
        }
    }
    BuilderPtr b(new ZNRawProxyBuilder);
    const QByteArray dcp = emptyDcp();
    ASSERT_TRUE(b->setCameraProfile(&dcp));
    EXPECT_TRUE(b->setCameraProfile(nullptr));
    EXPECT_EQ(b->cameraProfileLUT(), nullptr);
}

TEST(ProxyColor, LookProfileByType)
{
    struct Case {
        const char *type;
        QByteArray bytes;
        bool result, hasTable;
    };
    const Case cases[] = {
        {"CUBE", identityCube(), true, true},
        {"cube", identityCube(), true, true},
        {"png", identityCube(), false, false},
        {"3dl", QByteArray("not a mesh"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        BuilderPtr b(new ZNRawProxyBuilder);
        const QByteArray previous = identityCube();
        ASSERT_TRUE(b->setLookProfile(&previous, QStringLiteral("CUBE")));
        EXPECT_EQ(b->setLookProfile(&c.bytes, QString::fromLatin1(c.type)), c.result);
        EXPECT_EQ(b->lookProfileLUT() != nullptr, c.hasTable); // a failure leaves no table, not the old one
        if (c.hasTable)
            EXPECT_NE(dynamic_cast<ZNRawLutCUBE *>(b->lookProfileLUT()), nullptr);
    }
}

TEST(ProxyColor, CameraDatabaseAndLinearImageInfo)
{
    camfix::Files files;
    ASSERT_TRUE(files.load());

    {
        SCOPED_TRACE("camera without ColorMatrix2: identity, exposure from the database");
        BuilderPtr b(new ZNRawProxyBuilder);
        ASSERT_TRUE(b->setupColorMatrixFromMakerModel(QStringLiteral(" Acme "), QStringLiteral("A1")));
        EXPECT_EQ(b->altId(), QStringLiteral("ACME-A1"));
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(b->xyzToCamera()[k], k % 4 == 0 ? 1.0 : 0.0);
        expectPrimariesDerivation(*b);
        EXPECT_FLOAT_EQ(b->exposureFactor(), float(std::pow(2.0, 0.25)));
    }
    {
        SCOPED_TRACE("missing camera: false, nothing changed");
        BuilderPtr b(new ZNRawProxyBuilder);
        const float before = b->adjustments().colorMatrix[0];
        EXPECT_FALSE(b->setupColorMatrixFromMakerModel(QStringLiteral("Nobody"), QStringLiteral("X")));
        EXPECT_EQ(b->adjustments().colorMatrix[0], before);
        EXPECT_TRUE(b->altId().isEmpty());
    }
    {
        SCOPED_TRACE("info without noise-level key, colour or model: noise 1, colour untouched");
        BuilderPtr b(new ZNRawProxyBuilder);
        ZNRawLinearImageInfo info;
        info.setMaker(QStringLiteral("Acme"));
        info.setRedCoef(2);
        info.setGreenCoef(1);
        info.setBlueCoef(1.5f);
        info.setWhitePoint(60000);
        ASSERT_FALSE(info.noiseLevelKeyFound());
        info.setNoiseLevel(3);
        const float before = b->adjustments().colorMatrix[4];
        ASSERT_TRUE(b->loadLinearImageInfo(info));
        EXPECT_EQ(b->noiseScale(), 1.0f);
        EXPECT_EQ(b->adjustments().colorMatrix[4], before);
        float r, g, bl;
        b->cameraWB(r, g, bl);
        EXPECT_EQ(r, 2);
        EXPECT_EQ(bl, 1.5f);
        EXPECT_EQ(b->scaledWhitePoint(), 60000);
    }
    {
        SCOPED_TRACE("round trip through a linear image info");
        BuilderPtr source(new ZNRawProxyBuilder);
        ZNRawLinearImageInfo in;
        in.setMaker(QStringLiteral("Acme"));
        in.setModel(QStringLiteral("A1"));
        in.setRedCoef(1.8f);
        in.setGreenCoef(1);
        in.setBlueCoef(1.3f);
        in.setISO(200);
        in.setExtendedColorInfo(true);
        const float camera[9] = {0.7f, -0.1f, -0.1f, -0.4f, 1.2f, 0.2f, -0.1f, 0.2f, 0.6f};
        in.setColorMatrix(camera);
        ASSERT_TRUE(source->loadLinearImageInfo(in));
        EXPECT_EQ(source->altId(), QStringLiteral("ACME-A1"));
        double shot[3], read[3];
        source->noiseProfile(shot, read);
        EXPECT_DOUBLE_EQ(shot[0], 0.001); // the database's profile at ISO 200
        source->calibration()->corrected_wb = true;
        source->calibration()->red_coef = 2.2f;

        ZNRawLinearImageInfo out;
        ASSERT_TRUE(source->createLinearImageInfo(out));
        EXPECT_EQ(out.redCoef(), 2.2f);
        EXPECT_EQ(out.maker(), QStringLiteral("Acme"));
        EXPECT_EQ(out.iso(), 200);
        EXPECT_EQ(out.noiseLevel(), 1.0f);
        float matrix[9];
        out.colorMatrix(matrix);
        for (int k = 0; k < 9; ++k)
            EXPECT_FLOAT_EQ(matrix[k], camera[k]);
    }
}
