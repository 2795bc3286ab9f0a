// The cached group: the stored form of every composite kind, the rules of the
// read (defaults, earlier formats, bad bytes) and of the write.

#include "app/tests/ELSettingsFixture.h"

#include "browse/views/BRViewLocation.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackBundlePortrait.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/types/ZNCoreMLDeviceID.h"
#include "platform/tyl/ZNBookmark.h"

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QLocale>

#include <functional>

namespace {

using CachedSettings = ELSettingsFixture;

ZNExploreKey key(const char *text, ZNExploreKey::KeyOrigin origin = ZNExploreKey::kKeyOriginLocal)
{
    return ZNExploreKey(QByteArray(text), origin);
}

ZNBookmark *bookmark(const QString &path, bool folder)
{
    ZNBookmark *made = nullptr;
    ZNBookmark::create(path, folder, made);
    return made;
}

// Each composite kind goes through the file and comes back the same.
TEST_F(CachedSettings, CompositeKindsRoundTrip)
{
    struct Case {
        const char *name;
        std::function<void(ELSettings &)> set;
        std::function<void(ELSettings &)> check;
    };
    ZNExploreKey cloudKey;
    cloudKey.set("album-7", true, false, ZNExploreKey::kKeyOriginCloud);
    const QByteArray opaque("\x00\xff{\"rules\":[]}\n", 16);

    const Case cases[] = {
        {"folder path",
         [](ELSettings &s) { s.setLastOpenPath(ZNQtPath(QStringLiteral("/photos/2024/june"), true)); },
         [](ELSettings &s) {
             EXPECT_EQ(s.lastOpenPath().path(), "/photos/2024/june");
             EXPECT_TRUE(s.lastOpenPath().isFolder());
         }},
        {"folder path written only when set",
         [](ELSettings &s) { s.setAutoImportWatchedFolderPath(ZNQtPath(QStringLiteral("/incoming"), true)); },
         [](ELSettings &s) { EXPECT_EQ(s.autoImportWatchedFolderPath().path(), "/incoming"); }},
        {"bookmark",
         [](ELSettings &s) {
             ZNBookmark *plugins = bookmark(QStringLiteral("/opt/plugins"), true);
             s.setPluginsPathBookmark(plugins);
             plugins->Release();
         },
         [](ELSettings &s) {
             ASSERT_NE(s.pluginsPathBookmark(), nullptr);
             EXPECT_EQ(s.pluginsPathBookmark()->path(), "/opt/plugins");
             EXPECT_TRUE(s.pluginsPathBookmark()->isFolder());
         }},
        {"file list",
         [](ELSettings &s) {
             s.externalEditors().addPath(QStringLiteral("/usr/bin/editor-b"));
             s.externalEditors().addPath(QStringLiteral("/usr/bin/editor-a"));
             s.hideExternalEditor(QStringLiteral("/usr/bin/editor-a"));
         },
         [](ELSettings &s) {
             ASSERT_EQ(s.externalEditors().count(), 2);
             QStringList shown;
             s.externalEditorPaths(shown);
             EXPECT_EQ(shown, QStringList{"/usr/bin/editor-b"});
         }},
        {"explore-key list",
         [&](ELSettings &s) { s.setRecentList2({key("photo-2"), cloudKey, key("photo-1")}); },
         [&](ELSettings &s) {
             ASSERT_EQ(s.recentList2().size(), 3);
             EXPECT_EQ(s.recentList2()[1], cloudKey);
             EXPECT_TRUE(s.recentList2()[1].isContainer());
             EXPECT_EQ(s.recentList2()[2], key("photo-1"));
         }},
        {"single explore key",
         [&](ELSettings &s) { s.setBrowseMostSelectedKey(cloudKey); },
         [&](ELSettings &s) {
             EXPECT_EQ(s.browseMostSelectedKey(), cloudKey);
             EXPECT_EQ(s.browseMostSelectedKey().keyOrigin(), ZNExploreKey::kKeyOriginCloud);
         }},
        {"view location",
         [](ELSettings &s) {
             auto *location = new BRViewLocation;
             location->setType(BRViewLocation::kTypeFolder);
             location->setPath(ZNQtPath(QStringLiteral("/photos/trip"), true));
             location->setExploreKey(key("folder-9"));
             s.setBrowseLastBrowsedPath(location);
             location->Release();
         },
         [](ELSettings &s) {
             ASSERT_NE(s.browseLastBrowsedPath(), nullptr);
             EXPECT_EQ(s.browseLastBrowsedPath()->type(), BRViewLocation::kTypeFolder);
             EXPECT_EQ(s.browseLastBrowsedPath()->path().path(), "/photos/trip");
             EXPECT_EQ(s.browseLastBrowsedPath()->exploreKey(), key("folder-9"));
         }},
        {"document edit options",
         [](ELSettings &s) {
             ELDocEditOptions options;
             options.action = ELDocEditOptions::kAddAsLayer;
             options.bitDepth = 8;
             options.colorProfile = QStringLiteral("Display P3");
             options.smart = true;
             s.setDocEditOptions(options);
         },
         [](ELSettings &s) {
             EXPECT_EQ(s.docEditOptions().action, ELDocEditOptions::kAddAsLayer);
             EXPECT_EQ(s.docEditOptions().bitDepth, 8);
             EXPECT_EQ(s.docEditOptions().colorProfile, "Display P3");
             EXPECT_TRUE(s.docEditOptions().smart);
         }},
        {"opaque bytes", [&](ELSettings &s) { s.setBatchSettingsBM(opaque); },
         [&](ELSettings &s) { EXPECT_EQ(s.batchSettingsBM(), opaque); }},
        {"bool stored as integer", [](ELSettings &s) { s.setPhotoshopTargetLayer(false); },
         [](ELSettings &s) { EXPECT_FALSE(s.photoshopTargetLayer()); }},
        {"four-character code", [](ELSettings &s) { s.setMaskToggleMode(0x636D534F); }, // 'cmSO'
         [](ELSettings &s) { EXPECT_EQ(s.maskToggleMode(), 0x636D534Fu); }},
        {"float", [](ELSettings &s) { s.setLastPreviewZoom(0.375f); },
         [](ELSettings &s) { EXPECT_FLOAT_EQ(s.lastPreviewZoom(), 0.375f); }},
        {"narrow text", [](ELSettings &s) { s.setHostPluginID2026(ZNNDService::kZNTYLPluginIDHushline); },
         [](ELSettings &s) { EXPECT_EQ(s.hostPluginId(), ZNNDService::kZNTYLPluginIDHushline); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        c.set(*open());
        settings->writeCachedGroup();
        c.check(*open());
    }
}

TEST_F(CachedSettings, ExploreKeyListsKeepOnlyValidKeys)
{
    // Written by hand: an invalid key between two valid ones.
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << key("first") << ZNExploreKey() << key("second");
    }
    prepare({{QStringLiteral("BrowseSelectedKeys"), bytes}, {QStringLiteral("RecentContainerList"), QByteArray()}});
    ELSettings *s = open();
    EXPECT_EQ(s->browseSelectedKeys(), QList<ZNExploreKey>({key("first"), key("second")}));
    EXPECT_TRUE(s->recentContainerList().isEmpty());

    // Bytes cut off inside a key keep the keys before it.
    EXPECT_EQ(ELSettings::decodeExploreKeyList(bytes.left(bytes.size() - 3)), QList<ZNExploreKey>{key("first")});
    EXPECT_TRUE(ELSettings::decodeExploreKeyList(QByteArray()).isEmpty());
}

TEST_F(CachedSettings, RecentFilesKeepTheFirstEntriesUpToTheLimit)
{
    ELFileListPersister many;
    for (int i = 0; i < 12; ++i)
        many.addPath(QStringLiteral("/photos/%1.jpg").arg(i));
    QByteArray bytes;
    many.save(bytes);
    prepare({{QStringLiteral("RecentFilesBM"), bytes}});

    ELSettings *s = open();
    QStringList paths;
    s->recentFiles().paths(paths);
    ASSERT_EQ(paths.size(), 10);
    EXPECT_EQ(paths.first(), "/photos/11.jpg");
    EXPECT_EQ(paths.last(), "/photos/2.jpg");
}

// A file that exists but holds no key: every value takes its default and only
// the values with a rule of their own are written at once.
TEST_F(CachedSettings, EmptyFileGivesTheDefaultsAndTheImmediateWrites)
{
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ELSettings *s = open();

    EXPECT_DOUBLE_EQ(s->zNImageCacheMemoryPercent(), 80.0);
    EXPECT_EQ(s->diskCacheWriteQueueSizePercent(), 25);
    EXPECT_EQ(s->previewServiceMaxMemCachSizePercent(), 60);
    EXPECT_EQ(s->timeBetweenPolledScans(), 300000);
    EXPECT_EQ(s->maxVRAMUsageHintPercent(), 80);
    EXPECT_TRUE(s->writeNonDestructiveSidecars());
    EXPECT_FALSE(s->applyLensCorrectionToRaw());
    EXPECT_FALSE(s->disableBaseCorrectionOnRawV2());
    EXPECT_EQ(s->fontSize(), 0);
    EXPECT_EQ(s->lastBrowsedTab(), "My Catalogs");
    EXPECT_EQ(s->lastQuickExportCompressionType(), "lzw");
    EXPECT_TRUE(s->productIsFirstLaunch());
    EXPECT_EQ(s->browseDiskCacheSize(), 5000);
    EXPECT_EQ(s->diskCacheTargetSize(), 4500);
    EXPECT_EQ(s->exportCacheSize(), 500);
    // This product opens single files in browse and has no effects modules.
    EXPECT_FALSE(s->singleEditModePreference());
    EXPECT_EQ(s->lightroomFileType(), 5);
    EXPECT_EQ(s->legacyCropResolutionUnits(), 1);
    EXPECT_EQ(s->hostPluginId(), std::string(ELHostConfig::sharedInstance()->hostPluginId().constData()));
    EXPECT_FALSE(s->sRGBProfileName().isEmpty());
    EXPECT_EQ(s->softProofProfileName(), s->sRGBProfileName());
    EXPECT_EQ(s->browseDiskCacheLocation(), s->defaultBrowseCacheLocation());
    ASSERT_NE(s->browseLastBrowsedPath(), nullptr);
    EXPECT_EQ(s->browseLastBrowsedPath()->type(), BRViewLocation::kTypeNone);
    ASSERT_NE(s->memoryCacheBookmark(), nullptr);
    EXPECT_EQ(s->memoryCacheBookmark()->path(), s->defaultMemoryCacheLocation());

    EXPECT_TRUE(s->contains(QStringLiteral("DocEditOptions")));
    // Placed for this product, which has no docked layout.
    EXPECT_EQ(s->value("LayersPaneNestLocation").toInt(), 1);
    EXPECT_EQ(s->value("StackInspectDocPos").toInt(), 1);
    for (const char *cached : {"FontSize", "ZNImageCacheMemoryPercent", "LastOpenPath", "MemoryCachePath"})
        EXPECT_FALSE(s->contains(QLatin1String(cached))) << cached;
}

TEST_F(CachedSettings, FirstStartWritesTheStartUpValuesToTheFile)
{
    open();
    EXPECT_EQ(onDisk(QStringLiteral("ZNImageCacheMemoryPercent")).toDouble(), 80.0);
    EXPECT_EQ(onDisk(QStringLiteral("DiskCacheWriteQueueSizePercent")).toInt(), 25);
    EXPECT_EQ(onDisk(QStringLiteral("TimeBetweenPolledScans")).toInt(), 300000);
    EXPECT_EQ(onDisk(QStringLiteral("WriteNonDestructiveSidecars")).toString(), "true");
    EXPECT_EQ(onDisk(QStringLiteral("PhotoshopTargetLayer")).toString(), "1");
    EXPECT_EQ(onDisk(QStringLiteral("ShowFirstRun/ShowFirstRunBrowse")).toString(), "false");
    // Written, never read: the fixed start value.
    EXPECT_EQ(onDisk(QStringLiteral("RedEyeToolSize")).toInt(), 50);
    // Read, never written.
    EXPECT_FALSE(onDisk(QStringLiteral("ZNImageCachMemoryAbsolute")).isValid());
    // Only while set.
    EXPECT_FALSE(onDisk(QStringLiteral("AutoImportWatchedFolderPath")).isValid());
    EXPECT_FALSE(onDisk(QStringLiteral("DropboxPathBM")).isValid());
}

TEST_F(CachedSettings, ReadingRules)
{
    struct Case {
        QList<QPair<QString, QVariant>> stored;
        QString tab;
        QString compression;
        int compressionCode;
        bool targetLayer;
    };
    const Case cases[] = {
        {{}, "My Catalogs", "lzw", 205, true},
        {{{"LastBrowsedTab", QString()}, {"LastQuickExportCompressionType", " ZIP "}}, "Browse", "zip", 204, true},
        {{{"LastBrowsedTab", "Albums"}, {"LastQuickExportCompressionType", "LZW"}, {"PhotoshopTargetLayer", 0}},
         "Albums", "lzw", 205, false},
        {{{"LastQuickExportCompressionType", "deflate"}, {"PhotoshopTargetLayer", 1}}, "My Catalogs", "none", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab.toStdString() + " " + c.compression.toStdString());
        startOver();
        prepare(c.stored);
        ELSettings *s = open();
        EXPECT_EQ(s->lastBrowsedTab(), c.tab);
        EXPECT_EQ(s->lastQuickExportCompressionType(), c.compression);
        EXPECT_EQ(s->quickExportCompressionCode(), c.compressionCode);
        EXPECT_EQ(s->photoshopTargetLayer(), c.targetLayer);
    }

    // Read with the member's own value as default.
    ELSettings *s = settings.get();
    s->setTSPreview(false);
    s->remove(QStringLiteral("TSPreview"));
    s->reloadCachedKey("TSPreview");
    EXPECT_FALSE(s->tSPreview());
    // The red-eye size is never read back.
    s->setValue("RedEyeToolSize", 7);
    EXPECT_TRUE(s->reloadCachedKey("RedEyeToolSize"));
    EXPECT_EQ(s->redEyeToolSize(), 50);
    EXPECT_FALSE(s->reloadCachedKey("NoSuchKey"));
}

// Earlier versions kept the cloud folders as plain paths.
TEST_F(CachedSettings, EarlierCloudFolderPathsBecomeBookmarks)
{
    struct Case {
        const char *plainKey;
        const char *bookmarkKey;
        ZNBookmark *(ELSettings::*held)() const;
    };
    const Case cases[] = {
        {"DropboxPath", "DropboxPathBM", &ELSettings::dropboxPathBookmark},
        {"kGoogleDrivePath", "kGoogleDrivePathBM", &ELSettings::googleDriveBookmark},
        {"SkyDrivePath", "SkyDrivePathBM", &ELSettings::oneDriveBookmark},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plainKey);
        startOver();
        prepare({{QLatin1String(c.plainKey), QStringLiteral("/home/ana/Cloud")}});
        ELSettings *s = open();
        ZNBookmark *held = (s->*c.held)();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->path(), "/home/ana/Cloud");
        EXPECT_TRUE(held->isFolder());
        EXPECT_FALSE(s->contains(QLatin1String(c.plainKey)));

        s->writeCachedGroup();
        s->flush();
        EXPECT_FALSE(onDisk(QLatin1String(c.plainKey)).isValid());
        ZNBookmark *saved = nullptr;
        ASSERT_EQ(ZNBookmark::load(onDisk(QLatin1String(c.bookmarkKey)).toByteArray(), saved), 0);
        EXPECT_EQ(saved->path(), "/home/ana/Cloud");
        saved->Release();
    }
}

