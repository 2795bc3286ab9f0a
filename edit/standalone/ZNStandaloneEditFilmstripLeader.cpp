#include "edit/standalone/ZNStandaloneEditFilmstripLeader.h"

#include "browse/model/BRModelAdaptor.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNExploreResultView.h"
#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNImageCacheCollection.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/widgets/VemoBrowserItemEditHandler.h"

#include <QtCore/QMap>
#include <QtCore/QMutexLocker>

// What thumbnail jobs share with the leader. Jobs hold it too, so it
// outlives a leader destroyed while they run.
struct ZNStandaloneEditFilmstripLeader::PreviewState {
    QMutex mutex;
    bool closed = false;
    IFilmstripLeader::Listener *listener = nullptr;
    QMap<ZNExploreKey, int> pendingJobs;
    QMap<ZNExploreKey, QImage> readyImages;
    QMap<ZNExploreKey, bool> noPreview;
};

ZNStandaloneEditFilmstripLeader::ZNStandaloneEditFilmstripLeader(VemoBrowserItemEditHandler *editHandler)
    : mPreview(std::make_shared<PreviewState>())
{
    setObjectName(QStringLiteral("ZNStandaloneEditFilmstripLeader"));
    ZNReplaceReference(mEditHandler, editHandler);
}

ZNStandaloneEditFilmstripLeader::~ZNStandaloneEditFilmstripLeader()
{
    if (mEditHandler)
        mEditHandler->Release();
    QList<int> jobs;
    Listener *listener = nullptr;
    {
        QMutexLocker lock(&mPreview->mutex);
        mPreview->closed = true;
        jobs = mPreview->pendingJobs.values();
        mPreview->pendingJobs.clear();
        mPreview->readyImages.clear();
        mPreview->noPreview.clear();
        listener = mPreview->listener;
        mPreview->listener = nullptr;
    }
    if (ZNPreviewSvc *service = ZNPreviewSvc::instance())
        for (int job : std::as_const(jobs))
            service->cancelJob(job);
    if (mResultView)
        mResultView->Release();
    mResultView = nullptr;
    if (listener)
        listener->itemsChanged();
}

void ZNStandaloneEditFilmstripLeader::setListener(Listener *listener)
{
    QMutexLocker lock(&mPreview->mutex);
    mPreview->listener = listener;
}

void ZNStandaloneEditFilmstripLeader::setFilmstrip(ZNExploreResultView *view)
{
    ZNReplaceReference(mResultView, view);
    Listener *listener = nullptr;
    {
        QMutexLocker lock(&mPreview->mutex);
        listener = mPreview->listener;
    }
    if (listener)
        listener->itemsChanged();
}

ZNQtPath ZNStandaloneEditFilmstripLeader::getObjectPathByID(const ZNExploreKey &key)
{
    return mResultView ? mResultView->pathForKey(key) : ZNQtPath();
}

QString ZNStandaloneEditFilmstripLeader::labelForItem(const ZNExploreKey &key, int labelType)
{
    if (mModel)
        return mModel->labelForItem(key, labelType);
    const ZNQtPath path = getObjectPathByID(key);
    return path.fileName();
}

QImage ZNStandaloneEditFilmstripLeader::imageForItem(const ZNExploreKey &key, const QSize &size,
                                                     ZNRenderContext *renderContext, bool flag, bool *outValid,
                                                     int *outSerial, int *outExtra)
{
    if (outValid)
        *outValid = true;
    if (outSerial)
        *outSerial = 0;
    if (outExtra)
        *outExtra = 0;
    if (!mResultView || !mResultView->contains(key))
        return QImage();
    if (auto *photo = dynamic_cast<ZNExplorePhoto *>(mResultView->itemForKey(key)); photo && photo->corrupt()) {
        if (outValid)
            *outValid = false;
        return QImage();
    }
    {
        QMutexLocker lock(&mPreview->mutex);
        const auto ready = mPreview->readyImages.constFind(key);
        if (ready != mPreview->readyImages.constEnd())
            return *ready;
        if (mPreview->noPreview.value(key, false)) {
            lock.unlock();
            // The job found nothing to show: whatever the cache still holds,
            // else the item is unreadable. Asking again would only fail
            // again, so nothing is queued until the photo changes.
            QImage cached;
            if (mModel)
                cached = mModel->cachedPreviewForItem(key, QSize(kPreviewWidth, kPreviewHeight), renderContext, flag,
                                                      0, outValid, outSerial, outExtra);
            if (cached.isNull() && outValid)
                *outValid = false;
            return cached;
        }
    }
    ZN_LOG_FAILURE(queuePreview(key, size));
    return QImage();
}

