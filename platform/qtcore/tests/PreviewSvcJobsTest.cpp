// The preview service's jobs: caches before renders, cancelling, settings
// changes, subscriptions, the counted pause and files that keep failing.
// The service is one per process, so every test uses keys of its own and
// puts back what it changes.

#include "platform/qtcore/services/ZNPreviewSvc.h"

#include "platform/document/ZNDocImageReader.h"
#include "platform/qtcore/services/IZNPreviewSvcBadFileProvider.h"
#include "platform/qtcore/services/ZNImageCacheCollection.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/qtcore/services/types/ZNNDServiceMsg.h"
#include "platform/testing/TestSemaphore.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QColor>

#include <gtest/gtest.h>


#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace {

// Counts renders; can hold them until released, or fail them.
class TestRenderer : public IZNPreviewRenderer {
public:
    int render(const ZNPreviewSvcParams &params, ZNProgressRef progress, QImage &out, QSize *docSize) override
    {
        ++calls;
        {
            QMutexLocker lock(&mutex);
            order.append(QString::fromUtf8(params.key.value()));
        }
        if (hold) {
            entered.release();
            release.acquire();
        }
        return ZNPreviewDefaultRenderer().render(params, progress, out, docSize);
    }

    std::atomic<int> calls{0};
    std::atomic<bool> hold{false};
    TestSemaphore entered;
    TestSemaphore release;
    QMutex mutex;
    QStringList order;
};

class BadFiles : public IZNPreviewSvcBadFileProvider {
public:
    void addBadFile(const ZNQtPath &path) override
    {
        QMutexLocker lock(&mutex);
        added.append(path);
    }
    QList<ZNQtPath> badFiles() override
    {
        QMutexLocker lock(&mutex);
        return added;
    }
    QMutex mutex;
    QList<ZNQtPath> added;
};

// Job-done callbacks by job id: how often each ran and whether cancelled.
struct Outcomes {
    QMutex mutex;
    std::map<int, int> runs;
    std::map<int, bool> cancelled;
    std::map<int, int> serial;
    std::map<int, int> error;
    TestSemaphore done;

    ZNPreviewSvcParams::JobDoneCallback callback()
    {
        return [this](ZNPreviewSvcRunnable &job) {
            {
                QMutexLocker lock(&mutex);
                ++runs[job.jobId()];
                cancelled[job.jobId()] = job.isCancelled();
                serial[job.jobId()] = job.serial();
                error[job.jobId()] = job.error();
            }
            done.release();
        };
    }
    bool wait(int n = 1) { return done.tryAcquire(n, 30000); }
};

class PreviewJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(service->isShutdown());
        service->setRenderer(renderer);
        ZNImageCacheParams params;
        params.setDatabasePath(ZNQtPath(dir.filePath(QStringLiteral("FastBrowse.db"))));
        cache = ZNImageCacheCollection::createFastCacheCollection(&params, 7);
    }
    void TearDown() override
    {
        renderer->hold = false;
        renderer->release.release(100);
        service->setRenderer(nullptr);
        cache->flush();
        cache->Release();
    }

    QString photo(const QString &name, const QColor &colour = QColor(220, 30, 30)) const
    {
        QImage image(128, 64, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray jpeg;
        EXPECT_EQ(ZNDocEncodeJPEG(image, 90, jpeg), 0);
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
        return path;
    }

    ZNPreviewSvcParams request(const QString &path, const QString &key, Outcomes &outcomes) const
    {
        ZNPreviewSvcParams params;
        params.path = ZNQtPath(path);
        params.size = QSize(160, 120);
        params.key = ZNExploreKey(key.toUtf8());
        params.requester = QStringLiteral("PreviewJobs");
        params.setDiskCacheCollection(cache);
        params.setJobDoneCallback(outcomes.callback());
        return params;
    }

    ZNPreviewSvc *service = ZNPreviewSvc::instance();
    std::shared_ptr<TestRenderer> renderer = std::make_shared<TestRenderer>();
    QTemporaryDir dir;
    ZNImageCacheCollection *cache = nullptr;
};

