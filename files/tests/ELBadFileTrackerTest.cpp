#include "files/tracking/ELBadFileTracker.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/document/ZNDocInProgress.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const ZNQtPath &path)
{
    QFile file(path.nativePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A run that crashed while reading a photo: the next start finds the photo
// in the document library's record and adds it to the stored list once,
// keeping what the list held before.
TEST(BadFileTracker, FilesOfACrashedRunJoinTheStoredList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ZNQtPath folder(dir.path(), true);
    const QByteArray folderBytes = QFile::encodeName(dir.path());
    const QString photo = dir.filePath(QStringLiteral("broken.dng"));
    const QString older = dir.filePath(QStringLiteral("older.jpg"));

    {
        ELBadFileTracker before(folder);
        before.addBadFile(ZNQtPath(older));
        before.addBadFile(ZNQtPath(photo));
    }
    ASSERT_EQ(ZNDocStartInProgressPersistence(folderBytes.constData()), 0);
    ZNDocBeginFileInProgress(QFile::encodeName(photo).constData());
    ELBadFileTracker(folder).markCrashedThread(ZNProcessGetCurrentThreadID());
    ZNDocEndFileInProgress(QFile::encodeName(photo).constData());
    ZNDocStopInProgressPersistence();

    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folderBytes.constData()), 0);
    ELBadFileTracker tracker(folder);
    ZNLogCapture::clear();
    ZNLogCapture::start();
    ASSERT_EQ(tracker.startup(), 0);
    ZNLogCapture::stop();

    EXPECT_EQ(tracker.lastRunCrashed(), QList<ZNQtPath>({ZNQtPath(photo)}));
    EXPECT_EQ(tracker.badFiles(), QList<ZNQtPath>({ZNQtPath(older), ZNQtPath(photo)}));
    EXPECT_EQ(contents(tracker.listFilePath()), (older + QStringLiteral("\r\n") + photo + QStringLiteral("\r\n")).toUtf8());
    EXPECT_FALSE(ZNLogCapture::lines().filter(QStringLiteral("These files crashed the app last run")).isEmpty());

    // A clean previous run leaves the list as it was.
    ZNDocStartInProgressPersistence(folderBytes.constData());
    ZNDocStopInProgressPersistence();
    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folderBytes.constData()), 0);
    ELBadFileTracker next(folder);
    ASSERT_EQ(next.startup(), 0);
    EXPECT_TRUE(next.lastRunCrashed().isEmpty());
    EXPECT_EQ(next.badFiles(), tracker.badFiles());
}

TEST(BadFileTracker, UnwritableListEndsTheStartWith1001)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ELBadFileTracker tracker(ZNQtPath(dir.filePath(QStringLiteral("missing/folder")), true));
    EXPECT_EQ(tracker.startup(), 1001);
}

} // namespace
