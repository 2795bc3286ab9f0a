#include "platform/qtcore/services/ZNExportCacheMgr.h"

// Thin stand-in: records the product and the size; it stores, finds and
// purges no rendered photos yet.

ZNExportCacheMgr *ZNExportCacheMgr::sharedInstance()
{
    static ZNExportCacheMgr *instance = new ZNExportCacheMgr;
    return instance;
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
