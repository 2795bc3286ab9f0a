#include "platform/qtcore/services/ZNPreviewSvc.h"

#include "platform/document/ZNDocImageReader.h"
#include "platform/qtcore/services/ZNImageCacheCollection.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/testing/TestSemaphore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QColor>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

struct Released {
    void operator()(ZNImageCacheCollection *c) const
    {
        if (c)
            c->Release();
    }
};
using Collection = std::unique_ptr<ZNImageCacheCollection, Released>;

// Collects what a job's callback was given, and on which thread.
struct Delivery {
    TestSemaphore arrived;
    QMutex mutex;
    ZNPreviewSvcJobResult result;
    QThread *thread = nullptr;

    ZNPreviewSvc::JobDone callback()
    {
        return [this](const ZNPreviewSvcJobResult &r) {
            {
                QMutexLocker lock(&mutex);
                result = r;
                thread = QThread::currentThread();
            }
            arrived.release();
        };
    }
    bool wait() { return arrived.tryAcquire(1, 30000); }
};

class PreviewSvc : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZNImageCacheParams params;
        params.setDatabasePath(ZNQtPath(dir.filePath(QStringLiteral("FastBrowse.db"))));
        cache.reset(ZNImageCacheCollection::createFastCacheCollection(&params, 7));
    }

    // A 128 x 64 JPEG, red on the left and green on the right.
    QString photo(const QString &name = QStringLiteral("photo.jpg")) const
    {
        QImage image(128, 64, QImage::Format_RGB32);
        image.fill(QColor(220, 30, 30));
        for (int y = 0; y < 64; ++y)
            for (int x = 64; x < 128; ++x)
                image.setPixelColor(x, y, QColor(30, 200, 40));
        QByteArray jpeg;
        EXPECT_EQ(ZNDocEncodeJPEG(image, 90, jpeg), 0);
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
        return path;
    }

    ZNPreviewSvcParams request(const QString &path, const char *key = "photo-1") const
    {
        ZNPreviewSvcParams params;
        params.path = ZNQtPath(path);
        params.size = QSize(32, 32);
        params.key = ZNExploreKey(QByteArray(key));
        params.requester = QStringLiteral("RecentFilmstrip");
        params.priority = 100;
        params.setDiskCacheCollection(cache.get());
        return params;
    }

    // The scheduled writes finish before their folder goes.
    void TearDown() override { cache->flush(); }

    ZNPreviewSvc *service = ZNPreviewSvc::instance();
    QTemporaryDir dir;
    Collection cache;
};

