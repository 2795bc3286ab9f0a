#pragma once

// A counted reference to a reference-counted object (anything with AddRef
// and Release): copying it adds a reference, destroying it drops one. Lets a
// value type such as a queued message keep an object alive.

#include <type_traits>
#include <utility>

template <typename T>
class ZNCoreRef
{
public:
    ZNCoreRef() = default;
    // Takes a reference of its own on object.
    explicit ZNCoreRef(T *object) : mObject(object)
    {
        if (mObject)
            mObject->AddRef();
    }
    // Takes over the reference the caller holds.
    static ZNCoreRef adopt(T *object)
    {
        ZNCoreRef ref;
        ref.mObject = object;
        return ref;
    }
    ZNCoreRef(const ZNCoreRef &other) : ZNCoreRef(other.mObject) {}
    ZNCoreRef(ZNCoreRef &&other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    ZNCoreRef &operator=(ZNCoreRef other) noexcept
    {
        std::swap(mObject, other.mObject);
        return *this;
    }
    ~ZNCoreRef()
    {
        if (mObject)
            mObject->Release();
    }

    T *get() const { return mObject; }
    T *operator->() const { return mObject; }
    T &operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    // The object with a reference added for the caller, or null.
    T *copy() const
    {
        if (mObject)
            mObject->AddRef();
        return mObject;
    }

private:
    T *mObject = nullptr;
};
