// The catalog, settings-service, preview, cloud-sync and main-window
// start-up steps: their pure computations, and the steps themselves on an
// application object of their own under the tests' private HOME.

#include "app/tests/ELTestArgv.h"
#include "app/mainwindow/ELMainWindow.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELStartupSteps.h"
#include "app/shell/ELUtils.h"
#include "browse/catalog/BREmbedMgr.h"
#include "edit/hosting/ELProxyMgr.h"
#include "edit/tools/ELRawTest.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNCloudConnect.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/types/ZNNDServiceMsg.h"
#include "platform/widgets/VemoMessageBox.h"
#include "resize/module/RZPaneRestore.h"
#include "resize/pipeline/RZStackBundleDocumentSize.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ServiceStepValues, OnlyTheOneMinuteScanIntervalIsRewritten)
{
    EXPECT_EQ(ELWatchedFolderScanInterval(60000), 300000);
    for (int kept : {300000, 0, 59999, 60001, 120000})
        EXPECT_EQ(ELWatchedFolderScanInterval(kept), kept) << kept;
}

TEST(ServiceStepValues, CatalogRecoveryIsOfferedExceptForThreeProducts)
{
    for (int id : {3, 11, 20})
        EXPECT_FALSE(ELOffersCatalogRecovery(id)) << id;
    for (int id : {0, 1, 2, 4, 10, 12, 18, 19, 21})
        EXPECT_TRUE(ELOffersCatalogRecovery(id)) << id;
}

TEST(ServiceStepValues, PreviewCacheHasAFloor)
{
    const uint64_t gib16 = 16ull << 30;
    struct Case {
        double imagePercent;
        int previewPercent;
        int64_t expected;
    };
    const Case cases[] = {
        {50.0, 25, 2097152},   // 16 GiB x 50 % x 25 % in KiB
        {0.0, 25, 4194304},    // no image-cache setting: all memory
        {-1.0, 25, 4194304},
        {50.0, 10, 1200000},   // 838860 is raised to the floor
        {50.0, 0, 1200000},
        {50.0, -40, 1200000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ELPreviewMemCacheSize(gib16, c.imagePercent, c.previewPercent), c.expected)
            << c.imagePercent << " " << c.previewPercent;
}

TEST(ServiceStepValues, PreviewClientsLeaveTwoProcessors)
{
    const std::pair<int, int> cases[] = {{16, 14}, {4, 2}, {3, 1}, {2, 1}, {1, 1}, {0, 1}};
    for (const auto &[processors, threads] : cases)
        EXPECT_EQ(ELPreviewClientThreads(processors), threads) << processors;
}

TEST(ServiceStepValues, BrowseFitSizes)
{
    struct Case {
        int screen, factor, factorBig, option, catalogFitSize;
        QSize preview, big;
    };
    const Case cases[] = {
        // No screen: 830 x 854 grow to the next multiple of 8 above.
        {0, 3, 1, 0, 0, {832, 856}, {832, 856}},
        // (2560 - 25) / 3 = 845; the big side 2535 is halved, being wider.
        {2560, 3, 1, 0, 0, {848, 848}, {1272, 1272}},
        {2560, 3, 1, 0, 1, {848, 848}, {2032, 2032}},
        // The advanced option scales the big size whatever its width.
        {2560, 3, 1, 2, 0, {848, 848}, {2032, 2032}},
        {2560, 3, 1, 8, 0, {848, 848}, {512, 512}},
        // A multiple of 8 still grows: (2425 - 25) / 3 = 800.
        {2425, 3, 3, 0, 0, {808, 808}, {808, 808}},
        // Factors of 0 keep the start sizes.
        {2560, 0, 0, 0, 0, {832, 856}, {832, 856}},
    };
    for (const Case &c : cases) {
        QSize preview, big;
        ELUtils::computeBrowseFitSizes(c.screen, c.factor, c.factorBig, c.option, c.catalogFitSize, preview, big);
        EXPECT_EQ(preview, c.preview) << c.screen << " " << c.option << " " << c.catalogFitSize;
        EXPECT_EQ(big, c.big) << c.screen << " " << c.option << " " << c.catalogFitSize;
    }
}

TEST(ServiceStepValues, PhotoSettingsCacheFollowsStoredAndRemovedSettings)
{
    struct Case {
        uint32_t kind;
        int state;
        bool archive;
        ELPhotoSettingsCacheAction expected;
    };
    using A = ELPhotoSettingsCacheAction;
    const Case cases[] = {
        {ZNNDServiceMsg::kPhotoSettingsStored, 1, true, A::Resolved},
        {ZNNDServiceMsg::kPhotoSettingsRemoved, 1, true, A::Removed},
        {ZNNDServiceMsg::kPhotoSettingsStored, 0, true, A::Ignored},
        {ZNNDServiceMsg::kPhotoSettingsRemoved, 2, true, A::Ignored},
        {ZNNDServiceMsg::kPhotoSettingsStored, 1, false, A::Ignored},
        {ZNNDServiceMsg::kPresetChanged, 1, true, A::Ignored},
        {ZNNDServiceMsg::kIngestCompleted, 1, true, A::Ignored},
    };
    for (const Case &c : cases) {
        ZNNDServiceMsg message;
        message.kind = c.kind;
        message.itemState = c.state;
        if (c.archive)
            message.archiveParts = {QByteArray("stack")};
        EXPECT_EQ(ELApplyPhotoSettingsCacheMessage(message), c.expected) << c.kind << " " << c.state << " " << c.archive;
    }
}


// An application object whose steps can be started one by one, with the
// settings store open; the services it starts are shut down afterwards.
class ServiceSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ELHostConfig *config = ELHostConfig::sharedInstance();
        if (!config->loaded)
            ASSERT_EQ(config->load(), 0);
        makeApp({});
    }
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        if (ZNCloudConnect *cloud = ZNCloudConnect::sharedInstance())
            cloud->shutdown();
        ZNExploreService::shutdown();
        app.reset();
        ZNNDService::resetForTesting();
    }

    void makeApp(std::vector<std::string> arguments)
    {
        app.reset();
        args = std::make_unique<ELTestArgv>(ELTestArgv::withArguments(std::move(arguments)));
        app = std::make_unique<ELApplication>(args->argc, args->pointers.data());
        ASSERT_EQ(start("Locale"), 0);
        settings = ELSettings::sharedInstance();
        ASSERT_NE(settings, nullptr);
    }

    int start(const QString &name)
    {
        for (const auto &step : app->steps())
            if (step.name == name)
                return step.start();
        ADD_FAILURE() << "no step " << name.toStdString();
        return -1;
    }

    int stop(const QString &name)
    {
        for (const auto &step : app->steps())
            if (step.name == name)
                return step.stop ? step.stop() : 0;
        ADD_FAILURE() << "no step " << name.toStdString();
        return -1;
    }

    std::unique_ptr<ELTestArgv> args;
    std::unique_ptr<ELApplication> app;
    ELSettings *settings = nullptr;
};

