#include "platform/qtcore/services/ZNExportCacheMgr.h"

#include <atomic>

// Thin stand-in: records the product and the size; it stores, finds and
// purges no rendered photos yet.

namespace {
std::atomic<ZNExportCacheMgr *> gTestInstance{nullptr};
}

ZNExportCacheMgr *ZNExportCacheMgr::sharedInstance()
{
    if (ZNExportCacheMgr *test = gTestInstance.load())
        return test;
    static ZNExportCacheMgr *instance = new ZNExportCacheMgr;
    return instance;
}

void ZNExportCacheMgr::setSharedInstanceForTesting(ZNExportCacheMgr *instance)
{
    gTestInstance.store(instance);
}

int ZNExportCacheMgr::getCachedSize(const QString &, int &width, int &height)
{
    width = 0;
    height = 0;
    return 0;
}

int ZNExportCacheMgr::copyCachedDoc(const QString &, ZNProgressRef, ZNDoc *&outDoc)
{
    outDoc = nullptr;
    return 0;
}

int ZNExportCacheMgr::initialize(const QString &productName, int sizeMB)
{
    QMutexLocker locker(&mMutex);
    mProductName = productName;
    mSizeMB = sizeMB;
    mInitialized = true;
    return 0;
}

bool ZNExportCacheMgr::isInitialized() const
{
    QMutexLocker locker(&mMutex);
    return mInitialized;
}

QString ZNExportCacheMgr::productName() const
{
    QMutexLocker locker(&mMutex);
    return mProductName;
}

int ZNExportCacheMgr::sizeMB() const
{
    QMutexLocker locker(&mMutex);
    return mSizeMB;
}