TEST_F(PreviewSvc, RenderThumbnailFillsTheDiskCacheAndPrefersIt)
{
    const ZNPreviewSvcParams params = request(photo());
    int result = -1;
    QImage image = service->renderThumbnail(params, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(image.size(), QSize(32, 16));
    EXPECT_GT(image.pixelColor(4, 8).red(), 180);

    const QString key = ZNImageCacheCollection::makeCacheKey(params.path.path(), params.size);
    QImage cached;
    ASSERT_TRUE(cache->read(key, cached)) << "the thumbnail was stored";
    EXPECT_EQ(cached.size(), QSize(32, 16));

    // What the cache holds wins over the file.
    QImage blue(32, 16, QImage::Format_RGB32);
    blue.fill(QColor(20, 20, 220));
    ASSERT_EQ(cache->write(key, blue), 0);
    image = service->renderThumbnail(params, &result);
    ASSERT_EQ(result, 0);
    EXPECT_GT(image.pixelColor(4, 8).blue(), 180);

    // Without a cache the file is decoded.
    ZNPreviewSvcParams uncached = params;
    uncached.setDiskCacheCollection(nullptr);
    image = service->renderThumbnail(uncached, &result);
    ASSERT_EQ(result, 0);
    EXPECT_GT(image.pixelColor(4, 8).red(), 180);
}

TEST_F(PreviewSvc, RenderThumbnailFailuresGiveANullImageAndTheirCode)
{
    QFile garbage(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    struct Case {
        QString path;
        int expected;
    };
    const std::vector<Case> cases = {
        {dir.filePath(QStringLiteral("missing.jpg")), 1059},
        {garbage.fileName(), 1025},
        {QString(), 1026},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        int result = 0;
        EXPECT_TRUE(service->renderThumbnail(request(c.path), &result).isNull());
        EXPECT_EQ(result, c.expected);
        QImage cached;
        EXPECT_FALSE(cache->read(ZNImageCacheCollection::makeCacheKey(c.path, QSize(32, 32)), cached));
    }
    EXPECT_TRUE(service->renderThumbnail(request(garbage.fileName())).isNull()) << "the code is optional";
}

TEST_F(PreviewSvc, QueuedJobDeliversOnAWorkerThread)
{
    Delivery delivery;
    int jobId = 0;
    ASSERT_EQ(service->queueJob(request(photo()), delivery.callback(), &jobId), 0);
    EXPECT_GT(jobId, 0);
    ASSERT_TRUE(delivery.wait());
    QMutexLocker lock(&delivery.mutex);
    EXPECT_NE(delivery.thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(delivery.result.jobId, jobId);
    EXPECT_EQ(delivery.result.key, ZNExploreKey(QByteArray("photo-1")));
    EXPECT_EQ(delivery.result.result, 0);
    EXPECT_FALSE(delivery.result.cancelled);
    EXPECT_EQ(delivery.result.image.size(), QSize(32, 16));

    // A photo that cannot be read still gets its callback, with the code.
    Delivery failed;
    ASSERT_EQ(service->queueJob(request(dir.filePath(QStringLiteral("missing.jpg"))), failed.callback(), &jobId), 0);
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.result.result, 1059);
    EXPECT_TRUE(failed.result.image.isNull());
    EXPECT_FALSE(failed.result.cancelled);

    EXPECT_EQ(service->queueJob(request(QString()), delivery.callback(), &jobId), 1026);
    EXPECT_EQ(jobId, 0);
}

// Every worker is held inside a callback; a job queued behind them and
// cancelled never renders, and its callback says so.
TEST_F(PreviewSvc, JobCancelledBeforeItStartsReportsCancelled)
{
    const QString path = photo();
    // Shared with the callbacks, which may still be returning when the test
    // ends.
    struct Gate {
        TestSemaphore started;
        TestSemaphore release;
    };
    const auto gate = std::make_shared<Gate>();
    const int workers = service->jobThreadCount();
    ASSERT_GT(workers, 0);
    for (int i = 0; i < workers; ++i) {
        ASSERT_EQ(service->queueJob(request(path), [gate](const ZNPreviewSvcJobResult &) {
                      gate->started.release();
                      gate->release.acquire();
                  }, nullptr), 0);
    }
    ASSERT_TRUE(gate->started.tryAcquire(workers, 30000));

    const QString other = photo(QStringLiteral("other.jpg"));
    Delivery delivery;
    int jobId = 0;
    ASSERT_EQ(service->queueJob(request(other, "photo-2"), delivery.callback(), &jobId), 0);
    service->cancelJob(jobId);
    service->cancelJob(jobId);  // twice is harmless
    service->cancelJob(123456789);  // so is an unknown id
    gate->release.release(workers);

    ASSERT_TRUE(delivery.wait());
    EXPECT_TRUE(delivery.result.cancelled);
    EXPECT_EQ(delivery.result.result, 1007);
    EXPECT_EQ(delivery.result.jobId, jobId);
    EXPECT_EQ(delivery.result.key, ZNExploreKey(QByteArray("photo-2")));
    EXPECT_TRUE(delivery.result.image.isNull());
    QImage cached;
    EXPECT_FALSE(cache->read(ZNImageCacheCollection::makeCacheKey(other, QSize(32, 32)), cached)) << "never rendered";
}

// Shutdown is for the rest of the process, so it runs in a child process.
TEST_F(PreviewSvc, ShutdownCancelsWaitingJobsWaitsForRunningOnesThenRefusesUntilStartedAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QString path = photo();
            TestSemaphore started;
            TestSemaphore release;
            const int workers = service->jobThreadCount();
            std::atomic<int> finished{0};
            for (int i = 0; i < workers; ++i)
                service->queueJob(request(path), [&](const ZNPreviewSvcJobResult &r) {
                    started.release();
                    release.acquire();
                    if (!r.cancelled && r.result == 0)
                        ++finished;
                }, nullptr);
            started.acquire(workers);
            std::atomic<int> cancelled{0};
            for (int i = 0; i < 3; ++i)
                service->queueJob(request(path), [&](const ZNPreviewSvcJobResult &r) {
                    if (r.cancelled)
                        ++cancelled;
                }, nullptr);
            // The held workers are let go while shutdown waits for them.
            std::unique_ptr<QThread> releaser(QThread::create([&] {
                QThread::msleep(100);
                release.release(workers);
            }));
            releaser->start();
            ZNPreviewSvc::shutdown();
            releaser->wait();
            const bool secondIsHarmless = ZNPreviewSvc::shutdown() == 0;
            int jobId = -1;
            int result = 0;
            const bool ok = secondIsHarmless && finished == workers && cancelled == 3 && service->isShutdown()
                            && service->queueJob(request(path), {}, &jobId) == 1063 && jobId == 0
                            && service->renderThumbnail(request(path), &result).isNull() && result == 1063;
            // Started again (the application's start-up run anew), it works.
            TestSemaphore again;
            const bool restarted =
                service->initialize(QStringLiteral("Test"), QString()) == 0 && !service->isShutdown()
                && service->queueJob(request(path), [&](const ZNPreviewSvcJobResult &r) {
                       if (!r.cancelled && r.result == 0)
                           again.release();
                   }, nullptr) == 0
                && again.tryAcquire(1, 30000);
            ZNPreviewSvc::shutdown();
            std::exit(ok && restarted ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PreviewSvcParams, CopiesHoldTheirOwnReferenceToTheDiskCache)
{
    Collection first(ZNImageCacheCollection::createFastCacheCollection(nullptr, 7));
    Collection second(ZNImageCacheCollection::createFastCacheCollection(nullptr, 7));
    {
        ZNPreviewSvcParams params;
        params.path = ZNQtPath(QStringLiteral("/photos/a.jpg"));
        params.setDiskCacheCollection(first.get());
        EXPECT_EQ(first->GetRefCount(), 2);
        {
            const ZNPreviewSvcParams copy = params;
            EXPECT_EQ(first->GetRefCount(), 3);
            EXPECT_EQ(copy.diskCacheCollection(), first.get());
            EXPECT_EQ(copy.path, params.path);

            ZNPreviewSvcParams assigned;
            assigned.setDiskCacheCollection(second.get());
            assigned = copy;
            EXPECT_EQ(second->GetRefCount(), 1);
            EXPECT_EQ(first->GetRefCount(), 4);
            assigned = assigned;  // self-assignment keeps the reference
            EXPECT_EQ(first->GetRefCount(), 4);
            EXPECT_EQ(assigned.diskCacheCollection(), first.get());
        }
        EXPECT_EQ(first->GetRefCount(), 2);
        params.setDiskCacheCollection(nullptr);
        EXPECT_EQ(first->GetRefCount(), 1);
        params.setDiskCacheCollection(second.get());
    }
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST(PreviewSvcUnavailable, IsADarkTileWithAGlyph)
{
    const QImage tile = ZNPreviewSvc::unavailableThumbnail(QSize(160, 120));
    ASSERT_EQ(tile.size(), QSize(160, 120));
    EXPECT_FALSE(tile.hasAlphaChannel());
    const QColor corner = tile.pixelColor(0, 0);
    EXPECT_LT(corner.lightness(), 80);
    int light = 0;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            light += tile.pixelColor(x, y).lightness() > 110;
    EXPECT_GT(light, 100) << "a glyph is drawn";
    EXPECT_LT(light, 160 * 120 / 4) << "on a mostly dark tile";
    EXPECT_TRUE(ZNPreviewSvc::unavailableThumbnail(QSize()).isNull());
    EXPECT_TRUE(ZNPreviewSvc::unavailableThumbnail(QSize(0, 10)).isNull());
}

} // namespace
