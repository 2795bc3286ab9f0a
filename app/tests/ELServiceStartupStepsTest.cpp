// The start-up steps that bring up the optional services: where the raw
// engine's configuration files are taken from, the catalog's one-shot
// consistency check, the style advisor of products without recommended
// presets, and the sidecar times after preset ingestion into a new catalog.

#include "app/tests/ELTestArgv.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELStartupSteps.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNImageFormat.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNCoreMLRecommendedPresetDatabase.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/nd/ZNNDStore.h"
#include "presets/assets/ELRecommendedPresetController.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void touchFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Runs the body with the working folder set to folder, restoring it after.
class WorkingFolder
{
public:
    explicit WorkingFolder(const QString &folder) : mPrevious(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~WorkingFolder() { QDir::setCurrent(mPrevious); }

private:
    QString mPrevious;
};

TEST(RawConfigFiles, FirstExistingCandidateWinsElseTheSystemPath)
{
    struct Case {
        bool inWorking, inUser, inSystem;
        int expected;   // 0 working folder, 1 per-user, 2 system
    };
    const Case cases[] = {
        {true, true, true, 0},
        {true, false, false, 0},
        {false, true, true, 1},
        {false, false, true, 2},
        {false, false, false, 2},   // none: the system path all the same
    };
    for (const Case &c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString working = root.filePath(QStringLiteral("work"));
        const ZNQtPath user(root.filePath(QStringLiteral("user")), true);
        const ZNQtPath system(root.filePath(QStringLiteral("system")), true);
        QDir().mkpath(working);
        for (const char *name : kELRawConfigFileNames) {
            const QString file = QString::fromLatin1(name);
            if (c.inWorking)
                touchFile(working + QLatin1Char('/') + file);
            if (c.inUser)
                touchFile(user.appended(file, false).path());
            if (c.inSystem)
                touchFile(system.appended(file, false).path());
        }
        WorkingFolder cwd(working);
        for (const char *name : kELRawConfigFileNames) {
            const QString file = QString::fromLatin1(name);
            const ZNQtPath expected[] = {ZNQtPath(file), user.appended(file, false), system.appended(file, false)};
            EXPECT_EQ(ELRawConfigFilePath(file, user, system), expected[c.expected])
                << name << " " << c.inWorking << c.inUser << c.inSystem;
        }
    }
}

// An application object whose steps can be started one by one, with the
// settings store open; the services it starts are shut down afterwards.
class ServiceStartupSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ELHostConfig *config = ELHostConfig::sharedInstance();
        if (!config->loaded)
            ASSERT_EQ(config->load(), 0);
        args = std::make_unique<ELTestArgv>();
        app = std::make_unique<ELApplication>(args->argc, args->pointers.data());
        ASSERT_EQ(start("Locale"), 0);
        settings = ELSettings::sharedInstance();
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override
    {
        ZNNDService::shutdown();
        ZNExploreService::shutdown();
        app.reset();
        ZNNDService::resetForTesting();
    }

    const ELApplication::Step *step(const QString &name)
    {
        for (const auto &s : app->steps())
            if (s.name == name)
                return &s;
        ADD_FAILURE() << "no step " << name.toStdString();
        return nullptr;
    }
    int start(const QString &name)
    {
        const ELApplication::Step *s = step(name);
        return s ? s->start() : -1;
    }
    int stop(const QString &name)
    {
        const ELApplication::Step *s = step(name);
        return s && s->stop ? s->stop() : 0;
    }

    static QStringList capturedEvents(const QString &code)
    {
        return ZNLogCapture::lines().filter(QStringLiteral("Event ") + code);
    }

    std::unique_ptr<ELTestArgv> args;
    std::unique_ptr<ELApplication> app;
    ELSettings *settings = nullptr;
};

TEST_F(ServiceStartupSteps, RawEngineGetsTheSystemPathsWhenNoCopyExists)
{
    QTemporaryDir working, system;
    ASSERT_TRUE(working.isValid() && system.isValid());
    const ZNQtPath previousFactory = ZNQtPathUtils::factoryContentLocation();
    ZNQtPathUtils::setFactoryContentLocation(ZNQtPath(system.path(), true));
    const QString product = ZNCFStringToQString(ELHostConfig::sharedInstance()->productName());
    const ZNQtPath systemFolder = ZNQtPathUtils::getSystemDataPathForProduct(product);
    const ZNQtPath userFolder = ZNQtPathUtils::getUserAppDataPathForProduct(product, QString(), false);
    for (const char *name : kELRawConfigFileNames)
        QFile::remove(userFolder.appended(QString::fromLatin1(name), false).path());

    ZNLogCapture::clear();
    ZNLogCapture::start();
    int result = -1;
    {
        WorkingFolder cwd(working.path());
        result = start("RawlineStartup");
    }
    ZNLogCapture::stop();
    ZNQtPathUtils::setFactoryContentLocation(previousFactory);

    // The missing files are the engine's to report; the step goes on.
    EXPECT_EQ(result, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ZNQtPath::fromUrl(ZNImageFormatGetRawConfigFile(i)),
                  systemFolder.appended(QString::fromLatin1(kELRawConfigFileNames[i]), false))
            << kELRawConfigFileNames[i];
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("ZNRaw: ZNRaw ")).size(), 1);
}

