#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/tests/CameraSupportFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

class CameraSupport : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(files.load()); }
    camfix::Files files;
};

TEST_F(CameraSupport, LookupByMakeAndModel)
{
    struct Case {
        const char *make, *model;
        bool supported;
    };
    const Case cases[] = {
        {"Acme", "A1", true},            // the canonical model of "Alpha One"
        {" acme ", "alpha one ", true},  // trimmed, any case
        {"Canon", "EOS D30", true},
        {"Acme", "Beta", false},         // listed, but not in the camera data
        {"Nomatch", "Gamma", false},
        {"Foo", "Bar", false},           // not listed
    };
    for (const Case &c : cases) {
        const QString make = QString::fromLatin1(c.make), model = QString::fromLatin1(c.model);
        EXPECT_EQ(ZNRawFileSupport::isSupported(make, model), c.supported) << c.make << c.model;
        EXPECT_EQ(ZNRawFileSupport::isSupported(make, model), c.supported) << "cached " << c.make << c.model;
        ZNRawFileSupport support;
        EXPECT_EQ(support.fetchCameraInfoAlt(make, model), c.supported) << c.make << c.model;
    }

    ZNRawFileSupport support;
    ASSERT_TRUE(support.fetchCameraInfoAlt(QStringLiteral("ACME"), QStringLiteral("Alpha One")));
    EXPECT_EQ(support.altId(), QStringLiteral("ACME-A1"));
    EXPECT_EQ(support.modelProperty(QStringLiteral("DefaultCropSize"), false).toString(), QStringLiteral("100 50"));
    EXPECT_DOUBLE_EQ(support.modelProperty(QStringLiteral("BaselineExposure"), false).toDouble(), 0.5);
    EXPECT_FALSE(support.modelProperty(QStringLiteral("WhiteLevel"), false).isValid());
}

TEST_F(CameraSupport, CanonicalNamesNeedTheExactMakeAndModel)
{
    QString make, model;
    ASSERT_TRUE(ZNRawFileSupport::canonicalMakeModelForCamera(QStringLiteral("Acme"), QStringLiteral("Alpha One"),
                                                              make, model));
    EXPECT_EQ(make, QStringLiteral("Acme"));
    EXPECT_EQ(model, QStringLiteral("A1"));
    EXPECT_FALSE(ZNRawFileSupport::canonicalMakeModelForCamera(QStringLiteral("acme"), QStringLiteral("Alpha One"),
                                                               make, model));
    EXPECT_FALSE(ZNRawFileSupport::canonicalMakeModelForCamera(QStringLiteral("Acme"), QStringLiteral(" Alpha One"),
                                                               make, model));
}

TEST_F(CameraSupport, LookupByIdCachesMissesUnderTheTrimmedKey)
{
    {
        ZNRawFileSupport support;
        EXPECT_TRUE(support.fetchCameraInfo(QStringLiteral("d30-ALT"))); // by the alternative id
        EXPECT_EQ(support.altId(), QStringLiteral("D30-alt"));
        EXPECT_FALSE(support.fetchCameraInfo(QStringLiteral("   ")));
    }
    ZNRawFileSupport support;
    // The document is searched with the id as given, so the blank misses;
    // the miss is cached under the trimmed key and answers the plain id.
    EXPECT_FALSE(support.fetchCameraInfo(QStringLiteral(" Acme A1")));
    EXPECT_FALSE(support.fetchCameraInfo(QStringLiteral("Acme A1")));
    EXPECT_TRUE(support.altId().isEmpty());

    // Reloading empties the caches.
    ASSERT_TRUE(files.load());
    EXPECT_TRUE(support.fetchCameraInfo(QStringLiteral("Acme A1")));
    EXPECT_EQ(support.altId(), QStringLiteral("ACME-A1"));
}

TEST_F(CameraSupport, ReloadEmptiesTheMakeModelCache)
{
    // A positive answer is cached; a list without the camera must not keep
    // giving it after a reload.
    EXPECT_TRUE(ZNRawFileSupport::isSupported(QStringLiteral("Canon"), QStringLiteral("EOS D30")));
    const QString emptyList = files.write("empty.xml", "<Cameras/>", false);
    ASSERT_TRUE(ZNRawFileSupport::loadCameraSupportFiles(emptyList, files.properties(), files.iso(), true));
    EXPECT_FALSE(ZNRawFileSupport::isSupported(QStringLiteral("Canon"), QStringLiteral("EOS D30")));
}

TEST_F(CameraSupport, FailedLoadsLeaveTheFailedPieceAbsent)
{
    const QString missing = files.path("missing");
    EXPECT_FALSE(ZNRawFileSupport::loadCameraSupportFiles(missing, files.properties(), files.iso(), true));
    EXPECT_FALSE(ZNRawFileSupport::hasCameraSupportFiles());
    EXPECT_FALSE(ZNRawFileSupport::isSupported(QStringLiteral("Canon"), QStringLiteral("EOS D30")));

    EXPECT_FALSE(ZNRawFileSupport::loadCameraSupportFiles(files.xml(), missing, files.iso(), true));
    EXPECT_FALSE(ZNRawFileSupport::hasCameraSupportFiles());

    // Without the ISO document the camera data still answers.
    EXPECT_FALSE(ZNRawFileSupport::loadCameraSupportFiles(files.xml(), files.properties(), missing, true));
    EXPECT_TRUE(ZNRawFileSupport::hasCameraSupportFiles());
    ZNRawFileSupport support;
    ASSERT_TRUE(support.fetchCameraInfo(QStringLiteral("Acme A1")));
    int level = 0;
    EXPECT_FALSE(support.getWhiteLevelFromISO(100, level));
}

