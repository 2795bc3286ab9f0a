#include "platform/document/ZNImageFormatRead.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNMetaData.h"
#include "platform/document/tests/DocTestFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <webp/encode.h>

namespace {

QString testData(const QString &relative)
{
    return QStringLiteral(HD_TESTDATA_DIR) + QLatin1Char('/') + relative;
}

#define SKIP_WITHOUT(path)                                                                                             \
    if (!QFileInfo::exists(path))                                                                                      \
    GTEST_SKIP() << "shared test data absent: " << (path).toStdString()

CFURLRef urlFor(const QString &path)
{
    CFStringRef string = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, string, kCFURLPOSIXPathStyle, false);
    CFRelease(string);
    return url;
}

// A document read and released at the end of the scope.
struct ReadDoc {
    ZNDocRef doc = nullptr;
    int code = -1;
    ReadDoc(const QString &path, ZNImageFormatOptionsRef options = nullptr, ZNProgressRef progress = nullptr)
    {
        code = ZNImageFormatCreateDocFromFile(path, progress, options, &doc);
    }
    ~ReadDoc() { ZNDocRelease(doc); }
};

struct Options {
    ZNImageFormatOptionsRef ref = ZNImageFormatOptionsCreate();
    ~Options() { ZNImageFormatOptionsRelease(ref); }
};

QString stringOf(CFStringRef s)
{
    const QString result = ZNCFStringToQString(s);
    if (s)
        CFRelease(s);
    return result;
}

int orientationOf(ZNDocRef doc)
{
    return int(ZNMetaDataGetOrientation(ZNDocGetMetaData(doc)));
}

// A JPEG of one flat colour: components 1 (grey), 3 (RGB) or 4 (CMYK,
// written with the APP14 marker and inverted inks, as such files are);
// an ICC profile when given.
bool writeFlatJpeg(const QString &path, int width, int height, int components, const std::vector<uint8_t> &colour,
                   const QByteArray &icc = QByteArray())
{
    return writeBytes(path, flatJpeg(width, height, components, colour, 95, icc));
}

// A 16-bit PNG whose first pixel holds (0x1234, 0x5678, 0x9ABC): samples
// that 8 bits cannot keep.
bool write16BitPng(const QString &path)
{
    QImage image(40, 30, QImage::Format_RGBX64);
    image.fill(Qt::gray);
    image.setPixelColor(0, 0, QColor::fromRgba64(0x1234, 0x5678, 0x9ABC));
    QImageWriter writer(path, "png");
    return writer.write(image);
}

bool writeWebp(const QString &path, int width, int height, bool alpha)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 200);
    uint8_t *out = nullptr;
    const size_t size = alpha ? WebPEncodeRGBA(pixels.data(), width, height, width * 4, 90, &out)
                              : WebPEncodeRGB(pixels.data(), width, height, width * 3, 90, &out);
    const bool ok = size > 0 && writeBytes(path, QByteArray(reinterpret_cast<const char *>(out), qsizetype(size)));
    WebPFree(out);
    return ok;
}

std::vector<uint8_t> firstPixel(ZNImageRef image)
{
    std::vector<uint8_t> pixel(size_t(ZNImageGetColumnBytes(image)));
    const ZNRect bounds = ZNImageGetBounds(image);
    ZNImageRead(image, ZNRect{bounds.x, bounds.y, 1, 1}, 0, -1, pixel.data(), -1);
    return pixel;
}

