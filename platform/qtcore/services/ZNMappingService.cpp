#include "platform/qtcore/services/ZNMappingService.h"

// Thin stand-in: keeps the log level and the cache folder; it fetches no
// tile and creates no folder.

ZNMappingService *ZNMappingService::sharedInstance()
{
    static ZNMappingService instance;
    return &instance;
}

void ZNMappingService::shutdown()
{
    sharedInstance()->mCacheFolder.clear();
}

void ZNMappingService::setLogLevel(int level)
{
    mLogLevel = level;
}

int ZNMappingService::initializeCache(const ZNQtPath &folder)
{
    mCacheFolder = folder;
    return 0;
}
