// The native layered document: round trips through files and memory with
// every codec, reads by preview type, versions, and archives that are
// broken or lie about their pixels.

#include "platform/document/ZNDocNative.h"

#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"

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
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <zip.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// --- Small helpers ------------------------------------------------------------------

CFStringRef str(const char *text)
{
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

CFDataRef data(const QByteArray &bytes)
{
    return CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
}

// A picture with detail in every plane (a smooth part, an edge and some
// texture), so that a lossy codec has something to lose.
ZNImageRef makeImage(const ZNRect &bounds, int depth, int planes, bool alpha, int seed)
{
    ZNImageRef image = nullptr;
    const int model = planes - (alpha ? 1 : 0) == 1 ? kZNImageModelGray : kZNImageModelRGB;
    ZNImageCreateWithParams2(bounds, depth, planes, model, alpha ? 1 : 0, 0, &image);
    const int maxValue = depth == 16 ? 65535 : 255;
    std::vector<uint16_t> wide(size_t(bounds.width) * planes);
    std::vector<uint8_t> narrow(wide.size());
    for (int y = 0; y < bounds.height; ++y) {
        for (int x = 0; x < bounds.width; ++x) {
            for (int p = 0; p < planes; ++p) {
                double v = 0.5 + 0.4 * std::sin((x + 3 * p + seed) * 0.11) * std::cos((y + seed) * 0.07);
                if (x > bounds.width / 2)
                    v = 1.0 - v * 0.5;
                v += ((x * 7 + y * 13 + p * 5 + seed) % 17) / 400.0;
                const int sample = std::clamp(int(v * maxValue), 0, maxValue);
                wide[size_t(x) * planes + p] = uint16_t(sample);
                narrow[size_t(x) * planes + p] = uint8_t(sample);
            }
        }
        const ZNRect row{bounds.x, bounds.y + y, bounds.width, 1};
        ZNImageWrite(image, row, 0, -1, depth == 16 ? static_cast<const void *>(wide.data()) : narrow.data(), 0);
    }
    return image;
}

std::vector<uint8_t> samplesOf(ZNImageRef image)
{
    std::vector<uint8_t> out(size_t(ZNImageGetRowBytes(image)) * ZNImageGetHeight(image));
    ZNImageRead(image, ZNImageGetBounds(image), 0, -1, out.data(), 0);
    return out;
}

// The mean difference of two 16-bit images' samples, in parts of the range;
// -1 when their shapes differ.
double meanError(ZNImageRef a, ZNImageRef b)
{
    if (!a || !b || !(ZNImageGetBounds(a) == ZNImageGetBounds(b))
        || ZNImageGetNumPlanes(a) != ZNImageGetNumPlanes(b) || ZNImageGetDepth(a) != ZNImageGetDepth(b))
        return -1;
    const std::vector<uint8_t> sa = samplesOf(a), sb = samplesOf(b);
    const bool wide = ZNImageGetDepth(a) == 16;
    const size_t count = wide ? sa.size() / 2 : sa.size();
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const int va = wide ? reinterpret_cast<const uint16_t *>(sa.data())[i] : sa[i];
        const int vb = wide ? reinterpret_cast<const uint16_t *>(sb.data())[i] : sb[i];
        sum += std::abs(va - vb);
    }
    return sum / count / (wide ? 65535.0 : 255.0);
}

bool sameImage(ZNImageRef a, ZNImageRef b)
{
    return meanError(a, b) == 0.0 && samplesOf(a) == samplesOf(b);
}

constexpr char kSettingsBytes[] = "settings archive \0 with a NUL and \xff bytes";
const QByteArray kSettings(kSettingsBytes, sizeof kSettingsBytes - 1);
const QByteArray kSmartItem0("<stack version=\"1\"/>");
const QByteArray kSmartItem1("\x00\x01\x02 binary stack", 17);
const QByteArray kRawBytes("II*\0 raw file bytes", 19);

