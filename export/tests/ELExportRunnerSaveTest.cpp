// Writing export files: the large-document switch inside the runner, the
// metadata that reaches the file (choices, the source's own XMP, the
// export data), what a failed, cancelled or skipped write leaves, and
// original exports of raw, JPEG and native files.

#include "export/tests/ELExportRunnerStageSupport.h"

#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace {

using namespace ELExportStageTest;

const char kSourceXMP[] =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:exif='http://ns.adobe.com/exif/1.0/'"
    " exif:GPSLatitude='41,51.18N' exif:GPSLongitude='12,29.328E'>"
    "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Unmanaged title</rdf:li></rdf:Alt></dc:title>"
    "<dc:subject><rdf:Bag><rdf:li>xmpword</rdf:li></rdf:Bag></dc:subject>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

struct DocReleaser {
    void operator()(ZNDoc *doc) const { ZNDocRelease(doc); }
};
using OwnedDoc = std::unique_ptr<ZNDoc, DocReleaser>;

OwnedDoc readDoc(const QString &file)
{
    ZNDocRef doc = nullptr;
    ZNImageFormatCreateDocFromFile(file, nullptr, nullptr, &doc);
    return OwnedDoc(doc);
}

// A 16-bit RGBA document of the bounds whose composite is one pixel: big
// enough on paper, nothing to hold in memory.
OwnedDoc paperDoc(int width, int height)
{
    OwnedDoc doc(ZNDocCreateWithParams(ZNRect{0, 0, width, height}, kZNImageModelRGB, 16, 4, 1, 300, 300));
    ZNImageRef pixel = nullptr;
    ZNImageCreateWithParams2(ZNRect{0, 0, 1, 1}, 16, 4, kZNImageModelRGB, 1, 0, &pixel);
    ZNDocSetCompositeImage(doc.get(), pixel);
    ZNImageRelease(pixel);
    return doc;
}

// exiftool's JSON of the file, or an empty object without exiftool.
QJsonObject exiftool(const QString &file, const QStringList &tags)
{
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        return {};
    QProcess process;
    process.start(QStringLiteral("exiftool"), QStringList{QStringLiteral("-j")} + tags + QStringList{file});
    process.waitForFinished(60000);
    const QJsonDocument json = QJsonDocument::fromJson(process.readAllStandardOutput());
    return json.isArray() && !json.array().isEmpty() ? json.array().first().toObject() : QJsonObject();
}

QStringList keywordsOf(ZNMetaDataRef metaData)
{
    QStringList words;
    if (CFArrayRef list = ZNMetaDataGetKeywordsCopy(metaData)) {
        for (CFIndex i = 0; i < CFArrayGetCount(list); ++i)
            words << ZNCFStringToQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(list, i)));
        CFRelease(list);
    }
    return words;
}

class ELExportRunnerSaveTest : public ServicesStageTest
{
protected:

    // A result ready to write doc as out/<name>.
    static ResultPtr resultFor(const QString &folder, const QString &name, ZNDocRef doc)
    {
        auto result = std::make_shared<ELExportResult>();
        result->name = name.toUtf8();
        result->folder = ZNQtPath(folder, true);
        result->fileName = name;
        auto *props = new ZNExploreMetadataProperties;
        result->setMetadata(props);
        props->Release();
        if (doc)
            result->setOutput(doc, QString());
        return result;
    }

};

// Two big TIFFs and a small one through one preset: only the one past the
// TIFF limit goes to the large Photoshop format, for that photo alone.
TEST_F(ELExportRunnerSaveTest, LargeDocumentSwitchIsForOnePhotoOnly)
{
    auto params = preset(ELExportParams2::kFileTypeTIFF);
    ZNProgressRef progress = ZNProgressCreate();
    const SessionPtr s = session(params, 0, progress);
    const QString out = path(QStringLiteral("out"));
    struct Case {
        int side;
        bool cancelled;   // the paper documents are never really written
        QString fileName;
    };
    const Case cases[] = {
        {20000, true, QStringLiteral("p1.tif")},   // 3.2 GB: below the limit
        {25000, true, QStringLiteral("p2.psb")},   // 5 GB
        {64, false, QStringLiteral("p3.tif")},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        ++index;
        OwnedDoc doc = paperDoc(c.side, c.side);
        if (!c.cancelled) {
            ZNImageRef pixels = nullptr;
            ZNImageCreateWithParams2(ZNRect{0, 0, c.side, c.side}, 16, 4, kZNImageModelRGB, 1, 0, &pixels);
            ZNDocSetCompositeImage(doc.get(), pixels);
            ZNImageRelease(pixels);
        }
        ZNProgressSetCancel(progress, c.cancelled);
        const ResultPtr result = resultFor(out, QStringLiteral("p%1.tif").arg(index), doc.get());
        const PhotoPtr photo = photoAt(QStringLiteral("/nowhere/p%1.tif").arg(index));
        EXPECT_EQ(ELExportRunner::save(s, photo, result), c.cancelled ? 1007 : 0);
        EXPECT_EQ(result->fileName, c.fileName);
        EXPECT_EQ(params->fileType, ELExportParams2::kFileTypeTIFF);
    }
    ZNProgressRelease(progress);
    // Only the small one was written, as a TIFF.
    EXPECT_EQ(filesIn(QStringLiteral("out")), QStringList{QStringLiteral("p3.tif")});
    QFile file(path(QStringLiteral("out/p3.tif")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), QByteArray("II*\0", 4));
}

