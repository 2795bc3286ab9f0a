#include "platform/qtcore/services/ZNPreviewSvc.h"

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDocImageReader.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/IPreviewSvcMetadataTools.h"
#include "platform/qtcore/services/IZNPreviewSvcBadFileProvider.h"
#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/ZNImageCacheCollection.h"
#include "platform/qtcore/services/ZNNDMessageForwarder.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QMutexLocker>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <lcms2.h>

#include <algorithm>
#include <map>

const char *const ZNPreviewSvc::kConfigPreviewSvc = "preview_svc";

namespace {

// Decoding is memory-bound as much as CPU-bound, and the interface thread
// must keep a core: a few workers are enough for a strip of thumbnails.
int defaultWorkerCount()
{
    return std::clamp(QThread::idealThreadCount() / 2, 2, 4);
}

// Failures of one photo after which it is reported as a bad file.
constexpr int kBadFileTries = 3;

QString settingsRef(const QStringList &uuids)
{
    return uuids.join(QLatin1Char(','));
}

// The file as it is now: a preview made of another version of it is stale.
QString fileStamp(const ZNQtPath &path)
{
    return ZNImageCacheCollection::makeCacheKey(path.path(), QSize());
}

// Whether a preview asked for within `made` serves a request for `wanted`.
// An invalid size asks for the whole photo.
bool boxCovers(const QSize &made, const QSize &wanted)
{
    if (!made.isValid() || made.isEmpty())
        return true;
    if (!wanted.isValid() || wanted.isEmpty())
        return false;
    return made.width() >= wanted.width() && made.height() >= wanted.height();
}

QImage fitWithin(const QImage &image, const QSize &box)
{
    if (image.isNull() || !box.isValid() || box.isEmpty()
        || (image.width() <= box.width() && image.height() <= box.height()))
        return image;
    // Averaging over the covered area: smooth scaling in Qt filters over
    // the whole source span when it shrinks.
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// sRGB pixels into a display profile through Little CMS. The transforms
// are made once per profile and shared by the workers (built without a
// cache, so one transform can run on several threads).
class ProfileConverter {
public:
    static ProfileConverter &instance()
    {
        static ProfileConverter converter;
        return converter;
    }

    // 0; or the colour-profile error (the image then stays sRGB).
    int convert(QImage &image, const QString &profileName)
    {
        cmsHTRANSFORM transform = nullptr;
        const int rc = transformFor(profileName, &transform);
        if (rc != 0 || !transform)
            return rc;
        if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
            image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            uchar *row = image.scanLine(y);
            cmsDoTransform(transform, row, row, cmsUInt32Number(image.width()));
        }
        return 0;
    }

private:
    int transformFor(const QString &name, cmsHTRANSFORM *out)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mTransforms.find(name);
        if (found != mTransforms.end()) {
            *out = found->second;
            return 0;
        }
        CFStringRef cfName = ZNCFStringCreateFromQString(name);
        ZNColorProfileRef profile = nullptr;
        int rc = ZNColorProfileCreateWithName(cfName, &profile);
        CFRelease(cfName);
        cmsHTRANSFORM transform = nullptr;
        if (rc == 0 && ZNColorProfileGetStandard(profile) != kZNColorProfileStandardSRGB) {
            CFDataRef icc = ZNColorProfileCopyICCData(profile);
            cmsHPROFILE to = icc ? cmsOpenProfileFromMem(CFDataGetBytePtr(icc), cmsUInt32Number(CFDataGetLength(icc)))
                                 : nullptr;
            cmsHPROFILE from = cmsCreate_sRGBProfile();
            if (to && from && cmsGetColorSpace(to) == cmsSigRgbData)
                transform = cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                                               cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA
                                                   | cmsFLAGS_NOCACHE);
            if (!transform)
                rc = 1002;
            if (to)
                cmsCloseProfile(to);
            if (from)
                cmsCloseProfile(from);
            if (icc)
                CFRelease(icc);
        }
        if (profile)
            ZNColorProfileRelease(profile);
        if (rc != 0)
            ZNLogUTF8("ZNPreviewSvc: no transform into the display profile \"%s\" (%d); previews stay sRGB\n",
                      name.toUtf8().constData(), rc);
        // A failure is remembered too: it is not tried for every preview.
        mTransforms.emplace(name, transform);
        *out = transform;
        return rc;
    }

    std::mutex mMutex;
    std::map<QString, cmsHTRANSFORM> mTransforms;
};

} // namespace

// ---------------------------------------------------------------------------
// The default renderer

int ZNPreviewDefaultRenderer::render(const ZNPreviewSvcParams &params, ZNProgressRef progress, QImage &out,
                                     QSize *outDocumentSize)
{
    if (progress && ZNProgressGetCancel(progress))
        return ZNExploreResult::kCancelled;
    // A camera raw shows the largest preview its camera embedded: the
    // "fast" way; developing it is the photo builder's renderer's work.
    const QString path = params.path.path();
    const int rc = ZNDocReadImage(path, params.size, out);
    if (rc != 0 || !outDocumentSize)
        return rc;
    if (!ZNDocIsRawExtension(QFileInfo(path).suffix())) {
        // Only the header is read for the size.
        QImageReader reader(path);
        reader.setAutoTransform(false);
        QSize size = reader.size();
        if (size.isValid() && (out.width() > out.height()) != (size.width() > size.height()))
            size.transpose();  // the picture was turned upright
        *outDocumentSize = size;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Subscriptions

ZNPreviewSubscription::ZNPreviewSubscription(int clientId, const QString &name, Callback callback, int scope,
                                             int count, QObject *owner)
    : mClientId(clientId), mName(name), mCallback(std::move(callback)), mScope(scope), mQueued(owner != nullptr),
      mOwner(owner), mRemaining(count > 0 ? count : -1)
{
}

ZNPreviewSubscription::~ZNPreviewSubscription() = default;

bool ZNPreviewSubscription::isClosed() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mClosed;
}

void ZNPreviewSubscription::close()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mClosed = true;
    // A callback that closes its own subscription is not waited for: it is
    // the caller.
    const std::thread::id self = std::this_thread::get_id();
    mIdle.wait(lock, [&] {
        return std::all_of(mRunning.begin(), mRunning.end(), [&](std::thread::id id) { return id == self; });
    });
}

