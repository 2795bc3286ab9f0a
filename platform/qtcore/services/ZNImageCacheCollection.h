#pragma once

// The image caches a preview is looked up in and stored to, in order: a
// read finds the first cache holding the key, a write goes to the first
// writable one. Each collection stores one kind of image (its variant: the
// fast browse cache is kind 7); entries of different kinds never mix, even
// in one database. The caches are ZNImageCacheMgr's (one per database
// path, shared by every collection naming it, in this process or another).
//
// Keys are normally makeCacheKey's: they change when the file changes, so
// an edited photo misses instead of showing its old picture.
//
// Reference counted (one reference for the creator). Every operation is
// thread-safe.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/ZNImageCache.h"

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

class ZNImageCacheParams;

class ZNImageCacheCollection : public CBaseCore {
public:
    // Never null. Null parameters, or parameters without a database path,
    // give a collection that stores nothing: writes succeed without effect
    // and reads miss.
    static ZNImageCacheCollection *createFastCacheCollection(const ZNImageCacheParams *params, int kind);
    // A collection of several caches, in the order given; parameters marked
    // read-only are only read. Never null.
    static ZNImageCacheCollection *createCacheCollection(const QList<ZNImageCacheParams> &caches, int kind);
    // The most entries of one database, by default: the least recently used
    // go first.
    static constexpr int kMaxEntries = ZNImageCache::kDefaultMaxEntries;

    // "<absolute path>|<file size>|<modification time, ms>|<width>x<height>";
    // empty when no file is at the path.
    static QString makeCacheKey(const QString &path, const QSize &size);

    int kind() const { return mKind; }
    // The first cache's database; empty when there is none.
    QString databasePath() const;
    // False for a collection that stores nothing.
    bool isStoring() const { return writableCache() != nullptr; }
    // The caches, in order (not retained: they live as long as the
    // collection).
    QList<ZNImageCache *> caches() const { return mCaches; }

    // True and the image when a cache holds the key (at the level: 0 when
    // the caller does not tell sizes apart).
    bool read(const QString &cacheKey, QImage &out, int level = 0, ZNImageCache::Info *outInfo = nullptr) const;
    bool entryExists(const QString &cacheKey, int level = 0) const;
    // Stores at once. 0; 1026 for an empty key or a null image; 1002 when
    // the database cannot be opened; 1085 when the image could not be
    // stored.
    int write(const QString &cacheKey, const QImage &image, int level = 0,
              const ZNImageCache::Info &info = ZNImageCache::Info());
    // Hands the image to the cache's writer thread; never waits for the
    // disk. 0 or 1026.
    int scheduleWrite(const QString &cacheKey, const QImage &image, int level = 0,
                      const ZNImageCache::Info &info = ZNImageCache::Info());
    // Waits for the scheduled writes of every cache.
    void flush();
    // From every writable cache, every level. 0 also when the key was not
    // cached; errors as write.
    int remove(const QString &cacheKey);

private:
    ZNImageCacheCollection(const QList<ZNImageCache *> &caches, const QList<bool> &writable, int kind);
    ~ZNImageCacheCollection() override;
    ZNImageCache *writableCache() const;

    QList<ZNImageCache *> mCaches;  // one reference each
    QList<bool> mWritable;
    const int mKind;
};
