#pragma once

// Where an on-disk image cache keeps its files: the SQLite database that
// indexes the cached images and the folder of the image files (empty: the
// database's name without its suffix, beside it). A plain value; the owner
// deletes it.

#include "platform/qtcore/ZNQtPath.h"

class ZNImageCacheParams {
public:
    ZNImageCacheParams() = default;

    void setCacheFolder(const ZNQtPath &folder);
    ZNQtPath cacheFolder() const;
    void setDatabasePath(const ZNQtPath &path);
    ZNQtPath databasePath() const;
    // A read-only cache of a collection is looked up but never written.
    void setReadOnly(bool readOnly) { mReadOnly = readOnly; }
    bool isReadOnly() const { return mReadOnly; }

private:
    ZNQtPath mCacheFolder;
    ZNQtPath mDatabasePath;
    bool mReadOnly = false;
};