TEST_F(CachedSettings, BadBytesLeaveMembersOrGiveTheirDefaults)
{
    const QByteArray garbage("no property list");
    prepare({{QStringLiteral("LastBrowsedPathBM"), garbage},
             {QStringLiteral("MemoryCachePath"), garbage},
             {QStringLiteral("DropboxPathBM"), garbage},
             {QStringLiteral("BrowseLastBrowsedPath"), garbage},
             {QStringLiteral("LastOpenPath"), garbage}});
    ELSettings *s = open();
    ASSERT_NE(s->lastBrowsedPathBookmark(), nullptr);
    EXPECT_EQ(s->lastBrowsedPathBookmark()->path(), QDir::homePath() + QStringLiteral("/Pictures"));
    ASSERT_NE(s->memoryCacheBookmark(), nullptr);
    EXPECT_EQ(s->memoryCacheBookmark()->path(), s->defaultMemoryCacheLocation());
    EXPECT_TRUE(s->memoryCacheBookmark()->isCheckedOut());
    EXPECT_EQ(s->dropboxPathBookmark(), nullptr);
    ASSERT_NE(s->browseLastBrowsedPath(), nullptr);
    EXPECT_EQ(s->browseLastBrowsedPath()->type(), BRViewLocation::kTypeNone);
    EXPECT_EQ(s->lastOpenPath().path(), QDir::homePath() + QStringLiteral("/Pictures"));

    // A value read before stays when the bytes no longer load.
    s->setLastOpenPath(ZNQtPath(QStringLiteral("/kept"), true));
    EXPECT_TRUE(s->reloadCachedKey("LastOpenPath"));
    EXPECT_EQ(s->lastOpenPath().path(), "/kept");

    // Nothing held: the write leaves the stored bytes alone.
    s->writeCachedGroup();
    EXPECT_EQ(s->value("DropboxPathBM").toByteArray(), garbage);
}