bool ZNPreviewSubscription::wants(const ZNPreviewResult &result) const
{
    return mScope == ZNPreviewSvc::kScopeAllJobs || result.clientId == mClientId;
}

bool ZNPreviewSubscription::deliver(const ZNPreviewResult &result)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mClosed || mRemaining == 0)
            return false;
        if (mRemaining > 0)
            --mRemaining;
        mRunning.push_back(std::this_thread::get_id());
    }
    if (mCallback)
        mCallback(result);
    std::lock_guard<std::mutex> lock(mMutex);
    mRunning.erase(std::find(mRunning.begin(), mRunning.end(), std::this_thread::get_id()));
    if (mRemaining == 0)
        mClosed = true;
    mIdle.notify_all();
    return true;
}

// ---------------------------------------------------------------------------
// The service

struct ZNPreviewSvc::Job {
    ZNPreviewSvcParams params;
    JobDone done;
    ZNProgressRef progress = ZNProgressCreate();
    ZNPreviewSvcEntry *entry = nullptr;  // retained
    bool running = false;
    bool cancelled = false;

    ~Job()
    {
        ZNProgressRelease(progress);
        ZNReplaceReference(entry, nullptr);
    }
};

ZNPreviewSvc::ZNPreviewSvc() = default;

ZNPreviewSvc::~ZNPreviewSvc() = default;

ZNPreviewSvc *ZNPreviewSvc::instance()
{
    // Never destroyed: workers may still be finishing when the process
    // ends, and callers keep the pointer.
    static ZNPreviewSvc *service = new ZNPreviewSvc;
    return service;
}

int ZNPreviewSvc::shutdown()
{
    ZNPreviewSvc *service = instance();
    std::vector<std::thread> workers;
    ZNNDMessageForwarder *listener = nullptr;
    {
        std::lock_guard<std::mutex> lock(service->mMutex);
        if (service->mShutdown)
            return 0;
        service->mShutdown = true;
        ++service->mGeneration;
        for (const std::shared_ptr<Job> &job : std::as_const(service->mJobs))
            service->cancelLocked(*job);
        workers.swap(service->mWorkers);
        service->mWork.notify_all();
        ZNReplaceReference(service->mMetadataTools, nullptr);
        service->mBadFiles = nullptr;
        listener = std::exchange(service->mSettingsListener, nullptr);
    }
    ZNNDMessageForwarder::stop(listener);
    // Outside the lock: the workers take it to finish their jobs. A worker
    // that shuts the service down from a callback cannot wait for itself.
    for (std::thread &worker : workers) {
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
    ZNLog("ZNPreviewSvc: shut down\n");
    return 0;
}

bool ZNPreviewSvc::isShutdown() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mShutdown;
}

int ZNPreviewSvc::initialize(const QString &productName, const QString &sRGBProfileName)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // After a shutdown the service starts anew (the application's start-up
    // run again in one process); its workers come back with the next job.
    mShutdown = false;
    mProductName = productName;
    mProfileName = sRGBProfileName;
    mInitialized = true;
    // Stored or removed settings make a photo's previews stale.
    if (!mSettingsListener)
        mSettingsListener = ZNNDMessageForwarder::listen(
            [](const QList<ZNNDServiceMsg> &messages) { ZNPreviewSvc::instance()->onSettingsMessages(messages); });
    return 0;
}

bool ZNPreviewSvc::isInitialized() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInitialized;
}

void ZNPreviewSvc::setPreferredNDESettingsKey(const QByteArray &key)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPreferredKey = key;
}

QByteArray ZNPreviewSvc::preferredNDESettingsKey() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPreferredKey;
}

void ZNPreviewSvc::setMagicSize(const ZNSize &size)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mMagicSize = size;
}

ZNSize ZNPreviewSvc::magicSize() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMagicSize;
}

void ZNPreviewSvc::setMetadataTools(IPreviewSvcMetadataTools *tools)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ZNReplaceReference(mMetadataTools, tools);
}

void ZNPreviewSvc::setBadFilesProvider(IZNPreviewSvcBadFileProvider *provider)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBadFiles = provider;
}

IZNPreviewSvcBadFileProvider *ZNPreviewSvc::badFilesProvider() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBadFiles;
}

void ZNPreviewSvc::setExclusionList(const QList<ZNQtPath> &paths)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mExclusions = paths;
}

QList<ZNQtPath> ZNPreviewSvc::exclusionList() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mExclusions;
}

void ZNPreviewSvc::removeExclusion(const ZNQtPath &path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mExclusions.removeAll(path);
    // A file given another chance starts counting its failures anew.
    if (ZNPreviewSvcEntry *entry = mEntries.value(mPathIndex.value(pathId(path)))) {
        QMutexLocker entryLock(&entry->mMutex);
        entry->mErrorTries = 0;
    }
}

bool ZNPreviewSvc::isExcluded(const ZNQtPath &path) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mExclusions.contains(path);
}