class ZNImageFormatRead : public ::testing::Test {
protected:
    void TearDown() override { ZNImageFormatSetRawProvider(nullptr); }
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// ---------------------------------------------------------------------------

struct FormatCase {
    const char *name;
    QString path;  // empty: the case's fixture was not made
    ZNImageFormatType type;
    int width, height, depth, colourSpace, planes, orientation;
};

TEST_F(ZNImageFormatRead, EachFormatOpensWithItsTypeBoundsDepthColourAndOrientation)
{
    ASSERT_TRUE(writeFlatJpeg(file("rgb.jpg"), 48, 32, 3, {200, 40, 40}));
    ASSERT_TRUE(writeFlatJpeg(file("grey.jpg"), 48, 32, 1, {128}));
    ASSERT_TRUE(writeFlatJpeg(file("cmyk.jpg"), 48, 32, 4, {10, 200, 30, 0}));
    ASSERT_TRUE(write16BitPng(file("deep.png")));
    ASSERT_TRUE(writeWebp(file("alpha.webp"), 20, 10, true));
    std::vector<FormatCase> cases = {
        {"JPEG", file("rgb.jpg"), kZNImageFormatTypeJPEG, 48, 32, 8, kZNImageModelRGB, 3, 1},
        {"grey JPEG opens as RGB", file("grey.jpg"), kZNImageFormatTypeJPEG, 48, 32, 8, kZNImageModelRGB, 3, 1},
        {"CMYK JPEG", file("cmyk.jpg"), kZNImageFormatTypeJPEG, 48, 32, 8, kZNImageModelCMYK, 4, 1},
        {"16-bit PNG", file("deep.png"), kZNImageFormatTypePNG, 40, 30, 16, kZNImageModelRGB, 3, 1},
        {"WebP with alpha", file("alpha.webp"), kZNImageFormatTypeWebP, 20, 10, 8, kZNImageModelRGB, 4, 1},
    };
    const QString photos = testData("photos");
    if (QFileInfo::exists(photos)) {
        cases.push_back({"16-bit TIFF", photos + "/libvips_sample_16bit.tif", kZNImageFormatTypeTIFF, 290, 442, 16,
                         kZNImageModelRGB, 3, 1});
        cases.push_back({"PNG", photos + "/kodak_kodim23_parrots.png", kZNImageFormatTypePNG, 768, 512, 8,
                         kZNImageModelRGB, 3, 1});
        // Stored on its side: the pixels stay as stored, the metadata turn them.
        cases.push_back({"JPEG orientation 6", photos + "/canon_powershot_sx60hs_iso800_night_orient6.jpg",
                         kZNImageFormatTypeJPEG, 2048, 1536, 8, kZNImageModelRGB, 3, 6});
        // The HEIF decoder turns it: upright pixels, orientation 1.
        cases.push_back({"HEIC orientation 6", photos + "/apple_iphonexr_iso400_gps_orient6.heic",
                         kZNImageFormatTypeHEIC, 3024, 4032, 8, kZNImageModelRGB, 3, 1});
    }
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.name);
        CFURLRef url = urlFor(c.path);
        ZNImageFormatType type = -1;
        EXPECT_EQ(ZNImageFormatTypeFromFile(url, &type), 0);
        EXPECT_EQ(type, c.type);
        ZNDocRef doc = nullptr;
        ASSERT_EQ(ZNImageFormatCreateDocFromFile(url, nullptr, nullptr, &doc), 0);
        const ZNRect bounds = ZNDocGetBounds(doc);
        EXPECT_EQ(bounds.width, c.width);
        EXPECT_EQ(bounds.height, c.height);
        EXPECT_EQ(ZNDocGetDepth(doc), c.depth);
        EXPECT_EQ(ZNDocGetOriginalDepth(doc), c.depth);
        EXPECT_EQ(ZNDocGetColorSpaceType(doc), c.colourSpace);
        EXPECT_EQ(ZNDocGetImagePlanes(doc), c.planes);
        // A file that records no orientation (0) is upright.
        EXPECT_EQ(std::max(orientationOf(doc), 1), c.orientation);
        ASSERT_EQ(ZNDocGetLayerCount(doc), 1);
        ZNImageRef image = ZNLayerGetImage(ZNDocGetLayerAtIndex(doc, 0));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(ZNImageGetWidth(image), c.width);
        EXPECT_EQ(ZNImageGetHeight(image), c.height);
        EXPECT_EQ(ZNImageGetDepth(image), c.depth);
        EXPECT_EQ(ZNImageGetNumPlanes(image), c.planes);
        EXPECT_EQ(ZNDocGetBestPreview(doc), image);
        EXPECT_EQ(QFileInfo(ZNCFStringToQString(ZNDocGetName(doc))).fileName(), QFileInfo(c.path).fileName());
        EXPECT_NE(ZNDocGetPath(doc), nullptr);
        ZNDocRelease(doc);
        CFRelease(url);
    }
}

