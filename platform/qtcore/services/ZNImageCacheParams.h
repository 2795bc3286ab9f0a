#pragma once

// Where an on-disk image cache keeps its files: the folder of its data and
// the SQLite database that indexes (and, for the fast-browse cache, holds)
// the cached images. A plain value; the owner deletes it.

#include "platform/qtcore/ZNQtPath.h"

class ZNImageCacheParams {
public:
    ZNImageCacheParams() = default;

    void setCacheFolder(const ZNQtPath &folder);
    ZNQtPath cacheFolder() const;
    void setDatabasePath(const ZNQtPath &path);
    ZNQtPath databasePath() const;

private:
    ZNQtPath mCacheFolder;
    ZNQtPath mDatabasePath;
};