int ZNPreviewSvc::loadConfig(ZNConfig *config)
{
    if (!config) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    const int level = config->valueInt(QString::fromLatin1(kConfigPreviewSvc), QStringLiteral("log_level"), 0);
    std::lock_guard<std::mutex> lock(mMutex);
    mLogLevel = level;
    return 0;
}

int ZNPreviewSvc::logLevel() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLogLevel;
}

void ZNPreviewSvc::setMemCacheSize(int64_t kibibytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mMemCacheSize = std::max<int64_t>(0, kibibytes);
    trimLocked();
}

int64_t ZNPreviewSvc::memCacheSize() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMemCacheSize;
}

void ZNPreviewSvc::setFSMConfig(int clientKind, int maxThreads)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFSMConfig.insert(clientKind, maxThreads);
}

int ZNPreviewSvc::fsmConfig(int clientKind) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFSMConfig.value(clientKind, 0);
}

void ZNPreviewSvc::setRenderer(std::shared_ptr<IZNPreviewRenderer> renderer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRenderer = std::move(renderer);
}

void ZNPreviewSvc::setThreadCount(int count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mThreadCount = std::max(1, count);
}

int ZNPreviewSvc::jobThreadCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mWorkers.empty())
        return int(mWorkers.size());
    return mThreadCount > 0 ? mThreadCount : defaultWorkerCount();
}

// ---------------------------------------------------------------------------
// Entries

QString ZNPreviewSvc::pathId(const ZNQtPath &path)
{
    return path.isEmpty() ? QString() : QStringLiteral("p:") + QFileInfo(path.path()).absoluteFilePath();
}

QString ZNPreviewSvc::entryIdLocked(const ZNExploreKey &key, const ZNQtPath &path) const
{
    if (key.isValid())
        return QStringLiteral("k:") + ZNPreviewSvcParams::makeDiskCachePKFromExploreKey(key);
    return pathId(path);
}

void ZNPreviewSvc::touchLocked(const QString &id)
{
    const auto pos = mUsePos.find(id);
    if (pos != mUsePos.end())
        mUseOrder.erase(*pos);
    mUseOrder.push_back(id);
    mUsePos.insert(id, std::prev(mUseOrder.end()));
}

ZNPreviewSvcEntry *ZNPreviewSvc::entryLocked(const ZNExploreKey &key, const ZNQtPath &path, bool create)
{
    const QString id = entryIdLocked(key, path);
    if (id.isEmpty())
        return nullptr;
    ZNPreviewSvcEntry *entry = mEntries.value(id);
    if (!entry && !key.isValid())
        entry = mEntries.value(mPathIndex.value(id));
    if (!entry) {
        if (!create)
            return nullptr;
        entry = new ZNPreviewSvcEntry(key);
        mEntries.insert(id, entry);
    }
    if (!path.isEmpty()) {
        QMutexLocker entryLock(&entry->mMutex);
        if (entry->mPath.isEmpty())
            entry->mPath = path;
        mPathIndex.insert(pathId(entry->mPath), mEntries.key(entry));
    }
    touchLocked(mEntries.key(entry));
    return entry;
}

void ZNPreviewSvc::trimLocked()
{
    if (mMemCacheSize <= 0)
        return;
    const qint64 limit = qint64(mMemCacheSize) * 1024;
    qint64 total = 0;
    for (ZNPreviewSvcEntry *entry : std::as_const(mEntries)) {
        QMutexLocker entryLock(&entry->mMutex);
        total += entry->bytesLocked();
    }
    for (auto it = mUseOrder.begin(); total > limit && it != mUseOrder.end();) {
        ZNPreviewSvcEntry *entry = mEntries.value(*it);
        qint64 bytes = 0;
        bool busy = false;
        if (entry) {
            QMutexLocker entryLock(&entry->mMutex);
            bytes = entry->bytesLocked();
            busy = entry->mRunning > 0;
        }
        if (busy) {
            ++it;
            continue;
        }
        total -= bytes;
        mUsePos.remove(*it);
        if (entry) {
            mEntries.remove(*it);
            for (auto p = mPathIndex.begin(); p != mPathIndex.end();)
                p = p.value() == *it ? mPathIndex.erase(p) : std::next(p);
            entry->Release();
        }
        it = mUseOrder.erase(it);
    }
}

ZNPreviewSvcEntry *ZNPreviewSvc::checkCacheCopy(const ZNExploreKey &key) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    ZNPreviewSvcEntry *entry = key.isValid() ? mEntries.value(entryIdLocked(key, ZNQtPath())) : nullptr;
    if (entry)
        entry->AddRef();
    return entry;
}

ZNPreviewSvcEntry *ZNPreviewSvc::checkCacheCopy(const ZNQtPath &path) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    ZNPreviewSvcEntry *entry = path.isEmpty() ? nullptr : mEntries.value(mPathIndex.value(pathId(path)));
    if (entry)
        entry->AddRef();
    return entry;
}

ZNPreviewSvcEntry *ZNPreviewSvc::makeCacheCopy(const ZNQtPath &path, const ZNExploreKey &key)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ZNPreviewSvcEntry *entry = entryLocked(key, path, true);
    if (entry)
        entry->AddRef();
    return entry;
}