struct EntryRef {
    explicit EntryRef(ZNPreviewSvcEntry *e) : entry(e) {}
    ~EntryRef()
    {
        if (entry)
            entry->Release();
    }
    ZNPreviewSvcEntry *operator->() const { return entry; }
    explicit operator bool() const { return entry != nullptr; }
    ZNPreviewSvcEntry *entry;
};

// The editor's quick preview: after the filmstrip's job the entry holds a
// thumbnail, and asking again decodes nothing.
TEST_F(PreviewJobs, AFilmstripJobLeavesAThumbnailThatIsNotDecodedAgain)
{
    Outcomes outcomes;
    const QString path = photo(QStringLiteral("strip.jpg"));
    ZNPreviewSvcParams params = request(path, QStringLiteral("quick-1"), outcomes);
    params.guid = QStringLiteral("GUID-QUICK");
    ASSERT_EQ(service->queueJob(params), 0);
    EXPECT_GT(params.jobId, 0) << "the id is written into the parameters";
    ASSERT_TRUE(outcomes.wait());
    EXPECT_EQ(renderer->calls, 1);

    EntryRef entry(service->checkCacheCopy(params.key));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->getState(), ZNPreviewSvcEntry::kStateReady);
    EXPECT_EQ(entry->photoGuid(), QStringLiteral("GUID-QUICK"));
    const QImage thumbnail = entry->getThumbnailCopy();
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LE(thumbnail.width(), 160);
    EXPECT_LE(thumbnail.height(), 120);
    EXPECT_FALSE(entry->getCompositeCopy().isNull());
    QSize size;
    EXPECT_TRUE(entry->getDocumentSize(&size));
    EXPECT_EQ(size, QSize(128, 64));
    EXPECT_TRUE(entry->getPreviewCopy(QStringList{QStringLiteral("other settings")}, QString()).isNull())
        << "only an image made with exactly those settings";
    int serial = 0;
    EXPECT_FALSE(entry->getPreviewCopy(QStringList(), QString(), &serial).isNull());
    EXPECT_EQ(serial, entry->serial());
    EntryRef byPath(service->checkCacheCopy(ZNQtPath(path)));
    EXPECT_EQ(byPath.entry, entry.entry);

    // Memory first, then the disk cache: neither renders.
    ASSERT_EQ(service->queueJob(params), 0);
    ASSERT_TRUE(outcomes.wait());
    ASSERT_EQ(service->removePreview(params.key), 0);
    EXPECT_FALSE(EntryRef(service->checkCacheCopy(params.key)));
    ZNPreviewSvcParams again = request(path, QStringLiteral("quick-1b"), outcomes);
    ASSERT_EQ(service->queueJob(again), 0);
    ASSERT_TRUE(outcomes.wait());
    EXPECT_EQ(renderer->calls, 1);
    QMutexLocker lock(&outcomes.mutex);
    EXPECT_EQ(outcomes.error[again.jobId], 0);
}