TEST_F(ZNImageFormatRead, PixelsStayAsStoredWithTheFilesProfile)
{
    // 16-bit samples arrive whole.
    ASSERT_TRUE(write16BitPng(file("deep.png")));
    {
        ReadDoc read(file("deep.png"));
        ASSERT_EQ(read.code, 0);
        std::vector<uint8_t> pixel = firstPixel(ZNDocGetCompositeOrFirstLayerImage(read.doc));
        ASSERT_EQ(pixel.size(), 6u);
        const uint16_t *samples = reinterpret_cast<const uint16_t *>(pixel.data());
        EXPECT_EQ(samples[0], 0x1234);
        EXPECT_EQ(samples[1], 0x5678);
        EXPECT_EQ(samples[2], 0x9ABC);
    }
    // An Adobe RGB JPEG keeps its profile and its values: no trip to sRGB.
    ZNColorProfileRef adobe = ZNColorProfileCreateStandard(kZNColorProfileStandardAdobeRGB);
    CFDataRef icc = ZNColorProfileCopyICCData(adobe);
    const QByteArray iccBytes(reinterpret_cast<const char *>(CFDataGetBytePtr(icc)), qsizetype(CFDataGetLength(icc)));
    ASSERT_TRUE(writeFlatJpeg(file("adobe.jpg"), 16, 16, 3, {40, 180, 90}, iccBytes));
    {
        ReadDoc read(file("adobe.jpg"));
        ASSERT_EQ(read.code, 0);
        ZNColorProfileRef profile = ZNDocGetColorProfile(read.doc);
        ASSERT_NE(profile, nullptr);
        CFDataRef readIcc = ZNColorProfileCopyICCData(profile);
        ASSERT_NE(readIcc, nullptr);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(CFDataGetBytePtr(readIcc)),
                             qsizetype(CFDataGetLength(readIcc))),
                  iccBytes);
        CFRelease(readIcc);
        const std::vector<uint8_t> pixel = firstPixel(ZNDocGetCompositeOrFirstLayerImage(read.doc));
        ASSERT_EQ(pixel.size(), 3u);
        EXPECT_NEAR(pixel[0], 40, 3);
        EXPECT_NEAR(pixel[1], 180, 3);
        EXPECT_NEAR(pixel[2], 90, 3);
    }
    CFRelease(icc);
    ZNColorProfileRelease(adobe);
    // CMYK inks come back as ink amounts (0 none), whatever the file's
    // inverted storage.
    ASSERT_TRUE(writeFlatJpeg(file("cmyk.jpg"), 16, 16, 4, {10, 200, 30, 0}));
    ReadDoc cmyk(file("cmyk.jpg"));
    ASSERT_EQ(cmyk.code, 0);
    const std::vector<uint8_t> ink = firstPixel(ZNDocGetCompositeOrFirstLayerImage(cmyk.doc));
    ASSERT_EQ(ink.size(), 4u);
    EXPECT_NEAR(ink[0], 10, 4);
    EXPECT_NEAR(ink[1], 200, 4);
    EXPECT_NEAR(ink[2], 30, 4);
    EXPECT_NEAR(ink[3], 0, 4);
}

TEST_F(ZNImageFormatRead, BadInputGivesItsCode)
{
    ASSERT_TRUE(writeFlatJpeg(file("whole.jpg"), 64, 64, 3, {1, 2, 3}));
    ASSERT_TRUE(write16BitPng(file("whole.png")));
    ASSERT_TRUE(writeWebp(file("whole.webp"), 64, 64, false));
    std::vector<QString> whole = {file("whole.jpg"), file("whole.png"), file("whole.webp")};
    const QString photos = testData("photos");
    if (QFileInfo::exists(photos)) {
        whole.push_back(photos + "/libvips_sample_16bit.tif");
        whole.push_back(photos + "/apple_iphone11promax_gps.heic");
        whole.push_back(photos + "/olympus_pen_e-p3_iso1600.jpg");
    }
    // Cut in half: damaged, never a crash nor a half-grey picture.
    for (const QString &path : whole) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = readBytes(path);
        const QString cut = file("cut_" + QFileInfo(path).fileName());
        ASSERT_TRUE(writeBytes(cut, bytes.left(bytes.size() / 2)));
        ReadDoc read(cut);
        EXPECT_EQ(read.code, 1003);
        EXPECT_EQ(read.doc, nullptr);
    }

    ASSERT_TRUE(writeBytes(file("garbage.jpg"), QByteArray(500, 'x')));
    ASSERT_TRUE(writeBytes(file("empty.png"), QByteArray()));
    ASSERT_TRUE(writeBytes(file("notes.txt"), "plain text, no picture"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    const struct {
        QString path;
        int code;
    } failures[] = {
        {file("missing.jpg"), 1059},
        {file("folder.jpg"), 1059},
        {file("garbage.jpg"), 1003},
        {file("empty.png"), 1003},
        {file("notes.txt"), 1025},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.path.toStdString());
        ReadDoc read(f.path);
        EXPECT_EQ(read.code, f.code);
        EXPECT_EQ(read.doc, nullptr);
    }

    ZNProgressRef progress = ZNProgressCreate();
    ZNProgressSetCancel(progress, true);
    ReadDoc cancelled(file("whole.jpg"), nullptr, progress);
    EXPECT_EQ(cancelled.code, 1007);
    EXPECT_EQ(cancelled.doc, nullptr);
    ZNProgressRelease(progress);
}

