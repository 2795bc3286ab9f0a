// One on-disk image cache: its index and files across restarts, eviction,
// pins, a failing disk and the pending writes' memory.

#include "platform/qtcore/services/ZNImageCache.h"

#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/ZNImageCacheMgr.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"
#include "platform/testing/TestSemaphore.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>

#include <gtest/gtest.h>


#include <atomic>

namespace {

constexpr int kFit = ZNImageCache::kLevelFit;
constexpr int kVariant = 7;

QImage solid(const QColor &colour, const QSize &size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct CacheRef {
    explicit CacheRef(ZNImageCache *c) : cache(c) {}
    ~CacheRef()
    {
        if (cache)
            cache->Release();
    }
    ZNImageCache *operator->() const { return cache; }
    ZNImageCache *cache;
};

class ImageCache : public ::testing::Test {
protected:
    CacheRef open() const
    {
        ZNImageCacheParams params;
        params.setDatabasePath(ZNQtPath(dir.filePath(QStringLiteral("Previews.db"))));
        return CacheRef(ZNImageCacheMgr::sharedInstance()->getCacheCopy(&params));
    }
    QStringList imageFiles() const
    {
        QStringList files;
        QDirIterator it(dir.filePath(QStringLiteral("Previews")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }
    QTemporaryDir dir;
};

TEST_F(ImageCache, ScheduledWritesAreReadAfterARestart)
{
    {
        CacheRef cache = open();
        ASSERT_TRUE(cache.cache);
        EXPECT_EQ(cache->folder(), dir.filePath(QStringLiteral("Previews")));
        ASSERT_EQ(cache->scheduleWrite(QStringLiteral("photo"), kFit, kVariant, solid(Qt::red),
                                       ZNImageCache::Info{QStringLiteral("s1"), QStringLiteral("Display")}),
                  0);
        QImage pending;
        EXPECT_EQ(cache->readCopy(QStringLiteral("photo"), kFit, kVariant, pending), 0) << "pending writes are seen";
        EXPECT_EQ(cache->scheduleWrite(QString(), kFit, kVariant, solid(Qt::red)), 1026);
        EXPECT_EQ(cache->scheduleWrite(QStringLiteral("x"), kFit, kVariant, QImage()), 1026);
    }
    EXPECT_EQ(ZNImageCacheMgr::shutdown(), 0);
    EXPECT_EQ(ZNImageCacheMgr::shutdown(), 0);

    CacheRef cache = open();
    QImage image;
    ZNImageCache::Info info;
    ASSERT_EQ(cache->readCopy(QStringLiteral("photo"), kFit, kVariant, image, &info), 0);
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_GT(image.pixelColor(10, 10).red(), 200);
    EXPECT_EQ(info.settingsRef, QStringLiteral("s1"));
    EXPECT_EQ(info.profile, QStringLiteral("Display"));
    EXPECT_TRUE(cache->entryExists(QStringLiteral("photo"), kFit, kVariant));
    EXPECT_FALSE(cache->entryExists(QStringLiteral("photo"), ZNImageCache::kLevelThumbnail, kVariant))
        << "levels are apart";
    EXPECT_NE(cache->readCopy(QStringLiteral("photo"), kFit, 3, image), 0) << "so are variants";
    EXPECT_EQ(imageFiles().size(), 1);
}

TEST_F(ImageCache, EvictionKeepsTheMostRecentlyUsedAndThePinned)
{
    CacheRef cache = open();
    cache->setMaxEntries(3);
    auto write = [&](const char *key) {
        ASSERT_EQ(cache->write(QString::fromLatin1(key), kFit, kVariant, solid(Qt::blue)), 0);
    };
    write("1");
    write("2");
    write("3");
    QImage image;
    ASSERT_EQ(cache->readCopy(QStringLiteral("1"), kFit, kVariant, image), 0);  // 2 is now the oldest
    write("4");
    write("5");
    EXPECT_EQ(cache->entryCount(), 3);
    for (const char *kept : {"1", "4", "5"})
        EXPECT_TRUE(cache->entryExists(QString::fromLatin1(kept), kFit, kVariant)) << kept;
    EXPECT_EQ(imageFiles().size(), 3) << "the evicted entries' files went too";

    ASSERT_EQ(cache->addUserRef(QStringLiteral("1"), QStringLiteral("PRINT")), 0);
    write("6");
    write("7");
    write("8");
    EXPECT_TRUE(cache->entryExists(QStringLiteral("1"), kFit, kVariant)) << "pinned";
    ASSERT_EQ(cache->removeUserRefs(QStringLiteral("1"), QStringLiteral("*")), 0);
    write("9");
    EXPECT_FALSE(cache->entryExists(QStringLiteral("1"), kFit, kVariant));
}

// A full disk: the first failure is told, the rest of the burst is not; a
// write that succeeds ends the burst.
TEST_F(ImageCache, AFailingDiskIsToldOncePerBurst)
{
    CacheRef cache = open();
    std::atomic<int> errors{0};
    std::atomic<bool> full{true};
    cache->setWriteErrorHandler([&](int code) {
        EXPECT_EQ(code, 1085);
        ++errors;
    });
    cache->setWriteHook([&](const QString &path, const QByteArray &bytes) {
        if (full)
            return false;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    });
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(cache->scheduleWrite(QString::number(i), kFit, kVariant, solid(Qt::green)), 0);
    cache->flush();
    EXPECT_EQ(errors, 1);
    QImage image;
    EXPECT_NE(cache->readCopy(QStringLiteral("0"), kFit, kVariant, image), 0);

    full = false;
    ASSERT_EQ(cache->write(QStringLiteral("ok"), kFit, kVariant, solid(Qt::green)), 0);
    full = true;
    EXPECT_EQ(cache->write(QStringLiteral("again"), kFit, kVariant, solid(Qt::green)), 1085);
    EXPECT_EQ(errors, 2);
    cache->setWriteHook(nullptr);
    cache->setWriteErrorHandler(nullptr);
}

TEST_F(ImageCache, AFileDeletedBehindTheIndexReadsAsAMiss)
{
    CacheRef cache = open();
    ASSERT_EQ(cache->write(QStringLiteral("gone"), kFit, kVariant, solid(Qt::red)), 0);
    const QStringList files = imageFiles();
    ASSERT_EQ(files.size(), 1);
    ASSERT_TRUE(QFile::remove(files.first()));
    EXPECT_FALSE(cache->entryExists(QStringLiteral("gone"), kFit, kVariant));
    QImage image;
    EXPECT_EQ(cache->readCopy(QStringLiteral("gone"), kFit, kVariant, image), 1006);
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(cache->entryCount(), 0) << "the row went with it";
}

// Pending writes stay within the memory limit by dropping the oldest; a
// caller never waits for the disk.
TEST_F(ImageCache, PendingWritesPastTheMemoryLimitDropTheOldest)
{
    CacheRef cache = open();
    TestSemaphore writerHeld;
    TestSemaphore letGo;
    cache->setWriteHook([&](const QString &path, const QByteArray &bytes) {
        writerHeld.release();
        letGo.acquire();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    });
    const uint64_t saved = ZNImageCacheMgr::sharedInstance()->memoryLimit();
    // Each image is 12 KiB; two fit.
    ZNImageCacheMgr::sharedInstance()->setMemoryLimit(25);
    ASSERT_EQ(cache->scheduleWrite(QStringLiteral("first"), kFit, kVariant, solid(Qt::red)), 0);
    ASSERT_TRUE(writerHeld.tryAcquire(1, 30000));  // the writer holds "first"
    for (const char *key : {"a", "b", "c"})
        ASSERT_EQ(cache->scheduleWrite(QString::fromLatin1(key), kFit, kVariant, solid(Qt::red)), 0);
    EXPECT_GE(cache->droppedWrites(), 1);
    letGo.release(10);
    cache->flush();
    EXPECT_TRUE(cache->entryExists(QStringLiteral("c"), kFit, kVariant)) << "the newest is kept";
    EXPECT_FALSE(cache->entryExists(QStringLiteral("a"), kFit, kVariant));
    ZNImageCacheMgr::sharedInstance()->setMemoryLimit(saved);
    cache->setWriteHook(nullptr);
}

TEST_F(ImageCache, PurgeAndMoveReportProgress)
{
    CacheRef cache = open();
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(cache->write(QString::number(i), kFit, kVariant, solid(Qt::red)), 0);
    ASSERT_EQ(cache->addUserRef(QStringLiteral("0"), QStringLiteral("PRINT")), 0);
    ZNProgressRef progress = ZNProgressCreate();
    const QString moved = dir.filePath(QStringLiteral("elsewhere/Moved.db"));
    ASSERT_EQ(cache->moveLocation(moved, QString(), progress), 0);
    EXPECT_EQ(cache->databasePath(), moved);
    EXPECT_TRUE(imageFiles().isEmpty()) << "the old folder is gone";
    QImage image;
    EXPECT_EQ(cache->readCopy(QStringLiteral("3"), kFit, kVariant, image), 0);
    EXPECT_EQ(cache->entryCount(), 4);

    ASSERT_EQ(cache->purge(progress), 0);
    EXPECT_EQ(cache->entryCount(), 0);
    EXPECT_NE(cache->readCopy(QStringLiteral("3"), kFit, kVariant, image), 0);

    ASSERT_EQ(cache->write(QStringLiteral("x"), kFit, kVariant, solid(Qt::red)), 0);
    ZNProgressSetCancel(progress, true);
    EXPECT_EQ(cache->purge(progress), 1007);
    EXPECT_EQ(cache->entryCount(), 1) << "a cancelled purge stops";
    ZNProgressRelease(progress);
}

} // namespace
