// Layered PSD and PSB files: what the writer puts out comes back through
// the reader (and through independent readers when they are installed),
// hand-made files of what this library does not write are reported as
// they are, and damaged files give an error and no document.

#include "platform/document/ZNImageFormatPSD.h"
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
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMask.h"
#include "platform/document/ZNMetaData.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <zlib.h>

#include <vector>

namespace {

constexpr uint32_t fourCC(const char *s)
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8
           | uint32_t(uint8_t(s[3]));
}

// Noise with runs in it, so that PackBits writes both kinds of spans.
uint32_t sampleAt(int x, int y, int plane, int seed, int maxValue)
{
    if ((x / 7 + y) % 3 == 0)
        return uint32_t(maxValue / (plane + 2));
    uint32_t h = uint32_t(x * 73856093) ^ uint32_t(y * 19349663) ^ uint32_t((plane + 1) * 83492791) ^ uint32_t(seed);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return (h >> 7) % uint32_t(maxValue + 1);
}

ZNImageRef makeImage(const ZNRect &bounds, int depth, int planes, bool alpha, int seed)
{
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(bounds, depth, planes, planes == 1 ? kZNImageModelGray : kZNImageModelRGB, alpha ? 1 : 0,
                             0, &image);
    const int maxValue = depth == 16 ? 65535 : 255;
    ZNImageAccess access(image);
    for (int y = 0; y < bounds.height; ++y) {
        uint8_t *row = access.ReadWriteRow(bounds.y + y, bounds.x, bounds.width);
        for (int x = 0; x < bounds.width; ++x)
            for (int p = 0; p < planes; ++p) {
                const uint32_t v = sampleAt(x, y, p, seed, maxValue);
                if (depth == 16)
                    reinterpret_cast<uint16_t *>(row)[size_t(x) * planes + p] = uint16_t(v);
                else
                    row[size_t(x) * planes + p] = uint8_t(v);
            }
    }
    return image;
}

QByteArray pixelsOf(ZNImageRef image)
{
    if (!image)
        return QByteArray();
    QByteArray b(qsizetype(ZNImageGetRowBytes(image) * ZNImageGetHeight(image)), 0);
    ZNImageRead(image, ZNImageGetBounds(image), 0, -1, b.data(), 0);
    return b;
}

QByteArray iccOf(ZNColorProfileRef profile)
{
    CFDataRef data = ZNColorProfileCopyICCData(profile);
    const QByteArray b = ZNCFDataToByteArray(data);
    if (data)
        CFRelease(data);
    return b;
}

struct LayerSpec {
    const char *name;
    ZNRect bounds;
    uint32_t blend;
    int opacity;
    bool visible;
};

const LayerSpec kLayers[] = {
    {"Background", ZNRect{0, 0, 61, 37}, fourCC("norm"), 255, true},
    {"Ombre \xC3\xA9t\xC3\xA9 \xE2\x98\x80", ZNRect{-5, 4, 30, 20}, fourCC("mul "), 128, false},
    {"Light", ZNRect{20, 10, 50, 40}, fourCC("scrn"), 77, true},
};

struct DocSpec {
    int depth = 8;
    int layers = 1;
    bool masks = false;
    bool alpha = false;
    int type = kZNImageFormatTypePSD;
};

// A document as the exporter builds one: layers bottom first, their
// masks, the composite, a profile and a resolution in centimetres.
ZNDocRef makeDoc(const DocSpec &spec)
{
    const ZNRect bounds{0, 0, 61, 37};
    const int planes = spec.alpha ? 4 : 3;
    ZNDocRef doc = ZNDocCreateWithParams(bounds, kZNImageModelRGB, spec.depth, planes, kZNDocDensityUnitCentimeter,
                                         118.0, 59.0);
    for (int i = 0; i < spec.layers; ++i) {
        const LayerSpec &l = kLayers[i];
        ZNImageRef image = makeImage(l.bounds, spec.depth, planes, spec.alpha, i);
        CFStringRef name = ZNCFStringCreateFromQString(QString::fromUtf8(l.name));
        ZNLayerRef layer = ZNLayerCreateWithParams(name, kZNImageModelRGB, spec.depth, l.bounds, spec.alpha, 0);
        CFRelease(name);
        ZNLayerSetImage(layer, image);
        ZNLayerSetBlend(layer, l.blend);
        ZNLayerSetOpacity(layer, l.opacity);
        ZNLayerSetVisible(layer, l.visible);
        if (spec.masks) {
            const ZNRect m{l.bounds.x + 2, l.bounds.y + 1, l.bounds.width - 3, l.bounds.height - 2};
            ZNImageRef mask = makeImage(m, spec.depth, 1, false, 40 + i);
            ZNLayerCreateLayerMask2(layer, mask);
            ZNMaskSetEnabled(ZNLayerGetLayerMask(layer), i != 1);
            ZNImageRelease(mask);
        }
        ZNDocAddLayer(doc, layer, -1, 0);
        ZNLayerRelease(layer);
        ZNImageRelease(image);
    }
    ZNImageRef composite = makeImage(bounds, spec.depth, planes, spec.alpha, 99);
    ZNDocSetCompositeImage(doc, composite);
    ZNImageRelease(composite);
    ZNColorProfileRef profile = ZNColorProfileCreateStandard(fourCC("1998"));
    ZNDocSetColorProfile(doc, profile);
    ZNColorProfileRelease(profile);
    return doc;
}

