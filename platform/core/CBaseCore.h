#pragma once

// The reference-counted base of the core library's objects. A new object
// holds one reference; AddRef adds one, Release drops one and deletes the
// object when none is left. Counting is atomic, so references may be taken
// and dropped on any thread.

#include <atomic>

class CBaseCore
{
public:
    CBaseCore() = default;
    virtual ~CBaseCore();

    CBaseCore(const CBaseCore &) = delete;
    CBaseCore &operator=(const CBaseCore &) = delete;

    // Both return the count after the change; Release returns 0 when it
    // deleted the object.
    virtual int AddRef();
    virtual int Release();

    int GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int> mRefCount{1};
};
