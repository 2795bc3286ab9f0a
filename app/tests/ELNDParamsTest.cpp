// The settings service's start-up parameters (folders made when missing,
// the catalog's resolver and the preset processor) and the quarantine of
// photo settings that crashed an earlier run, under a private data folder.

#include "app/tests/ELTestArgv.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELBadStuffTracker.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELPresetProcessor.h"
#include "app/shell/ELStepSupport.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/IZNNDSidecarPathResolver.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class NDParams : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mScratch.isValid());
        mOldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", mScratch.filePath(QStringLiteral("home")).toUtf8());
        mOldFactory = ZNQtPathUtils::factoryContentLocation();
        ZNQtPathUtils::setFactoryContentLocation(ZNQtPath(mScratch.filePath(QStringLiteral("factory")), true));
        QDir().mkpath(mScratch.filePath(QStringLiteral("factory")));
        ELHostConfig *config = ELHostConfig::sharedInstance();
        if (!config->loaded)
            ASSERT_EQ(config->load(), 0);
        app = std::make_unique<ELApplication>(args.argc, args.pointers.data());
        ZNExploreParams params;
        params.setValue(ZNExploreParams::kDatastoreLocation, mScratch.filePath(QStringLiteral("catalog")));
        ASSERT_EQ(ZNExploreService::initialize(params, 0, nullptr), 0);
        catalog = ZNExploreService::sharedInstance();
    }

    void TearDown() override
    {
        ZNNDService::shutdown();
        ZNNDService::resetForTesting();
        ZNExploreService::shutdown();
        app.reset();
        ZNQtPathUtils::setFactoryContentLocation(mOldFactory);
        if (mOldDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", mOldDataHome);
    }

    ZNNDServiceParams *makeParams()
    {
        ZNNDServiceParams *params = nullptr;
        EXPECT_EQ(app->createNDParams(params), 0);
        return params;
    }

    QString userData() const { return elUserAppDataFolder().path(); }

    // An empty photo file at path, catalogued; its GUID, empty when it
    // could not be made.
    QString cataloguedPhoto(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ZNExplorePhoto *photo = nullptr;
        EXPECT_EQ(catalog->discoverPhoto(ZNQtPath(path), photo), 0);
        if (!photo)
            return QString();
        const QString guid = photo->guid();
        photo->Release();
        return guid;
    }

    QTemporaryDir mScratch;
    QByteArray mOldDataHome;
    ZNQtPath mOldFactory;
    ELTestArgv args;
    std::unique_ptr<ELApplication> app;
    ZNExploreService *catalog = nullptr;
};

TEST_F(NDParams, MissingFoldersAreMadeAndTheServiceGetsItsHelpers)
{
    // The user's presets exist from an earlier run; the factory's do not.
    const QString userPresets = userData() + QStringLiteral("/Presets");
    ASSERT_TRUE(QDir().mkpath(userPresets));
    const QString factoryPresets = mScratch.filePath(QStringLiteral("factory/Presets"));
    ASSERT_FALSE(QFileInfo::exists(factoryPresets));

    ZNNDServiceParams *params = makeParams();
    ASSERT_NE(params, nullptr);
    EXPECT_TRUE(QFileInfo(factoryPresets).isDir());
    EXPECT_EQ(params->factoryPresetsFolder, ZNQtPath(factoryPresets, true));
    EXPECT_EQ(params->userPresetsFolder, ZNQtPath(userPresets, true));
    EXPECT_EQ(params->serviceDataFolder, ZNQtPath(userData() + QStringLiteral("/NDService"), true));
    EXPECT_EQ(params->databaseGuid, catalog->getDatabaseGuid());
    ASSERT_NE(params->sidecarPathResolver(), nullptr);
    ASSERT_NE(params->presetProcessor(), nullptr);

    // The resolver answers from the running catalog.
    const QString guid = cataloguedPhoto(mScratch.filePath(QStringLiteral("photos/IMG_x.jpg")));
    ASSERT_FALSE(guid.isEmpty());
    ZNQtPath sidecar;
    bool changed = false;
    EXPECT_EQ(params->sidecarPathResolver()->sidecarPath(guid, sidecar, changed), 0);
    EXPECT_EQ(sidecar, ZNQtPath(mScratch.filePath(QStringLiteral("photos/IMG_x.corvel"))));

    // Nothing renders presets yet; no request leaves a crash mark behind.
    ZNNDApplyParams request{QStringLiteral("photo"), QByteArray("preset")};
    ZNImageRef image = nullptr;
    EXPECT_EQ(params->presetProcessor()->apply(&request, image), ELPresetProcessor::kNotSupported);
    EXPECT_EQ(image, nullptr);
    params->Release();

    // A second start finds everything in place.
    params = makeParams();
    EXPECT_TRUE(QFileInfo(factoryPresets).isDir());
    params->Release();
}

