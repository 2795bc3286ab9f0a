// The application's photo builder: when a photo's settings are migrated
// from the other catalog application (with a fake cache, catalog and
// migration), what the controller hears meanwhile, the codes and what is
// logged, the host loader, and the previews the preview service renders
// through the registered renderer.

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "batch/photobuilder/ELPhotoBuilderRenderer.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/stack/ZNCoreStackListener.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/qtcore/tests/NDTestSupport.h"
#include "platform/tyl/TYLImageProvider.h"
#include "services/migration/ELLrMigration.h"
#include "services/migration/ELLrMigrationCacheMgr.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include "batch/tests/PreviewJobCollector.h"

#include <gtest/gtest.h>


namespace {

class FakeCache : public ELLrMigrationCacheMgr {
public:
    bool containsPath(const ZNQtPath &path) const override { return paths.contains(path.path()); }
    bool containsPathString(const QString &text) const override { return pathStrings.contains(text); }
    QSet<QString> paths;
    QSet<QString> pathStrings;
};

// What a migration run saw, kept beyond the migration's life.
struct MigrationLog {
    int made = 0;
    bool silentWhileRunning = false;
    QString photoPath;
    QString pathString;
};

class FakeMigration : public ELLrMigration {
public:
    FakeMigration(MigrationLog &log, int result) : mLog(log), mResult(result) {}
    int migratePhoto(const ZNQtPath &photoPath, int, bool, ZNProgressRef, const QString &pathString) override
    {
        mLog.photoPath = photoPath.path();
        mLog.pathString = pathString;
        mLog.silentWhileRunning = docCtrlr() && !docCtrlr()->broadcastMessages();
        if (mResult != 0)
            return mResult;
        auto *settings = new ZNNDPresetWrapper;
        settings->setData(QByteArray("migrated"));
        setSettings(settings);
        settings->Release();
        return 0;
    }

private:
    MigrationLog &mLog;
    int mResult;
};

// The builder with a catalog of given items and fake migrations.
class TestBuilder : public ELPhotoBuilder {
public:
    using ELPhotoBuilder::migrationFactory;
    TestBuilder(ZNExploreBaseItem *item, int catalogResult, MigrationLog &log, int migrationResult)
    {
        catalogReader = [item, catalogResult](const QString &, ZNExploreBaseItem *&out) {
            out = nullptr;
            if (catalogResult != 0)
                return catalogResult;
            if (item)
                item->AddRef();
            out = item;
            return 0;
        };
        migrationFactory = [&log, migrationResult] {
            ++log.made;
            return std::unique_ptr<ELLrMigration>(new FakeMigration(log, migrationResult));
        };
    }
};

class CountingListener : public ZNCoreStackListener {
public:
    void docModelDidChange(ZNCoreStackDocCtrlr *) override { ++changes; }
    int changes = 0;
};

ZNExploreBaseItem *makeItem(int type, const QString &path, bool photoRecord)
{
    ZNExploreBaseItem *item = photoRecord ? new ZNExplorePhoto(type) : new ZNExploreBaseItem(type);
    if (!path.isEmpty())
        item->setPath(ZNQtPath(path));
    return item;
}

QString photo(const char *name)
{
    return QDir(QStringLiteral(HD_TESTDATA_PHOTOS)).filePath(QString::fromLatin1(name));
}

// A shared settings service of its own for each test.
class PhotoBuilderMigration : public ndtest::SharedServiceTest {
protected:
    void SetUp() override
    {
        SharedServiceTest::SetUp();
        ELLrMigrationCacheMgr::setSharedInstance(&mCache);
    }
    void TearDown() override
    {
        ELLrMigrationCacheMgr::setSharedInstance(nullptr);
        ELPhotoBuilder::setImageProviderSource({});
        ZNQtPhotoBuilder::setSettingsRenderer({});
        SharedServiceTest::TearDown();
    }
    // Settings under the default key.
    void store(const QString &guid, const QByteArray &bytes) { SharedServiceTest::store(guid, QByteArray(), bytes); }