ZNDocRef readBack(const QString &path, int previewTypes = 0, int size = 0)
{
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetPreviewTypes(options, previewTypes);
    ZNImageFormatOptionsSetRequestedPreviewSize(options, size, size);
    ZNDocRef doc = nullptr;
    const int code = ZNImageFormatCreateDocFromFile(path, nullptr, options, &doc);
    ZNImageFormatOptionsRelease(options);
    EXPECT_EQ(code, 0) << path.toStdString();
    return doc;
}

int save(ZNDocRef doc, const QString &path, int type, ZNProgressRef progress = nullptr)
{
    CFURLRef url = ZNDocCreateURLForPath(path);
    const int code = ZNImageFormatSaveDoc(url, type, nullptr, doc, progress);
    CFRelease(url);
    return code;
}

void expectSameLayers(ZNDocRef written, ZNDocRef read, bool pixels)
{
    ASSERT_EQ(ZNDocGetLayerCount(read), ZNDocGetLayerCount(written));
    for (CFIndex i = 0; i < ZNDocGetLayerCount(written); ++i) {
        SCOPED_TRACE(i);
        ZNLayerRef a = ZNDocGetLayerAtIndex(written, i), b = ZNDocGetLayerAtIndex(read, i);
        EXPECT_EQ(ZNCFStringToQString(ZNLayerGetName(b)), ZNCFStringToQString(ZNLayerGetName(a)));
        EXPECT_EQ(ZNLayerGetBounds(b), ZNLayerGetBounds(a));
        EXPECT_EQ(ZNLayerGetBlend(b), ZNLayerGetBlend(a));
        EXPECT_EQ(ZNLayerGetOpacity(b), ZNLayerGetOpacity(a));
        EXPECT_EQ(ZNLayerGetVisible(b), ZNLayerGetVisible(a));
        if (!pixels) {
            EXPECT_EQ(ZNLayerGetImage(b), nullptr);
            continue;
        }
        EXPECT_EQ(ZNImageGetBounds(ZNLayerGetImage(b)), ZNImageGetBounds(ZNLayerGetImage(a)));
        EXPECT_EQ(ZNImageGetTransparency(ZNLayerGetImage(b)), ZNImageGetTransparency(ZNLayerGetImage(a)));
        EXPECT_TRUE(pixelsOf(ZNLayerGetImage(b)) == pixelsOf(ZNLayerGetImage(a)));
        ZNMaskRef ma = ZNLayerGetLayerMask(a), mb = ZNLayerGetLayerMask(b);
        ASSERT_EQ(mb != nullptr, ma != nullptr);
        if (ma) {
            EXPECT_EQ(ZNMaskGetBounds(mb), ZNMaskGetBounds(ma));
            EXPECT_EQ(ZNMaskGetEnabled(mb), ZNMaskGetEnabled(ma));
            EXPECT_TRUE(pixelsOf(ZNMaskGetImage(mb)) == pixelsOf(ZNMaskGetImage(ma)));
        }
    }
}

// --- Round trips ----------------------------------------------------------------------

TEST(ZNImageFormatPSD, RoundTripTable)
{
    QTemporaryDir dir;
    for (int type : {kZNImageFormatTypePSD, kZNImageFormatTypePSB})
        for (int depth : {8, 16})
            for (int layers : {1, 3})
                for (bool masks : {false, true})
                    for (bool alpha : {false, true}) {
                        const DocSpec spec{depth, layers, masks, alpha, type};
                        SCOPED_TRACE(testing::Message() << "type " << type << " depth " << depth << " layers "
                                                        << layers << " masks " << masks << " alpha " << alpha);
                        ZNDocRef doc = makeDoc(spec);
                        // The type decides the format, never the name.
                        const QString path = dir.filePath(QStringLiteral("export.temp"));
                        ASSERT_EQ(save(doc, path, type), 0);
                        QFile file(path);
                        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                        EXPECT_EQ(file.read(6), QByteArray("8BPS\0", 5) + char(type == kZNImageFormatTypePSB ? 2 : 1));
                        file.close();

                        ZNDocRef read = readBack(path);
                        ASSERT_NE(read, nullptr);
                        EXPECT_EQ(ZNDocGetDepth(read), depth);
                        EXPECT_EQ(ZNDocGetColorSpaceType(read), kZNImageModelRGB);
                        EXPECT_EQ(ZNDocGetImagePlanes(read), alpha ? 4 : 3);
                        EXPECT_EQ(ZNDocGetStatus(read), 0);
                        expectSameLayers(doc, read, true);
                        EXPECT_TRUE(pixelsOf(ZNDocGetCompositeImage(read)) == pixelsOf(ZNDocGetCompositeImage(doc)));
                        EXPECT_EQ(iccOf(ZNDocGetColorProfile(read)), iccOf(ZNDocGetColorProfile(doc)));
                        EXPECT_EQ(ZNDocGetDensityUnit(read), kZNDocDensityUnitCentimeter);
                        EXPECT_NEAR(ZNDocGetDensityX(read), 118.0, 0.001);
                        EXPECT_NEAR(ZNDocGetDensityY(read), 59.0, 0.001);
                        ZNDocRelease(read);
                        ZNDocRelease(doc);
                    }
}

