#pragma once

// The preview service: renders and caches the previews of photos for the
// grid, the filmstrips, the detail view, print and the editor. One shared
// service; shutdown ends it until it is initialized again.
//
// A job looks, in order, in the memory entry of its photo (same settings,
// same display profile, a serial not older than wanted, large enough), in
// its disk-cache collection, and only then renders through the renderer
// (IZNPreviewRenderer; by default the photo file is decoded by the document
// library, a camera raw through its embedded preview). A rendered image is
// scaled down to the requested size, brought into the display profile,
// stored in the entry (with a thumbnail of at most 160 x 120) and handed to
// the disk cache's writer; then the job's compute steps run, its job-done
// callback (always, cancelled jobs included, with their mark) and the
// result goes to the subscribers.
//
// Jobs run on the service's worker threads, higher priority first and in
// queue order among equals, within each client's thread limit; none starts
// while the service is paused (pause and resume are counted).

#include "platform/core/ZNGeometry.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/qtcore/services/types/ZNNDServiceMsg.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IPreviewSvcMetadataTools;
class IZNPreviewSvcBadFileProvider;
class QObject;
class ZNConfig;
class ZNNDMessageForwarder;

// What renders a photo when no cache has it. The photo builder registers
// the one that develops settings; the default decodes the file.
class IZNPreviewRenderer {
public:
    virtual ~IZNPreviewRenderer() = default;
    // 0 and the image, at least as large as params.size asks when the photo
    // is (it may be larger: the service scales it down), in sRGB; the
    // photo's full size when known. Else an error code (1007 when the
    // progress was cancelled). Runs on the service's workers, several at
    // once.
    virtual int render(const ZNPreviewSvcParams &params, ZNProgressRef progress, QImage &out,
                       QSize *outDocumentSize) = 0;
};

// The renderer used when none is registered.
class ZNPreviewDefaultRenderer : public IZNPreviewRenderer {
public:
    int render(const ZNPreviewSvcParams &params, ZNProgressRef progress, QImage &out,
               QSize *outDocumentSize) override;
};

// A named state machine of the service ("fast", "accurate",
// "CloudConnect"): it keeps its mementos in the entries; the service only
// names, pauses and logs it.
struct ZNPreviewSvcStateMachine {
    QString name;
    int pauseCount = 0;
};

// What the legacy job callback is given.
struct ZNPreviewSvcJobResult {
    int jobId = 0;
    ZNExploreKey key;
    int result = 0;
    QImage image;
    bool cancelled = false;
};

// One subscriber's link to the results. close() returns only when no
// callback of the subscription runs (other than one that called close
// itself) and none starts afterwards.
class ZNPreviewSubscription {
public:
    ~ZNPreviewSubscription();
    int clientID() const { return mClientId; }
    QString name() const { return mName; }
    void close();
    bool isClosed() const;

private:
    friend class ZNPreviewSvc;
    using Callback = std::function<void(const ZNPreviewResult &)>;
    ZNPreviewSubscription(int clientId, const QString &name, Callback callback, int scope, int count,
                          QObject *owner);
    // Runs the callback unless closed; false when it did not run.
    bool deliver(const ZNPreviewResult &result);
    bool wants(const ZNPreviewResult &result) const;

    const int mClientId;
    const QString mName;
    const Callback mCallback;
    const int mScope;
    const bool mQueued;
    QPointer<QObject> mOwner;
    mutable std::mutex mMutex;
    std::condition_variable mIdle;
    bool mClosed = false;
    int mRemaining;  // results still to deliver; -1: no limit
    std::vector<std::thread::id> mRunning;
};

class ZNPreviewSvc {
public:
    // The advanced-options group of the service.
    static const char *const kConfigPreviewSvc;
    // Scope of a subscription: the results of its own jobs, or of all.
    enum Scope : int { kScopeOwnJobs = 0, kScopeAllJobs = 1 };

    // The process's service; it lives to the end of the process (never
    // null), isShutdown tells whether it still works.
    static ZNPreviewSvc *instance();
    // Cancels every job (their job-done callbacks still run, marked),
    // waits for the running ones and refuses new ones from then on. A
    // second call does nothing. From a job's callback it does not wait.
    static int shutdown();

    bool isShutdown() const;
    // Also starts the service again after a shutdown.
    int initialize(const QString &productName, const QString &sRGBProfileName);
    bool isInitialized() const;