int ZNStandaloneEditFilmstripLeader::queuePreview(const ZNExploreKey &key, const QSize &)
{
    ZNPreviewSvc *service = ZNPreviewSvc::instance();
    if (!service || service->isShutdown())
        return 0;
    {
        QMutexLocker lock(&mPreview->mutex);
        if (mPreview->pendingJobs.contains(key))
            return 0;
    }
    const ZNQtPath path = getObjectPathByID(key);
    if (path.isEmpty())
        return ZNExploreResult::kMissingItem;
    ZNPreviewSvcParams params;
    params.path = path;
    params.size = QSize(kPreviewWidth, kPreviewHeight);
    params.key = key;
    params.requester = QStringLiteral("RecentFilmstrip");
    params.priority = 100;
    if (ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef()) {
        catalog->guidForKey(key, params.guid);
        catalog->Release();
    }
    ZNImageCacheCollection *cache = mModel ? mModel->createCacheCollection(key, mResultView->itemForKey(key))
                                           : ZNImageCacheCollection::createFastCacheCollection(nullptr, 0);
    params.setDiskCacheCollection(cache);
    if (cache)
        cache->Release();

    // The pending entry goes in before the job can finish.
    QMutexLocker lock(&mPreview->mutex);
    const std::shared_ptr<PreviewState> state = mPreview;
    int jobId = 0;
    const int result = service->queueJob(
        params, [state](const ZNPreviewSvcJobResult &done) { onPreviewJobDone(state, done); }, &jobId);
    if (result != 0)
        return result;
    // A job that finished while queueJob ran has already left its result.
    if (!mPreview->readyImages.contains(key) && !mPreview->noPreview.contains(key))
        mPreview->pendingJobs.insert(key, jobId);
    return 0;
}

void ZNStandaloneEditFilmstripLeader::onPreviewJobDone(const std::shared_ptr<PreviewState> &state,
                                                       const ZNPreviewSvcJobResult &result)
{
    if (result.cancelled)
        return;
    // The strip is told under the lock: it may unregister and go away on
    // the GUI thread at any moment, and only the lock orders the two.
    QMutexLocker lock(&state->mutex);
    if (state->closed)
        return;
    state->pendingJobs.remove(result.key);
    if (result.result == 0 && !result.image.isNull()) {
        state->readyImages.insert(result.key, result.image);
        state->noPreview.insert(result.key, false);
    } else {
        state->noPreview.insert(result.key, true);
    }
    if (state->listener)
        state->listener->itemChanged(result.key);
}

void ZNStandaloneEditFilmstripLeader::refreshPhoto(const ZNExploreKey &key)
{
    if (!key.isValid())
        return;
    {
        QMutexLocker lock(&mPreview->mutex);
        mPreview->readyImages.remove(key);
        mPreview->noPreview.remove(key);
    }
    refreshViews(key);
}

void ZNStandaloneEditFilmstripLeader::refreshViews(const ZNExploreKey &key)
{
    if (!key.isValid())
        return;
    Listener *listener = nullptr;
    {
        QMutexLocker lock(&mPreview->mutex);
        listener = mPreview->listener;
    }
    if (listener)
        listener->itemChanged(key);
}

void ZNStandaloneEditFilmstripLeader::itemClicked(const ZNExploreKey &key)
{
    if (!key.isValid() || !mOpenMutex.tryLock(1))
        return;
    if (mOpenHandler)
        ZN_LOG_FAILURE(mOpenHandler(key));
    mOpenMutex.unlock();
}

void ZNStandaloneEditFilmstripLeader::itemDoubleClicked(const ZNExploreKey &key)
{
    if (mDoubleClickCallback)
        mDoubleClickCallback(key);
}