// Each decoder keeps its error state in the call: damaged files failing on
// some threads leave the reads of whole files on others untouched.
TEST_F(ZNImageFormatRead, ReadsOnManyThreadsAtOnce)
{
    ASSERT_TRUE(writeFlatJpeg(file("whole.jpg"), 256, 256, 3, {10, 20, 30}));
    ASSERT_TRUE(write16BitPng(file("whole.png")));
    for (const char *name : {"whole.jpg", "whole.png"}) {
        const QByteArray bytes = readBytes(file(name));
        ASSERT_TRUE(writeBytes(file(QStringLiteral("cut_") + name), bytes.left(bytes.size() / 2)));
    }
    const QString paths[] = {file("whole.jpg"), file("cut_whole.jpg"), file("whole.png"), file("cut_whole.png")};
    const int expected[] = {0, 1003, 0, 1003};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i) {
                const int which = (t + i) % 4;
                ReadDoc read(paths[which]);
                if (read.code != expected[which] || (read.code == 0) != (read.doc != nullptr))
                    ++wrong;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ZNImageFormatRead, StructureMetaDataAndPreviewReads)
{
    ASSERT_TRUE(writeFlatJpeg(file("photo.jpg"), 400, 200, 3, {90, 90, 90}));
    {
        // Structure: the layer and its bounds, no pixels anywhere.
        Options o;
        ZNImageFormatOptionsSetPreviewTypes(o.ref, kZNImageFormatPreviewStructureOnly);
        ReadDoc read(file("photo.jpg"), o.ref);
        ASSERT_EQ(read.code, 0);
        ASSERT_EQ(ZNDocGetLayerCount(read.doc), 1);
        EXPECT_EQ(ZNLayerGetBounds(ZNDocGetLayerAtIndex(read.doc, 0)).width, 400);
        EXPECT_EQ(ZNLayerGetImage(ZNDocGetLayerAtIndex(read.doc, 0)), nullptr);
        EXPECT_EQ(ZNDocGetBestPreview(read.doc), nullptr);
    }
    {
        // Metadata only: the format without layers or pixels.
        Options o;
        ZNImageFormatOptionsSetMetaDataOnly(o.ref, true);
        ReadDoc read(file("photo.jpg"), o.ref);
        ASSERT_EQ(read.code, 0);
        EXPECT_EQ(ZNDocGetColorSpaceType(read.doc), kZNImageModelRGB);
        EXPECT_EQ(ZNDocGetBounds(read.doc).height, 200);
        EXPECT_EQ(ZNDocGetLayerCount(read.doc), 0);
        EXPECT_EQ(ZNDocGetBestPreview(read.doc), nullptr);
        EXPECT_NE(ZNDocGetMetaData(read.doc), nullptr);
    }
    {
        // Metadata and a thumbnail.
        Options o;
        ZNImageFormatOptionsSetMetaDataOnly(o.ref, true);
        ZNImageFormatOptionsSetPreviewTypes(o.ref, kZNImageFormatPreviewThumbnail);
        CFURLRef url = urlFor(file("photo.jpg"));
        ZNDocRef doc = nullptr;
        ASSERT_EQ(ZNImageFormatGetPreviews2(url, o.ref, nullptr, &doc), 0);
        ZNImageRef thumbnail = ZNDocGetThumbnail(doc);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(ZNImageGetWidth(thumbnail), 256);
        EXPECT_EQ(ZNImageGetHeight(thumbnail), 128);
        EXPECT_EQ(ZNDocGetLayerCount(doc), 0);
        ZNDocRelease(doc);
        // The best preview within a requested size.
        ASSERT_EQ(ZNImageFormatGetPreviews(url, kZNImageFormatPreviewBest, 100, nullptr, &doc), 0);
        ZNImageRef preview = ZNDocGetBestPreview(doc);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(ZNImageGetWidth(preview), 100);
        EXPECT_EQ(ZNImageGetHeight(preview), 50);
        EXPECT_EQ(ZNDocGetBounds(doc).width, 400);
        EXPECT_EQ(ZNDocGetLayerCount(doc), 0);
        ZNDocRelease(doc);
        CFRelease(url);
    }
    {
        // Composite only: the pixels as the composite, no layer.
        Options o;
        ZNImageFormatOptionsSetPreviewTypes(o.ref, kZNImageFormatPreviewCompositeOnly);
        ReadDoc read(file("photo.jpg"), o.ref);
        ASSERT_EQ(read.code, 0);
        ASSERT_NE(ZNDocGetCompositeImage(read.doc), nullptr);
        EXPECT_EQ(ZNDocGetLayerCount(read.doc), 0);
    }
}

