// A photo's edit settings travel with it: settings stored through the
// settings service that the program started land in the sidecar beside the
// photo, written through the program's own resolver, and after the store is
// lost a restart brings them back from that sidecar.

#include "app/tests/ELTestArgv.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELStepSupport.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDSidecarFile.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the program's real start-up with photo on its command line; once the
// main window is up and the photo is in the catalog, calls withGuid with the
// photo's catalog GUID, then quits.
void runProgramOn(const QString &photo, const std::function<void(const QString &guid)> &withGuid)
{
    ZNNDService::resetForTesting();
    auto args = ELTestArgv::withArguments({photo.toStdString()});
    ELApplication app(args.argc, args.argv());
    auto &mainWindow = app.steps().back();
    ASSERT_EQ(mainWindow.name, QStringLiteral("MainWindow"));
    const auto realStart = mainWindow.start;
    bool called = false;
    mainWindow.start = [&] {
        const int result = realStart();
        QTimer::singleShot(0, qApp, [&] {
            QString guid;
            const bool catalogued = hdWaitFor([&] {
                ZNExploreService *catalog = ZNExploreService::sharedInstance();
                return catalog && catalog->guidFromPath(ZNQtPath(photo), guid) == 0 && !guid.isEmpty();
            }, 10000);
            if (catalogued) {
                withGuid(guid);
                called = true;
            }
            QCoreApplication::quit();
        });
        return result;
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_TRUE(called) << "the photo never reached the catalog";
}

TEST(SettingsSidecarRoundTrip, StoredSettingsSurviveTheLossOfTheStore)
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->loaded)
        ASSERT_EQ(config->load(), 0);
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("IMG_x.jpg"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg"), photo));
    const QByteArray archive("settings archive \x01\x02\x00 kept byte for byte", 40);

    runProgramOn(photo, [&](const QString &guid) {
        ZNNDService *service = ZNNDService::sharedInstanceAddRef();
        ASSERT_NE(service, nullptr);
        auto *settings = new ZNNDPresetWrapper;
        settings->setUsage(kZNNDUsagePhotoSettings);
        settings->setData(archive);
        EXPECT_EQ(service->setSettingForPhoto(guid, QByteArray(), settings, false, true, QString()), 0);
        settings->Release();
        service->Release();
    });

    // The sidecar lies beside the photo and names the photo, its GUID and
    // the settings under the program's current key.
    const QString sidecar = dir.filePath(QStringLiteral("IMG_x.corvel"));
    ZNNDSidecarContents contents;
    ASSERT_EQ(ZNNDSidecarFile::read(ZNQtPath(sidecar), contents), 0);
    ASSERT_TRUE(contents.photos.contains(QStringLiteral("IMG_x.jpg")));
    const ZNNDSidecarEntry entry = contents.photos.value(QStringLiteral("IMG_x.jpg"));
    EXPECT_FALSE(entry.guid.isEmpty());
    EXPECT_TRUE(entry.settings.contains(gCurrentSettingsKey));

    // Lose the store; the sidecar brings the settings back.
    const ZNQtPath data = ZNQtPathUtils::getUserAppDataPathForProduct(elProductName(), QString(), true);
    ASSERT_TRUE(QDir(data.appended(QStringLiteral("NDService"), true).path()).removeRecursively());

    runProgramOn(photo, [&](const QString &guid) {
        ZNNDService *service = ZNNDService::sharedInstanceAddRef();
        ASSERT_NE(service, nullptr);
        ZNNDPresetWrapper *back = nullptr;
        EXPECT_EQ(service->getSettingForPhotoCopy(guid, back), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->dataBytes(), archive);
        back->Release();
        service->Release();
    });
}

} // namespace