TEST_F(ServiceSteps, OneMinuteScanIntervalBecomesFiveInTheStore)
{
    settings->setTimeBetweenPolledScans(60000);
    ZNExploreParams params = app->makeExploreParams();
    EXPECT_EQ(params.value(ZNExploreParams::kTimeBetweenWatchedFolderScanMS).toInt(), 300000);
    EXPECT_EQ(settings->timeBetweenPolledScans(), 300000);
    EXPECT_EQ(settings->value("TimeBetweenPolledScans").toInt(), 300000);

    settings->setTimeBetweenPolledScans(120000);
    settings->saveCachedKey("TimeBetweenPolledScans");
    params = app->makeExploreParams();
    EXPECT_EQ(params.value(ZNExploreParams::kTimeBetweenWatchedFolderScanMS).toInt(), 120000);
    EXPECT_EQ(settings->value("TimeBetweenPolledScans").toInt(), 120000);
}

TEST_F(ServiceSteps, WatchedFoldersOnlyWhenRunningOnItsOwn)
{
    EXPECT_EQ(app->makeExploreParams().value(ZNExploreParams::kEnableWatchedFolders).toInt(), 1);
    for (const char *host : {"--host=photoshop", "--host=lightroom", "--host=photos", "--host=capture_one"}) {
        makeApp({host});
        EXPECT_EQ(app->makeExploreParams().value(ZNExploreParams::kEnableWatchedFolders).toInt(), 0) << host;
    }
}

TEST_F(ServiceSteps, AStoreBuildRunForThePhotosHostIsThatHostKind)
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    ELProxyMgr::sharedInstance()->beginRun(QString::fromLatin1(ELProxyMgr::kHostCodePhotos));
    EXPECT_EQ(app->hostKind(), ELApplication::kHostNone);   // not a store build
    config->storeBuild = true;
    EXPECT_EQ(app->hostKind(), ELApplication::kHostPhotos);
    EXPECT_EQ(app->makeExploreParams().value(ZNExploreParams::kEnableWatchedFolders).toInt(), 0);
    ELProxyMgr::sharedInstance()->endRun();
    EXPECT_EQ(app->hostKind(), ELApplication::kHostNone);
    config->storeBuild = false;
}