int ZNPreviewSvc::invalidatePreview(const ZNExploreKey &key)
{
    ZNImageCacheCollection *disk = nullptr;
    QString diskKey;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ZNPreviewSvcEntry *entry = key.isValid() ? mEntries.value(entryIdLocked(key, ZNQtPath())) : nullptr;
        if (!entry)
            return 0;
        QMutexLocker entryLock(&entry->mMutex);
        // Whatever exists now is older than what is wanted from now on.
        entry->mValidFrom = entry->mSerial + 1;
        entry->mErrorTries = 0;
        ZNReplaceReference(disk, entry->mDiskCache);
        diskKey = entry->mDiskKey;
    }
    if (disk) {
        disk->remove(diskKey);
        disk->Release();
    }
    return 0;
}

int ZNPreviewSvc::removePreview(const ZNExploreKey &key)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const QString id = key.isValid() ? entryIdLocked(key, ZNQtPath()) : QString();
        ZNPreviewSvcEntry *entry = mEntries.take(id);
        if (!entry)
            return 0;
        if (const auto pos = mUsePos.find(id); pos != mUsePos.end()) {
            mUseOrder.erase(*pos);
            mUsePos.erase(pos);
        }
        for (auto p = mPathIndex.begin(); p != mPathIndex.end();)
            p = p.value() == id ? mPathIndex.erase(p) : std::next(p);
        entry->Release();
    }
    return 0;
}

int ZNPreviewSvc::rekey(const ZNExploreKey &oldKey, const ZNExploreKey &newKey)
{
    if (!oldKey.isValid() || !newKey.isValid())
        return ZNExploreResult::kNoObject;
    std::lock_guard<std::mutex> lock(mMutex);
    const QString oldId = entryIdLocked(oldKey, ZNQtPath());
    const QString newId = entryIdLocked(newKey, ZNQtPath());
    ZNPreviewSvcEntry *entry = mEntries.take(oldId);
    if (!entry)
        return 0;
    if (ZNPreviewSvcEntry *replaced = mEntries.take(newId))
        replaced->Release();
    {
        QMutexLocker entryLock(&entry->mMutex);
        entry->mKey = newKey;
    }
    mEntries.insert(newId, entry);
    for (auto p = mPathIndex.begin(); p != mPathIndex.end(); ++p)
        if (p.value() == oldId)
            p.value() = newId;
    if (const auto pos = mUsePos.find(oldId); pos != mUsePos.end()) {
        mUseOrder.erase(*pos);
        mUsePos.erase(pos);
    }
    touchLocked(newId);
    for (const std::shared_ptr<Job> &job : std::as_const(mJobs))
        if (job->params.key == oldKey)
            job->params.key = newKey;
    return 0;
}

int ZNPreviewSvc::getMemoryCacheCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return int(mEntries.size());
}

void ZNPreviewSvc::onSettingsMessages(const QList<ZNNDServiceMsg> &messages)
{
    QList<ZNExploreKey> stale;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const ZNNDServiceMsg &message : messages) {
            if ((message.kind != ZNNDServiceMsg::kPhotoSettingsStored
                 && message.kind != ZNNDServiceMsg::kPhotoSettingsRemoved)
                || message.guid.isEmpty())
                continue;
            for (ZNPreviewSvcEntry *entry : std::as_const(mEntries)) {
                QMutexLocker entryLock(&entry->mMutex);
                if (entry->mGuid == message.guid && entry->mKey.isValid())
                    stale.append(entry->mKey);
            }
        }
    }
    for (const ZNExploreKey &key : std::as_const(stale))
        invalidatePreview(key);
}

// ---------------------------------------------------------------------------
// Queueing and cancelling

int ZNPreviewSvc::enqueueLocked(const std::shared_ptr<Job> &job)
{
    if (mShutdown)
        return ZNExploreResult::kNoService;
    if (job->params.clientId != 0 && mClients.value(job->params.clientId).shutdown)
        return ZNExploreResult::kNoService;
    job->params.jobId = mNextJobId++;
    job->entry = entryLocked(job->params.key, job->params.path, true);
    if (job->entry) {
        job->entry->AddRef();
        QMutexLocker entryLock(&job->entry->mMutex);
        if (!job->params.guid.isEmpty())
            job->entry->mGuid = job->params.guid;
        if (job->params.clientId)
            job->entry->mClients.insert(job->params.clientId);
        if (job->entry->mState == ZNPreviewSvcEntry::kStateEmpty)
            job->entry->mState = ZNPreviewSvcEntry::kStateQueued;
    }
    // Higher priority first; among equals, the order of queueing.
    auto at = std::find_if(mQueue.begin(), mQueue.end(),
                           [&](const std::shared_ptr<Job> &queued) { return queued->params.priority < job->params.priority; });
    mQueue.insert(at, job);
    mJobs.insert(job->params.jobId, job);
    if (mWorkers.empty()) {
        const int count = mThreadCount > 0 ? mThreadCount : defaultWorkerCount();
        for (int i = 0; i < count; ++i)
            mWorkers.emplace_back([this] { workerLoop(); });
    }
    mWork.notify_one();
    return 0;
}

int ZNPreviewSvc::queueJob(ZNPreviewSvcParams &params)
{
    params.jobId = 0;
    if (params.path.isEmpty())
        return ZNExploreResult::kNoObject;
    auto job = std::make_shared<Job>();
    job->params = params;
    std::lock_guard<std::mutex> lock(mMutex);
    const int rc = enqueueLocked(job);
    if (rc == 0)
        params.jobId = job->params.jobId;
    return rc;
}

int ZNPreviewSvc::queueJob(const ZNPreviewSvcParams &params, JobDone done, int *outJobId)
{
    if (outJobId)
        *outJobId = 0;
    if (params.path.isEmpty())
        return ZNExploreResult::kNoObject;
    auto job = std::make_shared<Job>();
    job->params = params;
    job->done = std::move(done);
    std::lock_guard<std::mutex> lock(mMutex);
    const int rc = enqueueLocked(job);
    if (rc == 0 && outJobId)
        *outJobId = job->params.jobId;
    return rc;
}