TEST_F(ZNImageFormatRead, ImagesFromBytes)
{
    ASSERT_TRUE(write16BitPng(file("deep.png")));
    const QByteArray bytes = readBytes(file("deep.png"));
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
    ZNImageFormatType type = 0;
    EXPECT_EQ(ZNImageFormatTypeFromData(data, &type), 0);
    EXPECT_EQ(type, kZNImageFormatTypePNG);
    ZNImageRef image = nullptr;
    ASSERT_EQ(ZNImageFormatCreateImageFromData2(data, kZNImageFormatTypeUnknown, nullptr, &image, nullptr), 0);
    EXPECT_EQ(ZNImageGetDepth(image), 16);
    ZNImageRelease(image);
    ASSERT_EQ(ZNImageFormatCreateImageFromData(data, kZNImageFormatImageFrom8Bit, &image), 0);
    EXPECT_EQ(ZNImageGetDepth(image), 8);
    EXPECT_EQ(ZNImageGetWidth(image), 40);
    ZNImageRelease(image);
    CFRelease(data);

    CFDataRef text = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>("no picture here"), 15);
    EXPECT_EQ(ZNImageFormatTypeFromData(text, &type), 1025);
    EXPECT_EQ(ZNImageFormatCreateImageFromData2(text, kZNImageFormatTypeUnknown, nullptr, &image, nullptr), 1025);
    EXPECT_EQ(image, nullptr);
    CFRelease(text);
}

// ---------------------------------------------------------------------------
// Raw files

struct RawCase {
    const char *file;
    const char *make;   // as the start of the metadata's make
    int width, height;  // the embedded preview's
};

const RawCase kPartialRaws[] = {
    {"canon_eos-1ds_mk3_head.cr2", "Canon", 2784, 1856},
    {"nikon_d7100_head.nef", "NIKON", 6000, 4000},
};

TEST_F(ZNImageFormatRead, TruncatedRawsOpenAsTheirEmbeddedPreview)
{
    const QString partial = testData("raw/partial");
    SKIP_WITHOUT(partial);
    for (const RawCase &c : kPartialRaws) {
        SCOPED_TRACE(c.file);
        const QString path = partial + "/" + c.file;
        ReadDoc read(path);
        ASSERT_EQ(read.code, 0);
        EXPECT_EQ(ZNDocGetBounds(read.doc).width, c.width);
        EXPECT_EQ(ZNDocGetBounds(read.doc).height, c.height);
        EXPECT_EQ(ZNDocGetDepth(read.doc), 8);
        ASSERT_NE(ZNDocGetBestPreview(read.doc), nullptr);
        ZNMetaDataRef metaData = ZNDocGetMetaData(read.doc);
        EXPECT_TRUE(stringOf(ZNMetaDataGetMakeCopy(metaData)).startsWith(c.make));
        EXPECT_FALSE(stringOf(ZNMetaDataGetModelCopy(metaData)).isEmpty());
        ZNDocRawDataRef rawData = nullptr;
        EXPECT_EQ(ZNDocGetRawData(read.doc, &rawData), 1016);
        CFURLRef url = urlFor(path);
        ZNImageFormatType type = 0;
        EXPECT_EQ(ZNImageFormatTypeFromFile(url, &type), 0);
        EXPECT_EQ(type, kZNImageFormatTypeCameraRaw);
        CFRelease(url);
    }
    // A raw that keeps only its header has no picture to show.
    ReadDoc headerOnly(partial + "/filetype_olympus_head128.orf");
    EXPECT_EQ(headerOnly.code, 1068);
}