// A 3-layer, 16-bit document: a background, a half-transparent multiplied
// layer with a disabled mask and two smart items, and a hidden screen layer
// that is the target; a composite, a profile, metadata, photo settings and
// raw bytes.
ZNDocRef makeLayeredDoc(int width = 96, int height = 64)
{
    const ZNRect bounds{0, 0, width, height};
    ZNDocRef doc = ZNDocCreateWithParams(bounds, kZNImageModelRGB, 16, 4, kZNDocDensityUnitInch, 300, 240);
    ZNDocSetOriginalDepth(doc, 16);
    CFStringRef docName = str("Harbour at dusk");
    ZNDocSetName(doc, docName);
    CFRelease(docName);

    ZNLayerRef background = ZNDocAddLayerParams(doc, nullptr, bounds, 1, 0, 0, -1);
    CFStringRef name0 = str("Background");
    ZNLayerSetName(background, name0);
    CFRelease(name0);
    ZNImageRef image0 = makeImage(bounds, 16, 3, false, 1);
    ZNLayerSetImage(background, image0);
    ZNImageRelease(image0);

    const ZNRect middleBounds{10, 8, 50, 30};
    ZNLayerRef middle = ZNDocAddLayerParams(doc, nullptr, middleBounds, 0, 1, 3, -1);
    CFStringRef name1 = str("Sky \xc3\xa9 \xe2\x9c\x93");
    ZNLayerSetName(middle, name1);
    CFRelease(name1);
    ZNLayerSetOpacity(middle, 128);
    ZNLayerSetBlend(middle, 0x6D756C20);  // 'mul '
    ZNLayerSetPSLayerID(middle, 42);
    ZNImageRef image1 = makeImage(middleBounds, 16, 4, true, 2);
    ZNLayerSetImage(middle, image1);
    ZNImageRelease(image1);
    ZNImageRef maskImage = makeImage(ZNRect{12, 10, 40, 20}, 16, 1, false, 3);
    ZNLayerCreateLayerMask2(middle, maskImage);
    ZNMaskSetEnabled(ZNLayerGetLayerMask(middle), false);
    ZNImageRelease(maskImage);
    CFDataRef item0 = data(kSmartItem0), item1 = data(kSmartItem1);
    const void *items[] = {item0, item1};
    CFArrayRef itemArray = CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks);
    ZNLayerSetSmartItems(middle, itemArray);
    CFRelease(itemArray);
    CFRelease(item0);
    CFRelease(item1);

    ZNLayerRef top = ZNDocAddLayerParams(doc, nullptr, bounds, 0, 1, 0, -1);
    CFStringRef name2 = str("Glow");
    ZNLayerSetName(top, name2);
    CFRelease(name2);
    ZNLayerSetOpacity(top, 200);
    ZNLayerSetBlend(top, 0x7363726E);  // 'scrn'
    ZNLayerSetVisible(top, false);
    ZNImageRef image2 = makeImage(bounds, 16, 4, true, 4);
    ZNLayerSetImage(top, image2);
    ZNImageRelease(image2);
    ZNDocSetTargetLayer(doc, top);

    ZNImageRef composite = makeImage(bounds, 16, 3, false, 5);
    ZNDocSetCompositeImage(doc, composite);
    ZNImageRelease(composite);

    ZNColorProfileRef profile = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    ZNDocSetColorProfile(doc, profile);
    ZNColorProfileRelease(profile);

    ZNMetaDataRef meta = ZNMetaDataCreate();
    ZNMetaDataSetRating(meta, 4);
    CFStringRef make = str("Canon");
    ZNMetaDataSetMake(meta, make);
    CFRelease(make);
    ZNMetaDataSetOrientation(meta, kZNMetaDataOrientationRotate90CW);
    ZNDocSetMetaData(doc, meta);
    ZNMetaDataRelease(meta);

    CFDataRef settingsData = data(kSettings);
    CFStringRef version = str("14.2");
    ZNDocPhotoSettingsRef settings = ZNDocPhotoSettingsCreate(settingsData, version, 7.5e8 + 0.25);
    ZNDocSetPhotoSettings(doc, settings);
    ZNDocPhotoSettingsRelease(settings);
    CFRelease(settingsData);
    CFRelease(version);

    CFDataRef raw = data(kRawBytes);
    ZNDocSetOriginalRawBytes(doc, raw);
    CFRelease(raw);
    return doc;
}

ZNImageFormatOptionsRef optionsWith(int compressType, int quality = 90)
{
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetCompressType(options, compressType);
    ZNImageFormatOptionsSetJpegQuality(options, quality);
    return options;
}

QByteArray saveToMemory(ZNDocRef doc, ZNImageFormatOptionsRef options = nullptr, int *code = nullptr)
{
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    const int result = ZNImageFormatSaveDocToStream(stream, kZNImageFormatTypeZNPhoto, options, doc, nullptr);
    if (code)
        *code = result;
    const QByteArray bytes = ZNCFDataToByteArray(ZNStreamGetData(stream));
    ZNStreamRelease(stream);
    return bytes;
}

int readMemory(const QByteArray &bytes, int previewTypes, ZNDocRef *outDoc, int32_t box = 0,
               bool metaDataOnly = false)
{
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetPreviewTypes(options, previewTypes);
    ZNImageFormatOptionsSetRequestedPreviewSize(options, box, box);
    ZNImageFormatOptionsSetMetaDataOnly(options, metaDataOnly);
    CFDataRef d = data(bytes);
    const int code = ZNDocNativeCreateDocFromData(d, nullptr, options, outDoc);
    CFRelease(d);
    ZNImageFormatOptionsRelease(options);
    return code;
}

