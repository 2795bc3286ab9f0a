#pragma once

// The layer object itself, for the sources of the document model.

#include "platform/core/CBaseCore.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMaskPrivate.h"

#include <cstdint>

// The next process-wide layer id (never 0).
uint32_t ZNLayerNextIDInternal();
// ZNLayerCreateImage for a layer with channels (ZNLayerHost.cpp).
int ZNLayerCreateImageFromChannelsInternal(ZNLayerRef layer);
bool ZNLayerHasChannelsInternal(ZNLayerRef layer);
// Gives a new mask the layer's waiting mask channels, or one made for it.
void ZNLayerAttachMaskChannelsInternal(ZNLayerRef layer);
// Copies of source's channel lists into copy.
int ZNLayerCopyChannelsInternal(ZNLayerRef source, ZNLayerRef copy);

struct ZNLayer : CBaseCore {
    CFStringRef name = nullptr;
    ZNRect bounds;
    uint32_t blend = kZNLayerBlendNormal;
    int opacity = 255;
    bool visible = true;
    int colorSpaceType = kZNImageModelRGB;
    int depth = 8;
    bool transparency = false;
    uint32_t id = ZNLayerNextIDInternal();
    uint32_t psLayerID = 0;
    int layerType = 0;
    int target = 0;
    int createEmpty = 0;
    int background = 0;
    ZNImageRef image = nullptr;
    ZNMaskRef mask = nullptr;
    CFArrayRef smartItems = nullptr;
    // The host bridge's colour and transparency channels, and the mask
    // channels that wait for the layer to get its mask.
    CFMutableArrayRef channels = nullptr;
    CFMutableArrayRef pendingMaskChannels = nullptr;
    // The layer's 16-bit samples are the host's own (0..32768): it belongs
    // to the plug-in's mirror of a document with transfer option 1.
    bool hostScale16 = false;

    ~ZNLayer()
    {
        if (name)
            CFRelease(name);
        if (image)
            ZNImageRelease(image);
        ZNMaskDestroyInternal(mask);
        if (smartItems)
            CFRelease(smartItems);
        if (channels)
            CFRelease(channels);
        if (pendingMaskChannels)
            CFRelease(pendingMaskChannels);
    }
};
