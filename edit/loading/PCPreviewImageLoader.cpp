#include "edit/loading/PCPreviewImageLoader.h"

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNQtImageUtils.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QThread>

namespace {

constexpr int kErrCancelled = 1007;
constexpr int kNoDocument = -1;
constexpr const char *kLogSource = "Source/Common/Plugin/Process/PCPreviewImageLoader";
const QString kClientName = QStringLiteral("PCPreviewImageLoader");

int logFailure(int code, int line)
{
    if (code != 0 && code != kErrCancelled)
        ZNLogEvent(code, kLogSource, line);
    return code;
}

// The preview as a document: its picture is the composite.
ZNDocRef documentOf(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    ZNImageRef pixels = ZNQtImageUtils::createZNImageFromQImage(image);
    if (!pixels)
        return nullptr;
    const ZNRect bounds = ZNImageGetBounds(pixels);
    ZNDocRef doc = ZNDocCreateWithParams(bounds, ZNImageGetColorSpaceType(pixels), ZNImageGetDepth(pixels),
                                         ZNImageGetNumPlanes(pixels), 1, 72.0, 72.0);
    if (doc && ZNDocSetCompositeImage(doc, pixels) != 0) {
        ZNDocRelease(doc);
        doc = nullptr;
    }
    ZNImageRelease(pixels);
    return doc;
}

} // namespace

PCPreviewImageLoader::~PCPreviewImageLoader()
{
    ZNDocRelease(mDocument);
}

ZNDocRef PCPreviewImageLoader::document() const
{
    QMutexLocker lock(&mMutex);
    return mDocument;
}

int PCPreviewImageLoader::result() const
{
    QMutexLocker lock(&mMutex);
    return mResult;
}

ZNPreviewSvc *PCPreviewImageLoader::previewService() const
{
    ZNPreviewSvc *service = ZNPreviewSvc::instance();
    if (!service || service->isShutdown() || !service->isInitialized())
        return nullptr;
    return service;
}

int PCPreviewImageLoader::queueJob(ZNPreviewSvc *service, ZNPreviewSvcParams &params)
{
    return service->queueJob(params);
}

void PCPreviewImageLoader::onPreviewResult(const ZNPreviewResult &preview)
{
    // Made outside the lock: the waiter only needs the outcome.
    ZNDocRef doc = nullptr;
    int outcome = 0;
    if (preview.cancelled) {
        outcome = kErrCancelled;
    } else if (preview.hasError()) {
        outcome = preview.error;
    } else {
        doc = documentOf(preview.image);
        outcome = doc ? 0 : kNoDocument;
    }
    QMutexLocker lock(&mMutex);
    if (doc) {
        ZNDocRelease(mDocument);
        mDocument = doc;
    }
    mResult = outcome;
    mCondition.wakeAll();
}

int PCPreviewImageLoader::loadDoc(const ZNQtPath &path, ZNExplorePhoto *photo, const QSize *size)
{
    const QSize requested = size ? *size : QSize(kDefaultSide, kDefaultSide);
    if (path.isEmpty() || !path.exists())
        return kNoDocument;
    ZNPreviewSvc *service = previewService();
    if (!service)
        return 0;

    // Results arrive on the service's thread; the subscription is closed
    // (no callback running any more) before this returns.
    std::shared_ptr<ZNPreviewSubscription> subscription = service->subscribeInline(
        kClientName, [this](const ZNPreviewResult &preview) { onPreviewResult(preview); },
        ZNPreviewSvc::kScopeOwnJobs, -1);
    struct Closer {
        std::shared_ptr<ZNPreviewSubscription> &subscription;
        ~Closer()
        {
            if (subscription)
                subscription->close();
        }
    } closer{subscription};

    ELPhotoBuilder photoBuilder;
    ZNPreviewSvcParams *made = nullptr;
    int result = photoBuilder.makeParams(path, true, &made);
    if (result != 0)
        return logFailure(result, __LINE__);
    std::unique_ptr<ZNPreviewSvcParams> params(made);
    const bool raw = path.isRawPhoto();
    params->previewTypes = raw ? kPreviewTypesRaw : kPreviewTypesOther;
    params->requester = kClientName;
    params->setPriority(kPriority);
    params->size = requested;
    params->clientId = subscription ? subscription->clientID() : 0;
    params->threadCount = QThread::idealThreadCount();
    if (photo)
        params->guid = photo->guid();

    // Queued outside the lock: a service that answers during queueJob
    // delivers on this very thread, and its callback takes the lock.
    result = queueJob(service, *params);
    logFailure(result, __LINE__);

    QMutexLocker lock(&mMutex);
    if (result == 0) {
        for (int wait = 0; wait < kMaxWaits && !mDocument && mResult == 0; ++wait) {
            if (!mCondition.wait(&mMutex, waitMilliseconds()))
                break;
        }
    }
    return result;
}