int ZNPreviewSvc::getPreviewCopy(ZNPreviewSvcParams &params, ZNPreviewSvcEntry **outEntry)
{
    if (outEntry)
        *outEntry = nullptr;
    const int rc = queueJob(params);
    if (rc == 0 && outEntry)
        *outEntry = makeCacheCopy(params.path, params.key);
    return rc;
}

void ZNPreviewSvc::cancelLocked(Job &job)
{
    job.cancelled = true;
    ZNProgressSetCancel(job.progress, true);
    // A waiting job stays queued: a worker takes cancelled jobs first, even
    // while paused, to run their callbacks.
    mWork.notify_all();
}

int ZNPreviewSvc::cancelJob(int jobId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mJobs.constFind(jobId);
    if (it != mJobs.constEnd())
        cancelLocked(**it);
    return 0;
}

int ZNPreviewSvc::cancelJobByKey(const ZNExploreKey &key, bool queuedOnly, bool wait)
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (const std::shared_ptr<Job> &job : std::as_const(mJobs))
        if (job->params.key == key && !(queuedOnly && job->running))
            cancelLocked(*job);
    if (wait)
        mIdle.wait(lock, [&] {
            return std::none_of(mJobs.begin(), mJobs.end(),
                                [&](const std::shared_ptr<Job> &job) { return job->params.key == key && job->running; });
        });
    return 0;
}

int ZNPreviewSvc::cancelJobByPath(const ZNQtPath &path, bool queuedOnly, bool wait)
{
    const QString id = pathId(path);
    auto matches = [&](const Job &job) { return pathId(job.params.path) == id; };
    std::unique_lock<std::mutex> lock(mMutex);
    for (const std::shared_ptr<Job> &job : std::as_const(mJobs))
        if (matches(*job) && !(queuedOnly && job->running))
            cancelLocked(*job);
    // Whoever is about to write the file waits until nothing reads it.
    if (wait && std::find(mWorkerIds.begin(), mWorkerIds.end(), std::this_thread::get_id()) == mWorkerIds.end())
        mIdle.wait(lock, [&] {
            return std::none_of(mJobs.begin(), mJobs.end(),
                                [&](const std::shared_ptr<Job> &job) { return matches(*job) && job->running; });
        });
    return 0;
}

int ZNPreviewSvc::cancelJobByClientID(int clientId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const std::shared_ptr<Job> &job : std::as_const(mJobs))
        if (job->params.clientId == clientId)
            cancelLocked(*job);
    return 0;
}

int ZNPreviewSvc::clearProcessingByClient(int clientId)
{
    return cancelJobByClientID(clientId);
}

int ZNPreviewSvc::setJobPriority(const ZNExploreKey &key, int priority)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::list<std::shared_ptr<Job>> moved;
    for (auto it = mQueue.begin(); it != mQueue.end();) {
        if ((*it)->params.key == key) {
            (*it)->params.priority = priority;
            moved.push_back(*it);
            it = mQueue.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::shared_ptr<Job> &job : moved) {
        auto at = std::find_if(mQueue.begin(), mQueue.end(),
                               [&](const std::shared_ptr<Job> &queued) { return queued->params.priority < priority; });
        mQueue.insert(at, job);
    }
    return 0;
}

int ZNPreviewSvc::getJobCountForKey(const ZNExploreKey &key) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return int(std::count_if(mJobs.begin(), mJobs.end(),
                             [&](const std::shared_ptr<Job> &job) { return job->params.key == key; }));
}

int ZNPreviewSvc::countQueuedTasks() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return int(mQueue.size());
}

// ---------------------------------------------------------------------------
// Control

int ZNPreviewSvc::pause()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mShutdown)
        return ZNExploreResult::kNoService;
    ++mPauseCount;
    return 0;
}

int ZNPreviewSvc::resume()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPauseCount == 0)
        return ZNExploreResult::kBadArgument;
    if (--mPauseCount == 0)
        mWork.notify_all();
    return 0;
}

bool ZNPreviewSvc::isPaused() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPauseCount > 0;
}

int ZNPreviewSvc::pauseByClient(int clientId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mClients[clientId].pauseCount;
    return 0;
}

int ZNPreviewSvc::resumeByClient(int clientId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ClientState &client = mClients[clientId];
    if (client.pauseCount == 0)
        return ZNExploreResult::kBadArgument;
    if (--client.pauseCount == 0)
        mWork.notify_all();
    return 0;
}

int ZNPreviewSvc::setMaxThreadsForClient(int clientId, int maxThreads)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mClients[clientId].maxThreads = std::max(0, maxThreads);
    mWork.notify_all();
    return 0;
}

int ZNPreviewSvc::shutdownByClient(int clientId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mClients[clientId].shutdown = true;
    for (const std::shared_ptr<Job> &job : std::as_const(mJobs))
        if (job->params.clientId == clientId)
            cancelLocked(*job);
    return 0;
}

ZNPreviewSvcStateMachine ZNPreviewSvc::getStateMachine(const QString &name) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    ZNPreviewSvcStateMachine machine = mMachines.value(name);
    machine.name = name;
    return machine;
}

ZNPreviewSvcStateMachine ZNPreviewSvc::getStateMachine(const QString &fileSuffix, const QString &mode) const
{
    // Raws are developed by the "accurate" machine when asked; everything
    // else is shown the "fast" way.
    const bool accurate = mode == QLatin1String("accurate") && ZNDocIsRawExtension(fileSuffix);
    return getStateMachine(accurate ? QStringLiteral("accurate") : QStringLiteral("fast"));
}