// The archive with edit applied (entries replaced, deleted, added).
QByteArray rewrite(const QByteArray &archive, const std::function<void(zip_t *)> &edit)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(source);
    zip_source_begin_write(source);
    zip_source_write(source, archive.constData(), zip_uint64_t(archive.size()));
    zip_source_commit_write(source);
    zip_t *zip = zip_open_from_source(source, 0, &error);
    EXPECT_NE(zip, nullptr);
    edit(zip);
    EXPECT_EQ(zip_close(zip), 0);
    zip_stat_t stat;
    zip_source_stat(source, &stat);
    QByteArray out(qsizetype(stat.size), '\0');
    zip_source_open(source);
    zip_source_read(source, out.data(), stat.size);
    zip_source_close(source);
    zip_source_free(source);
    zip_error_fini(&error);
    return out;
}

QByteArray entryOf(const QByteArray &archive, const char *name)
{
    QByteArray out;
    rewrite(archive, [&](zip_t *zip) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat(zip, name, 0, &stat), 0) << name;
        zip_file_t *file = zip_fopen(zip, name, 0);
        out.resize(qsizetype(stat.size));
        zip_fread(file, out.data(), stat.size);
        zip_fclose(file);
    });
    return out;
}

// Keeps the bytes alive for libzip until the archive is written.
std::vector<QByteArray> gKeep;

void replaceEntry(zip_t *zip, const char *name, const QByteArray &bytes)
{
    gKeep.push_back(bytes);
    zip_source_t *source = zip_source_buffer(zip, gKeep.back().constData(), zip_uint64_t(gKeep.back().size()), 0);
    ASSERT_GE(zip_file_add(zip, name, source, ZIP_FL_OVERWRITE), 0) << name;
}

QJsonObject manifestOf(const QByteArray &archive)
{
    return QJsonDocument::fromJson(entryOf(archive, "manifest.json")).object();
}

QByteArray withManifest(const QByteArray &archive, const QJsonObject &manifest)
{
    return rewrite(archive, [&](zip_t *zip) {
        replaceEntry(zip, "manifest.json", QJsonDocument(manifest).toJson());
    });
}

QString layerName(ZNDocRef doc, CFIndex index)
{
    return ZNCFStringToQString(ZNLayerGetName(ZNDocGetLayerAtIndex(doc, index)));
}