// Layers deeper or shallower than the document are written in its depth,
// row by row; option 2 writes 8 bits.
TEST(ZNImageFormatPSD, WritesInTheDocumentDepth)
{
    QTemporaryDir dir;
    ZNDocRef doc = makeDoc(DocSpec{16, 2, true, true});
    ZNDocSetOptions(doc, 2);
    const QString path = dir.filePath(QStringLiteral("eight.psd"));
    ASSERT_EQ(save(doc, path, kZNImageFormatTypePSD), 0);
    ZNDocRef read = readBack(path);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ZNDocGetDepth(read), 8);
    ZNImageRef expected = nullptr;
    ASSERT_EQ(ZNImageConvertToDepth(ZNLayerGetImage(ZNDocGetLayerAtIndex(doc, 1)), 8, &expected), 0);
    EXPECT_TRUE(pixelsOf(ZNLayerGetImage(ZNDocGetLayerAtIndex(read, 1))) == pixelsOf(expected));
    ZNImageRelease(expected);
    ZNDocRelease(read);
    ZNDocRelease(doc);
}

TEST(ZNImageFormatPSD, MetadataAndSmartPhotoSettingsComeBack)
{
    QTemporaryDir dir;
    ZNDocRef doc = makeDoc(DocSpec{8, 1});
    ZNMetaDataRef meta = ZNMetaDataCreate();
    CFStringRef make = ZNCFStringCreateFromQString(QStringLiteral("Maker"));
    ZNMetaDataSetMake(meta, make);
    CFRelease(make);
    const QByteArray packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                              "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                              "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:City='Lyon'/>"
                              "</rdf:RDF></x:xmpmeta>";
    CFDataRef xmp = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(packet.constData()), packet.size());
    ASSERT_EQ(ZNMetaDataSetRawXMP(meta, xmp, kZNMetaDataRawXMPForFile), 0);
    CFRelease(xmp);
    ZNDocSetMetaData(doc, meta);
    ZNMetaDataRelease(meta);
    const QByteArray archive("settings archive");
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(archive.constData()), archive.size());
    CFStringRef version = ZNCFStringCreateFromQString(QStringLiteral("3.1"));
    ZNDocPhotoSettingsRef settings = ZNDocPhotoSettingsCreate(data, version, 1000.0);
    ZNDocSetPhotoSettings(doc, settings);
    ZNDocSetSmartPhoto(doc, true);
    ZNDocPhotoSettingsRelease(settings);
    CFRelease(version);
    CFRelease(data);

    const QString path = dir.filePath(QStringLiteral("meta.psb"));
    ASSERT_EQ(save(doc, path, kZNImageFormatTypePSB), 0);
    ZNDocRef read = readBack(path);
    ASSERT_NE(read, nullptr);
    CFStringRef readMake = ZNMetaDataGetMakeCopy(ZNDocGetMetaData(read));
    EXPECT_EQ(ZNCFStringToQString(readMake), QStringLiteral("Maker"));
    if (readMake)
        CFRelease(readMake);
    CFDataRef source = ZNMetaDataGetRawXMP(ZNDocGetMetaData(read), kZNMetaDataRawXMPSource);
    EXPECT_TRUE(ZNCFDataToByteArray(source).contains("Lyon"));
    EXPECT_TRUE(ZNDocGetSmartPhoto(read));
    ASSERT_NE(ZNDocGetPhotoSettings(read), nullptr);
    EXPECT_EQ(ZNCFDataToByteArray(ZNDocPhotoSettingsGetData(ZNDocGetPhotoSettings(read))), archive);
    ZNDocRelease(read);
    ZNDocRelease(doc);
}

// A document without layers is written with its picture as the one layer.
TEST(ZNImageFormatPSD, PictureWithoutLayersBecomesTheLayer)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(ZNRect{0, 0, 40, 30}, 16, 4, true, 3);
    ZNDocRef doc = ZNDocCreateWithParams(ZNRect{0, 0, 40, 30}, kZNImageModelRGB, 16, 4, kZNDocDensityUnitInch, 300, 300);
    ZNDocSetCompositeImage(doc, image);
    const QString path = dir.filePath(QStringLiteral("flat.psd"));
    ASSERT_EQ(save(doc, path, kZNImageFormatTypePSD), 0);
    ZNDocRef read = readBack(path);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(ZNDocGetLayerCount(read), 1);
    EXPECT_TRUE(pixelsOf(ZNLayerGetImage(ZNDocGetLayerAtIndex(read, 0))) == pixelsOf(image));
    EXPECT_TRUE(pixelsOf(ZNDocGetCompositeImage(read)) == pixelsOf(image));
    ZNDocRelease(read);
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

