#include "platform/qtcore/services/ZNPreviewSvc.h"

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/document/ZNDocImageReader.h"
#include "platform/qtcore/services/IPreviewSvcMetadataTools.h"
#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/ZNImageCacheCollection.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QRunnable>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <climits>

// Renders thumbnails from the photo files with a disk cache in front; the
// other preview kinds (settings applied, display transforms, memory cache)
// are not made yet, their configuration is kept.

const char *const ZNPreviewSvc::kConfigPreviewSvc = "preview_svc";

namespace {

// Decoding is memory-bound as much as CPU-bound, and the interface thread
// must keep a core: a few workers are enough for a strip of thumbnails.
int workerCount()
{
    return std::clamp(QThread::idealThreadCount() / 2, 2, 4);
}

} // namespace

struct ZNPreviewSvc::Job {
    int id = 0;
    ZNPreviewSvcParams params;
    JobDone done;
    QRunnable *runnable = nullptr;  // while it waits in the pool's queue
    bool running = false;
    bool cancelled = false;
};

ZNPreviewSvc::ZNPreviewSvc() = default;

ZNPreviewSvc::~ZNPreviewSvc() = default;

ZNPreviewSvc *ZNPreviewSvc::instance()
{
    static ZNPreviewSvc service;
    return &service;
}

int ZNPreviewSvc::shutdown()
{
    ZNPreviewSvc *service = instance();
    QThreadPool *pool = nullptr;
    {
        QMutexLocker lock(&service->mMutex);
        service->mShutdown = true;
        for (const std::shared_ptr<Job> &job : std::as_const(service->mJobs))
            service->cancelLocked(*job);
        pool = service->mPool.get();
        ZNReplaceReference(service->mMetadataTools, nullptr);
        service->mBadFiles = nullptr;
    }
    // Outside the lock: the workers take it to finish their jobs.
    if (pool)
        pool->waitForDone();
    return 0;
}

bool ZNPreviewSvc::isShutdown() const
{
    QMutexLocker lock(&mMutex);
    return mShutdown;
}

int ZNPreviewSvc::initialize(const QString &productName, const QString &sRGBProfileName)
{
    QMutexLocker lock(&mMutex);
    mProductName = productName;
    mProfileName = sRGBProfileName;
    mInitialized = true;
    return 0;
}

bool ZNPreviewSvc::isInitialized() const
{
    QMutexLocker lock(&mMutex);
    return mInitialized;
}

void ZNPreviewSvc::setPreferredNDESettingsKey(const QByteArray &key)
{
    QMutexLocker lock(&mMutex);
    mPreferredKey = key;
}

QByteArray ZNPreviewSvc::preferredNDESettingsKey() const
{
    QMutexLocker lock(&mMutex);
    return mPreferredKey;
}

void ZNPreviewSvc::setMagicSize(const ZNSize &size)
{
    QMutexLocker lock(&mMutex);
    mMagicSize = size;
}

ZNSize ZNPreviewSvc::magicSize() const
{
    QMutexLocker lock(&mMutex);
    return mMagicSize;
}

void ZNPreviewSvc::setMetadataTools(IPreviewSvcMetadataTools *tools)
{
    QMutexLocker lock(&mMutex);
    ZNReplaceReference(mMetadataTools, tools);
}

void ZNPreviewSvc::setBadFilesProvider(IZNPreviewSvcBadFileProvider *provider)
{
    QMutexLocker lock(&mMutex);
    mBadFiles = provider;
}

IZNPreviewSvcBadFileProvider *ZNPreviewSvc::badFilesProvider() const
{
    QMutexLocker lock(&mMutex);
    return mBadFiles;
}

void ZNPreviewSvc::setExclusionList(const QList<ZNQtPath> &paths)
{
    QMutexLocker lock(&mMutex);
    mExclusions = paths;
}

QList<ZNQtPath> ZNPreviewSvc::exclusionList() const
{
    QMutexLocker lock(&mMutex);
    return mExclusions;
}

int ZNPreviewSvc::loadConfig(ZNConfig *config)
{
    if (!config) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    const int level = config->valueInt(QString::fromLatin1(kConfigPreviewSvc), QStringLiteral("log_level"), 0);
    QMutexLocker lock(&mMutex);
    mLogLevel = level;
    return 0;
}