// Everything of the layered document that must come back.
void expectSameDocument(ZNDocRef original, ZNDocRef read, double tolerance)
{
    EXPECT_TRUE(ZNDocGetBounds(read) == ZNDocGetBounds(original));
    EXPECT_EQ(ZNDocGetDepth(read), 16);
    EXPECT_EQ(ZNDocGetImagePlanes(read), 4);
    EXPECT_EQ(ZNDocGetDensityX(read), 300);
    EXPECT_EQ(ZNDocGetDensityY(read), 240);
    EXPECT_TRUE(ZNDocGetZNPhoto(read));
    EXPECT_EQ(ZNCFStringToQString(ZNDocGetName(read)), QStringLiteral("Harbour at dusk"));
    ASSERT_EQ(ZNDocGetLayerCount(read), 3);
    for (CFIndex i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ZNLayerRef a = ZNDocGetLayerAtIndex(original, i), b = ZNDocGetLayerAtIndex(read, i);
        EXPECT_EQ(layerName(read, i), layerName(original, i));
        EXPECT_TRUE(ZNLayerGetBounds(b) == ZNLayerGetBounds(a));
        EXPECT_EQ(ZNLayerGetOpacity(b), ZNLayerGetOpacity(a));
        EXPECT_EQ(ZNLayerGetBlend(b), ZNLayerGetBlend(a));
        EXPECT_EQ(ZNLayerGetVisible(b), ZNLayerGetVisible(a));
        EXPECT_EQ(ZNLayerGetTransparency(b), ZNLayerGetTransparency(a));
        EXPECT_EQ(ZNLayerGetPSLayerID(b), ZNLayerGetPSLayerID(a));
        EXPECT_EQ(ZNLayerGetBackground(b), ZNLayerGetBackground(a));
        EXPECT_EQ(ZNLayerGetLayerType(b), ZNLayerGetLayerType(a));
        if (tolerance == 0)
            EXPECT_TRUE(sameImage(ZNLayerGetImage(a), ZNLayerGetImage(b)));
        else
            EXPECT_LE(meanError(ZNLayerGetImage(a), ZNLayerGetImage(b)), tolerance);
        EXPECT_GE(meanError(ZNLayerGetImage(a), ZNLayerGetImage(b)), 0);
    }
    EXPECT_EQ(ZNDocGetTargetLayer(read), ZNDocGetLayerAtIndex(read, 2));
    // The mask is kept exactly whatever the codec.
    ZNMaskRef mask = ZNLayerGetLayerMask(ZNDocGetLayerAtIndex(read, 1));
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(ZNMaskGetEnabled(mask));
    EXPECT_TRUE(ZNMaskGetBounds(mask) == (ZNRect{12, 10, 40, 20}));
    EXPECT_TRUE(sameImage(ZNMaskGetImage(mask), ZNMaskGetImage(ZNLayerGetLayerMask(ZNDocGetLayerAtIndex(original, 1)))));
    EXPECT_EQ(ZNLayerGetLayerMask(ZNDocGetLayerAtIndex(read, 0)), nullptr);
    CFArrayRef items = ZNLayerGetSmartItems(ZNDocGetLayerAtIndex(read, 1));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(CFArrayGetCount(items), 2);
    EXPECT_EQ(ZNCFDataToByteArray(ZNLayerSmartItemGetData(CFArrayGetValueAtIndex(items, 0))), kSmartItem0);
    EXPECT_EQ(ZNCFDataToByteArray(ZNLayerSmartItemGetData(CFArrayGetValueAtIndex(items, 1))), kSmartItem1);
    if (tolerance == 0)
        EXPECT_TRUE(sameImage(ZNDocGetCompositeImage(read), ZNDocGetCompositeImage(original)));
    else
        EXPECT_LE(meanError(ZNDocGetCompositeImage(read), ZNDocGetCompositeImage(original)), tolerance);
    ZNDocPhotoSettingsRef settings = ZNDocGetPhotoSettings(read);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(ZNCFDataToByteArray(ZNDocPhotoSettingsGetData(settings)), kSettings);
    EXPECT_EQ(ZNCFStringToQString(ZNDocPhotoSettingsGetVersion(settings)), QStringLiteral("14.2"));
    EXPECT_EQ(ZNDocPhotoSettingsGetModified(settings), 7.5e8 + 0.25);
    EXPECT_EQ(ZNCFDataToByteArray(ZNDocGetOriginalRawBytes(read)), kRawBytes);
    EXPECT_EQ(ZNMetaDataGetRating(ZNDocGetMetaData(read)), 4);
    EXPECT_EQ(ZNMetaDataGetOrientation(ZNDocGetMetaData(read)), kZNMetaDataOrientationRotate90CW);
    CFStringRef make = ZNMetaDataGetMakeCopy(ZNDocGetMetaData(read));
    EXPECT_EQ(ZNCFStringToQString(make), QStringLiteral("Canon"));
    if (make)
        CFRelease(make);
    CFDataRef icc = ZNColorProfileCopyICCData(ZNDocGetColorProfile(read));
    CFDataRef originalIcc = ZNColorProfileCopyICCData(ZNDocGetColorProfile(original));
    EXPECT_FALSE(ZNCFDataToByteArray(icc).isEmpty());
    EXPECT_EQ(ZNCFDataToByteArray(icc), ZNCFDataToByteArray(originalIcc));
    if (icc)
        CFRelease(icc);
    if (originalIcc)
        CFRelease(originalIcc);
}

// --- Round trips -----------------------------------------------------------------------

struct RoundTrip {
    const char *name;
    int compressType;
    bool toMemory;
    double tolerance;  // 0: exact
};

class ZNDocNativeRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(ZNDocNativeRoundTrip, LayeredDocumentComesBack)
{
    const RoundTrip &c = GetParam();
    ZNDocRef doc = makeLayeredDoc();
    ZNImageFormatOptionsRef options = optionsWith(c.compressType);
    ZNDocRef read = nullptr;
    if (c.toMemory) {
        int code = -1;
        const QByteArray bytes = saveToMemory(doc, options, &code);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(readMemory(bytes, 0, &read), 0);
        EXPECT_EQ(ZNDocGetPath(read), nullptr);
    } else {
        QTemporaryDir dir;
        CFURLRef url = ZNDocCreateURLForPath(dir.filePath(QStringLiteral("photo.znphoto")));
        ASSERT_EQ(ZNImageFormatSaveDoc(url, kZNImageFormatTypeZNPhoto, options, doc, nullptr), 0);
        ZNImageFormatType type = 0;
        EXPECT_EQ(ZNImageFormatTypeFromFile(url, &type), 0);
        EXPECT_EQ(type, kZNImageFormatTypeZNPhoto);
        ASSERT_EQ(ZNImageFormatCreateDocFromFile(url, nullptr, nullptr, &read), 0);
        EXPECT_NE(ZNDocGetPath(read), nullptr);
        // Only the document is left in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("photo.znphoto")});
        CFRelease(url);
    }
    ASSERT_NE(read, nullptr);
    expectSameDocument(doc, read, c.tolerance);
    ZNDocRelease(read);
    ZNImageFormatOptionsRelease(options);
    ZNDocRelease(doc);
}

INSTANTIATE_TEST_SUITE_P(Codecs, ZNDocNativeRoundTrip,
                         testing::Values(RoundTrip{"DeflateFile", 0, false, 0}, RoundTrip{"DeflateMemory", 0, true, 0},
                                         RoundTrip{"PredictedMemory", 204, true, 0},
                                         RoundTrip{"ShuffledFile", 205, false, 0},
                                         RoundTrip{"Jpeg2000File", 202, false, 0.02},
                                         RoundTrip{"Jpeg2000Memory", 202, true, 0.02}),
                         [](const testing::TestParamInfo<RoundTrip> &info) { return info.param.name; });

