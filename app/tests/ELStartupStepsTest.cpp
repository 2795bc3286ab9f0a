// The process, appearance and core-service start-up steps: their pure
// computations, and the steps that act on the user's files and settings,
// each run on an application object of its own under the tests' private HOME.

#include "app/tests/ELTestArgv.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELStartupSteps.h"
#include "app/shell/ELToolbox.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNCoreMLClassNames.h"
#include "platform/qtcore/services/ZNImageCacheMgr.h"
#include "platform/qtcore/services/types/ZNCoreMLDeviceID.h"
#include "platform/toolbox/ZNAnalytics.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/toolbox/ZNAutoUpdate.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(StartupValues, ThemeSplitsIntoExactlyTwoParts)
{
    struct Case {
        const char *stored, *theme, *accent;
    };
    const Case cases[] = {
        {"dark-blue", "dark", "blue"},
        {"light-orange", "light", "orange"},
        {"", "dark", "blue"},
        {"light", "dark", "blue"},
        {"light-orange-x", "dark", "blue"},
        {"light-", "light", ""},   // empty parts count
        {"-", "", ""},
    };
    for (const Case &c : cases) {
        const ELApplicationTheme theme = ELParseApplicationTheme(QString::fromUtf8(c.stored));
        EXPECT_EQ(theme.theme, QString::fromUtf8(c.theme)) << c.stored;
        EXPECT_EQ(theme.accent, QString::fromUtf8(c.accent)) << c.stored;
    }
}

TEST(StartupValues, ImageCacheLimitNeverGoesBelowZero)
{
    const uint64_t gib16 = 16ull << 30;
    struct Case {
        double memoryPercent;
        int queuePercent;
        uint64_t expected;
    };
    const Case cases[] = {
        {50.0, 25, 1258291},     // 8 GiB x 15 % in KiB, truncated
        {50.0, 10, 0},
        {50.0, 5, 0},            // would be negative
        {50.0, -200, 0},
        {0.0, 25, 2516582},      // no memory setting: all of it
        {-5.0, 25, 2516582},
        {100.0, 110, 16777216},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ELImageCacheMemoryLimit(gib16, c.memoryPercent, c.queuePercent), c.expected)
            << c.memoryPercent << " " << c.queuePercent;
}

TEST(StartupValues, ClassNamesLanguageIsTheBareLanguage)
{
    EXPECT_EQ(ELClassNamesLanguage(QStringLiteral("de-DE")), QStringLiteral("de"));
    EXPECT_EQ(ELClassNamesLanguage(QStringLiteral("zh-Hant-TW")), QStringLiteral("zh"));
    EXPECT_EQ(ELClassNamesLanguage(QStringLiteral("en")), QStringLiteral("en"));
    EXPECT_EQ(ELClassNamesLanguage(QStringLiteral("-x")), QStringLiteral("-x"));
    EXPECT_EQ(ELClassNamesFileName(QStringLiteral("de")), QStringLiteral("corvel_classes_de.json"));
}


// An application object whose steps can be started one by one; the
// settings store is opened the way start-up opens it.
class StartSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ELHostConfig *config = ELHostConfig::sharedInstance();
        if (!config->loaded)
            ASSERT_EQ(config->load(), 0);
        app = std::make_unique<ELApplication>(args.argc, args.pointers.data());
        ASSERT_EQ(start("Locale"), 0);
        settings = ELSettings::sharedInstance();
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override { app.reset(); }

    int start(const QString &name)
    {
        for (const auto &step : app->steps())
            if (step.name == name)
                return step.start();
        ADD_FAILURE() << "no step " << name.toStdString();
        return -1;
    }

    ELTestArgv args;
    std::unique_ptr<ELApplication> app;
    ELSettings *settings = nullptr;
};

