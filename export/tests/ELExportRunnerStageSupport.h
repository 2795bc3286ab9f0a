#pragma once

// What the processing, saving and finish-action tests of the export runner
// share: a catalog and a settings service in a folder for a test's life, a
// preset into a folder, sessions with a user log, and debug-log lookups.

#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportRunner.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include "ELExportServiceScopes.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace ELExportStageTest {

using SessionPtr = ELExportRunner::SessionPtr;
using PhotoPtr = ELExportRunner::PhotoPtr;
using ResultPtr = ELExportRunner::ResultPtr;

inline QString testData(const char *relative)
{
    return QDir::cleanPath(QStringLiteral(HD_TESTDATA_DIR "/") + QString::fromLatin1(relative));
}

using ELExportTestScopes::CatalogScope;
using ELExportTestScopes::SettingsScope;

// A temporary folder with "out" for the presets, a user log and the debug
// log captured; the runner's hooks are back to their defaults around each
// test.
class StageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        ELExportRunner::setHooks({});
        ZNLogCapture::start();
        ZNLogCapture::clear();
        QDir().mkpath(path(QStringLiteral("out")));
    }
    void TearDown() override
    {
        ZNLogCapture::stop();
        ELExportRunner::setHooks({});
    }

    QString path(const QString &relative) const { return mDir.filePath(relative); }

    std::shared_ptr<ELExportParams2> preset(int fileType = ELExportParams2::kFileTypeJPEG)
    {
        auto params = std::make_shared<ELExportParams2>();
        params->name = QStringLiteral("Test");
        params->dest = ELExportParams2::kDestFolder;
        params->destFolder = ZNQtPath(path(QStringLiteral("out")), true);
        params->fileType = fileType;
        params->threads = 2;
        return params;
    }

    SessionPtr session(const std::shared_ptr<ELExportParams2> &params, int verbosity = 1,
                       ZNProgressRef progress = nullptr)
    {
        return std::make_shared<ELExportSession>(mCache, mLog, mLogLock, params, 3, progress, verbosity);
    }

    // A photo known by its file only.
    static PhotoPtr photoAt(const QString &file)
    {
        auto photo = std::make_shared<ELExportPhoto>();
        auto *location = new ZNPhotoLocation(ZNQtPath(file));
        photo->setPhotoLocation(location);
        location->release();
        return photo;
    }

    QString copyOf(const QString &source, const QString &name)
    {
        const QString target = path(QStringLiteral("in/") + name);
        QDir().mkpath(path(QStringLiteral("in")));
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(source, target)) << source.toStdString();
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        return target;
    }

    QString userLog() const { return mLogText; }
    static bool debugHas(const QString &text)
    {
        for (const QString &line : ZNLogCapture::lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    // The names in a folder, sorted.
    QStringList filesIn(const QString &relative) const
    {
        return QDir(path(relative)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir mDir;
    QString mLogText;
    std::shared_ptr<QTextStream> mLog = std::make_shared<QTextStream>(&mLogText);
    std::shared_ptr<std::mutex> mLogLock = std::make_shared<std::mutex>();
    std::shared_ptr<ELExportRunnerCache> mCache = std::make_shared<ELExportRunnerCache>();
};

// Stages that read photos from a catalog and settings from the settings
// service: both run in the test's folder for the whole test.
class ServicesStageTest : public StageTest
{
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        mCatalog = std::make_unique<CatalogScope>(path(QStringLiteral("catalog")));
        ASSERT_TRUE(mCatalog->started());
        mSettings = std::make_unique<SettingsScope>(path(QStringLiteral("nd")));
        ASSERT_TRUE(mSettings->started());
    }
    void TearDown() override
    {
        mSettings.reset();
        mCatalog.reset();
        StageTest::TearDown();
    }

    std::unique_ptr<CatalogScope> mCatalog;
    std::unique_ptr<SettingsScope> mSettings;
};

} // namespace ELExportStageTest
