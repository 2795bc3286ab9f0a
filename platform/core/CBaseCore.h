#pragma once

// The reference-counted base of the core library's objects. A new object
// holds one reference; AddRef adds one, Release drops one and deletes the
// object when none is left. Counting is atomic, so references may be taken
// and dropped on any thread.

#include <atomic>
#include <type_traits>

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

// Points slot at value, taking a reference on value and dropping the one
// slot held. value is taken first, so giving the object the slot already
// holds is safe; null clears the slot. Works for any type with AddRef and
// Release, whether it derives from CBaseCore or not.
template <typename T>
void ZNReplaceReference(T *&slot, std::type_identity_t<T> *value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

// The same for the core library's C handles (images, progresses, profiles,
// documents...), given their retain and release functions.
template <typename Ref>
void ZNReplaceHandle(Ref &slot, Ref value, Ref (*retain)(Ref), void (*release)(Ref))
{
    if (value)
        retain(value);
    if (slot)
        release(slot);
    slot = value;
}