int ZNPreviewSvc::pauseFSM(const QString &name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mMachines[name].pauseCount;
    if (mLogLevel > 0)
        ZNLogUTF8("ZNPreviewSvc: state machine \"%s\" paused\n", name.toUtf8().constData());
    return 0;
}

int ZNPreviewSvc::resumeFSM(const QString &name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ZNPreviewSvcStateMachine &machine = mMachines[name];
    if (machine.pauseCount == 0)
        return ZNExploreResult::kBadArgument;
    --machine.pauseCount;
    if (mLogLevel > 0)
        ZNLogUTF8("ZNPreviewSvc: state machine \"%s\" resumed\n", name.toUtf8().constData());
    return 0;
}

int ZNPreviewSvc::resetFSM(const ZNExploreKey &key)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (ZNPreviewSvcEntry *entry = key.isValid() ? mEntries.value(entryIdLocked(key, ZNQtPath())) : nullptr) {
        QMutexLocker entryLock(&entry->mMutex);
        entry->mMementos.clear();
    }
    return 0;
}

void ZNPreviewSvc::removePreviewSvcCacheHints(const ZNExploreKey &key)
{
    // Hints are not kept: every request says what it needs.
    if (logLevel() > 0)
        ZNLogUTF8("ZNPreviewSvc: cache hints of %s dropped\n", key.show().toUtf8().constData());
}

// ---------------------------------------------------------------------------
// Subscriptions

std::shared_ptr<ZNPreviewSubscription> ZNPreviewSvc::subscribe(QObject *owner, const QString &name,
                                                               std::function<void(const ZNPreviewResult &)> callback,
                                                               int scope, int count)
{
    if (!owner)
        return nullptr;
    std::lock_guard<std::mutex> lock(mMutex);
    std::shared_ptr<ZNPreviewSubscription> subscription(
        new ZNPreviewSubscription(mNextClientId++, name, std::move(callback), scope, count, owner));
    std::erase_if(mSubscriptions, [](const std::weak_ptr<ZNPreviewSubscription> &s) { return s.expired(); });
    mSubscriptions.push_back(subscription);
    return subscription;
}

std::shared_ptr<ZNPreviewSubscription>
ZNPreviewSvc::subscribeInline(const QString &name, std::function<void(const ZNPreviewResult &)> callback, int scope,
                              int count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::shared_ptr<ZNPreviewSubscription> subscription(
        new ZNPreviewSubscription(mNextClientId++, name, std::move(callback), scope, count, nullptr));
    std::erase_if(mSubscriptions, [](const std::weak_ptr<ZNPreviewSubscription> &s) { return s.expired(); });
    mSubscriptions.push_back(subscription);
    return subscription;
}

void ZNPreviewSvc::deliver(const ZNPreviewResult &result)
{
    std::vector<std::shared_ptr<ZNPreviewSubscription>> subscribers;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::weak_ptr<ZNPreviewSubscription> &weak : mSubscriptions)
            if (std::shared_ptr<ZNPreviewSubscription> s = weak.lock(); s && s->wants(result))
                subscribers.push_back(std::move(s));
    }
    for (const std::shared_ptr<ZNPreviewSubscription> &s : subscribers) {
        if (!s->mQueued) {
            s->deliver(result);
        } else if (QObject *owner = s->mOwner.data()) {
            // Queued to the owner's thread; a subscription closed or an owner
            // gone meanwhile delivers nothing.
            QMetaObject::invokeMethod(owner, [s, result] { s->deliver(result); }, Qt::QueuedConnection);
        }
    }
}

// ---------------------------------------------------------------------------
// Running jobs

std::shared_ptr<ZNPreviewSvc::Job> ZNPreviewSvc::takeRunnableLocked()
{
    for (auto it = mQueue.begin(); it != mQueue.end(); ++it) {
        const std::shared_ptr<Job> job = *it;
        if (!job->cancelled) {
            if (mPauseCount > 0 || mShutdown)
                continue;
            const auto client = mClients.constFind(job->params.clientId);
            if (client != mClients.constEnd()
                && (client->pauseCount > 0 || (client->maxThreads > 0 && client->running >= client->maxThreads)))
                continue;
        }
        mQueue.erase(it);
        return job;
    }
    return nullptr;
}

void ZNPreviewSvc::workerLoop()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mWorkerIds.push_back(std::this_thread::get_id());
    const int generation = mGeneration;
    for (;;) {
        // A worker of a service shut down and started again leaves the work
        // to the new workers (one that shut it down from a callback was not
        // waited for).
        if (generation != mGeneration && !mShutdown)
            break;
        std::shared_ptr<Job> job = takeRunnableLocked();
        if (!job) {
            if (mShutdown && mQueue.empty())
                break;
            mWork.wait(lock);
            continue;
        }
        job->running = true;
        const int clientId = job->params.clientId;
        ++mClients[clientId].running;
        lock.unlock();
        runJob(*job);
        lock.lock();
        --mClients[clientId].running;
        mJobs.remove(job->params.jobId);
        mIdle.notify_all();
        mWork.notify_all();
    }
    std::erase(mWorkerIds, std::this_thread::get_id());
}

int ZNPreviewSvc::render(const ZNPreviewSvcParams &params, ZNProgressRef progress, QImage &out, QSize *docSize)
{
    std::shared_ptr<IZNPreviewRenderer> renderer;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        renderer = mRenderer;
    }
    static ZNPreviewDefaultRenderer fallback;
    return (renderer ? renderer.get() : static_cast<IZNPreviewRenderer *>(&fallback))
        ->render(params, progress, out, docSize);
}