TEST_F(NDParams, NoCommonPresetsFolderWithoutTheSharedPresetsFeature)
{
    if (ELHostConfig::sharedInstance()->query121())
        GTEST_SKIP() << "this edition shares presets";
    const QStringList before = QDir(mScratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ZNNDServiceParams *params = makeParams();
    EXPECT_TRUE(params->commonPresetsFolder.isEmpty());
    params->Release();
    // Only the user's data and the factory folders were touched.
    QDirIterator it(mScratch.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString dir = it.next();
        EXPECT_FALSE(dir.contains(QStringLiteral("Extras"))) << dir.toStdString();
    }
}

// The crash-slot tracker's list comes from the slot file a crashed run left;
// the tracker keeps it for the process, so the empty case runs first.
TEST_F(NDParams, QuarantineNamesFoundPhotosAndHandsOverTheWholeList)
{
    ELBadStuffTracker *tracker = ELBadStuffTracker::instance();
    const qsizetype earlier = tracker->crashedSettings().size();
    if (earlier == 0) {
        ZNLogCapture::clear();
        ZNLogCapture::start();
        EXPECT_EQ(app->quarantineBadPhotoSettings(), 0);
        ZNLogCapture::stop();
        EXPECT_TRUE(ZNLogCapture::lines().filter(QStringLiteral("Bad Setting File")).isEmpty());
        EXPECT_TRUE(ZNLogCapture::lines().filter(QStringLiteral("Event")).isEmpty());
    }

    // A run that crashed while applying a preset to a catalogued photo and
    // to one the catalog no longer has.
    const QString photoPath = mScratch.filePath(QStringLiteral("photos/IMG_bad.jpg"));
    const QString guid = cataloguedPhoto(photoPath);
    ASSERT_FALSE(guid.isEmpty());
    const ZNQtPath slotFolder(mScratch.filePath(QStringLiteral("slots")), true);
    QDir().mkpath(slotFolder.path());
    ASSERT_EQ(tracker->open(slotFolder, 512), 0);
    const uint32_t thread = ZNProcessGetCurrentThreadID();
    tracker->crashMarkStart(guid, QStringLiteral("preset-1"), thread);
    tracker->markThreadCrashed(thread);
    ASSERT_EQ(tracker->open(slotFolder, 512), 0);
    ASSERT_EQ(tracker->crashedSettings().size(), earlier + 1);
    tracker->crashMarkStart(QStringLiteral("00000000-dead-4000-8000-000000000000"), QStringLiteral("preset-2"), thread);
    tracker->markThreadCrashed(thread);
    ASSERT_EQ(tracker->open(slotFolder, 512), 0);
    ASSERT_EQ(tracker->crashedSettings().size(), earlier + 2);
    tracker->closeCrashSlots();

    ZNNDServiceParams *params = makeParams();
    EXPECT_EQ(params->badPhotoSettings().size(), earlier + 2);
    params->Release();

    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(app->quarantineBadPhotoSettings(), 0);
    ZNLogCapture::stop();
    const QStringList named = ZNLogCapture::lines().filter(QStringLiteral("Bad Setting File"));
    ASSERT_EQ(named.size(), 1);
    EXPECT_TRUE(named.first().contains(QStringLiteral("Bad Setting File %1 preset-1 %2").arg(guid, photoPath)))
        << named.first().toStdString();
}

} // namespace