    // ---- Configuration.
    // The settings key whose settings previews show; empty: the newest.
    void setPreferredNDESettingsKey(const QByteArray &key);
    QByteArray preferredNDESettingsKey() const;
    void setMagicSize(const ZNSize &size);
    ZNSize magicSize() const;
    // Keeps a reference.
    void setMetadataTools(IPreviewSvcMetadataTools *tools);
    // Not owned; must outlive the service. Told of files that failed three
    // times.
    void setBadFilesProvider(IZNPreviewSvcBadFileProvider *provider);
    IZNPreviewSvcBadFileProvider *badFilesProvider() const;
    // Files that are never decoded.
    void setExclusionList(const QList<ZNQtPath> &paths);
    QList<ZNQtPath> exclusionList() const;
    void removeExclusion(const ZNQtPath &path);
    // Reads the group kConfigPreviewSvc: "log_level".
    int loadConfig(ZNConfig *config);
    int logLevel() const;
    // Bounds the memory entries, in units of 1024 bytes (0: no bound); the
    // least recently used go first.
    void setMemCacheSize(int64_t kibibytes);
    int64_t memCacheSize() const;
    // The most threads that previews of a client kind may use at once.
    void setFSMConfig(int clientKind, int maxThreads);
    int fsmConfig(int clientKind) const;
    // The renderer of jobs that no cache answers; null: the default.
    void setRenderer(std::shared_ptr<IZNPreviewRenderer> renderer);
    // How many jobs run at once (at least 1); applies to workers started
    // afterwards, so before the first job.
    void setThreadCount(int count);
    int jobThreadCount() const;

    // ---- Jobs.
    // Queues the job; its id goes into params.jobId. 0; 1026 without a path
    // or key; 1063 after shutdown or for a client shut down.
    int queueJob(ZNPreviewSvcParams &params);
    using JobDone = std::function<void(const ZNPreviewSvcJobResult &)>;
    // The same with a callback (may be empty) on the worker after the job.
    int queueJob(const ZNPreviewSvcParams &params, JobDone done, int *outJobId);
    // Queues the job and gives the photo's entry (one reference).
    int getPreviewCopy(ZNPreviewSvcParams &params, ZNPreviewSvcEntry **outEntry);
    // Synchronous, on any thread: the disk cache's image when it has one,
    // else the photo rendered to fit params.size, then stored to the cache.
    // A null image on failure, the code in outResult.
    QImage renderThumbnail(const ZNPreviewSvcParams &params, int *outResult = nullptr);

    // A queued job is dropped (its callbacks still come, on a worker, marked
    // cancelled); a running one is told through its progress and reports
    // cancelled. Unknown or finished ids are ignored. All give 0.
    int cancelJob(int jobId);
    int cancelJobByKey(const ZNExploreKey &key, bool queuedOnly = false, bool wait = false);
    // With wait, returns when no job of the path runs any more.
    int cancelJobByPath(const ZNQtPath &path, bool queuedOnly = false, bool wait = false);
    int cancelJobByClientID(int clientId);
    int clearProcessingByClient(int clientId);
    int setJobPriority(const ZNExploreKey &key, int priority);
    int getJobCountForKey(const ZNExploreKey &key) const;
    int countQueuedTasks() const;

    // ---- Control. Counted: each pause needs its own resume. 1005 for a
    // resume without a pause.
    int pause();
    int resume();
    bool isPaused() const;
    int pauseByClient(int clientId);
    int resumeByClient(int clientId);
    int setMaxThreadsForClient(int clientId, int maxThreads);
    // Cancels the client's jobs and refuses its new ones.
    int shutdownByClient(int clientId);
    ZNPreviewSvcStateMachine getStateMachine(const QString &name) const;
    ZNPreviewSvcStateMachine getStateMachine(const QString &fileSuffix, const QString &mode) const;
    int pauseFSM(const QString &name);
    int resumeFSM(const QString &name);
    int resetFSM(const ZNExploreKey &key);
    void removePreviewSvcCacheHints(const ZNExploreKey &key);

    // ---- Results.
    // Results delivered to the owner's thread (queued; nothing after the
    // owner is gone), or on the worker (subscribeInline). count: how many
    // results to deliver, -1 no limit.
    std::shared_ptr<ZNPreviewSubscription> subscribe(QObject *owner, const QString &name,
                                                     std::function<void(const ZNPreviewResult &)> callback,
                                                     int scope, int count);
    std::shared_ptr<ZNPreviewSubscription> subscribeInline(const QString &name,
                                                           std::function<void(const ZNPreviewResult &)> callback,
                                                           int scope, int count);