void ZNPreviewSvc::countFailure(ZNPreviewSvcEntry *entry, const ZNQtPath &path, int error)
{
    if (!entry || error == ZNExploreResult::kCancelled)
        return;
    int tries;
    {
        QMutexLocker entryLock(&entry->mMutex);
        tries = ++entry->mErrorTries;
    }
    // A file that keeps failing is skipped from now on. One that is not
    // there is not damaged: it may still come (a copy in progress, a
    // volume not mounted), so it is never reported.
    if (tries != kBadFileTries || !QFileInfo(path.path()).isFile())
        return;
    IZNPreviewSvcBadFileProvider *provider;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mExclusions.contains(path))
            mExclusions.append(path);
        provider = mBadFiles;
    }
    ZNLogUTF8("ZNPreviewSvc: \"%s\" failed %d times (%d); it is skipped from now on\n",
              path.path().toUtf8().constData(), tries, error);
    if (provider)
        provider->addBadFile(path);
}

void ZNPreviewSvc::runJob(Job &job)
{
    const ZNPreviewSvcParams &params = job.params;
    ZNPreviewSvcRunnable runnable;
    runnable.mParams = params;
    runnable.mProgress = job.progress;
    ZNPreviewResult result;
    result.exploreKey = params.key;
    result.path = params.path;
    result.userRequestID = params.userRequestId;
    result.jobId = params.jobId;
    result.clientId = params.clientId;
    result.kind = params.previewTypes;
    result.flags = params.renderFlags;

    ZNPreviewSvcEntry *entry = job.entry;
    if (ZNProgressGetCancel(job.progress)) {
        finishJob(job, runnable, result);
        return;
    }
    if (isExcluded(params.path)) {
        // Files that crashed or kept failing are never decoded again.
        result.error = ZNExploreResult::kCorruptImage;
        finishJob(job, runnable, result);
        return;
    }
    {
        QMutexLocker entryLock(&entry->mMutex);
        ++entry->mRunning;
    }

    QString profile;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The service's own sRGB name stands for no conversion.
        profile = params.profileName == mProfileName ? QString() : params.profileName;
    }
    const QString stamp = fileStamp(params.path);
    QImage image;
    int serial = 0;
    bool fromMemory = false;
    bool stale = false;
    {
        QMutexLocker entryLock(&entry->mMutex);
        // The disk copy is at most as new as the entry's last preview.
        stale = entry->mValidFrom > entry->mSerial || params.minSerial > entry->mSerial;
        if (!stamp.isEmpty() && entry->mStamp == stamp && !entry->mPreview.isNull()
            && entry->mSettings == params.settingsUuids && entry->mProfile == profile
            && entry->mSerial >= std::max(params.minSerial, entry->mValidFrom)
            && boxCovers(entry->mPreviewBox, params.size)) {
            image = fitWithin(entry->mPreview, params.size);
            serial = entry->mSerial;
            fromMemory = true;
        }
    }

    int error = 0;
    bool rendered = false;
    QSize documentSize;
    ZNImageCacheCollection *disk = params.diskCacheCollection();
    const int level = params.diskCacheLevel();
    const QString diskKey = disk ? ZNImageCacheCollection::makeCacheKey(params.path.path(), params.size) : QString();
    const ZNImageCache::Info info{settingsRef(params.settingsUuids), profile};
    if (!fromMemory && !stale && !diskKey.isEmpty()) {
        ZNImageCache::Info found;
        QImage cached;
        if (disk->read(diskKey, cached, level, &found) && found.settingsRef == info.settingsRef
            && found.profile == info.profile)
            image = cached;
    }
    if (!fromMemory && image.isNull()) {
        QElapsedTimer timer;
        timer.start();
        error = render(params, job.progress, image, &documentSize);
        if (error == 0 && image.isNull())
            error = ZNExploreResult::kCorruptImage;
        if (error == 0) {
            image = fitWithin(image, params.size);
            if (!profile.isEmpty())
                ProfileConverter::instance().convert(image, profile);
            rendered = true;
            ZNLogUTF8("ZNPreviewSvc: rendered \"%s\" at %dx%d for %s in %lld ms\n",
                      params.path.path().toUtf8().constData(), image.width(), image.height(),
                      params.requester.toUtf8().constData(), static_cast<long long>(timer.elapsed()));
        }
    }
    const bool cancelled = ZNProgressGetCancel(job.progress);
    if (error == 0 && !fromMemory && !cancelled) {
        QMutexLocker entryLock(&entry->mMutex);
        serial = ++entry->mSerial;
        entry->mPreview = image;
        entry->mPreviewBox = params.size;
        entry->mSettings = params.settingsUuids;
        entry->mProfile = profile;
        entry->mKind = params.previewTypes;
        entry->mStamp = stamp;
        entry->mState = ZNPreviewSvcEntry::kStateReady;
        if (rendered)
            entry->mErrorTries = 0;
        if (!params.guid.isEmpty())
            entry->mGuid = params.guid;
        if (documentSize.isValid())
            entry->mDocumentSize = documentSize;
        const bool small = image.width() <= ZNPreviewSvcEntry::kThumbnailWidth
                           && image.height() <= ZNPreviewSvcEntry::kThumbnailHeight;
        entry->mThumbnail = small ? image
                                  : image.scaled(ZNPreviewSvcEntry::kThumbnailWidth,
                                                 ZNPreviewSvcEntry::kThumbnailHeight, Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation);
        entry->mThumbnailHQ = image.width() >= ZNPreviewSvcEntry::kThumbnailWidth
                              || image.height() >= ZNPreviewSvcEntry::kThumbnailHeight;
        if (qint64(image.width()) * image.height() >= qint64(entry->mComposite.width()) * entry->mComposite.height())
            entry->mComposite = image;
        if (disk) {
            ZNReplaceReference(entry->mDiskCache, disk);
            entry->mDiskKey = diskKey;
        }
    }
    {
        QMutexLocker entryLock(&entry->mMutex);
        --entry->mRunning;
    }
    if (rendered && !cancelled && !diskKey.isEmpty())
        disk->scheduleWrite(diskKey, image, level, info);
    if (error != 0)
        countFailure(entry, params.path, error);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        trimLocked();
    }

    // Compute steps work on the job's own copy.
    for (const ZNPreviewSvcParams::ComputeStep &step : params.computeSteps()) {
        if (error != 0 || ZNProgressGetCancel(job.progress))
            break;
        error = step(runnable, image, job.progress);
    }
    runnable.mImage = image;
    runnable.mSerial = serial;
    result.serial = serial;
    result.error = error;
    result.image = image;
    finishJob(job, runnable, result);
}