// The preset's choices hold for the file even where the source photo's own
// XMP packet has the values; the packet's other values come along unless
// unmanaged XMP is removed.
TEST_F(ELExportRunnerSaveTest, MetadataChoicesReachTheWrittenFile)
{
    const QString source = copyOf(testData("photos/apple_iphone4_iso500_gps.jpg"), QStringLiteral("src.jpg"));
    if (!QFile::exists(source))
        GTEST_SKIP() << "test photo missing";
    struct Case {
        const char *what;
        bool choices;      // metadata choices switched on
        bool keepWords;
        bool keepGPS;
        bool removeUnmanaged;
    };
    const Case cases[] = {
        {"no choices", false, true, true, false},
        {"keywords and GPS off", true, false, false, false},
        {"unmanaged XMP removed", true, true, true, true},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto params = preset();
        params->destFileName = QStringLiteral("meta%1").arg(++index);
        if (c.choices) {
            const auto choices = params->metadataParams();
            choices->enabled = true;
            choices->filter.keywords = c.keepWords;
            choices->filter.EXIF_GPS = c.keepGPS;
            choices->removeUnmanagedXMP = c.removeUnmanaged;
        }
        const SessionPtr s = session(params, 1);
        PhotoPtr photo = photoAt(source);
        photo->location()->setGuid(QStringLiteral("photo-guid-1"));
        auto *props = new ZNExploreMetadataProperties;
        props->setKeywords({QStringLiteral("catalogword")});
        props->setLocation(41.853, 12.4888);
        photo->setMetadata(props);
        props->Release();

        ResultPtr result;
        ELExportRunner::beginPhoto(s, photo, result);
        ASSERT_EQ(result->error, 0);
        OwnedDoc doc = readDoc(source);
        ASSERT_TRUE(doc);
        const ZNCFRef<CFDataRef> packet(
            CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(kSourceXMP), CFIndex(sizeof kSourceXMP - 1)));
        ASSERT_EQ(ZNMetaDataSetRawXMP(ZNDocGetMetaData(doc.get()), packet.get(), kZNMetaDataRawXMPSource), 0);
        result->setDocument(doc.get());
        result->setOutput(doc.get(), QString());
        ASSERT_EQ(ELExportRunner::save(s, photo, result), 0);
        ASSERT_EQ(result->writtenPaths.size(), 1);
        const QString written = result->writtenPaths.first().toString();
        EXPECT_FALSE(result->guid.isEmpty());
        EXPECT_EQ(result->fileSize, quint64(QFileInfo(written).size()));
        EXPECT_NE(result->item(), nullptr);

        ZNMetaDataRef read = nullptr;
        CFURLRef url = ZNQtPath(written).toUrl();
        ASSERT_EQ(ZNMetaDataCreateFromFile(url, &read), 0);
        CFRelease(url);
        const QStringList words = keywordsOf(read);
        EXPECT_EQ(words.contains(QStringLiteral("catalogword")), c.keepWords);
        // The catalog's words replace the packet's; without them the
        // packet's must not come back when keywords are left out.
        EXPECT_FALSE(words.contains(QStringLiteral("xmpword")));
        double lat = 0, lon = 0, alt = 0;
        EXPECT_EQ(ZNMetaDataGetGPS(read, &lat, &lon, &alt), c.keepGPS);
        CFStringRef exportData = ZNMetaDataGetExportDataCopy(read);
        ASSERT_NE(exportData, nullptr);
        const QJsonObject record =
            QJsonDocument::fromJson(QByteArray::fromBase64(ZNCFStringToQString(exportData).toLatin1())).object();
        CFRelease(exportData);
        EXPECT_FALSE(record.value(QStringLiteral("build")).toString().isEmpty());
        EXPECT_TRUE(QDateTime::fromString(record.value(QStringLiteral("timestamp")).toString(), Qt::ISODate).isValid());
        EXPECT_EQ(record.value(QStringLiteral("guid")).toString(), QStringLiteral("photo-guid-1"));
        int32_t width = 0, height = 0;
        ASSERT_TRUE(ZNMetaDataGetDimensions(read, &width, &height));
        EXPECT_EQ(width, ZNDocGetBounds(doc.get()).width);
        EXPECT_EQ(ZNMetaDataGetOrientation(read), kZNMetaDataOrientationNormal);
        ZNMetaDataRelease(read);

        // An independent reader sees the same.
        const QJsonObject tool = exiftool(written, {QStringLiteral("-XMP:Subject"), QStringLiteral("-XMP:Title"),
                                                    QStringLiteral("-GPSLatitude")});
        if (!tool.isEmpty()) {
            EXPECT_EQ(tool.contains(QStringLiteral("GPSLatitude")), c.keepGPS);
            EXPECT_EQ(tool.contains(QStringLiteral("Title")), !c.removeUnmanaged);
            EXPECT_EQ(QJsonDocument(tool).toJson().contains("catalogword"), c.keepWords);
            EXPECT_FALSE(QJsonDocument(tool).toJson().contains("xmpword"));
        }
    }
}

