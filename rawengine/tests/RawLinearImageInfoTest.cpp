#include "rawengine/builder/ZNRawLinearImageInfo.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

// A record with every member away from its default.
ZNRawLinearImageInfo filled()
{
    ZNRawLinearImageInfo info;
    info.setRedCoef(2.25f);
    info.setGreenCoef(1.0f);
    info.setBlueCoef(1.5f);
    info.setMaker(QStringLiteral("Canon"));
    info.setModel(QStringLiteral("EOS D30"));
    info.setISO(400);
    info.setBaselineExposure(0.35f);
    info.setLensMake(QStringLiteral("Canon"));
    info.setLensModel(QStringLiteral("EF 50mm f/1.8"));
    info.setAperture(2.8f);
    info.setFocalLenth(50.0f);
    info.setFocalLengthIn35mm(80.0f);
    info.setVersion(2);
    info.setSupportsKelvin(true);
    info.setWhitePoint(4095.0f);
    info.setBlackOffset(127.0f);
    info.setExtendedColorInfo(true);
    info.setExposureTarget(0.125f);
    info.setNoiseLevel(0.75f);
    const float m[9] = {1.2f, -0.1f, -0.1f, -0.2f, 1.3f, -0.1f, 0.0f, -0.4f, 1.4f};
    info.setColorMatrix(m);
    const double shot[3] = {0.001, 0.002, 0.003}, read[3] = {1e-5, 2e-5, 3e-5};
    info.setNoiseProfile(shot, read);
    ZNRAWCALIBRATION cal{};
    cal.version = 7;
    cal.brightness_bias = 0.1f;
    cal.ev_bias = -0.2f;
    cal.shadow_bias = 0.3f;
    cal.corrected_wb = true;
    cal.red_coef = 1.1f;
    cal.green_coef = 1.2f;
    cal.blue_coef = 1.3f;
    info.setCalibrateInfo(&cal);
    return info;
}

QJsonObject documentOf(const ZNRawLinearImageInfo &info)
{
    QByteArray bytes;
    EXPECT_TRUE(info.createInfo(bytes));
    return QJsonDocument::fromJson(bytes).object();
}

QByteArray bytesOf(const QJsonObject &o)
{
    return QJsonDocument(o).toJson();
}

} // namespace

TEST(LinearImageInfo, DocumentOfThisBuildReadsBackWhole)
{
    const ZNRawLinearImageInfo written = filled();
    QByteArray bytes;
    ASSERT_TRUE(written.createInfo(bytes));
    ZNRawLinearImageInfo read;
    ASSERT_TRUE(read.loadInfo(bytes));
    EXPECT_FLOAT_EQ(read.redCoef(), 2.25f);
    EXPECT_FLOAT_EQ(read.blueCoef(), 1.5f);
    EXPECT_EQ(read.maker(), QStringLiteral("Canon"));
    EXPECT_EQ(read.model(), QStringLiteral("EOS D30"));
    EXPECT_EQ(read.iso(), 400);
    EXPECT_FLOAT_EQ(read.baselineExposure(), 0.35f);
    EXPECT_EQ(read.lensModel(), QStringLiteral("EF 50mm f/1.8"));
    EXPECT_FLOAT_EQ(read.aperture(), 2.8f);
    EXPECT_FLOAT_EQ(read.focalLength(), 50.0f);
    EXPECT_FLOAT_EQ(read.focalLengthIn35mm(), 80.0f);
    EXPECT_EQ(read.version(), 2);
    EXPECT_TRUE(read.supportsKelvin());
    EXPECT_FLOAT_EQ(read.whitePoint(), 4095.0f);
    EXPECT_FLOAT_EQ(read.blackOffset(), 127.0f);
    EXPECT_TRUE(read.extendedColorInfo());
    EXPECT_FLOAT_EQ(read.exposureTarget(), 0.125f);
    EXPECT_FLOAT_EQ(read.noiseLevel(), 0.75f);
    EXPECT_TRUE(read.noiseLevelKeyFound());
    float a[9], b[9];
    written.colorMatrix(a);
    read.colorMatrix(b);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(b[i], a[i]);
    EXPECT_TRUE(read.noiseProfileFound());
    double shot[3], rd[3];
    read.noiseProfile(shot, rd);
    EXPECT_DOUBLE_EQ(shot[2], 0.003);
    EXPECT_DOUBLE_EQ(rd[1], 2e-5);
    // Calibration: one stored key serves green and blue, holding the blue.
    ASSERT_TRUE(read.calibrate());
    const ZNRAWCALIBRATION *cal = read.calibrateInfo();
    EXPECT_EQ(cal->version, 7);
    EXPECT_FLOAT_EQ(cal->brightness_bias, 0.1f);
    EXPECT_FLOAT_EQ(cal->ev_bias, -0.2f);
    EXPECT_FLOAT_EQ(cal->shadow_bias, 0.3f);
    EXPECT_TRUE(cal->corrected_wb);
    EXPECT_FLOAT_EQ(cal->red_coef, 1.1f);
    EXPECT_FLOAT_EQ(cal->green_coef, 1.3f);
    EXPECT_FLOAT_EQ(cal->blue_coef, 1.3f);
    EXPECT_EQ(read.createDisplayString(), written.createDisplayString());
}

