#include "platform/qtcore/services/ZNImageCacheCollection.h"

#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/ZNImageCacheMgr.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

ZNImageCacheCollection *ZNImageCacheCollection::createFastCacheCollection(const ZNImageCacheParams *params, int kind)
{
    QList<ZNImageCache *> caches;
    QList<bool> writable;
    if (ZNImageCache *cache = ZNImageCacheMgr::sharedInstance()->getCacheCopy(params)) {
        caches.append(cache);
        writable.append(!params->isReadOnly());
    }
    return new ZNImageCacheCollection(caches, writable, kind);
}

ZNImageCacheCollection *ZNImageCacheCollection::createCacheCollection(const QList<ZNImageCacheParams> &list, int kind)
{
    QList<ZNImageCache *> caches;
    QList<bool> writable;
    for (const ZNImageCacheParams &params : list)
        if (ZNImageCache *cache = ZNImageCacheMgr::sharedInstance()->getCacheCopy(&params)) {
            caches.append(cache);
            writable.append(!params.isReadOnly());
        }
    return new ZNImageCacheCollection(caches, writable, kind);
}

QString ZNImageCacheCollection::makeCacheKey(const QString &path, const QSize &size)
{
    // Asked for every preview on the workers: the file's own time, without
    // the local-time conversion of QFileInfo (which takes the C library's
    // time-zone state on every call).
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return QFileInfo(path).absoluteFilePath() + QLatin1Char('|') + QString::number(qint64(st.st_size))
           + QLatin1Char('|') + QString::number(modified) + QLatin1Char('|') + QString::number(size.width())
           + QLatin1Char('x') + QString::number(size.height());
}

ZNImageCacheCollection::ZNImageCacheCollection(const QList<ZNImageCache *> &caches, const QList<bool> &writable,
                                               int kind)
    : mCaches(caches), mWritable(writable), mKind(kind)
{
}

ZNImageCacheCollection::~ZNImageCacheCollection()
{
    for (ZNImageCache *cache : std::as_const(mCaches))
        cache->Release();
}

QString ZNImageCacheCollection::databasePath() const
{
    return mCaches.isEmpty() ? QString() : mCaches.first()->databasePath();
}

ZNImageCache *ZNImageCacheCollection::writableCache() const
{
    for (int i = 0; i < mCaches.size(); ++i)
        if (mWritable[i])
            return mCaches[i];
    return nullptr;
}

bool ZNImageCacheCollection::read(const QString &cacheKey, QImage &out, int level, ZNImageCache::Info *outInfo) const
{
    if (cacheKey.isEmpty())
        return false;
    for (ZNImageCache *cache : mCaches)
        if (cache->readCopy(cacheKey, level, mKind, out, outInfo) == 0)
            return true;
    return false;
}

bool ZNImageCacheCollection::entryExists(const QString &cacheKey, int level) const
{
    if (cacheKey.isEmpty())
        return false;
    for (ZNImageCache *cache : mCaches)
        if (cache->entryExists(cacheKey, level, mKind))
            return true;
    return false;
}

int ZNImageCacheCollection::write(const QString &cacheKey, const QImage &image, int level,
                                  const ZNImageCache::Info &info)
{
    if (cacheKey.isEmpty() || image.isNull())
        return ZNExploreResult::kNoObject;
    ZNImageCache *cache = writableCache();
    return cache ? cache->write(cacheKey, level, mKind, image, info) : 0;
}

int ZNImageCacheCollection::scheduleWrite(const QString &cacheKey, const QImage &image, int level,
                                          const ZNImageCache::Info &info)
{
    if (cacheKey.isEmpty() || image.isNull())
        return ZNExploreResult::kNoObject;
    ZNImageCache *cache = writableCache();
    return cache ? cache->scheduleWrite(cacheKey, level, mKind, image, info) : 0;
}

void ZNImageCacheCollection::flush()
{
    for (ZNImageCache *cache : std::as_const(mCaches))
        cache->flush();
}

int ZNImageCacheCollection::remove(const QString &cacheKey)
{
    if (cacheKey.isEmpty())
        return ZNExploreResult::kNoObject;
    int result = 0;
    for (int i = 0; i < mCaches.size(); ++i)
        if (mWritable[i])
            if (const int r = mCaches[i]->remove(cacheKey, -1, mKind); r != 0 && result == 0)
                result = r;
    return result;
}