// Every raw of the test data, whole, truncated or stripped, opens as a
// picture or gives a code; none takes the process down.
TEST_F(ZNImageFormatRead, EveryTestRawGivesADocumentOrACode)
{
    const QString raw = testData("raw");
    SKIP_WITHOUT(raw);
    QStringList paths;
    for (const QString &folder : {raw, raw + "/partial"})
        for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
            paths << info.filePath();
    ASSERT_FALSE(paths.isEmpty());
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        ReadDoc read(path);
        if (read.code == 0) {
            ASSERT_NE(ZNDocGetBestPreview(read.doc), nullptr);
            EXPECT_GE(std::max(ZNDocGetBounds(read.doc).width, ZNDocGetBounds(read.doc).height), 64);
        } else {
            EXPECT_TRUE(read.code == 1068 || read.code == 1003 || read.code == 1025) << read.code;
            EXPECT_EQ(read.doc, nullptr);
        }
    }
}

// A stand-in for the raw engine: counts what it is asked and answers with
// a small 16-bit image, or with the code it is given.
struct FakeRawEngine {
    int decodeCode = 0;
    int decodes = 0;
    int rawDataReleased = 0;

    ZNImageFormatRawProvider provider()
    {
        ZNImageFormatRawProvider p;
        p.recognises = [](const QString &path) { return path.endsWith(".cr2"); };
        p.cameraSupported = [](const QString &make, const QString &model) {
            return make == "Canon" && model.contains("1Ds");
        };
        p.decode = [this](const QString &, ZNImageFormatOptionsRef, ZNProgressRef, ZNImageFormatRawDecodeResult *out) {
            ++decodes;
            if (decodeCode != 0)
                return decodeCode;
            ZNImageCreateWithParams2(ZNRect{0, 0, 30, 20}, 16, 3, kZNImageModelRGB, &out->image);
            out->rawData = reinterpret_cast<ZNDocRawDataRef>(this);
            out->releaseRawData = [](ZNDocRawDataRef data) {
                ++reinterpret_cast<FakeRawEngine *>(data)->rawDataReleased;
            };
            out->fullFrame = ZNRect{0, 0, 32, 22};
            return 0;
        };
        p.version = [] { return QStringLiteral("fake 1"); };
        return p;
    }
};

