#include "platform/qtcore/services/ZNImageCacheMgr.h"

#include "platform/qtcore/services/ZNImageCache.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>

#include <atomic>

namespace {
std::atomic<uint64_t> gMemoryLimit{0};
}

ZNImageCacheMgr *ZNImageCacheMgr::sharedInstance()
{
    static ZNImageCacheMgr instance;
    return &instance;
}

int ZNImageCacheMgr::shutdown()
{
    ZNImageCacheMgr *manager = sharedInstance();
    QList<ZNImageCache *> caches;
    {
        QMutexLocker lock(&manager->mMutex);
        caches.swap(manager->mCaches);
    }
    // Outside the lock: closing waits for the writers.
    for (ZNImageCache *cache : std::as_const(caches)) {
        cache->close();
        cache->Release();
    }
    return 0;
}

ZNImageCache *ZNImageCacheMgr::getCacheCopy(const ZNImageCacheParams *params)
{
    if (!params || params->databasePath().isEmpty())
        return nullptr;
    const QString path = QFileInfo(params->databasePath().path()).absoluteFilePath();
    QMutexLocker lock(&mMutex);
    for (ZNImageCache *cache : std::as_const(mCaches))
        if (cache->databasePath() == path) {
            cache->AddRef();
            return cache;
        }
    auto *cache = new ZNImageCache(path, params->cacheFolder().path());
    mCaches.append(cache);
    cache->AddRef();
    return cache;
}

void ZNImageCacheMgr::setMemoryLimit(uint64_t kibibytes)
{
    gMemoryLimit = kibibytes;
}

uint64_t ZNImageCacheMgr::memoryLimit() const
{
    return gMemoryLimit;
}
