#include "platform/qtcore/services/ZNImageCacheParams.h"

void ZNImageCacheParams::setCacheFolder(const ZNQtPath &folder)
{
    mCacheFolder = folder;
}

ZNQtPath ZNImageCacheParams::cacheFolder() const
{
    return mCacheFolder;
}

void ZNImageCacheParams::setDatabasePath(const ZNQtPath &path)
{
    mDatabasePath = path;
}

ZNQtPath ZNImageCacheParams::databasePath() const
{
    return mDatabasePath;
}