TEST_F(ServiceSteps, CatalogParametersFollowTheSettings)
{
    settings->setValue("Tagwise_UseGPS", true);
    settings->setValue("Tagwise_ScanFaces", false);
    settings->setValue("Tagwise_HomeHemisphere", QStringLiteral("Southern"));
    settings->setRunExploreServiceConsistencyCheck(1);
    const ZNExploreParams params = app->makeExploreParams();
    EXPECT_TRUE(params.value(ZNExploreParams::kTagwise_Enabled).toBool());
    EXPECT_TRUE(params.value(ZNExploreParams::kTagwise_UseGPS).toBool());
    EXPECT_FALSE(params.value(ZNExploreParams::kTagwise_ScanFaces).toBool());
    EXPECT_TRUE(params.value(ZNExploreParams::kTagwise_ScanObjects).toBool());      // default on
    EXPECT_FALSE(params.value(ZNExploreParams::kTagwise_EstimateGender).toBool());  // default off
    EXPECT_EQ(params.value(ZNExploreParams::kTagwise_HomeHemisphere).toString(), QStringLiteral("Southern"));
    EXPECT_EQ(params.value(ZNExploreParams::kRunConsistencyCheck).toInt(), 1);
    EXPECT_EQ(params.value(ZNExploreParams::kDatastore).toInt(), 2);
    EXPECT_EQ(params.value(ZNExploreParams::kDatastoreType).toInt(), 4);
    EXPECT_EQ(params.value(ZNExploreParams::kMetadataFileExtensions).toStringList(),
              QStringList({"xmp", "corvel", "corvelx"}));
    const QString productName = ZNCFStringToQString(ELHostConfig::sharedInstance()->productName());
    EXPECT_EQ(params.value(ZNExploreParams::kDatastoreLocation).toString(),
              ZNQtPathUtils::getUserAppDataPathForProduct(productName).appended(QStringLiteral("ExploreService"), true).path());
    settings->setRunExploreServiceConsistencyCheck(0);
    settings->remove(QStringLiteral("Tagwise_UseGPS"));
    settings->remove(QStringLiteral("Tagwise_ScanFaces"));
}

TEST_F(ServiceSteps, RecoveryQuestionAnswersTrueOnlyForOk)
{
    const ZNExploreParams params = app->makeExploreParams();
    const int productID = ZNProductGetID(ELHostConfig::sharedInstance()->product());
    ASSERT_EQ(bool(params.recoverQuestion()), ELOffersCatalogRecovery(productID));
    if (!params.recoverQuestion())
        GTEST_SKIP() << "the configured product is not asked";
    VemoMessageBoxRequest seen;
    int answer = QMessageBox::Ok;
    VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &request) {
        seen = request;
        return answer;
    });
    EXPECT_TRUE(params.recoverQuestion()());
    EXPECT_EQ(seen.kind, VemoMessageBoxRequest::Warning);
    EXPECT_EQ(seen.title, QStringLiteral("Recover Photo Catalog?"));
    EXPECT_EQ(seen.standardButtons, int(QMessageBox::Ok | QMessageBox::Cancel));
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(params.recoverQuestion()());
}

TEST_F(ServiceSteps, SidecarReaderNeedsTheSettingsService)
{
    const ZNExploreParams params = app->makeExploreParams();
    ASSERT_TRUE(bool(params.sidecarUpdater()));
    const ZNQtPath photo(QStringLiteral("/photos/a.jpg"));
    EXPECT_EQ(params.sidecarUpdater()(photo, 0), 0);
    ZNNDService::shutdown();
    EXPECT_EQ(params.sidecarUpdater()(photo, 0), 1016);
}

TEST_F(ServiceSteps, CatalogStartsWithItsComparer)
{
    ZNExploreService::shutdown();
    EXPECT_EQ(start("ExploreServiceInitialize"), 0);
    ASSERT_NE(ZNExploreService::sharedInstance(), nullptr);
}

TEST_F(ServiceSteps, CatalogConversionFailureIsShownAndEndsStartUp)
{
    QList<VemoMessageBoxRequest> shown;
    VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &request) {
        shown.append(request);
        return int(QMessageBox::Ok);
    });
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(ELApplication::finishCatalogUpgrade(0), 0);
    EXPECT_EQ(ELApplication::finishCatalogUpgrade(1007), 0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(ELApplication::finishCatalogUpgrade(1234), 1234);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(ELApplication::finishCatalogUpgrade(1069), 1069);
    ZNLogCapture::stop();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().kind, VemoMessageBoxRequest::Critical);
    EXPECT_EQ(shown.first().title, QStringLiteral("Photo Database Conversion Error"));
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("Event 1069")).size(), 1);
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("Event 1234")).size(), 1);
    EXPECT_TRUE(ZNLogCapture::lines().filter(QStringLiteral("Event 1007")).isEmpty());
}

TEST_F(ServiceSteps, SettingsServiceWithoutCatalogStopsWith1036)
{
    ZNExploreService::shutdown();
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(start("NDService"), 1036);
    ZNLogCapture::stop();
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("Event 1036")).size(), 1);
}