TEST_F(StartSteps, PlusRawFolderGoesToTheTrashOnlyOnce)
{
    const QString folder = QDir::homePath() + QStringLiteral("/+raw");
    const QString trashed =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files/+raw");
    // A "+raw" trashed earlier in this process would make the trash pick
    // another name.
    QDir(trashed).removeRecursively();
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/Trash/info/+raw.trashinfo"));
    settings->setValue("DeletePlusRAWFolderLaunch", true);

    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    QFile photo(folder + QStringLiteral("/sub/photo.dng"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write("raw");
    photo.close();

    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(start("DebugFolders"), 0);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(trashed + QStringLiteral("/sub/photo.dng")));

    // The setting was cleared by the first start: a new "+raw" stays.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(start("DebugFolders"), 0);
    ZNLogCapture::stop();
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("Deleting +raw folder from user home directory.")).size(), 1);
    QDir(folder).removeRecursively();
}

TEST_F(StartSteps, ClassNamesFallBackToEnglish)
{
    QTemporaryDir content;
    ASSERT_TRUE(content.isValid());
    ZNQtPathUtils::setFactoryContentLocation(ZNQtPath(content.path(), true));
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto write = [&](const char *name, const QByteArray &json) {
        QFile file(content.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    };
    write("corvel_classes_en.json", R"({"1": "dog"})");

    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(start("TagwiseModel"), 0);
    ZNLogCapture::stop();
    EXPECT_EQ(ZNCoreMLClassNames::sharedInstance()->lookup(QStringLiteral("1")), QStringLiteral("dog"));
    const QString missing = QStringLiteral("Could not load file: %1.").arg(content.filePath(QStringLiteral("corvel_classes_de.json")));
    EXPECT_EQ(ZNLogCapture::lines().filter(missing).size(), 1) << ZNLogCapture::lines().join('\n').toStdString();

    write("corvel_classes_de.json", R"({"1": "Hund"})");
    EXPECT_EQ(start("TagwiseModel"), 0);
    EXPECT_EQ(ZNCoreMLClassNames::sharedInstance()->lookup(QStringLiteral("1")), QStringLiteral("Hund"));

    QLocale::setDefault(previous);
    ZNQtPathUtils::setFactoryContentLocation(ZNQtPath());
}

TEST_F(StartSteps, CacheLimitAndVanishedAcceleratorFollowTheSettings)
{
    settings->setZNImageCacheMemoryPercent(50.0);
    settings->setDiskCacheWriteQueueSizePercent(5);
    ZNImageCacheMgr::sharedInstance()->setMemoryLimit(12345);
    EXPECT_EQ(start("ImageCacheMgr"), 0);
    EXPECT_EQ(ZNImageCacheMgr::sharedInstance()->memoryLimit(), 0u);
    settings->setDiskCacheWriteQueueSizePercent(25);
    EXPECT_EQ(start("ImageCacheMgr"), 0);
    EXPECT_GT(ZNImageCacheMgr::sharedInstance()->memoryLimit(), 0u);

    settings->setAIAccelerator(ZNCoreMLDeviceID(0x10de, 0x2204, 1));
    EXPECT_EQ(start("InferenceServiceInitialize"), 0);
    EXPECT_TRUE(settings->aiAcceleratorDevice().isDefault());
}

// A step whose service fails ends start-up with that code: later steps do
// not start, and the program's exit code is the step's.
TEST(StartStepsFailure, UnusableCrashSlotFileStopsStartUpWithItsCode)
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->loaded)
        ASSERT_EQ(config->load(), 0);
    const ZNQtPath appData =
        ZNQtPathUtils::getUserAppDataPathForProduct(ZNCFStringToQString(config->productName()));
    const QString slotFile = appData.appended(QStringLiteral("BadSettingsScratch"), false).nativePath();
    ASSERT_TRUE(QDir().mkpath(slotFile));   // a folder where the slot file belongs

    ELTestArgv args;
    ELApplication app(args.argc, args.pointers.data());
    QStringList started;
    for (auto &step : app.steps()) {
        const auto real = step.start;
        const QString name = step.name;
        step.start = [&started, real, name] { started << name; return real(); };
    }
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(app.run(), 1002);
    ZNLogCapture::stop();
    QDir(slotFile).removeRecursively();

    EXPECT_EQ(started.last(), QStringLiteral("BadTrackers"));
    EXPECT_FALSE(ZNLogCapture::lines().filter(QStringLiteral("name=BadTrackers state=finished")).filter(QStringLiteral("error=1002")).isEmpty());
}

} // namespace

