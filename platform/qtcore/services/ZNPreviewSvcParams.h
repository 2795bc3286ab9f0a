#pragma once

// A preview request for the preview service, what the job-done callback
// and the subscribers see of a job, and the service's entry of a photo.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QImage>

#include <functional>

class ZNImageCacheCollection;
class ZNPreviewSvcRunnable;

class ZNPreviewSvcParams {
public:
    // Preview-type bits. Thumbnail, magic and fit sizes are stored at their
    // own level of the disk cache; "fast" raws are shown through the preview
    // their camera embedded, "accurate" ones are developed (by the renderer
    // the photo builder registers).
    enum PreviewType : int {
        kTypeThumbnail = 4,
        kTypeMagic = 8,
        kTypeFit = 128,
        kTypeFast = 0x1600,
        kTypeAccurate = 0x1604,
    };
    // Runs on the worker after the job, cancelled or not.
    using JobDoneCallback = std::function<void(ZNPreviewSvcRunnable &job)>;
    // Runs on the worker on the rendered image; a non-zero code ends the
    // job with that error.
    using ComputeStep = std::function<int(ZNPreviewSvcRunnable &job, QImage &image, ZNProgressRef progress)>;

    ZNPreviewSvcParams() = default;
    // Copies share the disk cache collection, each holding a reference.
    ZNPreviewSvcParams(const ZNPreviewSvcParams &other);
    ZNPreviewSvcParams &operator=(const ZNPreviewSvcParams &other);
    ~ZNPreviewSvcParams();

    ZNQtPath path;       // the photo file
    QSize size;          // the preview fits within it
    ZNExploreKey key;    // handed back with the result
    QString guid;        // the photo's catalog GUID
    QString requester;   // who asked, for the log ("RecentFilmstrip"); the job's tag
    int priority = 0;    // higher runs first; equal ones in the order queued

    int clientId = 0;          // the subscriber whose job it is (ZNPreviewSubscription::clientID)
    int jobId = 0;             // written by queueJob
    int previewTypes = 0;      // PreviewType bits
    int renderFlags = 0;       // handed back in the result
    QString userRequestId;     // handed back in the result ("Preflight", "PreviewBridge")
    QString profileName;       // the display profile the preview is made for; empty: sRGB
    QStringList settingsUuids; // the photo settings the preview shows
    int minSerial = 0;         // a cached preview older than this is rendered again
    int threadCount = 0;       // for the renderer; 0: its own choice
    QString stateMachine;      // "fast", "accurate", "CloudConnect"; empty: by the preview types

    void setPriority(int value) { priority = value; }
    void setJobDoneCallback(JobDoneCallback callback) { mJobDone = std::move(callback); }
    const JobDoneCallback &jobDoneCallback() const { return mJobDone; }
    void addComputeStep(ComputeStep step) { mSteps.append(std::move(step)); }
    const QList<ComputeStep> &computeSteps() const { return mSteps; }
    void addPhotoSettings(const QString &uuid) { settingsUuids.append(uuid); }

    // The on-disk cache looked up before rendering and filled after;
    // retained. Null: no disk cache.
    void setDiskCacheCollection(ZNImageCacheCollection *collection);
    ZNImageCacheCollection *diskCacheCollection() const { return mDiskCache; }

    // The disk-cache key of a catalog key.
    static QString makeDiskCachePKFromExploreKey(const ZNExploreKey &key);
    // The disk-cache level of the preview types (ZNImageCache::Level; 0
    // when they name none).
    int diskCacheLevel() const;
    bool isFast() const { return (previewTypes & kTypeAccurate) == kTypeFast; }

private:
    ZNImageCacheCollection *mDiskCache = nullptr;
    JobDoneCallback mJobDone;
    QList<ComputeStep> mSteps;
};

// What a job's result says. A cancelled job has cancelled set, error 1007
// and no image.
struct ZNPreviewResult {
    ZNExploreKey exploreKey;
    ZNQtPath path;
    QString userRequestID;
    int jobId = 0;
    int clientId = 0;
    int kind = 0;        // the job's preview types
    int flags = 0;       // the job's render flags
    int serial = 0;      // the entry's serial of the image
    int error = 0;
    bool cancelled = false;
    QImage image;