TEST(LinearImageInfo, MissingKeysKeepTheReceiversValues)
{
    const QJsonObject full = documentOf(filled());
    const ZNRawLinearImageInfo before = filled();

    // Optional keys absent: loads, the receiver keeps its values.
    {
        QJsonObject o = full;
        for (const char *k : {"lens_model", "aperture", "focal_length", "focal_length_35mm", "calibrate",
                              "noiseLevel", "color_matrix"})
            o.remove(QLatin1String(k));
        o.insert(QStringLiteral("camera_model"), QStringLiteral("Other"));
        ZNRawLinearImageInfo info;
        info.setLensModel(QStringLiteral("kept"));
        info.setAperture(4.0f);
        info.setNoiseLevel(9.0f);
        const float m[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
        info.setColorMatrix(m);
        ASSERT_TRUE(info.loadInfo(bytesOf(o)));
        EXPECT_EQ(info.model(), QStringLiteral("Other"));
        EXPECT_EQ(info.lensModel(), QStringLiteral("kept"));
        EXPECT_FLOAT_EQ(info.aperture(), 4.0f);
        EXPECT_FALSE(info.calibrate());
        EXPECT_FALSE(info.noiseLevelKeyFound());
        EXPECT_FLOAT_EQ(info.noiseLevel(), 9.0f);
        float got[9];
        info.colorMatrix(got);
        EXPECT_FLOAT_EQ(got[4], 2.0f);
    }
    // "version" missing: false, after the keys before it were read.
    {
        QJsonObject o = full;
        o.remove(QStringLiteral("version"));
        ZNRawLinearImageInfo info;
        info.setVersion(5);
        EXPECT_FALSE(info.loadInfo(bytesOf(o)));
        EXPECT_FLOAT_EQ(info.redCoef(), before.redCoef());
        EXPECT_EQ(info.maker(), before.maker());
        EXPECT_EQ(info.iso(), before.iso());
        EXPECT_EQ(info.lensMake(), before.lensMake());
        EXPECT_EQ(info.version(), 5);
        EXPECT_FALSE(info.supportsKelvin());
    }
}

TEST(LinearImageInfo, DamagedDocumentsNeverThrow)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        bool loads;
    };
    QJsonObject mistyped = documentOf(filled());
    mistyped.insert(QStringLiteral("iso"), QStringLiteral("four hundred"));
    mistyped.insert(QStringLiteral("red_coef"), true);
    mistyped.insert(QStringLiteral("version"), 1e30);
    mistyped.insert(QStringLiteral("color_matrix"), QJsonArray{1, "x"});
    QJsonObject shortNoise = documentOf(filled());
    shortNoise.insert(QStringLiteral("readnoise"), QJsonArray{0.1, 0.2});
    const Case cases[] = {
        {"not JSON", QByteArray("{\"red_coef\": "), false},
        {"an array", QByteArray("[1, 2]"), false},
        {"mistyped values", bytesOf(mistyped), true},
        {"read noise of two entries", bytesOf(shortNoise), true},
    };
    for (const Case &c : cases) {
        ZNRawLinearImageInfo info;
        const double shot[3] = {5, 5, 5}, read[3] = {6, 6, 6};
        info.setNoiseProfile(shot, read);
        EXPECT_EQ(info.loadInfo(c.bytes), c.loads) << c.what;
        if (QByteArray(c.what) == "mistyped values") {
            EXPECT_EQ(info.iso(), 0);
            EXPECT_FLOAT_EQ(info.redCoef(), 0.0f);
            EXPECT_EQ(info.version(), 2147483647);
            float m[9];
            info.colorMatrix(m);
            EXPECT_FLOAT_EQ(m[0], 1.0f);
            EXPECT_FLOAT_EQ(m[1], 0.0f);
            EXPECT_FLOAT_EQ(m[8], 0.0f);
        }
        if (QByteArray(c.what) == "read noise of two entries") {
            double s[3], r[3];
            info.noiseProfile(s, r);
            EXPECT_DOUBLE_EQ(s[0], 5.0);
            EXPECT_TRUE(info.noiseProfileFound());
        }
    }
}

