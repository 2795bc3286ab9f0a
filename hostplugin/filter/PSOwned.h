#pragma once

// One reference the plug-in holds on an object of the document or CF
// libraries, released when the holder goes (also when a host suite failure
// is raised through the code that holds it).

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNTile.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNDocHost.h"

#include <utility>

template <class T, void (*Release)(T)>
class PSOwned
{
public:
    PSOwned() = default;
    explicit PSOwned(T object) : mObject(object) {}
    ~PSOwned() { reset(); }
    PSOwned(const PSOwned &) = delete;
    PSOwned &operator=(const PSOwned &) = delete;

    T get() const { return mObject; }
    T *out()
    {
        reset();
        return &mObject;
    }
    void reset(T object = nullptr)
    {
        if (mObject)
            Release(mObject);
        mObject = object;
    }
    explicit operator bool() const { return mObject != nullptr; }

private:
    T mObject = nullptr;
};

template <class T>
inline void PSReleaseCFAs(T object)
{
    CFRelease(object);
}

using PSOwnedArray = PSOwned<CFArrayRef, PSReleaseCFAs<CFArrayRef>>;
using PSOwnedString = PSOwned<CFStringRef, PSReleaseCFAs<CFStringRef>>;
using PSOwnedData = PSOwned<CFDataRef, PSReleaseCFAs<CFDataRef>>;
using PSOwnedImage = PSOwned<ZNImageRef, ZNImageRelease>;
using PSOwnedTile = PSOwned<ZNTileRef, ZNTileRelease>;
using PSOwnedLayer = PSOwned<ZNLayerRef, ZNLayerRelease>;
using PSOwnedChannel = PSOwned<ZNChannelRef, ZNChannelRelease>;
using PSOwnedAlpha = PSOwned<ZNAlphaRef, ZNAlphaRelease>;
using PSOwnedSelection = PSOwned<ZNSelectionRef, ZNSelectionRelease>;
using PSOwnedProfile = PSOwned<ZNColorProfileRef, ZNColorProfileRelease>;