TEST_F(ServiceSteps, SettingsServiceHandsTheResizeDefaultsOn)
{
    settings->setValue("DefaultRestoreStyleName", QStringLiteral("Vivid"));
    settings->setValue("RestoreApplyResizeAtAllMagnifications", true);
    ASSERT_EQ(start("ExploreServiceInitialize"), 0);
    EXPECT_EQ(start("NDService"), 0);
    EXPECT_EQ(RZPaneRestore::defaultRestoreStyleName(), QStringLiteral("Vivid"));
    EXPECT_TRUE(RZStackBundleDocumentSize::applyResizeAtAllMagnifications());
    ZNNDService *service = ZNNDService::sharedInstanceAddRef();
    ASSERT_NE(service, nullptr);
    ASSERT_NE(service->params(), nullptr);
    EXPECT_EQ(service->params()->databaseGuid, ZNExploreService::sharedInstance()->getDatabaseGuid());
    service->Release();
    settings->remove(QStringLiteral("DefaultRestoreStyleName"));
    settings->remove(QStringLiteral("RestoreApplyResizeAtAllMagnifications"));
    RZPaneRestore::setDefaultRestoreStyleName(QStringLiteral("Faithful"));
    RZStackBundleDocumentSize::setApplyResizeAtAllMagnifications(false);
}

TEST_F(ServiceSteps, PreviewServiceSizesItsCacheAndClients)
{
    settings->setPreviewServiceMaxMemCachSizePercent(0);
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(start("PreviewService"), 0);
    ZNLogCapture::stop();
    ZNPreviewSvc *preview = ZNPreviewSvc::instance();
    EXPECT_EQ(preview->memCacheSize(), 1200000);
    const int threads = std::max(1, ZNProcessGetNumProcessors() - 2);
    EXPECT_EQ(preview->fsmConfig(2), threads);
    EXPECT_EQ(preview->fsmConfig(3), threads);
    EXPECT_FALSE(preview->magicSize().width == 0);
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("Magic Size: ")).size(), 1);
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("Setting memory cache size to 1200000.")).size(), 1);
}

TEST_F(ServiceSteps, AStoreBuildSkipsCloudSync)
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    ASSERT_EQ(start("ExploreServiceInitialize"), 0);
    config->storeBuild = true;
    EXPECT_EQ(start("CloudConnect"), 0);
    EXPECT_EQ(ZNCloudConnect::sharedInstance(), nullptr);
    config->storeBuild = false;

    settings->setValue("CloudConnectSyncPresets", false);
    settings->setValue("CloudConnectNoAI", true);
    EXPECT_EQ(start("CloudConnect"), 0);
    ZNCloudConnect *cloud = ZNCloudConnect::sharedInstance();
    ASSERT_NE(cloud, nullptr);
    EXPECT_TRUE(cloud->isInitialized());
    EXPECT_TRUE(cloud->blockAI());
    EXPECT_FALSE(cloud->syncPresets());
    EXPECT_FALSE(cloud->syncExtras());
    EXPECT_FALSE(cloud->autoDownloadExtras());
    EXPECT_EQ(ZNExploreService::sharedInstance()->cloudConnect(), cloud);
    ZNExploreService::sharedInstance()->setCloudConnect(nullptr);
    settings->remove(QStringLiteral("CloudConnectSyncPresets"));
    settings->remove(QStringLiteral("CloudConnectNoAI"));
}

TEST_F(ServiceSteps, UnopenableEmbedDatabaseIsOnlyLogged)
{
    const QString productName = ZNCFStringToQString(ELHostConfig::sharedInstance()->productName());
    const QString database =
        ZNQtPathUtils::getUserAppDataPathForProduct(productName).appended(QStringLiteral("EmbedMgr.db"), false).path();
    QFile::remove(database);
    ASSERT_TRUE(QDir().mkpath(database));   // a folder where the file belongs
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(start("EmbedMgr"), 0);
    ZNLogCapture::stop();
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("Event 1002")).size(), 1);
    QDir(database).removeRecursively();

    EXPECT_EQ(start("EmbedMgr"), 0);
    EXPECT_EQ(BREmbedMgr::sharedInstance()->databasePath().path(), database);
    EXPECT_TRUE(QFileInfo(database).isFile());
}

TEST_F(ServiceSteps, RawTestRunsOnceTheMainWindowShows)
{
    QTemporaryDir raws;
    ASSERT_TRUE(raws.isValid());
    makeApp({"--rawtest=" + raws.path().toStdString()});
    EXPECT_EQ(start("MainWindow"), 0);
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(ELRawTest::lastPath(), raws.path());
    EXPECT_EQ(stop("MainWindow"), 0);
    EXPECT_EQ(app->mainWindow(), nullptr);
}

} // namespace
