// The JPEG 2000, JPEG XL, HEIC and linear DNG writers and the JPEG 2000
// and JPEG XL readers: round trips through our own readers, the files
// opened by independent readers, the options, the failures, and damaged
// input.

#include "platform/document/ZNImageFormatWrite.h"

#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNMetaData.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNProgress.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDocURLPath.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <sys/mount.h>
#include <tiffio.h>

namespace {

// --- Fixtures -----------------------------------------------------------------------

// A smooth picture whose planes all differ, with a flat mid-grey patch in
// its top-left quarter (for the neutrality check of the DNG) and alpha
// fading along the rows.
uint32_t sampleAt(int x, int y, int plane, int width, int height, int maxValue)
{
    if (plane < 3 && x < width / 4 && y < height / 4)
        return uint32_t(maxValue / 2);
    switch (plane) {
    case 0: return uint32_t(maxValue * x / std::max(1, width - 1));
    case 1: return uint32_t(maxValue * y / std::max(1, height - 1));
    case 2: return uint32_t(maxValue * (x + y) / std::max(1, width + height - 2));
    default: return uint32_t(maxValue - maxValue * y / std::max(1, 2 * (height - 1)));
    }
}

ZNImageRef makeImage(int width, int height, int depth, bool alpha)
{
    const int planes = alpha ? 4 : 3;
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(ZNRect{0, 0, width, height}, depth, planes, kZNImageModelRGB, alpha ? 1 : 0, 0, &image);
    const int maxValue = depth == 16 ? 65535 : 255;
    std::vector<uint16_t> wide(size_t(width) * planes);
    std::vector<uint8_t> narrow(size_t(width) * planes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < planes; ++p) {
                const uint32_t v = sampleAt(x, y, p, width, height, maxValue);
                wide[size_t(x) * planes + p] = uint16_t(v);
                narrow[size_t(x) * planes + p] = uint8_t(v);
            }
        const void *row = depth == 16 ? static_cast<const void *>(wide.data()) : narrow.data();
        ZNImageWrite(image, ZNRect{0, y, width, 1}, 0, -1, row, 0);
    }
    return image;
}

const char kRawXmp[] =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
    "photoshop:City=\"Lyon\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

CFDataRef dataOf(const char *text)
{
    return CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text), CFIndex(std::strlen(text)));
}

// A one-image document with a profile (may be null), a rating, an artist,
// a raw XMP packet and an orientation.
ZNDocRef makeDoc(ZNImageRef image, ZNColorProfileRef profile, int orientation = 1)
{
    ZNDocRef doc = ZNDocCreateWithParams(ZNImageGetBounds(image), kZNImageModelRGB, ZNImageGetDepth(image),
                                         ZNImageGetNumPlanes(image), kZNDocDensityUnitInch, 240, 240);
    ZNDocSetCompositeImage(doc, image);
    if (profile)
        ZNDocSetColorProfile(doc, profile);
    ZNMetaDataRef meta = ZNMetaDataCreate();
    ZNMetaDataSetRating(meta, 3);
    ZNMetaDataSetOrientation(meta, ZNMetaDataOrientation(orientation));
    CFStringRef make = ZNCFStringCreateFromQString(QStringLiteral("Canon"));
    CFStringRef model = ZNCFStringCreateFromQString(QStringLiteral("Canon EOS 1300D"));
    ZNMetaDataSetMake(meta, make);
    ZNMetaDataSetModel(meta, model);
    CFRelease(make);
    CFRelease(model);
    CFDataRef xmp = dataOf(kRawXmp);
    ZNMetaDataSetRawXMP(meta, xmp, kZNMetaDataRawXMPForFile);
    CFRelease(xmp);
    ZNDocSetMetaData(doc, meta);
    ZNMetaDataRelease(meta);
    return doc;
}

int save(const QString &path, int type, ZNDocRef doc, int quality = 90, int threads = 0,
         ZNProgressRef progress = nullptr)
{
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetJpegQuality(options, quality);
    ZNImageFormatOptionsSetThreadCount(options, threads);
    CFURLRef url = ZNDocCreateURLForPath(path);
    const int code = ZNImageFormatSaveDoc(url, type, options, doc, progress);
    CFRelease(url);
    ZNImageFormatOptionsRelease(options);
    return code;
}

ZNDocRef load(const QString &path, int *code = nullptr, ZNImageFormatOptionsRef options = nullptr)
{
    ZNDocRef doc = nullptr;
    const int result = ZNImageFormatCreateDocFromFile(path, nullptr, options, &doc);
    if (code)
        *code = result;
    return doc;
}

