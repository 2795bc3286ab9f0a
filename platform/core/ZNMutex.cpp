#include "platform/core/ZNMutex.h"

#include <mutex>

struct ZNMutex {
    std::mutex mutex;
};

ZNMutexRef ZNMutexCreate()
{
    return new ZNMutex;
}

void ZNMutexLock(ZNMutexRef mutex)
{
    mutex->mutex.lock();
}

void ZNMutexUnlock(ZNMutexRef mutex)
{
    mutex->mutex.unlock();
}

void ZNMutexRelease(ZNMutexRef mutex)
{
    delete mutex;
}