    FakeCache mCache;
};

} // namespace

TEST_F(PhotoBuilderMigration, DecisionTable)
{
    store(QStringLiteral("stored"), "own settings");
    mCache.paths = {QStringLiteral("/photos/known.jpg"), QStringLiteral("/photos/stored.jpg")};
    mCache.pathStrings = {QStringLiteral("version-known")};

    struct Case {
        const char *name;
        QString pathString;
        int itemType;             // 0: the catalog has no item
        QString itemPath;
        bool photoRecord;
        int catalogResult;
        bool migrateFlag;
        int migrationResult;
        int expected;
        QByteArray settings;      // empty: none
        bool migrates;            // a migration is made and runs
        const char *logged;       // an event of this code is written; null: none
    };
    const QString known = QStringLiteral("/photos/known.jpg");
    const Case cases[] = {
        {"settings stored", "stored", 2, "/photos/stored.jpg", true, 0, true, 0, 0, "own settings", false, nullptr},
        {"none and unknown", "unknown", 2, "/photos/unknown.jpg", true, 0, true, 0, 0, {}, false, nullptr},
        {"none and known", "known", 2, known, true, 0, true, 0, 0, "migrated", true, nullptr},
        {"flag off", "known", 2, known, true, 0, false, 0, 0, {}, false, nullptr},
        {"empty path, not a version", "known", 2, QString(), true, 0, true, 0, 0, {}, false, nullptr},
        {"empty path, a known version", "version-known", kZNExploreItemVersion, QString(), true, 0, true, 0, 0,
         "migrated", true, nullptr},
        {"a folder the cache does not know", "folder", 1, "/photos", false, 0, true, 0, 0, {}, false, nullptr},
        {"non-photo", "odd", 2, known, false, 0, true, 0, 1076, {}, false, "Event 1076"},
        {"no catalog", "known", 2, known, true, 1063, true, 0, 1063, {}, false, "Event 1063"},
        {"no catalog item", "known", 0, QString(), true, 0, true, 0, 1016, {}, false, "Event 1016"},
        {"migration fails", "known", 2, known, true, 0, true, 1001, 1001, {}, true, "Event 1001"},
        {"migration cancelled", "known", 2, known, true, 0, true, 1007, 1007, {}, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNCoreRef<ZNExploreBaseItem> item;
        if (c.itemType != 0)
            item = ZNCoreRef<ZNExploreBaseItem>::adopt(makeItem(c.itemType, c.itemPath, c.photoRecord));
        MigrationLog log;
        TestBuilder builder(item.get(), c.catalogResult, log, c.migrationResult);
        builder.migrateFlag = c.migrateFlag;
        ZNCoreRef<ZNCoreStackDocCtrlr> docCtrlr = ZNCoreRef<ZNCoreStackDocCtrlr>::adopt(new ZNCoreStackDocCtrlr);
        builder.setDocCtrlr(docCtrlr.get());

        ZNLogCapture::start();
        ZNLogCapture::clear();
        ZNNDPresetWrapper *settings = nullptr;
        const int result = builder.loadPhotoSettings(c.pathString, &settings);
        const QStringList lines = ZNLogCapture::lines();
        ZNLogCapture::stop();

        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(settings ? settings->dataBytes() : QByteArray(), c.settings);
        EXPECT_EQ(builder.migrated, c.migrates && c.expected == 0);
        EXPECT_EQ(log.made, c.migrates ? 1 : 0);
        if (c.migrates) {
            EXPECT_TRUE(log.silentWhileRunning);
            EXPECT_EQ(log.pathString, c.pathString);
            EXPECT_EQ(log.photoPath, c.itemPath);
        }
        // Whatever happened, the editor hears of changes again.
        EXPECT_TRUE(docCtrlr->broadcastMessages());
        EXPECT_TRUE(lines.filter(QStringLiteral("Event 1007")).isEmpty());
        if (c.logged)
            EXPECT_FALSE(lines.filter(QString::fromLatin1(c.logged)).isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_TRUE(lines.filter(QStringLiteral("Event ")).isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        if (settings)
            settings->Release();
    }
}

TEST_F(PhotoBuilderMigration, WithoutAMigrationCacheNoCatalogIsNeeded)
{
    ELLrMigrationCacheMgr::setSharedInstance(nullptr);
    MigrationLog log;
    TestBuilder builder(nullptr, 1063, log, 0);
    ZNNDPresetWrapper *settings = nullptr;
    EXPECT_EQ(builder.loadPhotoSettings(QStringLiteral("/photos/not-catalogued.jpg"), &settings), 0);
    EXPECT_EQ(settings, nullptr);
    EXPECT_EQ(log.made, 0);
    // The program's own cache knows no photo.
    ELLrMigrationCacheMgr empty;
    EXPECT_FALSE(empty.containsPath(ZNQtPath(QStringLiteral("/photos/a.jpg"))));
    EXPECT_EQ(ELLrMigration().migratePhoto(ZNQtPath(), 1, false, nullptr, QString()), 1025);
}

TEST_F(PhotoBuilderMigration, AMigrationConfiguresTheControllerSilentlyAndItBroadcastsAfterwards)
{
    mCache.paths = {QStringLiteral("/photos/known.jpg")};
    ZNCoreRef<ZNExploreBaseItem> item =
        ZNCoreRef<ZNExploreBaseItem>::adopt(makeItem(2, QStringLiteral("/photos/known.jpg"), true));
    ZNCoreRef<ZNCoreStackDocCtrlr> docCtrlr = ZNCoreRef<ZNCoreStackDocCtrlr>::adopt(new ZNCoreStackDocCtrlr);
    CountingListener listener;
    docCtrlr->addListener(&listener);

    // A migration that changes the controller: its listeners hear nothing
    // of it while it runs, and do hear the next change.
    struct ChangingMigration : ELLrMigration {
        int migratePhoto(const ZNQtPath &, int, bool, ZNProgressRef, const QString &) override
        {
            ZNCoreStackLayer *layer = nullptr;
            docCtrlr()->createLayer(QStringLiteral("Migrated"), &layer);
            docCtrlr()->insertLayer(layer, 0);
            layer->Release();
            return 1001;
        }
    };
    MigrationLog log;
    TestBuilder builder(item.get(), 0, log, 0);
    builder.migrationFactory = [] { return std::unique_ptr<ELLrMigration>(new ChangingMigration); };
    builder.setDocCtrlr(docCtrlr.get());
    ZNNDPresetWrapper *settings = nullptr;
    EXPECT_EQ(builder.loadPhotoSettings(QStringLiteral("known"), &settings), 1001);
    EXPECT_EQ(docCtrlr->numLayers(), 1);
    EXPECT_EQ(listener.changes, 0);
    EXPECT_TRUE(docCtrlr->broadcastMessages());
    docCtrlr->removeLayer(0);
    EXPECT_EQ(listener.changes, 1);
    docCtrlr->removeListener(&listener);
}

TEST_F(PhotoBuilderMigration, HostLoaderAsksTheMainWindowsProvider)
{
    struct Provider : TYLImageProvider {
        int requestImage(const ZNExploreKey &key, int maxSide, int types, ZNImageRef *out) override
        {
            asked = key.value();
            side = maxSide;
            previewTypes = types;
            return ZNImageCreateWithParams2(ZNRect{0, 0, 4, 4}, 8, 3, kZNImageModelRGB, out);
        }
        QByteArray asked;
        int side = 0;
        int previewTypes = 0;
    };
    ELPhotoBuilder builder;
    const ZNExploreKey key(QByteArray("photo-1"));
    ZNImageRef image = nullptr;

    // No source installed, or a window without a provider: 1016, no call.
    EXPECT_EQ(builder.rawRefImageLoader(key, 100, 512, &image), 1016);
    EXPECT_EQ(image, nullptr);
    ELPhotoBuilder::setImageProviderSource([] { return std::shared_ptr<TYLImageProvider>(); });
    EXPECT_EQ(builder.rawRefImageLoader(key, 100, 512, &image), 1016);

    auto provider = std::make_shared<Provider>();
    ELPhotoBuilder::setImageProviderSource([provider] { return provider; });
    ASSERT_EQ(builder.rawRefImageLoader(key, 100, 512, &image), 0);
    EXPECT_EQ(provider->asked, QByteArray("photo-1"));
    EXPECT_EQ(provider->side, 100);
    EXPECT_EQ(provider->previewTypes, 512);
    EXPECT_EQ(ZNImageGetWidth(image), 4);
    ZNImageRelease(image);
}

TEST_F(PhotoBuilderMigration, NoBrowseModuleMeansNoCacheCollection)
{
    ELPhotoBuilder builder;
    ZNImageCacheCollection *collection = reinterpret_cast<ZNImageCacheCollection *>(0x1);
    EXPECT_EQ(builder.createCacheCollection(ZNExploreKey(QByteArray("k")), &collection), 1003);
    EXPECT_EQ(collection, nullptr);
    bool asShot = false;
    EXPECT_EQ(builder.settingsArchiveFlag(&asShot), 0);
    EXPECT_TRUE(asShot);
}

TEST_F(PhotoBuilderMigration, ThePreviewServiceRendersThroughTheBuilder)
{
    const QString upright = photo("canon_powershot_sx60hs_iso800_night_orient6.jpg");
    const QString edited = photo("olympus_pen_e-p3_iso1600.jpg");
    if (!QFileInfo::exists(upright) || !QFileInfo::exists(edited))
        GTEST_SKIP() << "test photos absent";
    // As in this edition: no migration cache, and no catalog is needed.
    ELLrMigrationCacheMgr::setSharedInstance(nullptr);
    ZNPreviewSvc *service = ZNPreviewSvc::instance();
    if (!service->isInitialized() || service->isShutdown())
        ASSERT_EQ(service->initialize(QStringLiteral("Hushdesk Tests"), QString()), 0);
    service->setRenderer(std::make_shared<ELPhotoBuilderRenderer>());

    // Settings are drawn by the settings renderer: a photo with settings
    // comes out the renderer's red.
    store(QStringLiteral("edited"), "red please");
    ZNQtPhotoBuilder::setSettingsRenderer(
        [](const ZNQtPhotoBuilder::RenderRequest &, ZNImageRef *out, ZNColorProfileRef *profile) {
            *profile = nullptr;
            const int result = ZNImageCreateWithParams2(ZNRect{0, 0, 64, 48}, 8, 3, kZNImageModelRGB, out);
            if (result == 0)
                ZNImageFillColor(*out, ZNColor(1.0f, 0.0f, 0.0f, 1.0f), 0, 2);
            return result;
        });

    PreviewJobCollector jobs(service);
    ZNLogCapture::start();
    ASSERT_EQ(jobs.queue(upright, QString(), "upright"), 0);
    ASSERT_EQ(jobs.queue(edited, QStringLiteral("edited"), "edited"), 0);
    ASSERT_TRUE(jobs.waitFor(2, std::chrono::seconds(60)));
    const QStringList lines = ZNLogCapture::lines();
    ZNLogCapture::stop();
    service->setRenderer(nullptr);

    for (const ZNPreviewSvcJobResult &result : jobs.results()) {
        SCOPED_TRACE(result.key.value().constData());
        ASSERT_EQ(result.result, 0);
        ASSERT_FALSE(result.image.isNull());
        if (result.key.value() == "upright") {
            // Stored sideways, shown upright.
            EXPECT_GT(result.image.height(), result.image.width());
            EXPECT_LE(result.image.height(), 320);
        } else {
            const QColor centre = result.image.pixelColor(result.image.width() / 2, result.image.height() / 2);
            EXPECT_GT(centre.red(), 200);
            EXPECT_LT(centre.green(), 50);
        }
    }
    EXPECT_EQ(lines.filter(QStringLiteral("ELPhotoBuilder: rendered")).size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("with settings")).size(), 1);
}