QString stringValue(ZNDocRef doc, const char *key)
{
    CFStringRef value = nullptr;
    if (!ZNMetaDataGetStringValue(ZNDocGetMetaData(doc), key, kZNMetaDataValueStored, &value))
        return QString();
    const QString text = ZNCFStringToQString(value);
    CFRelease(value);
    return text;
}

QByteArray iccOf(ZNDocRef doc)
{
    CFDataRef data = ZNColorProfileCopyICCData(ZNDocGetColorProfile(doc));
    if (!data)
        return QByteArray();
    const QByteArray bytes = ZNCFDataToByteArray(data);
    CFRelease(data);
    return bytes;
}

// Samples of an image as 16-bit values (8-bit ones scaled), all planes.
std::vector<double> samplesOf(ZNImageRef image)
{
    const int planes = ZNImageGetNumPlanes(image);
    const ZNRect bounds = ZNImageGetBounds(image);
    const size_t count = size_t(bounds.width) * size_t(bounds.height) * size_t(planes);
    std::vector<double> out(count);
    if (ZNImageGetDepth(image) == 16) {
        std::vector<uint16_t> raw(count);
        ZNImageRead(image, bounds, 0, -1, raw.data(), 0);
        for (size_t i = 0; i < count; ++i)
            out[i] = raw[i];
    } else {
        std::vector<uint8_t> raw(count);
        ZNImageRead(image, bounds, 0, -1, raw.data(), 0);
        for (size_t i = 0; i < count; ++i)
            out[i] = raw[i] * 257.0;
    }
    return out;
}

double psnr(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    const double mse = sum / double(a.size());
    return mse == 0 ? 1000.0 : 10.0 * std::log10(65535.0 * 65535.0 / mse);
}

ZNImageRef pixelsOf(ZNDocRef doc)
{
    return ZNDocGetCompositeOrFirstLayerImage(doc);
}

bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Runs a tool; its standard output, or a null array when it failed.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    const QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

QString suffixOf(int type)
{
    return ZNCFStringToQString(ZNImageFormatGetPreferredExtensionByType(type));
}

// --- Round trips through our readers -----------------------------------------------------

struct Codec {
    const char *name;
    int type;
    int depth;
    bool alpha;
    int quality;
    double minPsnr;  // 0: the samples come back exactly
};

std::ostream &operator<<(std::ostream &os, const Codec &c)
{
    return os << c.name;
}

class ZNImageFormatExportRoundTrip : public testing::TestWithParam<Codec>
{
};