TEST(ZNDocNative, Jpeg2000AtFullQualityIsExactAndLowerQualitiesAreSmaller)
{
    ZNDocRef doc = makeLayeredDoc();
    ZNImageFormatOptionsRef exact = optionsWith(202, 100), rough = optionsWith(202, 40);
    const QByteArray exactBytes = saveToMemory(doc, exact), roughBytes = saveToMemory(doc, rough);
    ZNDocRef read = nullptr;
    ASSERT_EQ(readMemory(exactBytes, 0, &read), 0);
    expectSameDocument(doc, read, 0);
    ZNDocRelease(read);
    EXPECT_LT(roughBytes.size(), exactBytes.size());
    ZNImageFormatOptionsRelease(exact);
    ZNImageFormatOptionsRelease(rough);
    ZNDocRelease(doc);
}

TEST(ZNDocNative, ProxyDocumentIsHalfSizeAndSaysSo)
{
    ZNDocRef doc = makeLayeredDoc();
    ZNDocRef proxy = nullptr;
    EXPECT_EQ(ZNDocCreateProxyDoc(doc, 0.0f, &proxy), 1005);
    EXPECT_EQ(ZNDocCreateProxyDoc(doc, 1.5f, &proxy), 1005);
    ASSERT_EQ(ZNDocCreateProxyDoc(doc, 0.5f, &proxy), 0);
    ZNImageFormatOptionsRef options = optionsWith(202);
    int code = -1;
    const QByteArray bytes = saveToMemory(proxy, options, &code);
    ASSERT_EQ(code, 0);
    ZNDocRef read = nullptr;
    ASSERT_EQ(readMemory(bytes, 0, &read), 0);
    EXPECT_TRUE(ZNDocGetScaledProxy(read));
    EXPECT_TRUE(ZNDocGetBounds(read) == (ZNRect{0, 0, 48, 32}));
    ASSERT_EQ(ZNDocGetLayerCount(read), 3);
    EXPECT_TRUE(ZNLayerGetBounds(ZNDocGetLayerAtIndex(read, 1)) == (ZNRect{5, 4, 25, 15}));
    EXPECT_LE(meanError(ZNLayerGetImage(ZNDocGetLayerAtIndex(read, 0)),
                        ZNLayerGetImage(ZNDocGetLayerAtIndex(proxy, 0))),
              0.03);
    ZNDocRelease(read);
    ZNImageFormatOptionsRelease(options);
    ZNDocRelease(proxy);
    ZNDocRelease(doc);
}

// --- Reading by preview type -----------------------------------------------------------

TEST(ZNDocNative, StructureReadTouchesNoPixelEntry)
{
    ZNDocRef doc = makeLayeredDoc();
    const QByteArray good = saveToMemory(doc);
    // Every pixel entry's samples damaged: only a read that decodes them
    // can notice.
    const QByteArray damaged = rewrite(good, [](zip_t *zip) {
        for (const char *name : {"layers/0/image.px", "layers/1/image.px", "layers/1/mask.px", "layers/2/image.px",
                                 "composite.px", "thumbnail.px"})
            replaceEntry(zip, name, QByteArray("ZNPX garbage"));
    });
    ZNDocRef read = nullptr;
    ASSERT_EQ(readMemory(damaged, kZNImageFormatPreviewStructureOnly, &read), 0);
    ASSERT_EQ(ZNDocGetLayerCount(read), 3);
    EXPECT_EQ(layerName(read, 0), QStringLiteral("Background"));
    EXPECT_EQ(layerName(read, 2), QStringLiteral("Glow"));
    for (CFIndex i = 0; i < 3; ++i)
        EXPECT_EQ(ZNLayerGetImage(ZNDocGetLayerAtIndex(read, i)), nullptr);
    EXPECT_TRUE(ZNLayerGetBounds(ZNDocGetLayerAtIndex(read, 1)) == (ZNRect{10, 8, 50, 30}));
    // What the editor builds its layers from: blend, opacity, smart items
    // and the settings.
    EXPECT_EQ(ZNLayerGetOpacity(ZNDocGetLayerAtIndex(read, 1)), 128);
    EXPECT_NE(ZNLayerGetSmartItems(ZNDocGetLayerAtIndex(read, 1)), nullptr);
    EXPECT_NE(ZNDocGetPhotoSettings(read), nullptr);
    EXPECT_EQ(ZNDocGetCompositeImage(read), nullptr);
    ZNDocRelease(read);
    read = reinterpret_cast<ZNDocRef>(1);
    EXPECT_EQ(readMemory(damaged, 0, &read), 1003);
    EXPECT_EQ(read, nullptr);
    ZNDocRelease(doc);
}

