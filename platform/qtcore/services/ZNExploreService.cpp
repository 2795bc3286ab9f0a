#include "platform/qtcore/services/ZNExploreService.h"

#include "platform/qtcore/services/IZNToolsForFilterFactory.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QUuid>

// Thin stand-in: the service's life cycle and settings only. It opens no
// database, so the catalog is always new and empty: no key has a GUID and
// every count is 0.

namespace {

QMutex gSharedMutex;
ZNExploreService *gShared = nullptr;

constexpr int kItemTypePhoto = 2;
constexpr int kItemTypeVersion = 6;
constexpr int kItemTypeVideo = 7;

} // namespace

const char *const ZNExploreService::kConfigExploreService = "explore_service";

ZNExploreService::ZNExploreService(const ZNExploreParams &params)
    : mParams(params), mDatabaseGuid(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

ZNExploreService::~ZNExploreService()
{
    if (mToolsFactory)
        mToolsFactory->Release();
}

ZNExploreService *ZNExploreService::sharedInstance()
{
    QMutexLocker lock(&gSharedMutex);
    return gShared;
}

ZNExploreService *ZNExploreService::sharedInstanceAddRef()
{
    QMutexLocker lock(&gSharedMutex);
    if (gShared)
        gShared->AddRef();
    return gShared;
}

int ZNExploreService::initialize(const ZNExploreParams &params, int flags, bool *needsUpgrade)
{
    Q_UNUSED(flags);
    if (needsUpgrade)
        *needsUpgrade = false;
    QMutexLocker lock(&gSharedMutex);
    if (!gShared)
        gShared = new ZNExploreService(params);
    return 0;
}

int ZNExploreService::shutdown()
{
    ZNExploreService *service = nullptr;
    {
        QMutexLocker lock(&gSharedMutex);
        service = gShared;
        gShared = nullptr;
    }
    if (!service)
        return 0;
    {
        QMutexLocker lock(&service->mMutex);
        service->mShutdown = true;
        service->mLoaderRunning = false;
    }
    service->Release();
    return 0;
}

bool ZNExploreService::isPhotoAnalog(int itemType)
{
    return itemType == kItemTypePhoto || itemType == kItemTypeVersion;
}

bool ZNExploreService::isVideoAnalog(int itemType)
{
    return itemType == kItemTypeVideo;
}

bool ZNExploreService::isShutdown() const
{
    QMutexLocker lock(&mMutex);
    return mShutdown || mPreparedForShutdown;
}

int ZNExploreService::runLoaderThread()
{
    QMutexLocker lock(&mMutex);
    mLoaderRunning = true;
    return 0;
}

bool ZNExploreService::isLoaderRunning() const
{
    QMutexLocker lock(&mMutex);
    return mLoaderRunning;
}

void ZNExploreService::setStringComparer(StringComparer comparer)
{
    QMutexLocker lock(&mMutex);
    mComparer = std::move(comparer);
}

void ZNExploreService::setToolsForFilterFactory(IZNToolsForFilterFactory *factory)
{
    QMutexLocker lock(&mMutex);
    if (factory)
        factory->AddRef();
    if (mToolsFactory)
        mToolsFactory->Release();
    mToolsFactory = factory;
}

void ZNExploreService::setCloudConnect(ZNCloudConnect *cloudConnect)
{
    QMutexLocker lock(&mMutex);
    mCloudConnect = cloudConnect;
}

ZNCloudConnect *ZNExploreService::cloudConnect() const
{
    QMutexLocker lock(&mMutex);
    return mCloudConnect;
}

int ZNExploreService::makeAnalytics(ZNExploreAnalytics &analytics) const
{
    analytics = ZNExploreAnalytics();
    return 0;
}

int ZNExploreService::prepareForShutdown()
{
    QMutexLocker lock(&mMutex);
    mPreparedForShutdown = true;
    mLoaderRunning = false;
    return 0;
}

int ZNExploreService::guidForKey(const ZNExploreKey &key, QString &guid) const
{
    Q_UNUSED(key);
    guid.clear();
    return 0;
}