TEST_P(ZNImageFormatExportRoundTrip, OurReaderGetsTheDocumentBack)
{
    const Codec &c = GetParam();
    QTemporaryDir dir;
    ZNImageRef image = makeImage(67, 45, c.depth, c.alpha);
    ZNColorProfileRef profile = ZNColorProfileCreateStandard(kZNColorProfileStandardAdobeRGB);
    ZNDocRef doc = makeDoc(image, profile);
    // The type decides the format, whatever the name says.
    const QString path = dir.filePath(QStringLiteral("export.temp"));
    ASSERT_EQ(save(path, c.type, doc, c.quality), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";

    int code = -1;
    ZNDocRef back = load(path, &code);
    ASSERT_EQ(code, 0);
    ZNImageFormatType type = 0;
    CFURLRef url = ZNDocCreateURLForPath(path);
    EXPECT_EQ(ZNImageFormatTypeFromFile(url, &type), 0);
    CFRelease(url);
    EXPECT_EQ(type, c.type);
    ZNImageRef got = pixelsOf(back);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(ZNImageGetWidth(got), 67);
    EXPECT_EQ(ZNImageGetHeight(got), 45);
    EXPECT_EQ(ZNImageGetTransparency(got), c.alpha);
    // HEIC holds at most 10 bits: a 16-bit document comes back in 16.
    EXPECT_EQ(ZNImageGetDepth(got), c.depth);
    const double quality = psnr(samplesOf(image), samplesOf(got));
    if (c.minPsnr == 0)
        EXPECT_EQ(samplesOf(image), samplesOf(got)) << "lossless";
    else
        EXPECT_GT(quality, c.minPsnr);
    EXPECT_EQ(iccOf(back), iccOf(doc)) << "the profile travels unchanged";
    EXPECT_EQ(ZNMetaDataGetRating(ZNDocGetMetaData(back)), 3);
    EXPECT_EQ(stringValue(back, "Xmp.photoshop.City"), QStringLiteral("Lyon"));
    EXPECT_EQ(stringValue(back, "Exif.Image.Model"), QStringLiteral("Canon EOS 1300D"));
    ZNDocRelease(back);
    ZNDocRelease(doc);
    ZNColorProfileRelease(profile);
    ZNImageRelease(image);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, ZNImageFormatExportRoundTrip,
    testing::Values(Codec{"Jp2Lossless8", 6, 8, false, 100, 0}, Codec{"Jp2Lossless16Alpha", 6, 16, true, 100, 0},
                    Codec{"Jp2Lossy8Alpha", 6, 8, true, 90, 38}, Codec{"Jp2Lossy16", 6, 16, false, 80, 38},
                    Codec{"JxlLossless8Alpha", 13, 8, true, 100, 0}, Codec{"JxlLossless16", 13, 16, false, 100, 0},
                    Codec{"JxlLossy8", 13, 8, false, 90, 36}, Codec{"JxlLossy16Alpha", 13, 16, true, 90, 36},
                    Codec{"Heic8", 11, 8, false, 90, 34}, Codec{"Heic16Alpha", 11, 16, true, 90, 34}),
    [](const testing::TestParamInfo<Codec> &info) { return std::string(info.param.name); });

// An sRGB document is named sRGB in a lossy JPEG XL and coded in the
// codec's perceptual space; it comes back in sRGB, close to the original.
TEST(ZNImageFormatExport, JxlLossySrgbComesBackInSrgb)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(67, 45, 8, false);
    ZNColorProfileRef srgb = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    ZNDocRef doc = makeDoc(image, srgb);
    const QString path = dir.filePath(QStringLiteral("s.jxl"));
    ASSERT_EQ(save(path, kZNImageFormatTypeJPEGXL, doc, 90), 0);
    ZNDocRef back = load(path);
    ASSERT_NE(back, nullptr);
    EXPECT_GT(psnr(samplesOf(image), samplesOf(pixelsOf(back))), 36);
    // The profile read back describes sRGB: converting a colour from it to
    // sRGB leaves the colour.
    ZNVec3F colour{0.2f, 0.5f, 0.8f};
    ASSERT_EQ(ZNColorProfileConvertColorZNVec3F(ZNDocGetColorProfile(back), srgb, colour), 0);
    EXPECT_NEAR(colour.x, 0.2f, 0.01f);
    EXPECT_NEAR(colour.y, 0.5f, 0.01f);
    EXPECT_NEAR(colour.z, 0.8f, 0.01f);
    ZNDocRelease(back);
    ZNDocRelease(doc);
    ZNColorProfileRelease(srgb);
    ZNImageRelease(image);
}

// The orientation: JPEG XL keeps the pixels and says the orientation in
// its codestream; HEIC turns the picture through its container, so it
// comes back upright with orientation 1.
TEST(ZNImageFormatExport, OrientationTravelsAsEachFormatHoldsIt)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(40, 20, 8, false);
    ZNDocRef doc = makeDoc(image, nullptr, kZNMetaDataOrientationRotate90CW);
    const struct {
        int type;
        int width, height, orientation;
    } cases[] = {{13, 40, 20, 6}, {6, 40, 20, 6}, {11, 20, 40, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const QString path = dir.filePath(QStringLiteral("o.") + suffixOf(c.type));
        ASSERT_EQ(save(path, c.type, doc), 0);
        ZNDocRef back = load(path);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ZNDocGetBounds(back).width, c.width);
        EXPECT_EQ(ZNDocGetBounds(back).height, c.height);
        EXPECT_EQ(ZNMetaDataGetOrientation(ZNDocGetMetaData(back)), c.orientation);
        ZNDocRelease(back);
    }
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

