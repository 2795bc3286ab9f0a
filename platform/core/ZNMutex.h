#pragma once

// The core library's mutex handle: a plain non-recursive mutex behind an
// opaque pointer, with a scoped locker. Create, use on any thread, release
// once nobody can lock it any more.

struct ZNMutex;
typedef ZNMutex *ZNMutexRef;

// A new unlocked mutex; never null.
ZNMutexRef ZNMutexCreate();
void ZNMutexLock(ZNMutexRef mutex);
void ZNMutexUnlock(ZNMutexRef mutex);
// Destroys the mutex; null does nothing. It must not be locked.
void ZNMutexRelease(ZNMutexRef mutex);

// Holds the mutex for its scope; a null mutex is not locked.
class StMutexLocker
{
public:
    explicit StMutexLocker(ZNMutexRef mutex) : mMutex(mutex)
    {
        if (mMutex)
            ZNMutexLock(mMutex);
    }
    ~StMutexLocker()
    {
        if (mMutex)
            ZNMutexUnlock(mMutex);
    }
    StMutexLocker(const StMutexLocker &) = delete;
    StMutexLocker &operator=(const StMutexLocker &) = delete;

private:
    ZNMutexRef mMutex;
};