TEST(LinearImageInfo, OptionalSectionsOfTheDocument)
{
    ZNRawLinearImageInfo plain;
    const QJsonObject o = documentOf(plain);
    EXPECT_FALSE(o.contains(QStringLiteral("color_matrix")));
    EXPECT_FALSE(o.contains(QStringLiteral("calibrate")));
    EXPECT_FALSE(o.contains(QStringLiteral("shotnoise")));
    EXPECT_TRUE(o.contains(QStringLiteral("exposure_target")));

    // One zero value: stored, but no profile.
    const double shot[3] = {0.1, 0.0, 0.3}, read[3] = {0.1, 0.2, 0.3};
    plain.setNoiseProfile(shot, read);
    EXPECT_FALSE(plain.noiseProfileFound());
    double s[3], r[3];
    plain.noiseProfile(s, r);
    EXPECT_DOUBLE_EQ(s[2], 0.3);
    EXPECT_FALSE(documentOf(plain).contains(QStringLiteral("readnoise")));

    const QString text = filled().createDisplayString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("redCoef 2.25\ngreenCoef 1\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nsupports kelvin 1\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\ncolorMatrix 1.2 -0.1 -0.1 -0.2 1.3 -0.1 0 -0.4 1.4\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("NoiseLevel 0.75\n")));
}

TEST(LinearImageInfo, DocumentOfAnEarlierRunLoads)
{
    // As an earlier version wrote it: no calibration, noise or matrix keys,
    // no "noiseLevel", no lens details.
    const QByteArray old = R"({
        "red_coef": 2.0, "green_coef": 1.0, "blue_coef": 1.25,
        "camera_make": "Canon", "camera_model": "EOS D30",
        "iso": 200, "baseline_exposure": 0.0, "lens_make": "",
        "version": 1, "supports_kelvin": false,
        "black_offset": 128, "white_point": 4095,
        "extended_color_info": false, "exposure_target": 0.5
    })";
    ZNRawLinearImageInfo info;
    ASSERT_TRUE(info.loadInfo(old));
    EXPECT_FLOAT_EQ(info.blueCoef(), 1.25f);
    EXPECT_EQ(info.iso(), 200);
    EXPECT_FLOAT_EQ(info.blackOffset(), 128.0f);
    EXPECT_FLOAT_EQ(info.whitePoint(), 4095.0f);
    EXPECT_FLOAT_EQ(info.exposureTarget(), 0.5f);
    EXPECT_FALSE(info.noiseLevelKeyFound());
    EXPECT_FALSE(info.calibrate());
    EXPECT_FALSE(info.noiseProfileFound());
}