TEST_F(CachedSettings, HostPluginIDIsNotWrittenInTheFreeEdition)
{
    ScopedProduct freeEffects(104);
    ASSERT_EQ(freeEffects.result, 0);
    ASSERT_TRUE(ELHostConfig::sharedInstance()->freeEdition);
    ELSettings *s = open();
    s->setHostPluginID2026("some.module");
    s->writeCachedGroup();
    EXPECT_FALSE(s->contains(QStringLiteral("HostPluginID2026")));
}

// Which product runs decides several defaults and the layout placements.
TEST_F(CachedSettings, ProductDependentDefaults)
{
    struct Case {
        int product;
        int launchCount;
        int placement;
        bool singleEdit;
        int fileType;
    };
    const Case cases[] = {
        {18, 0, 1, false, 5}, // this product: never the docked layout
        {16, 0, 2, true, 4},  // a first start docks
        {16, 2, 1, true, 4},  // users who ran it before keep the floating layout
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.product * 100 + c.launchCount);
        ScopedProduct product(c.product);
        ASSERT_EQ(product.result, 0);
        startOver();
        prepare({{QStringLiteral("ApplicationLaunchCount"), c.launchCount}});
        ELSettings *s = open();
        EXPECT_EQ(s->value("LayersPaneNestLocation").toInt(), c.placement);
        EXPECT_EQ(s->stackInspectDocPos(), c.placement);
        EXPECT_EQ(s->singleEditModePreference(), c.singleEdit);
        EXPECT_EQ(s->lightroomFileType(), c.fileType);
        s->writeCachedGroup();
        EXPECT_TRUE(s->contains(QStringLiteral("HostPluginID2026")));

        // A stored placement is kept; 2 means 1 where there is no docked layout.
        s->setValue("LayersPaneNestLocation", 2);
        s->readCachedGroup();
        EXPECT_EQ(s->layersPaneNestLocation(), c.product == 18 ? 1 : 2);
        s->setLayersPaneNestLocation(2);
        EXPECT_EQ(s->value("LayersPaneNestLocation").toInt(), c.product == 18 ? 1 : 2);
    }
}

