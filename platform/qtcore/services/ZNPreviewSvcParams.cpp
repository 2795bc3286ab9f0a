#include "platform/qtcore/services/ZNPreviewSvcParams.h"

#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/ZNImageCache.h"
#include "platform/qtcore/services/ZNImageCacheCollection.h"

#include <QtCore/QMutexLocker>

ZNPreviewSvcParams::ZNPreviewSvcParams(const ZNPreviewSvcParams &other)
{
    *this = other;
}

ZNPreviewSvcParams &ZNPreviewSvcParams::operator=(const ZNPreviewSvcParams &other)
{
    path = other.path;
    size = other.size;
    key = other.key;
    guid = other.guid;
    requester = other.requester;
    priority = other.priority;
    clientId = other.clientId;
    jobId = other.jobId;
    previewTypes = other.previewTypes;
    renderFlags = other.renderFlags;
    userRequestId = other.userRequestId;
    profileName = other.profileName;
    settingsUuids = other.settingsUuids;
    minSerial = other.minSerial;
    threadCount = other.threadCount;
    stateMachine = other.stateMachine;
    mJobDone = other.mJobDone;
    mSteps = other.mSteps;
    ZNReplaceReference(mDiskCache, other.mDiskCache);
    return *this;
}

ZNPreviewSvcParams::~ZNPreviewSvcParams()
{
    ZNReplaceReference(mDiskCache, nullptr);
}

void ZNPreviewSvcParams::setDiskCacheCollection(ZNImageCacheCollection *collection)
{
    ZNReplaceReference(mDiskCache, collection);
}

QString ZNPreviewSvcParams::makeDiskCachePKFromExploreKey(const ZNExploreKey &key)
{
    if (!key.isValid())
        return QString();
    return QString::number(int(key.keyOrigin())) + QLatin1Char(':') + QString::fromUtf8(key.value());
}

int ZNPreviewSvcParams::diskCacheLevel() const
{
    if (previewTypes & kTypeThumbnail)
        return ZNImageCache::kLevelThumbnail;
    if (previewTypes & kTypeMagic)
        return ZNImageCache::kLevelMagic;
    if (previewTypes & kTypeFit)
        return ZNImageCache::kLevelFit;
    return ZNImageCache::kLevelAny;
}

bool ZNPreviewSvcRunnable::isCancelled() const
{
    return mProgress && ZNProgressGetCancel(mProgress);
}

ZNPreviewSvcEntry::~ZNPreviewSvcEntry()
{
    ZNReplaceReference(mDiskCache, nullptr);
}

ZNQtPath ZNPreviewSvcEntry::path() const
{
    QMutexLocker lock(&mMutex);
    return mPath;
}

QString ZNPreviewSvcEntry::photoGuid() const
{
    QMutexLocker lock(&mMutex);
    return mGuid;
}

QImage ZNPreviewSvcEntry::getPreviewCopy(const QStringList &settingsUuids, const QString &profile, int *outSerial,
                                         int *outKind) const
{
    QMutexLocker lock(&mMutex);
    const bool match = !mPreview.isNull() && mSettings == settingsUuids && mProfile == profile;
    if (outSerial)
        *outSerial = match ? mSerial : 0;
    if (outKind)
        *outKind = match ? mKind : 0;
    return match ? mPreview : QImage();
}

QImage ZNPreviewSvcEntry::getMostRecentPreviewCopy(int *outSerial, int *outKind) const
{
    QMutexLocker lock(&mMutex);
    if (outSerial)
        *outSerial = mPreview.isNull() ? 0 : mSerial;
    if (outKind)
        *outKind = mPreview.isNull() ? 0 : mKind;
    return mPreview;
}

QImage ZNPreviewSvcEntry::getThumbnailCopy() const
{
    QMutexLocker lock(&mMutex);
    return mThumbnail;
}

QImage ZNPreviewSvcEntry::getCompositeCopy() const
{
    QMutexLocker lock(&mMutex);
    return mComposite;
}

void ZNPreviewSvcEntry::addThumbnail(const QImage &image)
{
    QMutexLocker lock(&mMutex);
    mThumbnail = image.width() > kThumbnailWidth || image.height() > kThumbnailHeight
                     ? image.scaled(kThumbnailWidth, kThumbnailHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     : image;
    mThumbnailHQ = false;
}

void ZNPreviewSvcEntry::clearThumbnail()
{
    QMutexLocker lock(&mMutex);
    mThumbnail = QImage();
    mThumbnailHQ = false;
}

int ZNPreviewSvcEntry::getState() const
{
    QMutexLocker lock(&mMutex);
    return mRunning > 0 ? kStateRunning : mState;
}

int ZNPreviewSvcEntry::errorTries() const
{
    QMutexLocker lock(&mMutex);
    return mErrorTries;
}

bool ZNPreviewSvcEntry::hasThumbnailHQ() const
{
    QMutexLocker lock(&mMutex);
    return mThumbnailHQ && !mThumbnail.isNull();
}

bool ZNPreviewSvcEntry::getDocumentSize(QSize *outSize) const
{
    QMutexLocker lock(&mMutex);
    if (outSize)
        *outSize = mDocumentSize;
    return mDocumentSize.isValid() && !mDocumentSize.isEmpty();
}

int ZNPreviewSvcEntry::serial() const
{
    QMutexLocker lock(&mMutex);
    return mSerial;
}

void ZNPreviewSvcEntry::addClient(int clientId)
{
    QMutexLocker lock(&mMutex);
    mClients.insert(clientId);
}

QSet<int> ZNPreviewSvcEntry::clients() const
{
    QMutexLocker lock(&mMutex);
    return mClients;
}

QVariant ZNPreviewSvcEntry::mementoForFSM(const QString &machine) const
{
    QMutexLocker lock(&mMutex);
    return mMementos.value(machine);
}

void ZNPreviewSvcEntry::setMementoForFSM(const QString &machine, const QVariant &memento)
{
    QMutexLocker lock(&mMutex);
    mMementos.insert(machine, memento);
}

qint64 ZNPreviewSvcEntry::bytesLocked() const
{
    // Shared pixels (a thumbnail that is the preview) count once.
    qint64 bytes = mPreview.sizeInBytes();
    if (mThumbnail.cacheKey() != mPreview.cacheKey())
        bytes += mThumbnail.sizeInBytes();
    if (mComposite.cacheKey() != mPreview.cacheKey())
        bytes += mComposite.sizeInBytes();
    return bytes;
}