TEST_F(CameraSupport, ScrambleMustMatch)
{
    // Plain text read as scrambled is not JSON: an empty document.
    const QString plainProperties = files.write("plain_properties.jsn", camfix::kCameraProperties, false);
    const QString plainIso = files.write("plain_iso.jsn", camfix::kIsoSpec, false);
    EXPECT_TRUE(ZNRawFileSupport::loadCameraSupportFiles(files.xml(), plainProperties, plainIso, true));
    EXPECT_FALSE(ZNRawFileSupport::isSupported(QStringLiteral("Acme"), QStringLiteral("A1")));

    EXPECT_TRUE(ZNRawFileSupport::loadCameraSupportFiles(files.xml(), plainProperties, plainIso, false));
    EXPECT_TRUE(ZNRawFileSupport::isSupported(QStringLiteral("Acme"), QStringLiteral("A1")));
}

TEST_F(CameraSupport, DefaultCropSizeTable)
{
    std::map<QString, std::pair<int, int>> table;
    ZNRawFileSupport::createDefaultCropSizeTable(table);
    const std::map<QString, std::pair<int, int>> expected = {
        {QStringLiteral("acme a1"), {100, 50}},
        {QStringLiteral("canon eos d30"), {2160, 0}}, // two blanks: an empty height
    };
    EXPECT_EQ(table, expected);
}

TEST_F(CameraSupport, WhiteLevelAtTheExactIsoOnly)
{
    ZNRawFileSupport support;
    ASSERT_TRUE(support.fetchCameraInfo(QStringLiteral("Acme A1")));
    struct Case {
        int iso;
        bool found;
        int level;
    };
    // Twice each: the second answer comes from the one-entry cache.
    const Case cases[] = {{100, true, 4000}, {100, true, 4000}, {150, false, 0}, {200, false, 0},
                          {200, false, 0},   {400, false, 0},   {100, true, 4000}};
    for (const Case &c : cases) {
        int level = -1;
        EXPECT_EQ(support.getWhiteLevelFromISO(c.iso, level), c.found) << c.iso;
        if (c.found)
            EXPECT_EQ(level, c.level) << c.iso;
        else
            EXPECT_EQ(level, -1) << c.iso;
    }
}

TEST_F(CameraSupport, NoiseProfileByIso)
{
    struct Case {
        const char *id;
        int iso;
        bool found;
        double scale[3], offset[3];
    };
    const Case cases[] = {
        {"Acme A1", 200, true, {0.001, 0.001, 0.001}, {0.0001, 0.0001, 0.0001}},
        {"Acme A1", 300, true, {0.002, 0.003, 0.004}, {0.0002, 0.0003, 0.0004}}, // midpoint of 200 and 400
        {"Acme A1", 100, true, {0.001, 0.001, 0.001}, {0.0001, 0.0001, 0.0001}}, // only an upper neighbour
        // 800's profile is invalid and is no neighbour: 400 stands alone.
        {"Acme A1", 1600, true, {0.003, 0.005, 0.007}, {0.0003, 0.0005, 0.0007}},
        {"Only Alt", 300, true, {0.002, 0.002, 0.002}, {0.0002, 0.0002, 0.0002}},
        // No profile: the generic formula, sqrt(iso) x BaselineNoise (1 when absent).
        {"Canon EOS D30", 100, false, {2e-4, 2e-4, 2e-4}, {4.5e-6, 4.5e-6, 4.5e-6}},
        {"Noisy", 100, false, {4e-4, 4e-4, 4e-4}, {9e-6, 9e-6, 9e-6}},
    };
    for (const Case &c : cases) {
        ZNRawFileSupport support;
        ASSERT_TRUE(support.fetchCameraInfo(QString::fromLatin1(c.id))) << c.id;
        double scale[3] = {}, offset[3] = {};
        EXPECT_EQ(support.getNoiseProfileFromISO(c.iso, scale, offset), c.found) << c.id << " " << c.iso;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(scale[i], c.scale[i], 1e-12) << c.id << " " << c.iso << " channel " << i;
            EXPECT_NEAR(offset[i], c.offset[i], 1e-12) << c.id << " " << c.iso << " channel " << i;
        }
    }
}

TEST(NoiseProfileText, Parsing)
{
    struct Case {
        const char *text;
        bool ok;
    };
    const Case cases[] = {
        {"0.1 0.2", true},
        {"  0.1   0.2 ", true},
        {"0.1 0.2 0.3 0.4 0.5 0.6", true},
        {"0 1 0 1 0 1", true},
        {"0.1 0.2 0.3", false},     // three numbers
        {"0.1 1.5", false},         // above 1
        {"-0.1 0.2", false},
        {"0.1 x", false},           // not a number
        {"", false},
        {"0.1 0.2 0.3 0.4 0.5 0.6 0.7", false},
    };
    ZNRawFileSupport support;
    for (const Case &c : cases) {
        double scale[3], offset[3];
        EXPECT_EQ(support.extractNoiseProfile(QString::fromLatin1(c.text), scale, offset), c.ok) << c.text;
    }
    double scale[3], offset[3];
    ASSERT_TRUE(support.extractNoiseProfile(QStringLiteral("0.1 0.2 0.3 0.4 0.5 0.6"), scale, offset));
    EXPECT_DOUBLE_EQ(scale[1], 0.3);
    EXPECT_DOUBLE_EQ(offset[2], 0.6);
}

} // namespace