TEST(ZNDocNative, PreviewTypesGiveWhatTheyAskFor)
{
    ZNDocRef doc = makeLayeredDoc();
    const QByteArray bytes = saveToMemory(doc);
    ZNDocRef read = nullptr;

    ASSERT_EQ(readMemory(bytes, kZNImageFormatPreviewCompositeOnly, &read), 0);
    EXPECT_EQ(ZNDocGetLayerCount(read), 0);
    EXPECT_TRUE(sameImage(ZNDocGetCompositeImage(read), ZNDocGetCompositeImage(doc)));
    ZNDocRelease(read);

    ASSERT_EQ(readMemory(bytes, kZNImageFormatPreviewThumbnail, &read), 0);
    EXPECT_EQ(ZNDocGetLayerCount(read), 0);
    ASSERT_NE(ZNDocGetThumbnail(read), nullptr);
    EXPECT_EQ(ZNImageGetWidth(ZNDocGetThumbnail(read)), 96);  // never enlarged
    ZNDocRelease(read);

    ASSERT_EQ(readMemory(bytes, kZNImageFormatPreviewBest, &read, 48), 0);
    ASSERT_EQ(ZNDocGetPreviewCount(read), 1);
    EXPECT_EQ(ZNImageGetWidth(ZNDocGetPreviewAtIndex(read, 0)), 48);
    EXPECT_EQ(ZNDocGetLayerCount(read), 0);
    ZNDocRelease(read);

    ASSERT_EQ(readMemory(bytes, 0, &read, 0, true), 0);
    EXPECT_EQ(ZNDocGetLayerCount(read), 0);
    EXPECT_EQ(ZNDocGetCompositeImage(read), nullptr);
    EXPECT_EQ(ZNMetaDataGetRating(ZNDocGetMetaData(read)), 4);
    EXPECT_TRUE(ZNDocGetBounds(read) == (ZNRect{0, 0, 96, 64}));
    ZNDocRelease(read);
    ZNDocRelease(doc);
}

TEST(ZNDocNative, StoredPreviewAndThumbnailServeLargeDocuments)
{
    // Wider than the stored preview, cheap in 8 bits.
    const ZNRect bounds{0, 0, 2100, 40};
    ZNDocRef doc = ZNDocCreateWithParams(bounds, kZNImageModelRGB, 8, 3, kZNDocDensityUnitInch, 72, 72);
    ZNLayerRef layer = ZNDocAddLayerParams(doc, nullptr, bounds, 1, 0, 0, -1);
    ZNImageRef image = makeImage(bounds, 8, 3, false, 9);
    ZNLayerSetImage(layer, image);
    const QByteArray bytes = saveToMemory(doc);
    ZNDocRef read = nullptr;

    struct Case {
        int previewTypes;
        int32_t box;
        int32_t width;  // of the preview
    } cases[] = {
        {kZNImageFormatPreviewEmbedded, 0, 2048},
        {kZNImageFormatPreviewEmbeddedOnly, 1024, 1024},
        {kZNImageFormatPreviewBest, 1000, 1000},
        {kZNImageFormatPreviewBest, 0, 2100},  // full size: the picture itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.previewTypes * 10000 + c.box);
        ASSERT_EQ(readMemory(bytes, c.previewTypes, &read, c.box), 0);
        ASSERT_EQ(ZNDocGetPreviewCount(read), 1);
        EXPECT_EQ(ZNImageGetWidth(ZNDocGetPreviewAtIndex(read, 0)), c.width);
        ZNDocRelease(read);
    }
    ASSERT_EQ(readMemory(bytes, kZNImageFormatPreviewThumbnail, &read), 0);
    ASSERT_NE(ZNDocGetThumbnail(read), nullptr);
    EXPECT_EQ(ZNImageGetWidth(ZNDocGetThumbnail(read)), 160);
    ZNDocRelease(read);
    ZNImageRelease(image);
    ZNDocRelease(doc);
}

// --- Versions and damage ---------------------------------------------------------------

TEST(ZNDocNative, OlderAndSameMajorVersionsReadIgnoringWhatIsUnknown)
{
    ZNDocRef doc = makeLayeredDoc();
    const QByteArray bytes = saveToMemory(doc);
    QJsonObject manifest = manifestOf(bytes);
    manifest.insert(QStringLiteral("formatVersion"), QStringLiteral("1.9"));
    manifest.insert(QStringLiteral("annotations"), QJsonArray{1, 2});
    QJsonObject document = manifest.value(QStringLiteral("document")).toObject();
    document.insert(QStringLiteral("futureField"), QStringLiteral("x"));
    manifest.insert(QStringLiteral("document"), document);
    QByteArray newer = withManifest(bytes, manifest);
    newer = rewrite(newer, [](zip_t *zip) { replaceEntry(zip, "extras/notes.txt", QByteArray("later")); });
    ZNDocRef read = nullptr;
    ASSERT_EQ(readMemory(newer, 0, &read), 0);
    expectSameDocument(doc, read, 0);
    ZNDocRelease(read);
    ZNDocRelease(doc);
}

