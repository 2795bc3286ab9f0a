#pragma once

// Small owners for the stack model's two kinds of counted objects: model
// objects (AddRef/Release) and foundation values (CFRetain/CFRelease).
// Both adopt a reference on construction from a pointer (the creator's
// reference) unless retain() is used.

#include "platform/corefoundation/CFBase.h"

#include <utility>

template <typename T>
class ZNRef
{
public:
    ZNRef() = default;
    // Adopts the caller's reference.
    explicit ZNRef(T *adopted) : mPtr(adopted) {}
    static ZNRef retain(T *ptr)
    {
        if (ptr)
            ptr->AddRef();
        return ZNRef(ptr);
    }
    ZNRef(const ZNRef &other) : mPtr(other.mPtr)
    {
        if (mPtr)
            mPtr->AddRef();
    }
    ZNRef(ZNRef &&other) noexcept : mPtr(std::exchange(other.mPtr, nullptr)) {}
    ZNRef &operator=(ZNRef other) noexcept
    {
        std::swap(mPtr, other.mPtr);
        return *this;
    }
    ~ZNRef()
    {
        if (mPtr)
            mPtr->Release();
    }
    T *get() const { return mPtr; }
    T *operator->() const { return mPtr; }
    T &operator*() const { return *mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }
    // Hands the reference to the caller.
    T *detach() { return std::exchange(mPtr, nullptr); }

private:
    T *mPtr = nullptr;
};

template <typename T>
class ZNCFRef
{
public:
    ZNCFRef() = default;
    // Adopts the caller's reference (a "Create" or "Copy" result).
    explicit ZNCFRef(T adopted) : mRef(adopted) {}
    static ZNCFRef retain(T ref)
    {
        if (ref)
            CFRetain(ref);
        return ZNCFRef(ref);
    }
    ZNCFRef(const ZNCFRef &other) : mRef(other.mRef)
    {
        if (mRef)
            CFRetain(mRef);
    }
    ZNCFRef(ZNCFRef &&other) noexcept : mRef(std::exchange(other.mRef, nullptr)) {}
    ZNCFRef &operator=(ZNCFRef other) noexcept
    {
        std::swap(mRef, other.mRef);
        return *this;
    }
    ~ZNCFRef()
    {
        if (mRef)
            CFRelease(mRef);
    }
    T get() const { return mRef; }
    explicit operator bool() const { return mRef != nullptr; }
    T detach() { return std::exchange(mRef, nullptr); }

private:
    T mRef = nullptr;
};
