#pragma once

// Holds an item's lock for the locker's lifetime; a null item locks nothing.

#include "platform/qtcore/services/types/ZNExploreBaseItem.h"

class ZNExploreItemLocker {
public:
    explicit ZNExploreItemLocker(const ZNExploreBaseItem *item) : mMutex(item ? item->mutex() : nullptr)
    {
        if (mMutex)
            mMutex->lock();
    }
    ~ZNExploreItemLocker()
    {
        if (mMutex)
            mMutex->unlock();
    }
    ZNExploreItemLocker(const ZNExploreItemLocker &) = delete;
    ZNExploreItemLocker &operator=(const ZNExploreItemLocker &) = delete;

private:
    QMutex *mMutex;
};