// Every job-done callback runs exactly once, cancelled ones marked, however
// the job was cancelled.
TEST_F(PreviewJobs, CancelledJobsStillGetTheirCallbackOnceMarkedCancelled)
{
    const QString path = photo(QStringLiteral("cancel.jpg"));
    const auto subscription = service->subscribeInline(QStringLiteral("cancel"), {}, ZNPreviewSvc::kScopeOwnJobs, -1);
    struct Case {
        const char *what;
        bool running;  // held in the renderer when cancelled, else queued behind a pause
        std::function<void(ZNPreviewSvc *, const ZNPreviewSvcParams &)> cancel;
    };
    const std::vector<Case> cases = {
        {"queued, by id", false, [](ZNPreviewSvc *s, const ZNPreviewSvcParams &p) { s->cancelJob(p.jobId); }},
        {"running, by id", true, [](ZNPreviewSvc *s, const ZNPreviewSvcParams &p) { s->cancelJob(p.jobId); }},
        {"queued, by client", false,
         [](ZNPreviewSvc *s, const ZNPreviewSvcParams &p) { s->clearProcessingByClient(p.clientId); }},
        {"running, by path", true,
         [](ZNPreviewSvc *s, const ZNPreviewSvcParams &p) { s->cancelJobByPath(p.path, false, false); }},
        {"queued, by key", false,
         [](ZNPreviewSvc *s, const ZNPreviewSvcParams &p) { s->cancelJobByKey(p.key, true, false); }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Outcomes outcomes;
        ZNPreviewSvcParams params = request(path, QStringLiteral("cancel-%1").arg(++n), outcomes);
        params.clientId = subscription->clientID();
        renderer->hold = c.running;
        if (!c.running)
            ASSERT_EQ(service->pause(), 0);
        ASSERT_EQ(service->queueJob(params), 0);
        if (c.running)
            ASSERT_TRUE(renderer->entered.tryAcquire(1, 30000));
        c.cancel(service, params);
        if (c.running)
            renderer->release.release();
        else
            ASSERT_EQ(service->resume(), 0);
        ASSERT_TRUE(outcomes.wait());
        QThread::msleep(20);
        QMutexLocker lock(&outcomes.mutex);
        EXPECT_EQ(outcomes.runs[params.jobId], 1);
        EXPECT_TRUE(outcomes.cancelled[params.jobId]);
        EXPECT_EQ(outcomes.error[params.jobId], 1007);
        EXPECT_EQ(service->getJobCountForKey(params.key), 0);
    }
    renderer->hold = false;
    EXPECT_EQ(renderer->calls, 2) << "only the running ones reached the renderer";
    subscription->close();
}

// A settings change makes the photo's previews stale, in memory and on
// disk; a request for a newer serial than cached renders too.
TEST_F(PreviewJobs, SettingsChangesAndNewerSerialsRenderAgain)
{
    Outcomes outcomes;
    const QString path = photo(QStringLiteral("settings.jpg"));
    ZNPreviewSvcParams params = request(path, QStringLiteral("settings-1"), outcomes);
    params.guid = QStringLiteral("GUID-SETTINGS");
    auto run = [&](ZNPreviewSvcParams &p) {
        EXPECT_EQ(service->queueJob(p), 0);
        EXPECT_TRUE(outcomes.wait());
        QMutexLocker lock(&outcomes.mutex);
        return outcomes.serial[p.jobId];
    };
    const int first = run(params);
    run(params);
    EXPECT_EQ(renderer->calls, 1);

    ZNNDServiceMsg other;
    other.kind = ZNNDServiceMsg::kPresetChanged;
    other.guid = QStringLiteral("GUID-SETTINGS");
    ZNNDServiceMsg elsewhere;
    elsewhere.kind = ZNNDServiceMsg::kPhotoSettingsStored;
    elsewhere.guid = QStringLiteral("GUID-SOMEONE-ELSE");
    service->onSettingsMessages({other, elsewhere});
    run(params);
    EXPECT_EQ(renderer->calls, 1) << "messages of other kinds or photos change nothing";

    for (uint32_t kind : {ZNNDServiceMsg::kPhotoSettingsStored, ZNNDServiceMsg::kPhotoSettingsRemoved}) {
        ZNNDServiceMsg message;
        message.kind = kind;
        message.guid = QStringLiteral("GUID-SETTINGS");
        const int before = renderer->calls;
        service->onSettingsMessages({message});
        run(params);
        EXPECT_EQ(renderer->calls, before + 1) << kind;
    }

    EntryRef entry(service->checkCacheCopy(params.key));
    ASSERT_TRUE(entry);
    const int cached = entry->serial();
    EXPECT_GT(cached, first);
    params.minSerial = cached + 1;
    const int before = renderer->calls;
    EXPECT_GT(run(params), cached);
    EXPECT_EQ(renderer->calls, before + 1) << "a stale serial is not served";
}

// An inline subscription closed while its callback runs: close waits for
// it, and nothing is delivered afterwards.
TEST_F(PreviewJobs, ClosingAnInlineSubscriptionWaitsForItsRunningCallback)
{
    struct Shared {
        TestSemaphore entered;
        TestSemaphore release;
        std::atomic<int> calls{0};
        std::atomic<bool> finished{false};
        std::atomic<bool> closeReturned{false};
        std::atomic<bool> calledAfterClose{false};
    };
    auto shared = std::make_shared<Shared>();
    const auto subscription = service->subscribeInline(
        QStringLiteral("PCPreviewImageLoader"),
        [shared](const ZNPreviewResult &) {
            if (shared->closeReturned)
                shared->calledAfterClose = true;
            ++shared->calls;
            shared->entered.release();
            shared->release.acquire();
            shared->finished = true;
        },
        ZNPreviewSvc::kScopeOwnJobs, -1);
    Outcomes outcomes;
    ZNPreviewSvcParams params = request(photo(QStringLiteral("inline.jpg")), QStringLiteral("inline-1"), outcomes);
    params.clientId = subscription->clientID();
    ASSERT_EQ(service->queueJob(params), 0);
    ASSERT_TRUE(shared->entered.tryAcquire(1, 30000));

    std::unique_ptr<QThread> closer(QThread::create([&] {
        subscription->close();
        EXPECT_TRUE(shared->finished) << "close returned while the callback ran";
        shared->closeReturned = true;
    }));
    closer->start();
    QThread::msleep(100);
    EXPECT_FALSE(shared->closeReturned);
    shared->release.release();
    ASSERT_TRUE(closer->wait(30000));
    EXPECT_TRUE(shared->closeReturned);

    ASSERT_EQ(service->queueJob(params), 0);
    ASSERT_TRUE(outcomes.wait(2));
    EXPECT_EQ(shared->calls, 1);
    EXPECT_FALSE(shared->calledAfterClose);
    EXPECT_TRUE(subscription->isClosed());
}

// Two saves pause the service; the first one's resume must not release the
// second one's pause.
TEST_F(PreviewJobs, PauseIsCountedAndAResumeWithoutPauseIsRefused)
{
    Outcomes outcomes;
    ZNPreviewSvcParams params = request(photo(QStringLiteral("pause.jpg")), QStringLiteral("pause-1"), outcomes);
    ASSERT_EQ(service->pause(), 0);
    ASSERT_EQ(service->pause(), 0);
    ASSERT_EQ(service->resume(), 0);
    EXPECT_TRUE(service->isPaused());
    ASSERT_EQ(service->queueJob(params), 0);
    EXPECT_FALSE(outcomes.done.tryAcquire(1, 200)) << "no job starts while paused";
    EXPECT_EQ(service->countQueuedTasks(), 1);
    ASSERT_EQ(service->resume(), 0);
    ASSERT_TRUE(outcomes.wait());
    EXPECT_EQ(service->resume(), 1005);
    EXPECT_FALSE(service->isPaused());
}

// Within one client's single thread, higher priorities first, then the
// order of queueing.
TEST_F(PreviewJobs, JobsRunByPriorityThenInQueueOrder)
{
    const auto subscription = service->subscribeInline(QStringLiteral("order"), {}, ZNPreviewSvc::kScopeOwnJobs, -1);
    ASSERT_EQ(service->setMaxThreadsForClient(subscription->clientID(), 1), 0);
    const QString path = photo(QStringLiteral("order.jpg"));
    Outcomes outcomes;
    ASSERT_EQ(service->pause(), 0);
    const std::vector<std::pair<const char *, int>> jobs = {
        {"low", 1}, {"high-a", 5}, {"mid", 3}, {"high-b", 5}};
    for (const auto &[name, priority] : jobs) {
        // Other files, so that no job is served from another's entry.
        ZNPreviewSvcParams params = request(photo(QString::fromLatin1(name) + QStringLiteral(".jpg")),
                                            QStringLiteral("order-") + QString::fromLatin1(name), outcomes);
        params.clientId = subscription->clientID();
        params.setPriority(priority);
        params.setDiskCacheCollection(nullptr);
        ASSERT_EQ(service->queueJob(params), 0);
    }
    ASSERT_EQ(service->resume(), 0);
    ASSERT_TRUE(outcomes.wait(int(jobs.size())));
    QMutexLocker lock(&renderer->mutex);
    EXPECT_EQ(renderer->order, (QStringList{QStringLiteral("order-high-a"), QStringLiteral("order-high-b"),
                                            QStringLiteral("order-mid"), QStringLiteral("order-low")}));
    Q_UNUSED(path);
}

// A file that fails three times is reported once and skipped afterwards;
// a missing file only fails.
TEST_F(PreviewJobs, AFileFailingThreeTimesBecomesABadFile)
{
    BadFiles badFiles;
    service->setBadFilesProvider(&badFiles);
    const QString damaged = dir.filePath(QStringLiteral("damaged.jpg"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4000, 'x'));
    }
    const QString missing = dir.filePath(QStringLiteral("missing.jpg"));
    Outcomes outcomes;
    for (const QString &path : {damaged, missing}) {
        SCOPED_TRACE(path.toStdString());
        ZNPreviewSvcParams params = request(path, QStringLiteral("bad-") + path, outcomes);
        for (int i = 1; i <= 4; ++i) {
            ASSERT_EQ(service->queueJob(params), 0);
            ASSERT_TRUE(outcomes.wait());
            QMutexLocker lock(&outcomes.mutex);
            EXPECT_NE(outcomes.error[params.jobId], 0);
        }
        EntryRef entry(service->checkCacheCopy(params.key));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->getState(), ZNPreviewSvcEntry::kStateFailed);
    }
    EXPECT_EQ(renderer->calls, 3 + 4) << "the damaged file was not decoded a fourth time";
    EXPECT_EQ(badFiles.badFiles(), QList<ZNQtPath>{ZNQtPath(damaged)});
    EXPECT_TRUE(service->exclusionList().contains(ZNQtPath(damaged)));
    service->removeExclusion(ZNQtPath(damaged));
    service->setBadFilesProvider(nullptr);
}

