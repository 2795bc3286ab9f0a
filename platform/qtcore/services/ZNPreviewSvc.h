#pragma once

// The preview service: renders and caches the previews of catalog items for
// the grid, the detail view and the editor. One shared service; shutdown
// ends it for the rest of the process.
//
// Thumbnails are decoded from the photo file (platform/document's image
// reader), looked up in and stored to the request's disk cache, and made on
// the service's own worker threads: queueJob hands the result to a callback
// on the worker that made it.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/core/ZNGeometry.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>
#include <functional>
#include <memory>

class IPreviewSvcMetadataTools;
class IZNPreviewSvcBadFileProvider;
class QThreadPool;
class ZNConfig;

// What a queued job delivers. A cancelled job has cancelled set, result
// 1007 and no image.
struct ZNPreviewSvcJobResult {
    int jobId = 0;
    ZNExploreKey key;
    int result = 0;
    QImage image;
    bool cancelled = false;
};

class ZNPreviewSvc {
public:
    // The advanced-options group of the service.
    static const char *const kConfigPreviewSvc;

    static ZNPreviewSvc *instance();
    // Cancels every job, waits for the running ones (their callbacks have
    // all run when it returns) and refuses new ones from then on. Not from a
    // job's callback.
    static int shutdown();

    bool isShutdown() const;
    int initialize(const QString &productName, const QString &sRGBProfileName);
    bool isInitialized() const;

    // The settings key whose settings previews show; empty: the newest.
    void setPreferredNDESettingsKey(const QByteArray &key);
    QByteArray preferredNDESettingsKey() const;
    void setMagicSize(const ZNSize &size);
    ZNSize magicSize() const;
    // Keeps a reference.
    void setMetadataTools(IPreviewSvcMetadataTools *tools);
    // Not owned; must outlive the service.
    void setBadFilesProvider(IZNPreviewSvcBadFileProvider *provider);
    IZNPreviewSvcBadFileProvider *badFilesProvider() const;
    void setExclusionList(const QList<ZNQtPath> &paths);
    QList<ZNQtPath> exclusionList() const;

    // Reads the group kConfigPreviewSvc: "log_level".
    int loadConfig(ZNConfig *config);
    int logLevel() const;
    // In units of 1024 bytes.
    void setMemCacheSize(int64_t kibibytes);
    int64_t memCacheSize() const;
    // The most threads that previews of a client kind may use at once.
    void setFSMConfig(int clientKind, int maxThreads);
    int fsmConfig(int clientKind) const;

    using JobDone = std::function<void(const ZNPreviewSvcJobResult &)>;

    // Synchronous, on any thread: the disk cache's image when it has one,
    // else the photo decoded to fit params.size, then stored to the cache.
    // A null image on failure, the code in outResult: those of
    // ZNDocReadImage, 1026 without a path, 1063 after shutdown.
    QImage renderThumbnail(const ZNPreviewSvcParams &params, int *outResult = nullptr);

    // Runs renderThumbnail on a worker thread, higher params.priority first,
    // then calls done (may be empty) on that thread with the result. The
    // job id goes to outJobId. 0; 1026 without a path; 1063 after shutdown.
    int queueJob(const ZNPreviewSvcParams &params, JobDone done, int *outJobId);
    // A job that has not started is dropped: its callback still comes, on a
    // worker, with cancelled set. A running one finishes but reports
    // cancelled. Unknown or finished ids are ignored.
    void cancelJob(int jobId);
    // How many jobs run at once.
    int jobThreadCount() const;

    // What a strip shows for a photo that cannot be read: a dark tile with a
    // broken-photo glyph, of the given size (null for an empty size).
    static QImage unavailableThumbnail(const QSize &size);

private:
    struct Job;

    ZNPreviewSvc();
    ~ZNPreviewSvc();

    QThreadPool *poolLocked();
    void runJob(const std::shared_ptr<Job> &job);
    // With mMutex held: marks the job cancelled and, when it still waits,
    // moves it to the front so its callback comes at once.
    void cancelLocked(Job &job);

    mutable QMutex mMutex;
    bool mShutdown = false;
    bool mInitialized = false;
    QString mProductName;
    QString mProfileName;
    QByteArray mPreferredKey;
    ZNSize mMagicSize;
    IPreviewSvcMetadataTools *mMetadataTools = nullptr;
    IZNPreviewSvcBadFileProvider *mBadFiles = nullptr;
    QList<ZNQtPath> mExclusions;
    int mLogLevel = 0;
    int64_t mMemCacheSize = 0;
    QMap<int, int> mFSMConfig;
    QMap<int, std::shared_ptr<Job>> mJobs;  // queued or running
    int mNextJobId = 1;
    // Last, so that it is destroyed (and waits for its workers) while the
    // rest still exists.
    std::unique_ptr<QThreadPool> mPool;
};