TEST_F(CachedSettings, CropUnitsFollowAGermanInterface)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(open()->legacyCropResolutionUnits(), 2);
    QLocale::setDefault(before);
    settings->readCachedGroup();
    EXPECT_EQ(settings->legacyCropResolutionUnits(), 2); // a stored value wins
}

TEST_F(CachedSettings, BundleDefaultStylesTravelThroughTheStore)
{
    prepare({{QStringLiteral("PortraitDefault"), 2}, {QStringLiteral("DenoiseAIDefault"), 0}});
    ELSettings *s = open();
    EXPECT_EQ(ZNCoreStackBundlePortrait::getDefaultStyle(), 2);
    EXPECT_EQ(ZNCoreStackBundleDenoiseAI::getDefaultStyle(), 0);
    ZNCoreStackBundlePortrait::setDefaultStyle(1);
    ZNCoreStackBundleDenoiseAI::setDefaultStyle(2);
    s->writeCachedGroup();
    EXPECT_EQ(s->value("PortraitDefault").toInt(), 1);
    EXPECT_EQ(s->value("DenoiseAIDefault").toInt(), 2);
}

TEST_F(CachedSettings, StoredStartUpValues)
{
    ELSettings *s = open();
    // Theme: this product's accent; the earlier base theme is the dark one.
    EXPECT_EQ(s->userApplicationTheme(), "dark-green");
    s->setValue("UserApplicationTheme", "base-blue");
    EXPECT_EQ(s->userApplicationTheme(), "dark-blue");
    s->setUserApplicationTheme("base-orange");
    EXPECT_EQ(s->value("UserApplicationTheme").toString(), "dark-orange");
    s->setUserApplicationTheme("Base-red");
    EXPECT_EQ(s->userApplicationTheme(), "Base-red");

    // Read and cleared: only the first question on a store is answered yes.
    EXPECT_TRUE(s->deletePlusRAWFolderLaunch());
    EXPECT_FALSE(s->deletePlusRAWFolderLaunch());

    EXPECT_TRUE(s->aiAcceleratorDevice().isDefault());
    const ZNCoreMLDeviceID device(0x10de, 0x2684, 1);
    s->setAIAccelerator(device);
    EXPECT_EQ(s->aiAcceleratorDevice(), device);
    EXPECT_EQ(s->value("AIAcceleratorVenderID").toLongLong(), 0x10de);
}

} // namespace