// A real photo: the file shrinks as the quality falls, for every lossy
// format, and the options' thread count gives the same file.
TEST(ZNImageFormatExport, FileSizeFallsWithQuality)
{
    const QString photo = QStringLiteral(HD_TESTDATA_DIR "/photos/kodak_kodim23_parrots.png");
    if (!QFileInfo::exists(photo))
        GTEST_SKIP() << "no test photo";
    ZNDocRef doc = load(photo);
    ASSERT_NE(doc, nullptr);
    QTemporaryDir dir;
    for (int type : {6, 13, 11}) {
        SCOPED_TRACE(type);
        qint64 previous = std::numeric_limits<qint64>::max();
        for (int quality : {95, 75, 40}) {
            const QString path = dir.filePath(QStringLiteral("q%1.%2").arg(quality).arg(suffixOf(type)));
            ASSERT_EQ(save(path, type, doc, quality), 0);
            const qint64 size = QFileInfo(path).size();
            EXPECT_LT(size, previous) << "quality " << quality;
            previous = size;
        }
    }
    // The codecs split their work without changing the result.
    for (int type : {6, 13}) {
        const QString one = dir.filePath(QStringLiteral("t1.") + suffixOf(type));
        const QString four = dir.filePath(QStringLiteral("t4.") + suffixOf(type));
        ASSERT_EQ(save(one, type, doc, 80, 1), 0);
        ASSERT_EQ(save(four, type, doc, 80, 4), 0);
        QFile a(one), b(four);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll()) << type;
    }
    ZNDocRelease(doc);
}

// A JPEG 2000 preview decodes at a reduced resolution level: no larger than
// it must be to cover the box, never smaller.
TEST(ZNImageFormatExport, Jp2PreviewDecodesReduced)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(800, 400, 8, false);
    ZNDocRef doc = makeDoc(image, nullptr);
    const QString path = dir.filePath(QStringLiteral("p.jp2"));
    ASSERT_EQ(save(path, 6, doc, 100), 0);
    CFURLRef url = ZNDocCreateURLForPath(path);
    ZNDocRef preview = nullptr;
    ASSERT_EQ(ZNImageFormatGetPreviews(url, kZNImageFormatPreviewBest, 150, nullptr, &preview), 0);
    ZNImageRef best = ZNDocGetBestPreview(preview);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(ZNImageGetWidth(best), 150);
    EXPECT_EQ(ZNImageGetHeight(best), 75);
    EXPECT_EQ(ZNDocGetBounds(preview).width, 800) << "the document keeps the picture's size";
    ZNDocRelease(preview);
    CFRelease(url);
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

// --- Streams and failures ---------------------------------------------------------------

TEST(ZNImageFormatExport, StreamGetsTheSameFileAsADiskWrite)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(37, 23, 16, true);
    ZNColorProfileRef profile = ZNColorProfileCreateStandard(kZNColorProfileStandardAdobeRGB);
    ZNDocRef doc = makeDoc(image, profile);
    for (int type : {6, 9, 13}) {
        SCOPED_TRACE(type);
        const QString path = dir.filePath(QStringLiteral("disk"));
        ASSERT_EQ(save(path, type, doc, 100), 0);
        ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
        ZNImageFormatOptionsSetJpegQuality(options, 100);
        ZNStreamRef stream = ZNStreamCreateForData(nullptr);
        ASSERT_EQ(ZNImageFormatSaveDocToStream(stream, type, options, doc, nullptr), 0);
        QFile disk(path);
        ASSERT_TRUE(disk.open(QIODevice::ReadOnly));
        EXPECT_EQ(ZNCFDataToByteArray(ZNStreamGetData(stream)), disk.readAll());
        ZNStreamRelease(stream);
        ZNImageFormatOptionsRelease(options);
    }
    ZNDocRelease(doc);
    ZNColorProfileRelease(profile);
    ZNImageRelease(image);
}

int cancelWhenWriting(ZNProgressRef progress, ZNProgressCmdType command, void *)
{
    if (command == kZNProgressCmdBeginStage && ZNProgressGetStageName(progress) == QLatin1String("Writing"))
        ZNProgressSetCancel(progress, true);
    return 0;
}

// A cancel, a folder that cannot be written and a document without pixels
// leave no file behind, the target's old content included.
TEST(ZNImageFormatExport, FailuresLeaveNoFile)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(64, 64, 16, false);
    ZNDocRef doc = makeDoc(image, nullptr);
    for (int type : {6, 9, 11, 13}) {
        SCOPED_TRACE(type);
        ZNProgressRef progress = ZNProgressCreate();
        ZNProgressAddCB(progress, cancelWhenWriting, nullptr);
        EXPECT_EQ(save(dir.filePath(QStringLiteral("out")), type, doc, 90, 0, progress), 1007);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        ZNProgressRemoveCB(progress, cancelWhenWriting, nullptr);
        ZNProgressRelease(progress);
        EXPECT_EQ(save(dir.filePath(QStringLiteral("missing/out")), type, doc), 1001);
    }
    ZNDocRef empty = ZNDocCreateWithParams(ZNRect{0, 0, 8, 8}, kZNImageModelRGB, 8, 3, kZNDocDensityUnitInch, 72, 72);
    EXPECT_EQ(save(dir.filePath(QStringLiteral("out")), 13, empty), 1005);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ZNDocRelease(empty);
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

