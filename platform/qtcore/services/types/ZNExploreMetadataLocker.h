#pragma once

// Holds a metadata record's lock for the locker's lifetime; null locks
// nothing.

#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

class ZNExploreMetadataLocker {
public:
    explicit ZNExploreMetadataLocker(const ZNExploreMetadataProperties *props)
        : mMutex(props ? props->mutex() : nullptr)
    {
        if (mMutex)
            mMutex->lock();
    }
    ~ZNExploreMetadataLocker()
    {
        if (mMutex)
            mMutex->unlock();
    }
    ZNExploreMetadataLocker(const ZNExploreMetadataLocker &) = delete;
    ZNExploreMetadataLocker &operator=(const ZNExploreMetadataLocker &) = delete;

private:
    QMutex *mMutex;
};