void ZNPreviewSvc::finishJob(Job &job, ZNPreviewSvcRunnable &runnable, ZNPreviewResult &result)
{
    if (ZNProgressGetCancel(job.progress)) {
        result.cancelled = true;
        result.error = ZNExploreResult::kCancelled;
        result.image = QImage();
        runnable.mImage = QImage();
    }
    runnable.mError = result.error;
    if (job.entry) {
        QMutexLocker entryLock(&job.entry->mMutex);
        // Without a preview, the entry tells whether the last job failed; a
        // cancelled one leaves it as if never asked.
        if (job.entry->mPreview.isNull())
            job.entry->mState = result.cancelled ? ZNPreviewSvcEntry::kStateEmpty
                                : result.error != 0 ? ZNPreviewSvcEntry::kStateFailed
                                                    : job.entry->mState;
    }
    if (const auto &done = job.params.jobDoneCallback())
        done(runnable);
    if (job.done) {
        ZNPreviewSvcJobResult legacy;
        legacy.jobId = result.jobId;
        legacy.key = result.exploreKey;
        legacy.result = result.error;
        legacy.image = result.image;
        legacy.cancelled = result.cancelled;
        job.done(legacy);
    }
    deliver(result);
}

QImage ZNPreviewSvc::renderThumbnail(const ZNPreviewSvcParams &params, int *outResult)
{
    int result = 0;
    QImage image;
    if (params.path.isEmpty()) {
        result = ZNExploreResult::kNoObject;
    } else if (isShutdown()) {
        result = ZNExploreResult::kNoService;
    } else if (isExcluded(params.path)) {
        result = ZNExploreResult::kCorruptImage;
    } else {
        ZNImageCacheCollection *cache = params.diskCacheCollection();
        const int level = params.diskCacheLevel();
        const QString cacheKey = cache ? ZNImageCacheCollection::makeCacheKey(params.path.path(), params.size)
                                       : QString();
        if (cacheKey.isEmpty() || !cache->read(cacheKey, image, level)) {
            result = render(params, nullptr, image, nullptr);
            if (result == 0) {
                image = fitWithin(image, params.size);
                // A failed store is told by the cache; the thumbnail is good
                // all the same.
                if (!cacheKey.isEmpty())
                    cache->scheduleWrite(cacheKey, image, level);
            }
        }
    }
    if (result != 0)
        image = QImage();
    if (outResult)
        *outResult = result;
    return image;
}

// ---------------------------------------------------------------------------

QImage ZNPreviewSvc::unavailableThumbnail(const QSize &size)
{
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x2b, 0x2b));

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A landscape photo frame, centred, at most half the tile.
    const qreal unit = std::min(size.width() / 4.0, size.height() / 3.0) * 0.5;
    const QRectF frame(size.width() / 2.0 - 2 * unit, size.height() / 2.0 - 1.5 * unit, 4 * unit, 3 * unit);
    const QColor ink(0x8c, 0x8c, 0x8c);
    const qreal stroke = std::max<qreal>(1.0, unit / 6.0);
    painter.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, unit / 4, unit / 4);

    // The picture inside: a sun and two hills.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.3), unit * 0.35,
                        unit * 0.35);
    QPainterPath hills;
    hills.moveTo(frame.left() + stroke, frame.bottom() - stroke);
    hills.lineTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.45);
    hills.lineTo(frame.left() + frame.width() * 0.55, frame.top() + frame.height() * 0.7);
    hills.lineTo(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.55);
    hills.lineTo(frame.right() - stroke, frame.bottom() - stroke);
    hills.closeSubpath();
    painter.drawPath(hills);

    // The break: a jagged crack through the whole frame, in the tile's
    // colour so that it cuts the picture in two.
    QPolygonF crack;
    crack << QPointF(frame.left() + frame.width() * 0.52, frame.top() - stroke)
          << QPointF(frame.left() + frame.width() * 0.42, frame.top() + frame.height() * 0.3)
          << QPointF(frame.left() + frame.width() * 0.58, frame.top() + frame.height() * 0.5)
          << QPointF(frame.left() + frame.width() * 0.44, frame.top() + frame.height() * 0.75)
          << QPointF(frame.left() + frame.width() * 0.54, frame.bottom() + stroke);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x2b, 0x2b, 0x2b), stroke * 2.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPolyline(crack);
    painter.end();
    return image;
}