// Export pools and preview threads write and read these formats at the
// same time: every codec's state belongs to its call.
TEST(ZNImageFormatExport, ThreadsWriteAndReadAtOnce)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(96, 64, 16, true);
    ZNDocRef doc = makeDoc(image, nullptr);
    const int types[] = {6, 9, 11, 13};
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const int type = types[t % 4];
            const QString path = dir.filePath(QStringLiteral("t%1.%2").arg(t).arg(suffixOf(type)));
            for (int round = 0; round < 3; ++round) {
                if (save(path, type, doc, 100, 2) != 0) {
                    ++failures;
                    continue;
                }
                ZNDocRef back = load(path);
                if (!back || (type != 9 && type != 11 && samplesOf(pixelsOf(back)) != samplesOf(image)))
                    ++failures;
                ZNDocRelease(back);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

// A full disk reads as "out of space" (which stops an export run) and leaves
// nothing behind, where a small file system can be made (root only).
TEST(ZNImageFormatExport, FullDiskGivesDiskFullAndNoFile)
{
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Noise: no codec gets it below the disk's size.
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(ZNRect{0, 0, 256, 256}, 16, 3, kZNImageModelRGB, &image);
    std::vector<uint16_t> noise(size_t(256) * 256 * 3);
    uint32_t state = 12345;
    for (uint16_t &v : noise) {
        state = state * 1664525u + 1013904223u;
        v = uint16_t(state >> 16);
    }
    ZNImageWrite(image, ZNImageGetBounds(image), 0, -1, noise.data(), 0);
    ZNDocRef doc = makeDoc(image, nullptr);
    for (int type : {6, 9, 11, 13}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(save(dir.filePath(QStringLiteral("big")), type, doc, 100), 112);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    ZNDocRelease(doc);
    ZNImageRelease(image);
    umount(mountPoint.constData());
}

TEST(ZNImageFormatExport, DescriptorsAndPaths)
{
    CFArrayRef descs = ZNImageFormatGetExportDescsCopy();
    QStringList names;
    for (CFIndex i = 0; i < CFArrayGetCount(descs); ++i) {
        auto desc = static_cast<ZNImageFormatDescRef>(CFArrayGetValueAtIndex(descs, i));
        names << ZNCFStringToQString(ZNImageFormatDescGetDisplayName(desc));
        const int type = ZNImageFormatDescGetType(desc);
        if (type == 9)
            EXPECT_EQ(ZNImageFormatDescGetTransparency(desc), 0);
    }
    CFRelease(descs);
    // In the order of the file type list, after the formats written before.
    const QStringList ours = {"JPEG 2000", "DNG", "HEIC", "JPEG XL"};
    QStringList seen;
    for (const QString &name : names)
        if (ours.contains(name))
            seen << name;
    EXPECT_EQ(seen, ours);
    const struct {
        const char *path;
        int type;
        const char *extension;
    } cases[] = {{"/p/a.jp2", 6, "jp2"}, {"/p/a.DNG", 9, "dng"}, {"/p/a.heic", 11, "heic"}, {"/p/a.jxl", 13, "jxl"}};
    for (const auto &c : cases) {
        CFURLRef url = ZNDocCreateURLForPath(QString::fromLatin1(c.path));
        EXPECT_EQ(ZNImageFormatGetTypeFromPath(url), c.type);
        CFRelease(url);
        EXPECT_EQ(ZNCFStringToQString(ZNImageFormatGetPreferredExtensionByType(c.type)), QLatin1String(c.extension));
    }
}

// --- Damaged input --------------------------------------------------------------------

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Truncated and corrupt files give 1003, a size claim past the cap 1029;
// none gives a document.
TEST(ZNImageFormatExport, DamagedFilesGiveCodesAndNoDocument)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(64, 48, 8, false);
    ZNDocRef doc = makeDoc(image, nullptr);
    for (int type : {6, 13}) {
        SCOPED_TRACE(type);
        const QString good = dir.filePath(QStringLiteral("good.") + suffixOf(type));
        ASSERT_EQ(save(good, type, doc, 90), 0);
        const QByteArray bytes = fileBytes(good);
        const QString bad = dir.filePath(QStringLiteral("bad.") + suffixOf(type));
        struct Damage {
            const char *what;
            QByteArray bytes;
        };
        QByteArray flipped = bytes;
        for (qsizetype i = bytes.size() / 2; i < bytes.size(); i += 7)
            flipped[i] = char(flipped[i] ^ 0x5A);
        const Damage damages[] = {{"head only", bytes.left(40)},
                                  {"cut in half", bytes.left(bytes.size() / 2)},
                                  {"last byte gone", bytes.left(bytes.size() - 1)}};
        for (const Damage &d : damages) {
            writeFile(bad, d.bytes);
            int code = 0;
            ZNDocRef read = load(bad, &code);
            EXPECT_EQ(code, 1003) << d.what;
            EXPECT_EQ(read, nullptr) << d.what;
            ZNDocRelease(read);
        }
        // Flipped bits in the data: any code but never a crash (the
        // fuzz targets go further).
        writeFile(bad, flipped);
        ZNDocRelease(load(bad));
    }
    // A JPEG 2000 codestream claiming 2^20 x 2^20 pixels.
    const QString good = dir.filePath(QStringLiteral("good.jp2"));
    QByteArray bytes = fileBytes(good);
    const qsizetype siz = bytes.indexOf(QByteArray("\xFF\x51", 2));
    ASSERT_GT(siz, 0);
    for (int offset : {6, 10, 22, 26})  // Xsiz, Ysiz and the tile's XTsiz, YTsiz
        bytes.replace(siz + offset, 4, QByteArray("\x00\x10\x00\x00", 4));
    const qsizetype ihdr = bytes.indexOf("ihdr");
    ASSERT_GT(ihdr, 0);
    bytes.replace(ihdr + 4, 8, QByteArray("\x00\x10\x00\x00\x00\x10\x00\x00", 8));
    const QString huge = dir.filePath(QStringLiteral("huge.jp2"));
    writeFile(huge, bytes);
    int code = 0;
    ZNDocRef read = load(huge, &code);
    EXPECT_EQ(code, 1029);
    EXPECT_EQ(read, nullptr);
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

// A bounded mutation run over small files of each readable kind (the
// fuzz target goes on for as long as it is given): whatever the damage, a
// code or an image comes back. Under AddressSanitizer
// (scripts/sanitize.sh address platform_document_tests) this also checks
// every read stays in bounds.
TEST(ZNImageFormatExport, MutatedFilesNeverCrash)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(40, 27, 16, true);
    ZNColorProfileRef profile = ZNColorProfileCreateStandard(kZNColorProfileStandardAdobeRGB);
    ZNDocRef doc = makeDoc(image, profile);
    uint32_t state = 2024;
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % std::max<uint32_t>(1, range);
    };
    int decoded = 0, refused = 0;
    for (int type : {6, 13}) {
        for (int quality : {100, 70}) {
            const QString path = dir.filePath(QStringLiteral("seed.") + suffixOf(type));
            ASSERT_EQ(save(path, type, doc, quality), 0);
            const QByteArray seed = fileBytes(path);
            for (int round = 0; round < 400; ++round) {
                QByteArray bytes = seed;
                const int edits = 1 + int(next(4));
                for (int e = 0; e < edits; ++e) {
                    const uint32_t at = next(uint32_t(bytes.size()));
                    switch (next(4)) {
                    case 0: bytes[at] = char(next(256)); break;
                    case 1: bytes[at] = char(bytes[at] ^ char(1 << next(8))); break;
                    case 2: bytes.truncate(qsizetype(at) + 1); break;
                    default: bytes.insert(at, bytes.mid(next(uint32_t(bytes.size())), 1 + next(16))); break;
                    }
                }
                CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
                ZNImageRef got = nullptr;
                ZNColorProfileRef gotProfile = nullptr;
                const int code = ZNImageFormatCreateImageFromData2(data, kZNImageFormatTypeUnknown, nullptr, &got,
                                                                   &gotProfile);
                (code == 0 ? decoded : refused)++;
                EXPECT_EQ(code == 0, got != nullptr);
                ZNImageRelease(got);
                ZNColorProfileRelease(gotProfile);
                CFRelease(data);
            }
        }
    }
    EXPECT_GT(refused, 0);
    ZNDocRelease(doc);
    ZNColorProfileRelease(profile);
    ZNImageRelease(image);
}

