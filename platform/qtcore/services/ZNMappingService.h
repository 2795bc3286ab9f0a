#pragma once

// Map tiles and place names for the map view.

#include "platform/qtcore/ZNQtPath.h"

class ZNMappingService {
public:
    static ZNMappingService *sharedInstance();
    static void shutdown();

    void setLogLevel(int level);
    int logLevel() const { return mLogLevel; }
    int initializeCache(const ZNQtPath &folder);
    ZNQtPath cacheFolder() const { return mCacheFolder; }

private:
    ZNMappingService() = default;
    int mLogLevel = 0;
    ZNQtPath mCacheFolder;
};