    // ---- Entries.
    // The photo's entry (one reference), or null.
    ZNPreviewSvcEntry *checkCacheCopy(const ZNExploreKey &key) const;
    ZNPreviewSvcEntry *checkCacheCopy(const ZNQtPath &path) const;
    // The existing entry or a new, empty one (one reference); null without
    // key and path.
    ZNPreviewSvcEntry *makeCacheCopy(const ZNQtPath &path, const ZNExploreKey &key);
    // The photo's previews are stale: the next request renders (memory
    // and the disk entries it knows go).
    int invalidatePreview(const ZNExploreKey &key);
    // Forgets the memory entry; the disk caches keep their images.
    int removePreview(const ZNExploreKey &key);
    // The entry of oldKey is the entry of newKey from now on.
    int rekey(const ZNExploreKey &oldKey, const ZNExploreKey &newKey);
    int getMemoryCacheCount() const;
    // The settings service's messages: stored (203) or removed (208)
    // settings make the photo's previews stale.
    void onSettingsMessages(const QList<ZNNDServiceMsg> &messages);

    // What a strip shows for a photo that cannot be read: a dark tile with a
    // broken-photo glyph, of the given size (null for an empty size).
    static QImage unavailableThumbnail(const QSize &size);

private:
    struct Job;
    struct ClientState {
        int maxThreads = 0;  // 0: no limit
        int running = 0;
        int pauseCount = 0;
        bool shutdown = false;
    };

    ZNPreviewSvc();
    ~ZNPreviewSvc();

    int enqueueLocked(const std::shared_ptr<Job> &job);
    std::shared_ptr<Job> takeRunnableLocked();
    void cancelLocked(Job &job);
    void workerLoop();
    void runJob(Job &job);
    void finishJob(Job &job, ZNPreviewSvcRunnable &runnable, ZNPreviewResult &result);
    void deliver(const ZNPreviewResult &result);
    int render(const ZNPreviewSvcParams &params, ZNProgressRef progress, QImage &out, QSize *docSize);
    bool isExcluded(const ZNQtPath &path) const;
    void countFailure(ZNPreviewSvcEntry *entry, const ZNQtPath &path, int error);

    QString entryIdLocked(const ZNExploreKey &key, const ZNQtPath &path) const;
    ZNPreviewSvcEntry *entryLocked(const ZNExploreKey &key, const ZNQtPath &path, bool create);
    void touchLocked(const QString &id);
    void trimLocked();
    static QString pathId(const ZNQtPath &path);

    mutable std::mutex mMutex;
    std::condition_variable mWork;   // a job may be startable, or stopping
    std::condition_variable mIdle;   // a job finished
    bool mShutdown = false;
    int mGeneration = 0;  // grows with every shutdown: workers of an earlier one end
    bool mInitialized = false;
    QString mProductName;
    QString mProfileName;
    QByteArray mPreferredKey;
    ZNSize mMagicSize;
    IPreviewSvcMetadataTools *mMetadataTools = nullptr;
    IZNPreviewSvcBadFileProvider *mBadFiles = nullptr;
    ZNNDMessageForwarder *mSettingsListener = nullptr;  // from initialize to shutdown
    QList<ZNQtPath> mExclusions;
    int mLogLevel = 0;
    int64_t mMemCacheSize = 0;
    QMap<int, int> mFSMConfig;
    QMap<QString, ZNPreviewSvcStateMachine> mMachines;
    std::shared_ptr<IZNPreviewRenderer> mRenderer;
    int mThreadCount = 0;
    std::vector<std::thread> mWorkers;
    std::vector<std::thread::id> mWorkerIds;

    std::list<std::shared_ptr<Job>> mQueue;  // by priority, then queue order
    QMap<int, std::shared_ptr<Job>> mJobs;   // queued or running
    int mNextJobId = 1;
    int mPauseCount = 0;
    QHash<int, ClientState> mClients;
    int mNextClientId = 1000;
    std::vector<std::weak_ptr<ZNPreviewSubscription>> mSubscriptions;

    // Entries, by id ("k:" key or "p:" path), with the path index and the
    // use order (most recent last).
    QHash<QString, ZNPreviewSvcEntry *> mEntries;
    QHash<QString, QString> mPathIndex;
    std::list<QString> mUseOrder;
    QHash<QString, std::list<QString>::iterator> mUsePos;
};
