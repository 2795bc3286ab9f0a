#include "platform/document/ZNDocInProgress.h"

#include "platform/core/ZNProcess.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QStringList recovered()
{
    QStringList paths;
    for (CFIndex i = 0; i < ZNDocGetLastCrashInProgressCount(); ++i) {
        const char *path = nullptr;
        EXPECT_TRUE(ZNDocGetLastCrashInProgress(i, &path));
        paths.append(QString::fromUtf8(path));
    }
    return paths;
}

// A reader thread that opens files and then waits, as a decoder does while
// it crashes.
class Reader {
public:
    explicit Reader(const QList<QByteArray> &open, const QList<QByteArray> &closed = {})
    {
        mThread = QThread::create([this, open, closed] {
            mThreadID = ZNProcessGetCurrentThreadID();
            for (const QByteArray &path : open)
                ZNDocBeginFileInProgress(path.constData());
            for (const QByteArray &path : closed)
                ZNDocEndFileInProgress(path.constData());
            mReady.release();
            mDone.acquire();
            for (const QByteArray &path : open)
                ZNDocEndFileInProgress(path.constData());
        });
        mThread->start();
        mReady.acquire();
    }
    ~Reader()
    {
        mDone.release();
        mThread->wait();
        delete mThread;
    }
    uint32_t threadID() const { return mThreadID; }

private:
    QThread *mThread = nullptr;
    std::atomic<uint32_t> mThreadID{0};
    QSemaphore mReady;
    QSemaphore mDone;
};

class ZNDocInProgress : public ::testing::Test {
protected:
    void TearDown() override { ZNDocStopInProgressPersistence(); }
    QTemporaryDir dir;
    QByteArray folder() const { return QFile::encodeName(dir.path()); }
};

} // namespace

TEST_F(ZNDocInProgress, CrashOfAReaderIsFoundAtTheNextStartOnce)
{
    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    EXPECT_EQ(ZNDocGetLastCrashInProgressCount(), 0) << "no record: the last run did not crash";
    ASSERT_EQ(ZNDocStartInProgressPersistence(folder()), 0);

    {
        const QByteArray photo = QString::fromUtf8("/photos/Ström/IMG_1.CR3").toUtf8();
        Reader crashing({photo, "/photos/IMG_2.jpg", "/photos/IMG_3.tif"}, {"/photos/IMG_2.jpg"});
        Reader bystander({"/photos/other.jpg"});
        ZNDocMarkCrashedThread(crashing.threadID());
    }
    ZNDocStopInProgressPersistence();

    // Next start: the files open on the crashing thread, and only those.
    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    EXPECT_EQ(recovered(), (QStringList{QString::fromUtf8("/photos/Ström/IMG_1.CR3"), QStringLiteral("/photos/IMG_3.tif")}));

    // Starting again clears the record, so the run after reports nothing.
    ASSERT_EQ(ZNDocStartInProgressPersistence(folder()), 0);
    ZNDocStopInProgressPersistence();
    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    EXPECT_EQ(ZNDocGetLastCrashInProgressCount(), 0);
}

TEST_F(ZNDocInProgress, NothingIsRecordedWhilePersistenceIsOff)
{
    {
        Reader before({"/photos/early.jpg"});
        ZNDocMarkCrashedThread(before.threadID());
    }
    ASSERT_EQ(ZNDocStartInProgressPersistence(folder()), 0);
    ZNDocStopInProgressPersistence();
    {
        Reader after({"/photos/late.jpg"});
        ZNDocMarkCrashedThread(after.threadID());
    }
    ASSERT_EQ(ZNDocRecoverLastCrashInProgress(folder()), 0);
    EXPECT_EQ(ZNDocGetLastCrashInProgressCount(), 0);
}

TEST_F(ZNDocInProgress, ArgumentsAndOutOfRangeReads)
{
    EXPECT_EQ(ZNDocRecoverLastCrashInProgress(nullptr), 1026);
    EXPECT_EQ(ZNDocStartInProgressPersistence(""), 1026);
    const char *path = "unchanged";
    EXPECT_FALSE(ZNDocGetLastCrashInProgress(0, &path));
    EXPECT_FALSE(ZNDocGetLastCrashInProgress(-1, &path));
    EXPECT_STREQ(path, "unchanged");

    // A folder that does not exist yet is made at start.
    const QByteArray nested = QFile::encodeName(dir.filePath(QStringLiteral("a/b")));
    EXPECT_EQ(ZNDocStartInProgressPersistence(nested), 0);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("a/b"))).exists());
}