namespace {

// The toolbox's services start only as far as the user's choices allow.
TEST_F(StartSteps, AnalyticsStartOnlyWithTheUsersConsent)
{
    ASSERT_TRUE(ELHostConfig::sharedInstance()->analyticsAllowed);
    ASSERT_FALSE(ELHostConfig::sharedInstance()->isStoreBuild());
    {
        settings->setValue("AnalyticsPrivacyState", 2);   // not asked yet
        ELToolbox toolbox;
        EXPECT_EQ(toolbox.startAnalytics(), 0);
        EXPECT_FALSE(toolbox.isAnalyticsRunning());
        toolbox.trackFeatureValue(CFSTR("Feature"), 1);
        EXPECT_EQ(ZNAnalyticsGetEventCount(toolbox.analyticsHandle()), 0);
    }
    settings->setValue("AnalyticsPrivacyState", 0);
    ELToolbox toolbox;
    EXPECT_EQ(toolbox.startAnalytics(), 0);
    EXPECT_TRUE(toolbox.isAnalyticsRunning());
    EXPECT_EQ(ZNAnalyticsGetFeatureCount(toolbox.analyticsHandle(), kZNAnalyticsStandaloneLaunched), 1);
    EXPECT_EQ(toolbox.stopAnalytics(), 0);
    toolbox.trackFeature(kZNAnalyticsStandaloneLaunched);
    EXPECT_EQ(ZNAnalyticsGetFeatureCount(toolbox.analyticsHandle(), kZNAnalyticsStandaloneLaunched), 1);
    settings->setValue("AnalyticsPrivacyState", 2);
}

TEST_F(StartSteps, LaunchUpdateCheckRunsOnlyWhenDue)
{
    ASSERT_TRUE(ELHostConfig::sharedInstance()->isAutoUpdateEnabled());
    const QDateTime before = QDateTime::currentDateTimeUtc();
    auto runsAtStart = [&](const QVariant &storedNext, bool checkOnLaunch) {
        if (storedNext.isValid())
            settings->setValue("UpdateV2/NextUpdateCheckDateTime", storedNext);
        else
            settings->remove(QStringLiteral("UpdateV2/NextUpdateCheckDateTime"));
        settings->setValue("CheckForUpdatesOnLaunch", checkOnLaunch);
        ELToolbox toolbox;
        EXPECT_EQ(toolbox.startAutoUpdate(), 0);
        const int runs = ZNAutoUpdateGetRunCount(toolbox.autoUpdateHandle());
        toolbox.stopAutoUpdate();
        return runs;
    };
    const QString past = QStringLiteral("1-2-2020 03:04:05");

    // First start: nothing stored, so no check; the next one is a day away.
    EXPECT_EQ(runsAtStart(QVariant(), true), 0);
    const QDateTime next = ELToolbox::nextUpdateCheckDateTime();
    EXPECT_GE(next, before.addDays(1).addSecs(-1));
    EXPECT_LE(next, QDateTime::currentDateTimeUtc().addDays(1).addSecs(1));

    EXPECT_EQ(runsAtStart(past, false), 0);
    EXPECT_EQ(runsAtStart(past, true), 1);
    // The check moved the next one a day past it.
    EXPECT_GE(ELToolbox::nextUpdateCheckDateTime(), before.addDays(1).addSecs(-1));
    EXPECT_EQ(runsAtStart(QStringLiteral("not a date"), true), 0);

    // A check the user asks for runs whatever the launch setting says.
    settings->setValue("CheckForUpdatesOnLaunch", false);
    ELToolbox toolbox;
    toolbox.startAutoUpdate();
    EXPECT_EQ(toolbox.checkForUpdates(true), 0);
    EXPECT_EQ(ZNAutoUpdateGetRunCount(toolbox.autoUpdateHandle()), 1);
    toolbox.stopAutoUpdate();
    settings->setValue("CheckForUpdatesOnLaunch", true);
}

} // namespace