int ZNPreviewSvc::logLevel() const
{
    QMutexLocker lock(&mMutex);
    return mLogLevel;
}

void ZNPreviewSvc::setMemCacheSize(int64_t kibibytes)
{
    QMutexLocker lock(&mMutex);
    mMemCacheSize = kibibytes;
}

int64_t ZNPreviewSvc::memCacheSize() const
{
    QMutexLocker lock(&mMutex);
    return mMemCacheSize;
}

void ZNPreviewSvc::setFSMConfig(int clientKind, int maxThreads)
{
    QMutexLocker lock(&mMutex);
    mFSMConfig.insert(clientKind, maxThreads);
}

int ZNPreviewSvc::fsmConfig(int clientKind) const
{
    QMutexLocker lock(&mMutex);
    return mFSMConfig.value(clientKind, 0);
}

QThreadPool *ZNPreviewSvc::poolLocked()
{
    if (!mPool) {
        mPool = std::make_unique<QThreadPool>();
        mPool->setObjectName(QStringLiteral("ZNPreviewSvc"));
        mPool->setMaxThreadCount(workerCount());
    }
    return mPool.get();
}

int ZNPreviewSvc::jobThreadCount() const
{
    return workerCount();
}

QImage ZNPreviewSvc::renderThumbnail(const ZNPreviewSvcParams &params, int *outResult)
{
    int result = 0;
    QImage image;
    if (params.path.isEmpty()) {
        result = ZNExploreResult::kNoObject;
    } else if (isShutdown()) {
        result = ZNExploreResult::kNoService;
    } else {
        const QString path = params.path.path();
        ZNImageCacheCollection *cache = params.diskCacheCollection();
        const QString cacheKey = cache ? ZNImageCacheCollection::makeCacheKey(path, params.size) : QString();
        if (cacheKey.isEmpty() || !cache->read(cacheKey, image)) {
            result = ZNDocReadImage(path, params.size, image);
            // A failed store is logged by the cache; the thumbnail is good
            // all the same.
            if (result == 0 && !cacheKey.isEmpty())
                cache->write(cacheKey, image);
        }
    }
    if (result != 0)
        image = QImage();
    if (outResult)
        *outResult = result;
    return image;
}

int ZNPreviewSvc::queueJob(const ZNPreviewSvcParams &params, JobDone done, int *outJobId)
{
    if (outJobId)
        *outJobId = 0;
    if (params.path.isEmpty())
        return ZNExploreResult::kNoObject;
    QMutexLocker lock(&mMutex);
    if (mShutdown)
        return ZNExploreResult::kNoService;
    auto job = std::make_shared<Job>();
    job->id = mNextJobId++;
    job->params = params;
    job->done = std::move(done);
    job->runnable = QRunnable::create([this, job] { runJob(job); });
    mJobs.insert(job->id, job);
    if (outJobId)
        *outJobId = job->id;
    // A worker may pick the job up at once; it waits for the lock, which is
    // released only once the job is fully registered.
    poolLocked()->start(job->runnable, params.priority);
    return 0;
}

void ZNPreviewSvc::cancelLocked(Job &job)
{
    job.cancelled = true;
    if (!job.running && job.runnable && mPool && mPool->tryTake(job.runnable))
        mPool->start(job.runnable, INT_MAX);
}

void ZNPreviewSvc::cancelJob(int jobId)
{
    QMutexLocker lock(&mMutex);
    const auto it = mJobs.constFind(jobId);
    if (it != mJobs.constEnd())
        cancelLocked(**it);
}

void ZNPreviewSvc::runJob(const std::shared_ptr<Job> &job)
{
    bool cancelled;
    {
        QMutexLocker lock(&mMutex);
        job->runnable = nullptr;  // the pool deletes it after this run
        job->running = true;
        cancelled = job->cancelled;
    }
    ZNPreviewSvcJobResult result;
    result.jobId = job->id;
    result.key = job->params.key;
    if (!cancelled)
        result.image = renderThumbnail(job->params, &result.result);
    {
        QMutexLocker lock(&mMutex);
        cancelled = job->cancelled;
        mJobs.remove(job->id);
    }
    if (cancelled) {
        result.cancelled = true;
        result.result = ZNExploreResult::kCancelled;
        result.image = QImage();
    }
    if (job->done)
        job->done(result);
}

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