// Nothing shows under the final name unless the whole file was written.
TEST_F(ELExportRunnerSaveTest, FailedCancelledOrSkippedWritesLeaveNoFile)
{
    const QString out = path(QStringLiteral("out"));
    OwnedDoc doc = paperDoc(32, 32);
    {
        ZNImageRef pixels = nullptr;
        ZNImageCreateWithParams2(ZNRect{0, 0, 32, 32}, 16, 3, kZNImageModelRGB, &pixels);
        ZNDocSetCompositeImage(doc.get(), pixels);
        ZNImageRelease(pixels);
    }
    QFile existing(path(QStringLiteral("out/kept.jpg")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    ZNProgressRef cancelled = ZNProgressCreate();
    ZNProgressSetCancel(cancelled, true);
    struct Case {
        const char *what;
        int fileType;
        int collisionAction;
        QString name;
        ZNProgressRef progress;
        int code;
    };
    const Case cases[] = {
        {"a type nobody writes", 99, 0, QStringLiteral("bad.jpg"), nullptr, 1025},
        {"cancelled", ELExportParams2::kFileTypeJPEG, 0, QStringLiteral("cancel.jpg"), cancelled, 1007},
        {"skipped at the collision", ELExportParams2::kFileTypeJPEG, 1, QStringLiteral("kept.jpg"), nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto params = preset(c.fileType);
        params->collisionAction = c.collisionAction;
        const ResultPtr result = resultFor(out, c.name, doc.get());
        EXPECT_EQ(ELExportRunner::save(session(params, 0, c.progress), photoAt(QStringLiteral("/nowhere/x.jpg")), result),
                  c.code);
        EXPECT_TRUE(result->writtenPaths.isEmpty());
        EXPECT_EQ(filesIn(QStringLiteral("out")), QStringList{QStringLiteral("kept.jpg")});
    }
    ZNProgressRelease(cancelled);
    existing.open(QIODevice::ReadOnly);
    EXPECT_EQ(existing.readAll(), QByteArray("old"));

    // A result without outputs writes and registers nothing.
    const ResultPtr empty = resultFor(out, QStringLiteral("none.jpg"), nullptr);
    EXPECT_EQ(ELExportRunner::save(session(preset(), 0), photoAt(QStringLiteral("/nowhere/x.jpg")), empty), 0);
    EXPECT_EQ(empty->item(), nullptr);
}

// An open editor's document is written through a copy: its metadata,
// options and layers stay as the editor has them.
TEST_F(ELExportRunnerSaveTest, OpenDocumentIsLeftAsItWas)
{
    OwnedDoc doc(ZNDocCreateWithParams(ZNRect{0, 0, 24, 16}, kZNImageModelRGB, 16, 4, 1, 300, 300));
    ZNImageRef pixels = nullptr;
    ZNImageCreateWithParams2(ZNRect{0, 0, 24, 16}, 16, 4, kZNImageModelRGB, 1, 0, &pixels);
    ZNDocSetCompositeImage(doc.get(), pixels);
    ZNImageRelease(pixels);
    ZNMetaDataRef own = ZNDocGetMetaData(doc.get());
    PhotoPtr photo = photoAt(QStringLiteral("/nowhere/open.tif"));
    photo->setDoc(doc.get());
    auto params = preset(ELExportParams2::kFileTypeTIFF);
    params->preserveTransparency = false;
    params->saveTo16Bit = false;
    const ResultPtr result = resultFor(path(QStringLiteral("out")), QStringLiteral("open.tif"), doc.get());
    result->setDocument(doc.get());
    ASSERT_EQ(ELExportRunner::save(session(params, 0), photo, result), 0);
    EXPECT_EQ(filesIn(QStringLiteral("out")), QStringList{QStringLiteral("open.tif")});
    EXPECT_EQ(ZNDocGetMetaData(doc.get()), own);
    EXPECT_EQ(ZNDocGetLayerCount(doc.get()), 0);
    EXPECT_EQ(ZNDocGetOptions(doc.get()), 0);
    EXPECT_TRUE(ZNImageGetTransparency(ZNDocGetCompositeImage(doc.get())));
}

TEST_F(ELExportRunnerSaveTest, OriginalsAreCopiedWithTheirMetadataAndSettings)
{
    const QString raw = testData("raw/canon_eos_d30.crw");
    const QString jpeg = testData("photos/th.jpg");
    if (!QFile::exists(raw) || !QFile::exists(jpeg))
        GTEST_SKIP() << "test files missing";
    // A small native document of our own.
    const QString native = path(QStringLiteral("in/layers.znphoto"));
    QDir().mkpath(path(QStringLiteral("in")));
    {
        OwnedDoc doc(ZNDocCreateWithParams(ZNRect{0, 0, 16, 16}, kZNImageModelRGB, 16, 3, 1, 300, 300));
        ZNImageRef pixels = nullptr;
        ZNImageCreateWithParams2(ZNRect{0, 0, 16, 16}, 16, 3, kZNImageModelRGB, &pixels);
        ZNDocSetCompositeImage(doc.get(), pixels);
        ZNLayerRef layer = ZNDocAddLayerParams(doc.get(), CFSTR("Layer 0"), ZNRect{0, 0, 16, 16}, 1, 0, 0, -1);
        ZNLayerSetImage(layer, pixels);
        ZNImageRelease(pixels);
        CFURLRef url = ZNQtPath(native).toUrl();
        ASSERT_EQ(ZNImageFormatSaveDoc(url, ELExportParams2::kFileTypeZNPhoto, nullptr, doc.get(), nullptr), 0);
        CFRelease(url);
    }
    const QByteArray settings = "<plist version=\"1.0\"><dict/></plist>";

    struct Case {
        const char *what;
        QString source;
        QString copy;
        QString sidecar;   // expected beside the copy
        bool embedded;
        bool settingsStored;
    };
    const Case cases[] = {
        {"raw", copyOf(raw, QStringLiteral("IMG_1.crw")), QStringLiteral("IMG_1.crw"), QStringLiteral("IMG_1.xmp"),
         false, false},
        {"jpeg", copyOf(jpeg, QStringLiteral("IMG_2.jpg")), QStringLiteral("IMG_2.jpg"), QString(), true, false},
        {"native document", native, QStringLiteral("layers.znphoto"), QString(), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto params = preset();
        params->setExportOriginal(true);
        const SessionPtr s = session(params, 1);
        PhotoPtr photo = photoAt(c.source);
        auto *props = new ZNExploreMetadataProperties;
        props->setKeywords({QStringLiteral("originalword")});
        photo->setMetadata(props);
        props->Release();
        const ZNCFRef<CFDataRef> archive(CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(settings.constData()),
                                                      CFIndex(settings.size())));
        photo->setPluginSettings(QByteArray(ZNNDService::kZNTYLPluginIDProcess), archive.get());

        ResultPtr result;
        ELExportRunner::beginPhoto(s, photo, result);
        ASSERT_EQ(result->error, 0);
        ELExportRunner::savePhoto(s, photo, result);
        ASSERT_EQ(result->error, 0) << userLog().toStdString();
        const QString copy = path(QStringLiteral("out/") + c.copy);
        ASSERT_EQ(result->writtenPaths, QList<ZNQtPath>{ZNQtPath(copy)});
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_FALSE(result->guid.isEmpty());
        if (!c.sidecar.isEmpty()) {
            QFile sidecar(path(QStringLiteral("out/") + c.sidecar));
            ASSERT_TRUE(sidecar.open(QIODevice::ReadOnly));
            EXPECT_TRUE(sidecar.readAll().contains("originalword"));
        }
        if (c.embedded) {
            ZNMetaDataRef read = nullptr;
            CFURLRef url = ZNQtPath(copy).toUrl();
            ASSERT_EQ(ZNMetaDataCreateFromFile(url, &read), 0);
            CFRelease(url);
            EXPECT_TRUE(keywordsOf(read).contains(QStringLiteral("originalword")));
            ZNMetaDataRelease(read);
        }
        ZNNDPresetWrapper *stored = nullptr;
        EXPECT_EQ(mSettings->service()->getSettingForPhotoCopy(result->guid, QByteArray(ZNNDService::kZNTYLPluginIDProcess),
                                                               stored),
                  0);
        EXPECT_EQ(stored != nullptr, c.settingsStored);
        if (stored) {
            EXPECT_EQ(stored->dataBytes(), settings);
            stored->Release();
        }
    }
}

} // namespace