// --- Independent readers ---------------------------------------------------------------

// A real photo written in each format opens in another implementation's
// decoder, and exiftool finds the metadata in it.
TEST(ZNImageFormatExport, IndependentReadersOpenTheFiles)
{
    const QString photo = QStringLiteral(HD_TESTDATA_DIR "/photos/olympus_pen_e-p3_iso1600.jpg");
    if (!QFileInfo::exists(photo))
        GTEST_SKIP() << "no test photo";
    ZNDocRef doc = load(photo);
    ASSERT_NE(doc, nullptr);
    CFDataRef xmp = dataOf(kRawXmp);
    ZNMetaDataSetRawXMP(ZNDocGetMetaData(doc), xmp, kZNMetaDataRawXMPForFile);
    CFRelease(xmp);
    QTemporaryDir dir;
    const struct {
        int type;
        const char *tool;
        QStringList arguments;  // %1 the file, %2 an output
        const char *output;
    } readers[] = {
        {6, "opj_decompress", {"-i", "%1", "-o", "%2"}, "out.png"},
        {11, "heif-convert", {"%1", "%2"}, "out.png"},
        {13, "djxl", {"%1", "%2"}, "out.png"},
        // LibRaw develops the DNG into a TIFF beside it.
        {9, "dcraw_emu", {"-T", "%1"}, "photo.dng.tiff"},
    };
    for (const auto &r : readers) {
        SCOPED_TRACE(r.type);
        const QString path = dir.filePath(QStringLiteral("photo.") + suffixOf(r.type));
        ASSERT_EQ(save(path, r.type, doc, 85), 0);
        if (!haveTool(r.tool)) {
            ADD_FAILURE() << r.tool << " is missing (scripts/env.sh installs it)";
            continue;
        }
        const QString output = dir.filePath(QString::fromLatin1(r.output));
        QFile::remove(output);
        QStringList arguments;
        for (const QString &a : r.arguments)
            arguments << QString(a).replace(QLatin1String("%1"), path).replace(QLatin1String("%2"), output);
        EXPECT_FALSE(run(QString::fromLatin1(r.tool), arguments).isNull());
        ZNDocRef decoded = load(output);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(ZNDocGetBounds(decoded).width, 1280);
        EXPECT_EQ(ZNDocGetBounds(decoded).height, 960);
        ZNDocRelease(decoded);
        if (haveTool("exiftool")) {
            const QByteArray tags =
                run(QStringLiteral("exiftool"), {QStringLiteral("-s"), QStringLiteral("-Model"),
                                                 QStringLiteral("-City"), QStringLiteral("-ISO"), path});
            EXPECT_TRUE(tags.contains("E-P3")) << tags.constData();
            EXPECT_TRUE(tags.contains("Lyon")) << tags.constData();
            EXPECT_TRUE(tags.contains("1600")) << tags.constData();
        }
    }
    ZNDocRelease(doc);
}

