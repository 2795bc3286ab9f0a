#pragma once

// The image caches of the process: one ZNImageCache per database path,
// shared by every collection that names it, and the memory that their
// pending disk writes may hold together.

#include <QtCore/QList>
#include <QtCore/QMutex>

#include <cstdint>

class ZNImageCache;
class ZNImageCacheParams;

class ZNImageCacheMgr {
public:
    static ZNImageCacheMgr *sharedInstance();
    // Finishes every pending write and closes the caches; a later
    // getCacheCopy opens them again. 0.
    static int shutdown();

    // The cache of the parameters' database (one reference for the
    // caller); null for null parameters or parameters without a database.
    ZNImageCache *getCacheCopy(const ZNImageCacheParams *params);

    // In units of 1024 bytes; 0: a modest default.
    void setMemoryLimit(uint64_t kibibytes);
    uint64_t memoryLimit() const;

private:
    ZNImageCacheMgr() = default;

    mutable QMutex mMutex;
    QList<ZNImageCache *> mCaches;  // one reference each
};