TEST_F(ZNImageFormatRead, RawProviderServesFullReadsAndItsRefusalFallsBackToThePreview)
{
    const QString path = testData("raw/partial/canon_eos-1ds_mk3_head.cr2");
    SKIP_WITHOUT(path);
    CFStringRef canon = CFStringCreateWithCString(nullptr, "Canon", kCFStringEncodingUTF8);
    CFStringRef model = CFStringCreateWithCString(nullptr, "Canon EOS-1Ds Mark III", kCFStringEncodingUTF8);
    bool tier1 = true;
    EXPECT_EQ(ZNImageFormatIsTier1(canon, model, &tier1), 0);
    EXPECT_FALSE(tier1) << "no provider, no first-tier cameras";

    FakeRawEngine engine;
    const ZNImageFormatRawProvider provider = engine.provider();
    ZNImageFormatSetRawProvider(&provider);
    EXPECT_EQ(ZNImageFormatIsTier1(canon, model, &tier1), 0);
    EXPECT_TRUE(tier1);
    EXPECT_EQ(ZNImageFormatRawProviderVersion(), "fake 1");
    {
        ReadDoc read(path);
        ASSERT_EQ(read.code, 0);
        EXPECT_EQ(engine.decodes, 1);
        EXPECT_EQ(ZNDocGetBounds(read.doc).width, 30);
        EXPECT_EQ(ZNDocGetDepth(read.doc), 16);
        ZNDocRawDataRef rawData = nullptr;
        EXPECT_EQ(ZNDocGetRawData(read.doc, &rawData), 0);
        EXPECT_EQ(rawData, reinterpret_cast<ZNDocRawDataRef>(&engine));
        EXPECT_TRUE(stringOf(ZNMetaDataGetMakeCopy(ZNDocGetMetaData(read.doc))).startsWith("Canon"));
    }
    EXPECT_EQ(engine.rawDataReleased, 1);
    {
        // Previews are the camera's own; the engine is not asked.
        CFURLRef url = urlFor(path);
        ZNDocRef doc = nullptr;
        ASSERT_EQ(ZNImageFormatGetPreviews(url, kZNImageFormatPreviewEmbedded | kZNImageFormatPreviewBest, 0, nullptr,
                                           &doc),
                  0);
        EXPECT_EQ(engine.decodes, 1);
        EXPECT_EQ(ZNImageGetWidth(ZNDocGetBestPreview(doc)), 2784);
        ZNDocRelease(doc);
        CFRelease(url);
    }
    const struct {
        int engineCode;
        int readCode;
        int width;
    } refusals[] = {
        {1068, 0, 2784},  // camera not supported: the embedded preview
        {1003, 1003, 0},  // damaged sensor data: the engine's word stands
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.engineCode);
        engine.decodeCode = r.engineCode;
        ReadDoc read(path);
        EXPECT_EQ(read.code, r.readCode);
        EXPECT_EQ(ZNDocGetBounds(read.doc).width, r.width);
    }
    CFRelease(canon);
    CFRelease(model);
}

TEST_F(ZNImageFormatRead, DNGsWithSensorDataAreRaw)
{
    const QString raw = testData("raw");
    SKIP_WITHOUT(raw);
    const struct {
        QString path;
        bool isRaw;
    } cases[] = {
        {raw + "/blackmagic_pocket_cinema_camera_cfa.dng", true},  // colour-filter mosaic
        {raw + "/canon_eos_6d_lossy_linear.dng", true},            // linear raw
        {raw + "/lg_g4_h815_lossy_linear.dng", true},
        {raw + "/gopro_hero8_black.gpr", true},
        {testData("photos/libvips_sample_16bit.tif"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        CFURLRef url = urlFor(c.path);
        bool isRaw = !c.isRaw;
        EXPECT_EQ(ZNImageFormatIsDNGRaw(url, &isRaw), 0);
        EXPECT_EQ(isRaw, c.isRaw);
        CFRelease(url);
    }
    ASSERT_TRUE(writeFlatJpeg(file("photo.jpg"), 8, 8, 3, {1, 2, 3}));
    CFURLRef jpeg = urlFor(file("photo.jpg"));
    CFURLRef missing = urlFor(file("missing.dng"));
    bool isRaw = true;
    EXPECT_EQ(ZNImageFormatIsDNGRaw(jpeg, &isRaw), 1025);
    EXPECT_FALSE(isRaw);
    EXPECT_EQ(ZNImageFormatIsDNGRaw(missing, &isRaw), 1059);
    CFRelease(jpeg);
    CFRelease(missing);
}

TEST(ZNImageFormatOptions, KeepWhatIsSet)
{
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    EXPECT_EQ(ZNImageFormatOptionsGetJpegQuality(options), 90);
    ZNImageFormatOptionsSetJpegQuality(options, 150);
    EXPECT_EQ(ZNImageFormatOptionsGetJpegQuality(options), 100);
    ZNImageFormatOptionsSetCompressType(options, 205);
    ZNImageFormatOptionsSetPreviewTypes(options, 1032);
    ZNImageFormatOptionsRef copy = ZNImageFormatOptionsCreateCopy(options);
    ZNImageFormatOptionsRelease(options);
    EXPECT_EQ(ZNImageFormatOptionsGetCompressType(copy), 205);
    EXPECT_EQ(ZNImageFormatOptionsGetPreviewTypes(copy), 1032);
    ZNImageFormatOptionsRelease(copy);
    EXPECT_EQ(ZNImageFormatOptionsSetThreadCount(nullptr, 4), 1005);
}

} // namespace
