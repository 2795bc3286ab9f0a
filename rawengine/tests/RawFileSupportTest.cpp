#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/tests/CameraSupportFixture.h"
#include "rawengine/tests/TiffBuilder.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstring>
#include <unistd.h>

using tifftest::Entry;
using tifftest::TiffBuilder;

namespace {

const QString kRaw = QStringLiteral(HD_TESTDATA_DIR "/raw/");

// A DNG of 8 x 4 uncompressed 16-bit Bayer samples; AsShotNeutral holds
// neutralCount values (none for 0); extra entries join the one IFD.
QByteArray syntheticDng(int neutralCount, std::vector<Entry> extra = {})
{
    TiffBuilder b;
    const uint32_t strip = b.addBlob(std::vector<uint8_t>(8 * 4 * 2, 0x10));
    std::vector<Entry> ifd = {
        b.longs(254, {0}),  b.longs(256, {8}),  b.longs(257, {4}),     b.shorts(258, {16}),
        b.shorts(259, {1}), b.shorts(262, {32803}), b.longs(273, {strip}), b.shorts(277, {1}),
        b.longs(278, {4}),  b.longs(279, {8 * 4 * 2}), b.shorts(33421, {2, 2}),
        TiffBuilder::blob(33422, 1, {0, 1, 1, 2}), TiffBuilder::blob(50706, 1, {1, 4, 0, 0}),
    };
    if (neutralCount > 0) {
        Entry neutral{50728, 5, uint32_t(neutralCount), {}};
        for (int i = 0; i < neutralCount; ++i) {
            const auto pair = b.u32({1, 2});
            neutral.payload.insert(neutral.payload.end(), pair.begin(), pair.end());
        }
        ifd.push_back(neutral);
    }
    for (Entry &e : extra)
        ifd.push_back(e);
    std::sort(ifd.begin(), ifd.end(), [](const Entry &l, const Entry &r) { return l.tag < r.tag; });
    b.setFirstIfd(b.addIfd(ifd).offset);
    return QByteArray(reinterpret_cast<const char *>(b.bytes.data()), qsizetype(b.bytes.size()));
}

Entry privateData(const QByteArray &bytes)
{
    return TiffBuilder::blob(50740, 1, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

Entry typed(uint16_t tag, uint16_t type, std::vector<uint32_t> words, uint32_t count)
{
    TiffBuilder b;
    Entry e{tag, type, count, {}};
    for (uint32_t w : words) {
        const auto bytes = b.u32({w});
        e.payload.insert(e.payload.end(), bytes.begin(), bytes.end());
    }
    return e;
}

Entry shorts(uint16_t tag, std::initializer_list<uint16_t> v)
{
    return TiffBuilder().shorts(tag, v);
}

class RawFileSupport : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(files.load()); }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    camfix::Files files;
    QTemporaryDir dir;
};

TEST_F(RawFileSupport, ParseStatus)
{
    QFile crw(kRaw + QStringLiteral("canon_eos_d30.crw"));
    ASSERT_TRUE(crw.open(QIODevice::ReadOnly));
    const QByteArray crwBytes = crw.readAll();
    const QByteArray id("CorvelSoftware");

    struct Case {
        const char *name;
        QByteArray bytes; // null: the file is not written
        bool parsed;
        int status;
    };
    const Case cases[] = {
        {"empty.crw", QByteArray(""), false, 0},
        {"missing.crw", QByteArray(), false, 0},
        {"junk.raw", QByteArray(4096, 'x'), false, 0}, // no decoder
        {"good.dng", syntheticDng(3), true, 0},
        {"one.dng", syntheticDng(1), false, 4},
        {"four.DNG", syntheticDng(4), false, 4},
        {"none.dng", syntheticDng(0), false, 4},
        // The program's own id with its zero and nothing more is accepted.
        {"own.dng", syntheticDng(3, {privateData(id + '\0')}), true, 0},
        {"own-more.dng", syntheticDng(3, {privateData(id + '\0' + 'x')}), false, 4},
        {"other.dng", syntheticDng(3, {privateData("SomebodyElse+more")}), true, 0},
        // A folder named like a DNG marks a CRW as DNG; it still parses.
        {"x.dng/copy.crw", crwBytes, true, 0},
        {"copy.crw", crwBytes, true, 0},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString path = c.bytes.isNull() ? dir.filePath(name) : write(name, c.bytes);
        ZNRawFileSupport support;
        EXPECT_EQ(support.parseFile(path), c.parsed) << c.name;
        EXPECT_EQ(support.lastError(), c.status) << c.name;
        EXPECT_EQ(support.isDNG(), name.contains(QLatin1String(".dng"), Qt::CaseInsensitive)) << c.name;
        EXPECT_EQ(support.path(), path);
    }

    // A folder is not a file.
    ZNRawFileSupport folder;
    EXPECT_FALSE(folder.parseFile(dir.path()));
    EXPECT_EQ(folder.lastError(), 0);
}

TEST_F(RawFileSupport, CameraMarkedUnsupported)
{
    const QString xml = files.write(
        "refusing.xml", R"(<Cameras><Camera make="Canon" model="EOS D30" supported="no"/></Cameras>)", false);
    ASSERT_TRUE(ZNRawFileSupport::loadCameraSupportFiles(xml, files.properties(), files.iso(), true));
    ZNRawFileSupport support;
    EXPECT_FALSE(support.parseFile(kRaw + QStringLiteral("canon_eos_d30.crw")));
    EXPECT_EQ(support.lastError(), 4);
    EXPECT_NE(support.decoder(), nullptr); // kept for the destructor
}

TEST_F(RawFileSupport, NoCameraListNoParse)
{
    ASSERT_FALSE(ZNRawFileSupport::loadCameraSupportFiles(files.path("none"), files.properties(), files.iso(), true));
    ZNRawFileSupport support;
    EXPECT_FALSE(support.parseFile(kRaw + QStringLiteral("canon_eos_d30.crw")));
    EXPECT_EQ(support.decoder(), nullptr);
    EXPECT_TRUE(support.path().isEmpty());
}

TEST_F(RawFileSupport, FilesOfFourGibibytesAreRefused)
{
    // Sizes are 32-bit inside the engine: such a file would be read cut
    // short. A sparse file costs no disk space.
    const QString path = dir.filePath(QStringLiteral("huge.crw"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (!file.resize(qint64(1) << 32))
            GTEST_SKIP() << "no sparse files here";
    }
    ZNRawFileSupport support;
    EXPECT_FALSE(support.parseFile(path));
    EXPECT_EQ(support.lastError(), 0);
    EXPECT_EQ(support.decoder(), nullptr);
}

TEST_F(RawFileSupport, OneFilePerObject)
{
    ZNRawFileSupport support;
    EXPECT_FALSE(support.decodeFile()); // nothing parsed
    ASSERT_TRUE(support.parseFile(kRaw + QStringLiteral("canon_eos_d30.crw")));
    RawSpeed::RawDecoder *first = support.decoder();
    EXPECT_FALSE(support.parseFile(write(QStringLiteral("good.dng"), syntheticDng(3))));
    EXPECT_EQ(support.decoder(), first);
    EXPECT_FALSE(support.isDNG());
    EXPECT_TRUE(support.decodeFile());
}

TEST_F(RawFileSupport, RealFiles)
{
    struct Case {
        const char *file;
        bool decoded;
        int width, height;
    };
    const Case cases[] = {
        {"blackmagic_pocket_cinema_camera_cfa.dng", true, 1920, 1080},
        {"canon_eos_d30.crw", true, 2176, 1448},
        {"gopro_hero8_black.gpr", false, 0, 0}, // parses, but there is no VC-5 decode
    };
    for (const Case &c : cases) {
        ZNRawFileSupport support;
        bool flag = false;
        support.setCancelPtr(&flag);
        ASSERT_TRUE(support.parseFile(kRaw + QString::fromLatin1(c.file))) << c.file;
        EXPECT_EQ(support.decodeFile(), c.decoded) << c.file;
        EXPECT_EQ(support.decoder()->cancelFlag, &flag) << c.file;
        if (c.decoded) {
            EXPECT_EQ(support.decoder()->mRaw->dim.x, c.width) << c.file;
            EXPECT_EQ(support.decoder()->mRaw->dim.y, c.height) << c.file;
        }
    }
}

TEST_F(RawFileSupport, DngMissingFromTheDocument)
{
    ZNRawFileSupport plain;
    EXPECT_FALSE(plain.fetchCameraInfo(QStringLiteral("Unknown Cam"))); // caches the miss

    ZNRawFileSupport dng;
    ASSERT_TRUE(dng.parseFile(write(QStringLiteral("cam.dng"), syntheticDng(3))));
    // A DNG carries its own data: true, nothing attached, nothing cached.
    EXPECT_TRUE(dng.fetchCameraInfo(QStringLiteral("Unknown Cam")));
    EXPECT_TRUE(dng.altId().isEmpty());
    EXPECT_TRUE(dng.cameraInfo().isEmpty());
    EXPECT_TRUE(dng.fetchCameraInfo(QStringLiteral("Other Cam")));
    ZNRawFileSupport again;
    EXPECT_FALSE(again.fetchCameraInfo(QStringLiteral("Other Cam")));

    // A DNG found in the document is attached like any camera; the
    // camera data then answers only when asked for it.
    ASSERT_TRUE(dng.fetchCameraInfo(QStringLiteral("Acme A1")));
    EXPECT_EQ(dng.altId(), QStringLiteral("ACME-A1"));
    EXPECT_EQ(dng.modelProperty(QStringLiteral("ColorMatrix1"), true).toString(), QStringLiteral("1 0 0 0 1 0 0 0 1"));
    EXPECT_EQ(dng.modelProperty(QStringLiteral("ColorMatrix1"), false).toString(), QString());
    int level = 0;
    EXPECT_FALSE(dng.getWhiteLevelFromISO(100, level)); // never for a DNG
}

TEST_F(RawFileSupport, DngTagsAsText)
{
    const uint16_t kRational = 5, kSRational = 10, kFloat = 11, kAscii = 2;
    struct Case {
        const char *name;
        std::vector<Entry> entries;
        const char *text;
    };
    auto matrix = [](uint16_t tag, int count) {
        std::vector<uint32_t> words;
        for (int i = 0; i < count; ++i) {
            words.push_back(uint32_t(i == 0 ? -3 : i));
            words.push_back(2);
        }
        return typed(tag, 10, words, uint32_t(count));
    };
    const Case cases[] = {
        {"ColorMatrix1", {matrix(50721, 9)}, "-1.5 0.5 1 1.5 2 2.5 3 3.5 4 "},
        {"ColorMatrix1", {matrix(50721, 12)}, ""}, // a four-colour matrix is not answered
        {"ForwardMatrix2", {matrix(50965, 9)}, "-1.5 0.5 1 1.5 2 2.5 3 3.5 4 "},
        {"CameraCalibration1", {matrix(50723, 9)}, "-1.5 0.5 1 1.5 2 2.5 3 3.5 4 "},
        {"CameraCalibrationMatrix1", {matrix(50723, 9)}, ""},
        {"AnalogBalance", {typed(50727, kRational, {1, 1, 1, 2, 4, 3}, 3)}, "1 0.5 1.33333 "},
        {"AnalogBalance", {shorts(50727, {1, 2, 3})}, "1 2 3 "},
        {"AnalogBalance", {typed(50727, kAscii, {0x00616263}, 3)}, ""},
        {"AnalogBalance", {typed(50727, kRational, {1, 1, 1, 2, 4, 3, 1, 1}, 4)}, ""},
        {"DefaultScale", {typed(50718, kRational, {3, 2, 1, 1}, 2)}, "1.5 1 "},
        {"DefaultScale", {shorts(50718, {2, 3})}, "2 3 "},
        {"DefaultScale", {typed(50718, kFloat, {0x3fc00000, 0x3f800000}, 2)}, ""}, // floats left out
        {"DefaultScale", {shorts(50718, {2})}, ""},
        {"DefaultCropSize", {typed(50720, 4, {1920, 1080}, 2)}, "1920 1080 "},
        {"ActiveArea", {shorts(50829, {1, 2, 3, 4})}, "1 2 3 4 "},
        {"WhiteLevel", {shorts(50717, {4095})}, "4095"},
        {"BaselineExposure", {typed(50730, kSRational, {uint32_t(-1), 3}, 1)}, "-0.333333"},
        {"BaselineNoise", {typed(50731, kRational, {7, 10}, 1)}, "0.7"},
        {"CalibrationIlluminant2", {shorts(50779, {21})}, "21"},
        {"NoiseProfile", {typed(51041, kRational, {1, 1000, 1, 100000}, 2)}, "0.001 1e-05 "},
        {"BaselineExposure", {}, ""}, // absent
        {"Unknown", {shorts(50717, {4095})}, ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        ZNRawFileSupport support;
        const QString path = write(QStringLiteral("tags%1.dng").arg(n++), syntheticDng(3, c.entries));
        ASSERT_TRUE(support.parseFile(path)) << c.name;
        const QVariant value = support.modelProperty(QString::fromLatin1(c.name), false);
        EXPECT_EQ(value.typeId(), QMetaType::QString) << c.name;
        EXPECT_EQ(value.toString(), QString::fromLatin1(c.text)) << c.name << " #" << n - 1;
    }
}

TEST_F(RawFileSupport, DngNoiseProfileFromTheFile)
{
    ZNRawFileSupport support;
    ASSERT_TRUE(support.parseFile(write(QStringLiteral("noise.dng"),
                                        syntheticDng(3, {typed(51041, 5, {1, 1000, 1, 100000}, 2)}))));
    double scale[3], offset[3];
    EXPECT_TRUE(support.getNoiseProfileFromISO(6400, scale, offset));
    EXPECT_DOUBLE_EQ(scale[2], 0.001);
    EXPECT_DOUBLE_EQ(offset[0], 1e-05);

    // Without one, the formula uses the file's BaselineNoise: 2 at ISO 100.
    ZNRawFileSupport plain;
    ASSERT_TRUE(plain.parseFile(write(QStringLiteral("plain.dng"), syntheticDng(3, {typed(50731, 5, {2, 1}, 1)}))));
    EXPECT_FALSE(plain.getNoiseProfileFromISO(100, scale, offset));
    EXPECT_NEAR(scale[0], 4e-4, 1e-12);
    EXPECT_NEAR(offset[1], 9e-6, 1e-12);
}

TEST_F(RawFileSupport, CinemaDngOwnTags)
{
    ZNRawFileSupport support;
    ASSERT_TRUE(support.parseFile(kRaw + QStringLiteral("blackmagic_pocket_cinema_camera_cfa.dng")));
    struct Case {
        const char *name, *text;
    };
    const Case cases[] = {
        {"ColorMatrix1", "1.31197 -0.49679 0.01156 -0.41723 1.44237 0.04528 0.06723 0.2171 0.72651 "},
        {"ColorMatrix2", "1.00885 -0.27351 -0.08258 -0.48997 1.34441 0.11174 -0.06406 0.32997 0.53917 "},
        {"CalibrationIlluminant1", "17"},
        {"CalibrationIlluminant2", "21"},
        {"BaselineExposure", "0.1"},
        {"WhiteLevel", "51080"},
        {"DefaultCropSize", "1920 1080 "},
        {"DefaultCropOrigin", "16 16 "},
        {"ScaleFactor35efl", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(support.modelProperty(QString::fromLatin1(c.name), false).toString(), QString::fromLatin1(c.text))
            << c.name;
}

TEST(CameraSupportFiles, BuiltFromTheTable)
{
    const QString dir = QStringLiteral(HD_CAMERA_DATA_DIR);
    ASSERT_TRUE(ZNRawFileSupport::loadCameraSupportFiles(dir + QStringLiteral("/cameras.xml"),
                                                         dir + QStringLiteral("/camera_spec.jsn"),
                                                         dir + QStringLiteral("/iso_spec.jsn"), true));
    // The cameras of the sample raws, by the names their decoders give.
    struct Case {
        const char *make, *model;
        bool supported;
    };
    const Case cases[] = {
        {"Canon", "EOS D30", true},
        {"Blackmagic Pocket Cinema Camera", "Blackmagic Pocket Cinema Camera", true},
        {"GoPro", "HERO8 Black", true},
        {"Canon", "Canon EOS 6D", true},
        {"LG Mobile", "LG-H815", true},
        {"SIGMA", "SIGMA SD10", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZNRawFileSupport::isSupported(QString::fromLatin1(c.make), QString::fromLatin1(c.model)), c.supported)
            << c.make << " " << c.model;

    ZNRawFileSupport support;
    ASSERT_TRUE(support.parseFile(kRaw + QStringLiteral("canon_eos_d30.crw")));
    ASSERT_TRUE(support.decodeFile());
    ASSERT_TRUE(support.fetchCameraInfoAlt(QStringLiteral("Canon"), QStringLiteral("EOS D30")));
    // The matrix came from LibRaw when the files were written; a file that
    // is not a DNG is developed with the D65 matrix, ColorMatrix2.
    EXPECT_EQ(support.modelProperty(QStringLiteral("ColorMatrix2"), false).toString().split(QLatin1Char(' ')).size(), 9);
    EXPECT_EQ(support.modelProperty(QStringLiteral("CalibrationIlluminant2"), false).toString(), QStringLiteral("21"));
    EXPECT_EQ(support.modelProperty(QStringLiteral("DefaultCropSize"), false).toString(), QStringLiteral("2176 1448"));
    // The camera list leaves the decoder's levels alone.
    EXPECT_LT(support.decoder()->mRaw->whitePoint, 65536);

    ZNRawFileSupport gopro;
    ASSERT_TRUE(gopro.fetchCameraInfo(QStringLiteral("GoPro HERO8 Black")));
    int level = 0;
    ASSERT_TRUE(gopro.getWhiteLevelFromISO(317, level));
    EXPECT_EQ(level, 16383);
}

} // namespace