struct Broken {
    const char *name;
    std::function<QByteArray(const QByteArray &)> damage;
    int code;
};

class ZNDocNativeBroken : public testing::TestWithParam<Broken>
{
};

// The pixel entry's header with one field changed.
QByteArray patchedHeader(const QByteArray &entry, int offset, uint32_t value)
{
    QByteArray out = entry;
    qToLittleEndian<uint32_t>(value, reinterpret_cast<uint8_t *>(out.data()) + offset);
    return out;
}

QByteArray patchEntry(const QByteArray &archive, const char *name,
                      const std::function<QByteArray(const QByteArray &)> &patch)
{
    const QByteArray patched = patch(entryOf(archive, name));
    return rewrite(archive, [&](zip_t *zip) { replaceEntry(zip, name, patched); });
}

QByteArray withLayer0Image(const QByteArray &archive, const std::function<void(QJsonObject &)> &edit)
{
    QJsonObject manifest = manifestOf(archive);
    QJsonArray layers = manifest.value(QStringLiteral("layers")).toArray();
    QJsonObject layer = layers[0].toObject();
    QJsonObject image = layer.value(QStringLiteral("image")).toObject();
    edit(image);
    layer.insert(QStringLiteral("image"), image);
    layers[0] = layer;
    manifest.insert(QStringLiteral("layers"), layers);
    return withManifest(archive, manifest);
}

TEST_P(ZNDocNativeBroken, GivesItsCodeAndNoDocument)
{
    ZNDocRef doc = makeLayeredDoc();
    const QByteArray damaged = GetParam().damage(saveToMemory(doc));
    ZNDocRef read = reinterpret_cast<ZNDocRef>(1);
    EXPECT_EQ(readMemory(damaged, 0, &read), GetParam().code);
    EXPECT_EQ(read, nullptr);
    ZNDocRelease(doc);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ZNDocNativeBroken,
    testing::Values(
        Broken{"Truncated", [](const QByteArray &a) { return a.left(a.size() / 2); }, 1003},
        Broken{"NewerMajor",
               [](const QByteArray &a) {
                   QJsonObject m = manifestOf(a);
                   m.insert(QStringLiteral("formatVersion"), QStringLiteral("2.0"));
                   return withManifest(a, m);
               },
               1025},
        Broken{"NoVersion",
               [](const QByteArray &a) {
                   QJsonObject m = manifestOf(a);
                   m.remove(QStringLiteral("formatVersion"));
                   return withManifest(a, m);
               },
               1003},
        Broken{"ManifestNotJson",
               [](const QByteArray &a) {
                   return rewrite(a, [](zip_t *zip) { replaceEntry(zip, "manifest.json", QByteArray("{\"format")); });
               },
               1003},
        Broken{"MissingLayerImage",
               [](const QByteArray &a) {
                   return rewrite(a, [](zip_t *zip) { zip_delete(zip, zip_uint64_t(zip_name_locate(zip, "layers/2/image.px", 0))); });
               },
               1003},
        Broken{"MissingSmartItem",
               [](const QByteArray &a) {
                   return rewrite(a, [](zip_t *zip) { zip_delete(zip, zip_uint64_t(zip_name_locate(zip, "layers/1/smart-1.bin", 0))); });
               },
               1003},
        Broken{"MimeTypeNotFirst",
               [](const QByteArray &a) {
                   return rewrite(a, [](zip_t *zip) {
                       zip_delete(zip, 0);
                       replaceEntry(zip, "mimetype", QByteArray(kZNDocNativeMimeType));
                   });
               },
               1003},
        // The header claims another width than the manifest.
        Broken{"HeaderWidthDiffers",
               [](const QByteArray &a) {
                   return patchEntry(a, "layers/0/image.px", [](const QByteArray &e) { return patchedHeader(e, 8, 95); });
               },
               1003},
        // The header claims more bytes than the samples take.
        Broken{"HeaderSizeLies",
               [](const QByteArray &a) {
                   return patchEntry(a, "layers/0/image.px",
                                     [](const QByteArray &e) { return patchedHeader(e, 20, 96 * 64 * 6 + 2); });
               },
               1003},
        // Manifest and header agree on a huge image that the few bytes
        // cannot hold: refused before anything is allocated.
        Broken{"HugeDeclaredImage",
               [](const QByteArray &a) {
                   QByteArray b = patchEntry(a, "layers/0/image.px", [](const QByteArray &e) {
                       QByteArray p = patchedHeader(e, 8, 16000);
                       p = patchedHeader(p, 12, 16000);
                       qToLittleEndian<uint64_t>(uint64_t(16000) * 16000 * 6, reinterpret_cast<uint8_t *>(p.data()) + 20);
                       return p;
                   });
                   return withLayer0Image(b, [](QJsonObject &image) {
                       image.insert(QStringLiteral("bounds"), QJsonArray{0, 0, 16000, 16000});
                   });
               },
               1003},
        // A band whose data inflate to fewer bytes than declared.
        Broken{"BandTooShort",
               [](const QByteArray &a) {
                   return patchEntry(a, "composite.px", [](const QByteArray &e) {
                       // One band: header, size table, deflate stream; a
                       // stream of one stored block of 36000 bytes (the
                       // samples take 36864) instead.
                       QByteArray p = e.left(36 + 4);
                       QByteArray block("\x01\xa0\x8c\x5f\x73", 5);
                       block.append(QByteArray(36000, '\x11'));
                       qToLittleEndian<uint32_t>(uint32_t(block.size()), reinterpret_cast<uint8_t *>(p.data()) + 36);
                       return p + block;
                   });
               },
               1003},
        Broken{"RecordPlanesDiffer",
               [](const QByteArray &a) {
                   return withLayer0Image(a, [](QJsonObject &image) { image.insert(QStringLiteral("planes"), 4); });
               },
               1003}),
    [](const testing::TestParamInfo<Broken> &info) { return info.param.name; });

