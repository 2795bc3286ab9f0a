// One photo the editor opens: what it takes from the catalog, its quick
// preview, and the controller built for it before the full load.

#include "browse/views/ELImageDataProvider.h"
#include "edit/documents/PCDocItem.h"
#include "edit/tests/PCEditServicesFixture.h"
#include "edit/tests/PCLoadingFixtures.h"
#include "platform/core/ZNCoreRef.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNLayer.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kPhotos = QStringLiteral(HD_TESTDATA_PHOTOS);
const QString kRaws = QStringLiteral(HD_TESTDATA_PHOTOS "/../raw");

using loadtest::archiveOf;

// A CFData the caller owns for the scope.
struct Data {
    CFDataRef data;
    explicit Data(const QByteArray &bytes) : data(ZNCFDataCreateFromByteArray(bytes)) {}
    ~Data() { CFRelease(data); }
};

QStringList layerNames(const ZNCoreStackDocCtrlr *doc)
{
    QStringList names;
    for (int i = 0; doc && i < doc->numLayers(); ++i)
        names << doc->layerAtIndex(i)->name();
    return names;
}

class DocItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(services.started());
        ASSERT_NE(ZNExploreService::sharedInstance(), nullptr);
    }

    // source copied to name and catalogued with its metadata.
    QString copy(const QString &source, const QString &name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(source, path)) << source.toStdString();
        return path;
    }

    // A new item initialised for the catalogued photo at path.
    ZNCoreRef<PCDocItem> item(const QString &path, int expected = 0)
    {
        ZNExplorePhoto *record = nullptr;
        EXPECT_EQ(ZNExploreService::sharedInstance()->discoverPhotoAndMetadata(ZNQtPath(path), record), 0)
            << path.toStdString();
        ZNCoreRef<PCDocItem> made = ZNCoreRef<PCDocItem>::adopt(new PCDocItem);
        if (!record)
            return made;
        auto *location = new ZNPhotoLocation(ZNQtPath(path), record->key());
        record->Release();
        EXPECT_EQ(made->init(ZNExploreService::sharedInstance(), location), expected);
        location->release();
        return made;
    }

    // A native layered document of two 8 x 6 layers, "bottom" (opaque) and
    // "top" (half opaque), optionally carrying photo settings.
    QString writeNativeDoc(const QString &name, const QByteArray &settings = QByteArray())
    {
        const ZNRect bounds{0, 0, 8, 6};
        ZNDocRef doc = ZNDocCreateWithParams(bounds, kZNImageModelRGB, 8, 3, 1, 72.0, 72.0);
        ZNImageRef composite = nullptr;
        EXPECT_EQ(ZNImageCreateWithParams2(bounds, 8, 3, kZNImageModelRGB, &composite), 0);
        ZNImageFill(composite, 0.5);
        ZNDocSetCompositeImage(doc, composite);
        const struct {
            const char *name;
            int opacity;
        } layers[] = {{"bottom", 255}, {"top", 128}};
        for (const auto &l : layers) {
            CFStringRef layerName = ZNCFStringCreateFromQString(QString::fromLatin1(l.name));
            ZNLayerRef layer = ZNDocAddLayerParams(doc, layerName, bounds, 0, 0, 0, -1);
            CFRelease(layerName);
            EXPECT_NE(layer, nullptr);
            ZNLayerSetImage(layer, composite);
            ZNLayerSetOpacity(layer, l.opacity);
        }
        ZNImageRelease(composite);
        if (!settings.isEmpty()) {
            CFDataRef data = ZNCFDataCreateFromByteArray(settings);
            ZNDocPhotoSettingsRef photoSettings = ZNDocPhotoSettingsCreate(data, nullptr, 0);
            ZNDocSetPhotoSettings(doc, photoSettings);
            ZNDocPhotoSettingsRelease(photoSettings);
            CFRelease(data);
            ZNDocSetSmartPhoto(doc, true);
        }
        const QString path = dir.filePath(name);
        CFURLRef url = ZNDocCreateURLForPath(path);
        EXPECT_EQ(ZNImageFormatSaveDoc(url, kZNImageFormatTypeZNPhoto, nullptr, doc, nullptr), 0);
        CFRelease(url);
        ZNDocRelease(doc);
        return path;
    }

    QTemporaryDir dir;
    PCEditServices services{PCEditServices::kWithCatalog};
};