    bool hasError() const { return error != 0; }
};

// A job as its job-done callback and its compute steps see it.
class ZNPreviewSvcRunnable {
public:
    const ZNPreviewSvcParams &params() const { return mParams; }
    const ZNExploreKey &exploreKey() const { return mParams.key; }
    int jobId() const { return mParams.jobId; }
    bool isCancelled() const;
    // The rendered image (the job's "document"); null when nothing was
    // rendered.
    const QImage &document() const { return mImage; }
    int serial() const { return mSerial; }
    int flags() const { return mParams.renderFlags; }
    int error() const { return mError; }
    ZNProgressRef progress() const { return mProgress; }

private:
    friend class ZNPreviewSvc;
    ZNPreviewSvcParams mParams;
    ZNProgressRef mProgress = nullptr;
    QImage mImage;
    int mSerial = 0;
    int mError = 0;
};

// The service's memory entry of a photo: its newest preview with what it was
// made with, a thumbnail (at most 160 x 120), the largest image made (the
// composite), the photo's size, state and failures. Reference counted;
// thread-safe.
class ZNPreviewSvcEntry : public CBaseCore {
public:
    enum State : int { kStateEmpty = 0, kStateQueued = 1, kStateFailed = 2, kStateRunning = 3, kStateReady = 4 };
    static constexpr int kThumbnailWidth = 160;
    static constexpr int kThumbnailHeight = 120;

    ZNPreviewSvcEntry() = default;
    explicit ZNPreviewSvcEntry(const ZNExploreKey &key) : mKey(key) {}
    ~ZNPreviewSvcEntry() override;

    const ZNExploreKey &exploreKey() const { return mKey; }
    ZNQtPath path() const;
    QString photoGuid() const;

    // The preview made with exactly these settings and this display
    // profile (empty: sRGB), with its serial and preview types; null when
    // the entry holds none.
    QImage getPreviewCopy(const QStringList &settingsUuids, const QString &profile, int *outSerial = nullptr,
                          int *outKind = nullptr) const;
    QImage getMostRecentPreviewCopy(int *outSerial = nullptr, int *outKind = nullptr) const;
    QImage getThumbnailCopy() const;
    QImage getCompositeCopy() const;
    void addThumbnail(const QImage &image);
    void clearThumbnail();
    // kStateRunning while a job renders it; kStateRunning and kStateReady
    // have a usable preview.
    int getState() const;
    int errorTries() const;
    // A thumbnail made from a full render, not a small embedded one.
    bool hasThumbnailHQ() const;
    // False when the photo's size is not known.
    bool getDocumentSize(QSize *outSize) const;
    int serial() const;
    void addClient(int clientId);
    QSet<int> clients() const;
    // What a state machine keeps for the photo (opaque to the service).
    QVariant mementoForFSM(const QString &machine) const;
    void setMementoForFSM(const QString &machine, const QVariant &memento);

private:
    friend class ZNPreviewSvc;
    qint64 bytesLocked() const;

    mutable QMutex mMutex;
    ZNExploreKey mKey;
    ZNQtPath mPath;
    QString mGuid;
    QString mStamp;             // the file's path, size and time when the preview was made
    QImage mPreview;
    QSize mPreviewBox;          // the size the preview was asked for
    QStringList mSettings;
    QString mProfile;
    int mKind = 0;
    int mSerial = 0;
    int mValidFrom = 0;         // previews of an older serial are stale
    QImage mThumbnail;
    bool mThumbnailHQ = false;
    QImage mComposite;
    QSize mDocumentSize;
    int mState = kStateEmpty;
    int mRunning = 0;
    int mErrorTries = 0;
    QSet<int> mClients;
    QMap<QString, QVariant> mMementos;
    ZNImageCacheCollection *mDiskCache = nullptr;  // where it was last stored; retained
    QString mDiskKey;
};