TEST_F(ServiceStartupSteps, ConsistencyCheckIsAskedForOneStartOnly)
{
    settings->setRunExploreServiceConsistencyCheck(1);
    settings->writeCachedGroup();
    ASSERT_EQ(start("ExploreServiceInitialize"), 0);
    EXPECT_EQ(start("ExploreServiceStartup"), 0);
    EXPECT_EQ(settings->runExploreServiceConsistencyCheck(), 0);
    // Already in the file, before anything else writes the cached values.
    const QSettings stored(settings->fileName(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("RunExploreServiceConsistencyCheck")).toInt(), 0);
}

TEST_F(ServiceStartupSteps, CatalogStartFailsWithoutCatalog)
{
    ZNExploreService::shutdown();
    settings->setRunExploreServiceConsistencyCheck(1);
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(start("ExploreServiceStartup"), 1036);
    ZNLogCapture::stop();
    EXPECT_EQ(capturedEvents(QStringLiteral("1036")).size(), 1);
    // Not started, so the check is still due.
    EXPECT_EQ(settings->runExploreServiceConsistencyCheck(), 1);
    settings->setRunExploreServiceConsistencyCheck(0);
}

TEST_F(ServiceStartupSteps, StyleAdvisorRunsOnlyForProductsWithRecommendedPresets)
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    ZNCoreMLRecommendedPresetDatabase *database = ZNCoreMLRecommendedPresetDatabase::sharedInstance();
    ELRecommendedPresetController *controller = ELRecommendedPresetController::sharedInstance();
    struct Case {
        int productID;
        bool advised;
    };
    // The photo suite has recommended presets; the portrait product has none.
    const Case cases[] = {{1, true}, {4, false}};
    for (const Case &c : cases) {
        ASSERT_EQ(config->loadText("<------," + QByteArray::number(c.productID) + ",01,00,------>\r\n"), 0);
        ASSERT_EQ(config->hasRecommendedPresets(), c.advised);
        EXPECT_EQ(start("AIStyleAdvisor"), 0) << c.productID;
        EXPECT_EQ(database->isStarted(), c.advised) << c.productID;
        EXPECT_EQ(controller->isFeatureDatabaseOpen(), c.advised) << c.productID;
        // A database another product left open shows whether the stop
        // touches it.
        database->startup(config);
        controller->openFeatureDatabase();
        EXPECT_EQ(stop("AIStyleAdvisor"), 0) << c.productID;
        EXPECT_EQ(database->isStarted(), !c.advised) << c.productID;
        EXPECT_EQ(controller->isFeatureDatabaseOpen(), !c.advised) << c.productID;
        database->shutdown();
        controller->closeFeatureDatabase();
    }
    ASSERT_EQ(config->load(), 0);
}

// Sidecar change times are forgotten after ingestion only when this start
// made the catalog database: its photos have new ids.
TEST_F(ServiceStartupSteps, NewCatalogForgetsSidecarTimesAfterIngest)
{
    const QString product = ZNCFStringToQString(ELHostConfig::sharedInstance()->productName());
    const QString datastore = ZNQtPathUtils::getUserAppDataPathForProduct(product)
                                  .appended(QStringLiteral("ExploreService"), true)
                                  .path();
    ZNExploreService::shutdown();
    QDir(datastore).removeRecursively();

    const QString guid = QStringLiteral("6F1C2A9E-0000-4000-8000-00000000A001");
    for (const bool fresh : {true, false}) {
        ASSERT_EQ(start("ExploreServiceInitialize"), 0);
        ASSERT_EQ(ZNExploreService::sharedInstance()->newDatabase(), fresh);
        ASSERT_EQ(start("NDService"), 0);
        ZNNDService *service = ZNNDService::sharedInstanceAddRef();
        ASSERT_NE(service, nullptr);
        auto *record = new ZNNDPresetWrapper;
        record->setUsage(kZNNDUsagePhotoSettings);
        record->setData(QByteArray("settings"));
        ASSERT_EQ(service->setSettingForPhoto(guid, QByteArray(), record, true, false, QString()), 0);
        record->Release();
        const QString storeFile = service->params()
                                      ->serviceDataFolder.appended(QString::fromLatin1(ZNNDService::kStoreFolderName), true)
                                      .appended(QString::fromLatin1(ZNNDService::kStoreFileName), false)
                                      .path();
        service->Release();

        EXPECT_EQ(start("IngestPresets"), 0) << fresh;

        std::shared_ptr<ZNNDStore> store;
        ASSERT_EQ(ZNNDStore::open(storeFile, true, store, nullptr), 0);
        qint64 changed = -1;
        ASSERT_EQ(store->photoChanged(guid, changed), 0);
        if (fresh)
            EXPECT_EQ(changed, 0);
        else
            EXPECT_GT(changed, 0);
        store.reset();

        ZNNDService::shutdown();
        ZNNDService::resetForTesting();
        ZNExploreService::shutdown();
    }
}

TEST_F(ServiceStartupSteps, IngestWithoutSettingsServiceIsLogged)
{
    ZNNDService::shutdown();
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(start("IngestPresets"), 1016);
    ZNLogCapture::stop();
    EXPECT_EQ(capturedEvents(QStringLiteral("1016")).size(), 1);
}

} // namespace