TEST_F(DocItemTest, InitTakesWhatTheCatalogKnows)
{
    struct Case {
        const char *what;
        QString source;
        QSize size;
        int orientation;
        bool fastRaw;
    } cases[] = {
        {"a photo without orientation is upright", kPhotos + "/kodak_kodim23_parrots.png", QSize(768, 512), 1, false},
        {"a turned JPEG keeps its orientation", kPhotos + "/canon_powershot_sx60hs_iso800_night_orient6.jpg",
         QSize(2048, 1536), 6, false},
        {"a DNG with sensor data is a fast raw", kRaws + "/blackmagic_pocket_cinema_camera_cfa.dng", QSize(), 0,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = copy(c.source, QFileInfo(c.source).fileName());
        ZNCoreRef<PCDocItem> made = item(path);
        EXPECT_EQ(made->path().path(), path);
        EXPECT_FALSE(made->guid().isEmpty());
        EXPECT_NE(made->photo(), nullptr);
        EXPECT_EQ(made->isFastRaw(), c.fastRaw);
        if (!c.size.isEmpty())
            EXPECT_EQ(made->size(), c.size);
        if (c.orientation)
            EXPECT_EQ(made->orientation(), c.orientation);
        EXPECT_FALSE(made->hasBackup());
        EXPECT_FALSE(made->backupDocPath().isEmpty()) << "the backup document's place is known all the same";
    }

    ZNCoreRef<PCDocItem> empty = ZNCoreRef<PCDocItem>::adopt(new PCDocItem);
    EXPECT_EQ(empty->init(nullptr, nullptr), 1026);
    EXPECT_EQ(empty->init(ZNExploreService::sharedInstance(), nullptr), 1026);
    EXPECT_EQ(empty->jobId(), -1);
}

TEST_F(DocItemTest, QuickPreviewComesFromTheCacheOrTheBuilder)
{
    struct Case {
        const char *what;
        QString source;
        int maxLongSide;
        int minLongSide;
    } cases[] = {
        {"a JPEG is read at 800 x 800", kPhotos + "/olympus_pen_e-p3_iso1600.jpg", 800, 700},
        {"other photos at the builder's size", kPhotos + "/apple_iphonexr_iso400_gps_orient6.heic", 2048, 1500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZNCoreRef<PCDocItem> made = item(copy(c.source, QFileInfo(c.source).fileName()));
        ASSERT_EQ(made->loadPreviewImage(nullptr, QColor(Qt::gray)), 0);
        const ZNRect bounds = ZNImageGetBounds(made->previewImage());
        const int longSide = std::max(bounds.width, bounds.height);
        EXPECT_LE(longSide, c.maxLongSide);
        EXPECT_GE(longSide, c.minLongSide);

        // Shown sized as the whole photo, not as the preview.
        ELImageDataProvider *provider = nullptr;
        ASSERT_EQ(made->createImageDataProvider(&provider), 0);
        ASSERT_NE(provider, nullptr);
        const ZNRect full = provider->imageRect();
        EXPECT_EQ(std::max(full.width, full.height), std::max(made->size().width(), made->size().height()));
        EXPECT_EQ(provider->key, made->key());
        provider->Release();
    }

    // The preview service's thumbnail comes first.
    const QString cachedPath = copy(kPhotos + "/jolla_phone_iso320.jpg", QStringLiteral("cached.jpg"));
    ZNCoreRef<PCDocItem> cached = item(cachedPath);
    ZNPreviewSvcEntry *entry = ZNPreviewSvc::instance()->makeCacheCopy(ZNQtPath(cachedPath), cached->key());
    ASSERT_NE(entry, nullptr);
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);
    entry->addThumbnail(thumbnail);
    entry->Release();
    ASSERT_EQ(cached->loadPreviewImage(ZNPreviewSvc::instance(), QColor()), 0);
    EXPECT_EQ(ZNImageGetBounds(cached->previewImage()).width, 160);

    // A photo that can no longer be read shows the unavailable image.
    const QString brokenPath = copy(kPhotos + "/olympus_pen_e-p3_iso1600.jpg", QStringLiteral("broken.jpg"));
    ZNCoreRef<PCDocItem> broken = item(brokenPath);
    QFile::resize(brokenPath, 0);
    ASSERT_EQ(broken->loadPreviewImage(nullptr, QColor()), 0);
    ZNImageRef unavailable = PCDocItem::unavailableImage();
    ASSERT_NE(unavailable, nullptr);
    const ZNRect shown = ZNImageGetBounds(broken->previewImage());
    const ZNRect expected = ZNImageGetBounds(unavailable);
    EXPECT_EQ(shown.width, expected.width);
    EXPECT_EQ(shown.height, expected.height);
    ZNImageRelease(unavailable);

    // Without a preview there is nothing to show.
    ZNCoreRef<PCDocItem> none = ZNCoreRef<PCDocItem>::adopt(new PCDocItem);
    ELImageDataProvider *provider = reinterpret_cast<ELImageDataProvider *>(1);
    EXPECT_EQ(none->createImageDataProvider(&provider), 0);
    EXPECT_EQ(provider, nullptr);
}

TEST_F(DocItemTest, ProxyControllerHasTheLayersTheLoadWillFill)
{
    const QByteArray one = archiveOf({QStringLiteral("stored")});
    const QByteArray two = archiveOf({QStringLiteral("a"), QStringLiteral("b")});
    const QByteArray three = archiveOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const QString jpeg = kPhotos + "/olympus_pen_e-p3_iso1600.jpg";
    struct Case {
        const char *what;
        QString path;
        QByteArray settings;
        QStringList layers;
        bool problem;
    } cases[] = {
        {"a photo is one layer named after its file", copy(jpeg, QStringLiteral("plain.jpg")), QByteArray(),
         {QStringLiteral("plain.jpg")}, false},
        {"its settings give the layers", copy(jpeg, QStringLiteral("set.jpg")), one, {QStringLiteral("stored")},
         false},
        {"settings of two layers do not fit a photo", copy(jpeg, QStringLiteral("two.jpg")), two,
         {QStringLiteral("two.jpg")}, true},
        {"a native document keeps its layers", writeNativeDoc(QStringLiteral("layers.znphoto")), QByteArray(),
         {QStringLiteral("bottom"), QStringLiteral("top")}, false},
        {"settings of as many layers fit it", writeNativeDoc(QStringLiteral("fits.znphoto")), two,
         {QStringLiteral("a"), QStringLiteral("b")}, false},
        {"settings of another count do not", writeNativeDoc(QStringLiteral("other.znphoto")), three,
         {QStringLiteral("bottom"), QStringLiteral("top")}, true},
        {"its own settings that do not fit are dropped", writeNativeDoc(QStringLiteral("smart.znphoto"), three),
         QByteArray(), {QStringLiteral("bottom"), QStringLiteral("top")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZNCoreRef<PCDocItem> made = item(c.path);
        if (!c.settings.isEmpty()) {
            Data data(c.settings);
            made->setSettingsData(data.data);
        }
        ASSERT_EQ(made->buildDocCtrlr(), 0);
        PCStackDocCtrlr *proxy = made->proxyDocCtrlr();
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(layerNames(proxy), c.layers);
        EXPECT_EQ(made->hasSettingsProblem(), c.problem);
        EXPECT_EQ(made->settingsData() == nullptr, c.settings.isEmpty() || c.problem);
        EXPECT_EQ(proxy->docPath(), c.path);
        EXPECT_EQ(proxy->docKey(), made->key());
        EXPECT_EQ(proxy->imageLoaded(), false) << "pixels come with the full load";
    }

    // The layers of a native document keep their opacity.
    ZNCoreRef<PCDocItem> native = item(writeNativeDoc(QStringLiteral("opacity.znphoto")));
    ASSERT_EQ(native->buildDocCtrlr(), 0);
    ASSERT_EQ(native->proxyDocCtrlr()->numLayers(), 2);
    EXPECT_NEAR(native->proxyDocCtrlr()->layerAtIndex(1)->opacity(), 128 / 255.0, 1e-6);
}

} // namespace