// --- DNG ----------------------------------------------------------------------------------

// The image data of every directory, as stored.
QList<QByteArray> tiffImageData(const QString &path)
{
    QList<QByteArray> out;
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return out;
    auto readStrips = [&] {
        QByteArray data;
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            QByteArray strip(qsizetype(TIFFRawStripSize(tif, s)), '\0');
            TIFFReadRawStrip(tif, s, strip.data(), strip.size());
            data += strip;
        }
        out << data;
    };
    readStrips();
    uint16_t count = 0;
    toff_t *offsets = nullptr;
    std::vector<toff_t> sub;
    if (TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets) && offsets)
        sub.assign(offsets, offsets + count);
    for (toff_t offset : sub)
        if (TIFFSetSubDirectory(tif, offset))
            readStrips();
    TIFFClose(tif);
    return out;
}

TEST(ZNImageFormatExport, DngIsALinearRawThatRawDevelopersOpen)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(320, 200, 16, true);
    ZNDocRef doc = makeDoc(image, nullptr);
    const QString path = dir.filePath(QStringLiteral("linear.dng"));
    ASSERT_EQ(save(path, kZNImageFormatTypeDNG, doc), 0);

    CFURLRef url = ZNDocCreateURLForPath(path);
    bool isRaw = false;
    ASSERT_EQ(ZNImageFormatIsDNGRaw(url, &isRaw), 0);
    EXPECT_TRUE(isRaw);
    ZNImageFormatType type = 0;
    EXPECT_EQ(ZNImageFormatTypeFromFile(url, &type), 0);
    EXPECT_EQ(type, kZNImageFormatTypeDNG);
    CFRelease(url);
    // Our reader shows it through its preview, with the metadata.
    ZNDocRef back = load(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(stringValue(back, "Xmp.photoshop.City"), QStringLiteral("Lyon"));
    EXPECT_EQ(stringValue(back, "Exif.Image.UniqueCameraModel"), QStringLiteral("Canon EOS 1300D"));
    EXPECT_EQ(ZNMetaDataGetRating(ZNDocGetMetaData(back)), 3);
    ZNDocRelease(back);

    // The tags a raw developer needs, as another reader sees them.
    if (haveTool("exiftool")) {
        const QString tags = QString::fromUtf8(run(
            QStringLiteral("exiftool"),
            {QStringLiteral("-s"), QStringLiteral("-n"), QStringLiteral("-DNGVersion"), QStringLiteral("-ColorMatrix1"),
             QStringLiteral("-CalibrationIlluminant1"), QStringLiteral("-AsShotNeutral"),
             QStringLiteral("-BaselineExposure"), QStringLiteral("-DefaultCropSize"),
             QStringLiteral("-PhotometricInterpretation"), QStringLiteral("-UniqueCameraModel"), path}));
        for (const char *expected : {"DNGVersion *: 1 4 0 0", "CalibrationIlluminant1 *: 23", "AsShotNeutral *: 1 1 1",
                                     "BaselineExposure *: 0", "DefaultCropSize *: 320 200",
                                     "PhotometricInterpretation *: 34892", "UniqueCameraModel *: Canon EOS 1300D",
                                     "ColorMatrix1 *: [-0-9. ]+"})
            EXPECT_TRUE(tags.contains(QRegularExpression(QString::fromLatin1(expected)))) << expected << "\n"
                                                                                          << tags.toStdString();
    }
    if (!haveTool("raw-identify") || !haveTool("dcraw_emu"))
        GTEST_SKIP() << "LibRaw's tools are missing (scripts/env.sh installs them)";
    const QByteArray identify = run(QStringLiteral("raw-identify"), {QStringLiteral("-v"), path});
    EXPECT_TRUE(QString::fromUtf8(identify).contains(QRegularExpression(QStringLiteral("Image size: +320 x 200"))))
        << identify.constData();
    // Developed linearly with the camera's white balance and the neutral
    // patch stays neutral.
    ASSERT_FALSE(run(QStringLiteral("dcraw_emu"), {QStringLiteral("-w"), QStringLiteral("-4"), QStringLiteral("-T"),
                                                   QStringLiteral("-o"), QStringLiteral("1"), path})
                     .isNull());
    ZNDocRef developed = load(path + QStringLiteral(".tiff"));
    ASSERT_NE(developed, nullptr);
    ZNImageRef pixels = pixelsOf(developed);
    EXPECT_EQ(ZNImageGetWidth(pixels), 320);
    EXPECT_EQ(ZNImageGetHeight(pixels), 200);
    uint16_t patch[3] = {};
    ZNImageRead(pixels, ZNRect{40, 25, 1, 1}, 0, 2, patch, 0);
    const double mean = (patch[0] + patch[1] + patch[2]) / 3.0;
    EXPECT_GT(mean, 1000);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(patch[c], mean, mean * 0.02) << "channel " << c;
    ZNDocRelease(developed);
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

// The XMP of a DNG is replaced in place; the image data stays byte for
// byte, and a failed merge leaves the file as it was.
TEST(ZNImageFormatExport, MergeDngChangesOnlyTheXmp)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(96, 64, 16, false);
    ZNDocRef doc = makeDoc(image, nullptr);
    const QString path = dir.filePath(QStringLiteral("m.dng"));
    ASSERT_EQ(save(path, kZNImageFormatTypeDNG, doc), 0);
    const QList<QByteArray> before = tiffImageData(path);
    ASSERT_EQ(before.size(), 2);

    CFURLRef url = ZNDocCreateURLForPath(path);
    CFDataRef packet = dataOf(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
        "photoshop:City=\"Porto\"/></rdf:RDF></x:xmpmeta>");
    ASSERT_EQ(ZNMetaDataMergeDng(url, packet), 0);
    EXPECT_EQ(tiffImageData(path), before);
    ZNDocRef back = load(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(stringValue(back, "Xmp.photoshop.City"), QStringLiteral("Porto"));
    ZNDocRelease(back);

    const QByteArray merged = fileBytes(path);
    CFDataRef junk = dataOf("not xmp");
    EXPECT_EQ(ZNMetaDataMergeDng(url, junk), 1003);
    EXPECT_EQ(fileBytes(path), merged);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    CFRelease(junk);
    CFRelease(packet);
    CFRelease(url);
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

} // namespace