TEST(ZNImageFormatPSD, StreamGetsTheSameFile)
{
    QTemporaryDir dir;
    ZNDocRef doc = makeDoc(DocSpec{16, 3, true, true});
    const QString path = dir.filePath(QStringLiteral("on-disk.psd"));
    ASSERT_EQ(save(doc, path, kZNImageFormatTypePSD), 0);
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    ASSERT_EQ(ZNImageFormatSaveDocToStream(stream, kZNImageFormatTypePSD, nullptr, doc, nullptr), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ZNCFDataToByteArray(ZNStreamGetData(stream)) == file.readAll());
    ZNStreamRelease(stream);
    ZNDocRelease(doc);
}

// --- Limits, cancel, full disk --------------------------------------------------------

TEST(ZNImageFormatPSD, SideLimitsOfEachVersion)
{
    QTemporaryDir dir;
    const struct {
        int width;
        int type;
        int code;
    } cases[] = {
        {30000, kZNImageFormatTypePSD, 0},
        {30001, kZNImageFormatTypePSD, 1029},
        {30001, kZNImageFormatTypePSB, 0},
        {300001, kZNImageFormatTypePSB, 1029},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " type " << c.type);
        // A thin document keeps the test small.
        const ZNRect bounds{0, 0, c.width, 2};
        ZNImageRef image = nullptr;
        ASSERT_EQ(ZNImageCreateWithParams2(bounds, 8, 3, kZNImageModelRGB, &image), 0);
        ZNDocRef doc = ZNDocCreateWithParams(bounds, kZNImageModelRGB, 8, 3, kZNDocDensityUnitInch, 72, 72);
        ZNDocSetCompositeImage(doc, image);
        const QString path = dir.filePath(QStringLiteral("wide"));
        EXPECT_EQ(save(doc, path, c.type), c.code);
        EXPECT_EQ(QFile::exists(path), c.code == 0);
        if (c.code == 0) {
            ZNDocRef read = readBack(path, kZNImageFormatPreviewStructureOnly);
            EXPECT_EQ(ZNDocGetBounds(read), bounds);
            ZNDocRelease(read);
        }
        QFile::remove(path);
        ZNDocRelease(doc);
        ZNImageRelease(image);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

int cancelWhileWriting(ZNProgressRef progress, ZNProgressCmdType command, void *)
{
    if (command == kZNProgressCmdUpdateStage && ZNProgressGetStageName(progress) == QLatin1String("Writing"))
        ZNProgressSetCancel(progress, true);
    return 0;
}

TEST(ZNImageFormatPSD, CancelledWriteLeavesNoFile)
{
    QTemporaryDir dir;
    ZNDocRef doc = makeDoc(DocSpec{16, 3, true});
    for (int type : {kZNImageFormatTypePSD, kZNImageFormatTypePSB}) {
        ZNProgressRef progress = ZNProgressCreate();
        ZNProgressAddCB(progress, cancelWhileWriting, nullptr);
        EXPECT_EQ(save(doc, dir.filePath(QStringLiteral("out.psd")), type, progress), 1007);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        ZNProgressRemoveCB(progress, cancelWhileWriting, nullptr);
        ZNProgressRelease(progress);
    }
    ZNDocRelease(doc);
}

TEST(ZNImageFormatPSD, FullDiskGives112AndNoFile)
{
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    ZNDocRef doc = makeDoc(DocSpec{16, 3, true, true});
    EXPECT_EQ(save(doc, dir.filePath(QStringLiteral("full.psd")), kZNImageFormatTypePSD), 112);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ZNDocRelease(doc);
    umount(mountPoint.constData());
}

// --- Reads of parts -------------------------------------------------------------------

TEST(ZNImageFormatPSD, PreviewTypes)
{
    QTemporaryDir dir;
    ZNDocRef doc = makeDoc(DocSpec{16, 3, true, true});
    const QString path = dir.filePath(QStringLiteral("p.psd"));
    ASSERT_EQ(save(doc, path, kZNImageFormatTypePSD), 0);

    ZNDocRef structure = readBack(path, kZNImageFormatPreviewStructureOnly);
    ASSERT_NE(structure, nullptr);
    expectSameLayers(doc, structure, false);
    EXPECT_EQ(ZNDocGetCompositeImage(structure), nullptr);
    ZNDocRelease(structure);

    ZNDocRef best = readBack(path, kZNImageFormatPreviewBest, 20);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(ZNDocGetLayerCount(best), 0);
    ASSERT_EQ(ZNDocGetPreviewCount(best), 1);
    EXPECT_EQ(ZNImageGetWidth(ZNDocGetPreviewAtIndex(best, 0)), 20);
    ZNDocRelease(best);

    ZNDocRef thumb = readBack(path, kZNImageFormatPreviewThumbnail);
    ASSERT_NE(thumb, nullptr);
    ASSERT_NE(ZNDocGetThumbnail(thumb), nullptr);
    EXPECT_EQ(ZNImageGetDepth(ZNDocGetThumbnail(thumb)), 8) << "the JPEG thumbnail resource";
    EXPECT_EQ(ZNImageGetWidth(ZNDocGetThumbnail(thumb)), 160);
    ZNDocRelease(thumb);

    ZNDocRef composite = readBack(path, kZNImageFormatPreviewCompositeOnly);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(ZNDocGetLayerCount(composite), 0);
    EXPECT_TRUE(pixelsOf(ZNDocGetCompositeImage(composite)) == pixelsOf(ZNDocGetCompositeImage(doc)));
    ZNDocRelease(composite);
    ZNDocRelease(doc);
}

// --- Hand-made files ------------------------------------------------------------------

// Big-endian bytes of a file put together by hand.
struct Bytes {
    QByteArray b;
    Bytes &u8(uint8_t v)
    {
        b.append(char(v));
        return *this;
    }
    Bytes &u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Bytes &u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    Bytes &raw(const QByteArray &v)
    {
        b.append(v);
        return *this;
    }
};

struct FixtureLayer {
    ZNRect rect;  // x, y, width, height
    QByteArray name;
    std::vector<std::pair<int16_t, QByteArray>> channels;  // compression field and data
    QByteArray blocks;                                     // tagged blocks
};

QByteArray rawChannel(const QByteArray &samples)
{
    return Bytes().u16(0).raw(samples).b;
}

QByteArray block(const char *key, const QByteArray &data)
{
    return Bytes().raw("8BIM").raw(QByteArray(key, 4)).u32(uint32_t(data.size())).raw(data).b;
}

// A PSD of one version 1 file: header, no resources, the layers, the
// merged picture (its compression field and data).
QByteArray fixture(int mode, int depth, int channels, int width, int height, const std::vector<FixtureLayer> &layers,
                   const QByteArray &merged)
{
    Bytes info;
    info.u16(uint16_t(layers.size()));
    for (const FixtureLayer &l : layers) {
        info.u32(uint32_t(l.rect.y)).u32(uint32_t(l.rect.x)).u32(uint32_t(l.rect.y + l.rect.height));
        info.u32(uint32_t(l.rect.x + l.rect.width)).u16(uint16_t(l.channels.size()));
        for (const auto &c : l.channels)
            info.u16(uint16_t(c.first)).u32(uint32_t(c.second.size()));
        info.raw("8BIMnorm").u8(255).u8(0).u8(8).u8(0);
        Bytes extra;
        extra.u32(0).u32(0).u8(uint8_t(l.name.size())).raw(l.name);
        while ((extra.b.size() - 8) % 4)
            extra.u8(0);
        extra.raw(l.blocks);
        info.u32(uint32_t(extra.b.size())).raw(extra.b);
    }
    for (const FixtureLayer &l : layers)
        for (const auto &c : l.channels)
            info.raw(c.second);
    if (info.b.size() % 2)
        info.u8(0);
    Bytes f;
    f.raw("8BPS").u16(1).raw(QByteArray(6, 0)).u16(uint16_t(channels)).u32(uint32_t(height)).u32(uint32_t(width));
    f.u16(uint16_t(depth)).u16(uint16_t(mode)).u32(0).u32(0);
    if (layers.empty())
        f.u32(0);
    else
        f.u32(uint32_t(info.b.size() + 8)).u32(uint32_t(info.b.size())).raw(info.b).u32(0);
    f.raw(merged);
    return f.b;
}

QByteArray flatSamples(int count, uint8_t value)
{
    return QByteArray(count, char(value));
}

QByteArray rawMerged(int channels, int samples, uint8_t value)
{
    return Bytes().u16(0).raw(flatSamples(channels * samples, value)).b;
}

struct Read {
    int code = 0;
    ZNDocRef doc = nullptr;
    ~Read() { ZNDocRelease(doc); }
};

void readFixture(const QByteArray &bytes, int previewTypes, Read *out)
{
    ZNDocNative::Request request;
    request.previewTypes = previewTypes;
    out->code = ZNDocPSD::readData(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                                   nullptr, request, false, nullptr, &out->doc);
}

FixtureLayer pixelLayer(const char *name, const ZNRect &rect, uint8_t value)
{
    FixtureLayer l{rect, name, {}, {}};
    for (int16_t c : {0, 1, 2})
        l.channels.emplace_back(c, rawChannel(flatSamples(rect.width * rect.height, uint8_t(value + c))));
    return l;
}

TEST(ZNImageFormatPSD, GroupsAndTextMarkTheDocument)
{
    const ZNRect r{1, 1, 3, 2};
    FixtureLayer divider{ZNRect{}, "</Layer group>", {}, block("lsct", Bytes().u32(3).b)};
    for (int16_t c : {-1, 0, 1, 2})
        divider.channels.emplace_back(c, Bytes().u16(0).b);
    FixtureLayer inside = pixelLayer("Inside", r, 10);
    FixtureLayer folder = divider;
    folder.name = "Group";
    folder.blocks = block("lsct", Bytes().u32(1).raw("8BIMpass").b);
    FixtureLayer text = pixelLayer("Caption", r, 50);
    text.blocks = block("TySh", QByteArray(12, 1));

    const struct {
        const char *what;
        std::vector<FixtureLayer> layers;
        int status;
        std::vector<QByteArray> names;
    } cases[] = {
        {"plain", {inside}, 0, {"Inside"}},
        {"group", {divider, inside, folder}, 1, {"Inside"}},
        {"text", {inside, text}, 1, {"Inside", "Caption"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Read read;
        readFixture(fixture(3, 8, 3, 5, 4, c.layers, rawMerged(3, 20, 7)), 0, &read);
        ASSERT_EQ(read.code, 0);
        EXPECT_EQ(ZNDocGetStatus(read.doc), c.status);
        ASSERT_EQ(ZNDocGetLayerCount(read.doc), CFIndex(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i) {
            ZNLayerRef layer = ZNDocGetLayerAtIndex(read.doc, CFIndex(i));
            EXPECT_EQ(ZNCFStringToQString(ZNLayerGetName(layer)), QString::fromLatin1(c.names[i]));
            // The text layer's own pixels come with it.
            uint8_t pixel[3] = {};
            ZNImageRead(ZNLayerGetImage(layer), ZNRect{2, 2, 1, 1}, 0, -1, pixel, 0);
            EXPECT_EQ(pixel[1], i == 0 ? 11 : 51);
        }
    }
}

TEST(ZNImageFormatPSD, OtherColourModesReportedAsTheyAre)
{
    const struct {
        const char *what;
        int mode, channels, model, planes;
        uint8_t stored, expected;
    } cases[] = {
        {"CMYK (inks stored inverted)", 4, 4, kZNImageModelCMYK, 4, 200, 55},
        {"grey", 1, 1, kZNImageModelGray, 1, 90, 90},
        {"Lab", 9, 3, kZNImageModelLab, 3, 128, 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Read read;
        readFixture(fixture(c.mode, 8, c.channels, 4, 3, {}, rawMerged(c.channels, 12, c.stored)), 0, &read);
        ASSERT_EQ(read.code, 0);
        EXPECT_EQ(ZNDocGetColorSpaceType(read.doc), c.model);
        EXPECT_EQ(ZNDocGetImagePlanes(read.doc), c.planes);
        ZNImageRef image = ZNDocGetCompositeOrFirstLayerImage(read.doc);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(ZNImageGetColorSpaceType(image), c.model);
        uint8_t pixel[4] = {};
        ZNImageRead(image, ZNRect{1, 1, 1, 1}, 0, 0, pixel, 0);
        EXPECT_EQ(pixel[0], c.expected);
    }
    // A 32-bit file keeps its floats.
    Bytes floats;
    floats.u16(0);
    for (int i = 0; i < 3 * 6; ++i)
        floats.u32(0x3f000000);  // 0.5
    Read deep;
    readFixture(fixture(3, 32, 3, 3, 2, {}, floats.b), 0, &deep);
    ASSERT_EQ(deep.code, 0);
    EXPECT_EQ(ZNDocGetDepth(deep.doc), 32);
    float sample = 0;
    ZNImageRead(ZNDocGetCompositeOrFirstLayerImage(deep.doc), ZNRect{2, 1, 1, 1}, 2, 2, &sample, 0);
    EXPECT_EQ(sample, 0.5f);
    // Bitmap files (one bit per pixel) are not read.
    Read bitmap;
    readFixture(fixture(0, 1, 1, 8, 1, {}, rawMerged(1, 1, 0)), 0, &bitmap);
    EXPECT_EQ(bitmap.code, 1025);
    EXPECT_EQ(bitmap.doc, nullptr);
}

// Deflate with and without prediction, as 16-bit files often come.
TEST(ZNImageFormatPSD, DeflatedChannels)
{
    const int width = 5, height = 3;
    std::vector<uint16_t> samples(width * height);
    for (int i = 0; i < width * height; ++i)
        samples[size_t(i)] = uint16_t(i * 4099);
    auto deflated = [&](bool predicted) {
        Bytes plain;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint16_t v = samples[size_t(y * width + x)];
                plain.u16(predicted && x > 0 ? uint16_t(v - samples[size_t(y * width + x - 1)]) : v);
            }
        uLongf size = compressBound(uLong(plain.b.size()));
        QByteArray out(qsizetype(size), 0);
        compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(plain.b.constData()),
                 uLong(plain.b.size()));
        out.resize(qsizetype(size));
        return Bytes().u16(predicted ? 3 : 2).raw(out).b;
    };
    for (bool predicted : {false, true}) {
        SCOPED_TRACE(predicted);
        FixtureLayer l{ZNRect{0, 0, width, height}, "Z", {}, {}};
        for (int16_t c : {0, 1, 2})
            l.channels.emplace_back(c, deflated(predicted));
        Read read;
        readFixture(fixture(3, 16, 3, width, height, {l}, rawMerged(3, width * height * 2, 0)), 0, &read);
        ASSERT_EQ(read.code, 0);
        std::vector<uint16_t> plane(width * height);
        ZNImageRead(ZNLayerGetImage(ZNDocGetLayerAtIndex(read.doc, 0)), ZNRect{0, 0, width, height}, 1, 1,
                    plane.data(), 0);
        EXPECT_EQ(plane, samples);
    }
}

// --- Damaged files --------------------------------------------------------------------

TEST(ZNImageFormatPSD, StructureReadTouchesNoPixelData)
{
    // Channel data whose rows are garbage: only a read of pixels finds out.
    FixtureLayer l = pixelLayer("Broken", ZNRect{0, 0, 4, 2}, 0);
    for (auto &c : l.channels)
        c.second = Bytes().u16(1).u16(1).u16(1).u8(0x85).u8(0x85).b;
    const QByteArray bytes = fixture(3, 8, 3, 4, 2, {l}, rawMerged(3, 8, 0));
    Read structure;
    readFixture(bytes, kZNImageFormatPreviewStructureOnly, &structure);
    ASSERT_EQ(structure.code, 0);
    ASSERT_EQ(ZNDocGetLayerCount(structure.doc), 1);
    EXPECT_EQ(ZNCFStringToQString(ZNLayerGetName(ZNDocGetLayerAtIndex(structure.doc, 0))), QStringLiteral("Broken"));
    EXPECT_EQ(ZNLayerGetBounds(ZNDocGetLayerAtIndex(structure.doc, 0)), (ZNRect{0, 0, 4, 2}));
    Read full;
    readFixture(bytes, 0, &full);
    EXPECT_EQ(full.code, 1003);
    EXPECT_EQ(full.doc, nullptr);
}

TEST(ZNImageFormatPSD, MalformedFilesGive1003AndNoDocument)
{
    const ZNRect r{0, 0, 4, 2};
    FixtureLayer overrun = pixelLayer("Overrun", r, 0);
    // Each row says 3 bytes, and the first makes 128 samples of a row of 4.
    overrun.channels[0].second = Bytes().u16(1).u16(3).u16(3).u8(0x7f).u8(1).u8(2).u8(0x7f).u8(1).u8(2).b;
    FixtureLayer huge = pixelLayer("Huge", ZNRect{0, 0, 30000, 30000}, 0);
    for (auto &c : huge.channels)
        c.second = Bytes().u16(1).raw(QByteArray(60000, 0)).raw(QByteArray(16, char(0x81))).b;
    const QByteArray good = fixture(3, 8, 3, 4, 2, {pixelLayer("Good", r, 0)}, rawMerged(3, 8, 0));

    std::vector<std::pair<const char *, QByteArray>> cases = {
        {"row decodes past its width", fixture(3, 8, 3, 4, 2, {overrun}, rawMerged(3, 8, 0))},
        {"a large layer from a few bytes", fixture(3, 8, 3, 4, 2, {huge}, rawMerged(3, 8, 0))},
        {"merged picture cut short", good.left(good.size() - 1)},
        {"version 3", QByteArray(good).replace(4, 2, QByteArray("\0\3", 2))},
        {"no channels", QByteArray(good).replace(12, 2, QByteArray("\0\0", 2))},
        {"side past the limit", QByteArray(good).replace(18, 4, Bytes().u32(30001).b)},
        {"resources longer than the file", QByteArray(good).replace(30, 4, Bytes().u32(0x7fffffff).b)},
        {"layer count beyond the records", QByteArray(good).replace(42, 2, Bytes().u16(30000).b)},
    };
    // Every cut of a written file.
    ZNDocRef doc = makeDoc(DocSpec{16, 2, true, true});
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    ASSERT_EQ(ZNImageFormatSaveDocToStream(stream, kZNImageFormatTypePSB, nullptr, doc, nullptr), 0);
    const QByteArray written = ZNCFDataToByteArray(ZNStreamGetData(stream));
    ZNStreamRelease(stream);
    ZNDocRelease(doc);
    for (qsizetype cut = 0; cut < written.size(); cut += std::max<qsizetype>(1, written.size() / 97))
        cases.emplace_back("cut", written.left(cut));

    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " (" << c.second.size() << " bytes)");
        Read read;
        readFixture(c.second, 0, &read);
        EXPECT_EQ(read.code, 1003);
        EXPECT_EQ(read.doc, nullptr);
    }
    Read fine;
    readFixture(good, 0, &fine);
    EXPECT_EQ(fine.code, 0);
}

// --- Formats and types ----------------------------------------------------------------

TEST(ZNImageFormatPSD, DescriptorsAndTypes)
{
    CFArrayRef descs = ZNImageFormatGetExportDescsCopy();
    int found = 0;
    for (CFIndex i = 0; i < CFArrayGetCount(descs); ++i) {
        auto desc = static_cast<ZNImageFormatDescRef>(CFArrayGetValueAtIndex(descs, i));
        const int type = ZNImageFormatDescGetType(desc);
        if (type != kZNImageFormatTypePSD && type != kZNImageFormatTypePSB)
            continue;
        ++found;
        EXPECT_EQ(ZNCFStringToQString(ZNImageFormatDescGetDisplayName(desc)),
                  type == kZNImageFormatTypePSD ? QStringLiteral("PSD") : QStringLiteral("PSB"));
        EXPECT_EQ(ZNImageFormatDescGetTransparency(desc), 1);
    }
    CFRelease(descs);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(ZNCFStringToQString(ZNImageFormatGetPreferredExtensionByType(4)), QStringLiteral("psd"));
    EXPECT_EQ(ZNCFStringToQString(ZNImageFormatGetPreferredExtensionByType(7)), QStringLiteral("psb"));
    for (const auto &[path, type] : {std::pair{"/p/a.PSD", 4}, std::pair{"/p/a.psb", 7}}) {
        CFURLRef url = ZNDocCreateURLForPath(QString::fromLatin1(path));
        EXPECT_EQ(ZNImageFormatGetTypeFromPath(url), type);
        CFRelease(url);
    }
    // By content, whatever the name.
    QTemporaryDir dir;
    ZNDocRef doc = makeDoc(DocSpec{});
    for (int type : {kZNImageFormatTypePSD, kZNImageFormatTypePSB}) {
        const QString path = dir.filePath(QStringLiteral("noname"));
        ASSERT_EQ(save(doc, path, type), 0);
        CFURLRef url = ZNDocCreateURLForPath(path);
        ZNImageFormatType found = kZNImageFormatTypeUnknown;
        EXPECT_EQ(ZNImageFormatTypeFromFile(url, &found), 0);
        EXPECT_EQ(found, type);
        CFRelease(url);
    }
    ZNDocRelease(doc);
}

// --- Independent readers ----------------------------------------------------------------

TEST(ZNImageFormatPSD, ImageMagickReadsMergedPictureAndLayers)
{
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (identify.isEmpty() || convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    QTemporaryDir dir;
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        ZNDocRef doc = makeDoc(DocSpec{depth, 3, true, false});
        const QString path = dir.filePath(QStringLiteral("im%1.psd").arg(depth));
        ASSERT_EQ(save(doc, path, kZNImageFormatTypePSD), 0);
        QProcess frames;
        frames.start(identify, {QStringLiteral("-format"), QStringLiteral("%n\\n"), path});
        ASSERT_TRUE(frames.waitForFinished(60000));
        EXPECT_EQ(frames.readAllStandardOutput().split('\n').first().trimmed(), QByteArray("4"))
            << "the merged picture and three layers";
        QProcess merged;
        merged.start(convert, {path + QStringLiteral("[0]"), QStringLiteral("-depth"), QString::number(depth),
                               QStringLiteral("-endian"), QStringLiteral("LSB"), QStringLiteral("rgb:-")});
        ASSERT_TRUE(merged.waitForFinished(60000));
        EXPECT_TRUE(merged.readAllStandardOutput() == pixelsOf(ZNDocGetCompositeImage(doc)));
        ZNDocRelease(doc);
    }
}

TEST(ZNImageFormatPSD, PsdToolsReadsTheLayers)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import psd_tools")});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        GTEST_SKIP() << "psd-tools is not installed";
    QTemporaryDir dir;
    for (int type : {kZNImageFormatTypePSD, kZNImageFormatTypePSB}) {
        SCOPED_TRACE(type);
        ZNDocRef doc = makeDoc(DocSpec{16, 3, true, true, type});
        const QString path = dir.filePath(QStringLiteral("tools.psd"));
        ASSERT_EQ(save(doc, path, type), 0);
        QProcess read;
        read.start(python, {QStringLiteral("-c"),
                            QStringLiteral("import json,sys\nfrom psd_tools import PSDImage\n"
                                           "p = PSDImage.open(sys.argv[1])\n"
                                           "print(json.dumps([[l.name, list(l.bbox), l.opacity, "
                                           "l.blend_mode.value.decode(), l.visible] for l in p]))"),
                            path});
        ASSERT_TRUE(read.waitForFinished(60000));
        const QByteArray out = read.readAllStandardOutput();
        const QJsonArray layers = QJsonDocument::fromJson(out).array();
        ASSERT_EQ(layers.size(), 3) << out.constData() << read.readAllStandardError().constData();
        for (int i = 0; i < 3; ++i) {
            const LayerSpec &l = kLayers[i];
            const QJsonArray got = layers[i].toArray();
            EXPECT_EQ(got[0].toString(), QString::fromUtf8(l.name));
            const QJsonArray box = got[1].toArray();
            const ZNRect &b = l.bounds;
            EXPECT_EQ(box, (QJsonArray{b.x, b.y, b.x + b.width, b.y + b.height})) << out.constData();
            EXPECT_EQ(got[2].toInt(), l.opacity);
            EXPECT_EQ(fourCC(got[3].toString().toLatin1().constData()), l.blend);
            EXPECT_EQ(got[4].toBool(), l.visible);
        }
        ZNDocRelease(doc);
    }
}

} // namespace