// The memory entries are bounded: the least recently used go first.
TEST_F(PreviewJobs, MemoryEntriesAreBoundedLeastRecentlyUsedFirst)
{
    Outcomes outcomes;
    const int64_t saved = service->memCacheSize();
    // A 128 x 64 preview is 32 KiB: room for two.
    service->setMemCacheSize(80);
    QList<ZNExploreKey> keys;
    for (int i = 0; i < 4; ++i) {
        ZNPreviewSvcParams params = request(photo(QStringLiteral("lru-%1.jpg").arg(i), QColor(i * 60, 90, 90)),
                                            QStringLiteral("lru-%1").arg(i), outcomes);
        ASSERT_EQ(service->queueJob(params), 0);
        ASSERT_TRUE(outcomes.wait());
        keys.append(params.key);
    }
    EXPECT_FALSE(EntryRef(service->checkCacheCopy(keys[0])));
    EXPECT_FALSE(EntryRef(service->checkCacheCopy(keys[1])));
    EXPECT_TRUE(EntryRef(service->checkCacheCopy(keys[2])));
    EXPECT_TRUE(EntryRef(service->checkCacheCopy(keys[3])));
    service->setMemCacheSize(saved);
}

// Results reach queued subscribers on their owner's thread.
TEST_F(PreviewJobs, QueuedSubscribersGetResultsOnTheirOwnersThread)
{
    QObject owner;
    QThread *deliveredOn = nullptr;
    int delivered = 0;
    const auto subscription = service->subscribe(
        &owner, QStringLiteral("PRINT"),
        [&](const ZNPreviewResult &result) {
            deliveredOn = QThread::currentThread();
            ++delivered;
            EXPECT_FALSE(result.hasError());
            EXPECT_EQ(result.exploreKey, ZNExploreKey(QByteArray("queued-1")));
        },
        ZNPreviewSvc::kScopeOwnJobs, -1);
    Outcomes outcomes;
    ZNPreviewSvcParams params = request(photo(QStringLiteral("queued.jpg")), QStringLiteral("queued-1"), outcomes);
    params.clientId = subscription->clientID();
    ASSERT_EQ(service->queueJob(params), 0);
    ASSERT_TRUE(outcomes.wait());
    EXPECT_TRUE(hdWaitFor([&] { return delivered > 0; }));
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    subscription->close();
}

} // namespace
