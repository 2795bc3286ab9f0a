#pragma once

// Loads a photo's preview document through the preview service and waits
// for it: made on the caller's stack, with no document and result 0;
// loadDoc blocks its thread until the preview arrives or the wait ends,
// after which the caller reads document() (null when nothing arrived).
// The service delivers on its own thread; the result and the document are
// shared under the mutex.

#include "platform/document/ZNDoc.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QMutex>
#include <QtCore/QSize>
#include <QtCore/QWaitCondition>

#include <memory>

class ZNExplorePhoto;
class ZNPreviewSubscription;
class ZNPreviewSvc;
class ZNPreviewSvcParams;
struct ZNPreviewResult;

class PCPreviewImageLoader
{
public:
    static constexpr int kDefaultSide = 800;
    // Preview types asked for: a raw's embedded preview first, else the
    // thumbnail-level preview.
    static constexpr int kPreviewTypesRaw = 516;
    static constexpr int kPreviewTypesOther = 4;
    static constexpr int kPriority = 120;
    static constexpr unsigned long kWaitMilliseconds = 240000;
    static constexpr int kMaxWaits = 2;

    PCPreviewImageLoader() = default;
    virtual ~PCPreviewImageLoader();
    PCPreviewImageLoader(const PCPreviewImageLoader &) = delete;
    PCPreviewImageLoader &operator=(const PCPreviewImageLoader &) = delete;

    // -1 at once for a missing file; 0 without a preview service (nothing
    // loaded); else the result of queueing the request (0 when queued).
    // photo (may be null) adds the catalog's GUID; size null: 800 x 800.
    int loadDoc(const ZNQtPath &path, ZNExplorePhoto *photo, const QSize *size);

    // The loaded preview (not retained for the caller), or null.
    ZNDocRef document() const;
    // 0 success, -1 no document in the result, 1007 cancelled, or the
    // preview service's error.
    int result() const;

protected:
    // Seams for tests: the service (null when there is none running), the
    // queueing of a job, and how long one wait lasts.
    virtual ZNPreviewSvc *previewService() const;
    virtual int queueJob(ZNPreviewSvc *service, ZNPreviewSvcParams &params);
    virtual unsigned long waitMilliseconds() const { return kWaitMilliseconds; }
    // The service's result callback (on the service's thread).
    void onPreviewResult(const ZNPreviewResult &preview);

private:
    QWaitCondition mCondition;
    mutable QMutex mMutex;
    ZNDocRef mDocument = nullptr;
    int mResult = 0;
};