TEST(ZNDocNative, TypeIsKnownByContentNotName)
{
    ZNDocRef doc = makeLayeredDoc();
    const QByteArray bytes = saveToMemory(doc);
    EXPECT_TRUE(ZNDocNativeIsNativeData(bytes.constData(), size_t(bytes.size())));
    CFDataRef d = data(bytes);
    ZNImageFormatType type = 0;
    EXPECT_EQ(ZNImageFormatTypeFromData(d, &type), 0);
    EXPECT_EQ(type, kZNImageFormatTypeZNPhoto);
    CFRelease(d);
    // Any other zip is not one.
    QByteArray other = rewrite(bytes, [](zip_t *zip) {
        zip_delete(zip, 0);
    });
    EXPECT_FALSE(ZNDocNativeIsNativeData(other.constData(), size_t(other.size())));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("named.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ZNDocRef read = nullptr;
    ASSERT_EQ(ZNImageFormatCreateDocFromFile(path, nullptr, nullptr, &read), 0);
    EXPECT_EQ(ZNDocGetLayerCount(read), 3);
    EXPECT_EQ(ZNCFStringToQString(ZNDocGetName(read)), QStringLiteral("Harbour at dusk"));
    ZNDocRelease(read);
    ZNDocRelease(doc);
}

// --- Failed and cancelled writes ---------------------------------------------------------

int cancelWhileWriting(ZNProgressRef progress, ZNProgressCmdType command, void *)
{
    if (command == kZNProgressCmdUpdateStage && ZNProgressGetStageName(progress) == QLatin1String("Writing"))
        ZNProgressSetCancel(progress, true);
    return 0;
}

TEST(ZNDocNative, FailedOrCancelledWriteLeavesNothing)
{
    QTemporaryDir dir;
    ZNDocRef doc = makeLayeredDoc();
    ZNProgressRef progress = ZNProgressCreate();
    ZNProgressAddCB(progress, cancelWhileWriting, nullptr);
    CFURLRef url = ZNDocCreateURLForPath(dir.filePath(QStringLiteral("a.znphoto")));
    EXPECT_EQ(ZNImageFormatSaveDoc(url, kZNImageFormatTypeZNPhoto, nullptr, doc, progress), 1007);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    ZNProgressSetCancel(progress, false);
    EXPECT_EQ(ZNImageFormatSaveDocToStream(stream, kZNImageFormatTypeZNPhoto, nullptr, doc, progress), 1007);
    EXPECT_EQ(CFDataGetLength(ZNStreamGetData(stream)), 0);
    ZNStreamRelease(stream);
    CFRelease(url);
    ZNProgressRemoveCB(progress, cancelWhileWriting, nullptr);
    ZNProgressRelease(progress);

    // The archive is complete but cannot take the target's place (a
    // folder is there): the temporary file goes again.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.znphoto")));
    url = ZNDocCreateURLForPath(dir.filePath(QStringLiteral("taken.znphoto")));
    EXPECT_NE(ZNImageFormatSaveDoc(url, kZNImageFormatTypeZNPhoto, nullptr, doc, nullptr), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    CFRelease(url);

    // A document without any pixels is refused.
    ZNDocRef empty = ZNDocCreate();
    stream = ZNStreamCreateForData(nullptr);
    EXPECT_EQ(ZNImageFormatSaveDocToStream(stream, kZNImageFormatTypeZNPhoto, nullptr, empty, nullptr), 1005);
    ZNStreamRelease(stream);
    ZNDocRelease(empty);
    ZNDocRelease(doc);
}

} // namespace
