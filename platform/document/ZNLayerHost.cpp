// The host bridge's part of layers: their channels and the images made
// from them.

#include "platform/document/ZNDocHost.h"

#include "platform/document/ZNDocHostPrivate.h"
#include "platform/document/ZNDocModelPrivate.h"
#include "platform/document/ZNLayerPrivate.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
ZNChannelRef channelAt(CFArrayRef channels, CFIndex index)
{
    return static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, index)));
}

CFMutableArrayRef layerChannels(ZNLayerRef layer)
{
    if (!layer->channels)
        layer->channels = ZNChannelCreateArray();
    return layer->channels;
}

// What an image for the layer's channels looks like.
struct ChannelFormat {
    int planes = 0;
    int model = kZNImageModelRGB;
    bool transparency = false;
};

ChannelFormat formatOf(ZNLayerRef layer)
{
    ChannelFormat format;
    const CFIndex count = layer->channels ? CFArrayGetCount(layer->channels) : 0;
    int colors = 0;
    for (CFIndex i = 0; i < count; ++i) {
        if (ZNChannelGetType(channelAt(layer->channels, i)) == kZNChannelTypeTransparency)
            format.transparency = true;
        else
            ++colors;
    }
    format.planes = int(count);
    if (ZNImageModelColorPlanes(layer->colorSpaceType) == colors)
        format.model = layer->colorSpaceType;
    else if (colors == 1)
        format.model = kZNImageModelGray;
    else if (colors == 3)
        format.model = kZNImageModelRGB;
    else if (colors == 4)
        format.model = kZNImageModelCMYK;
    else
        format.model = kZNImageModelMultichannel;
    return format;
}

// The tile size the layer's channels were described with (0 x 0 without).
void firstTileSize(ZNLayerRef layer, int32_t *width, int32_t *height)
{
    *width = 0;
    *height = 0;
    if (layer->channels && CFArrayGetCount(layer->channels) > 0) {
        *width = ZNChannelGetTileWidth(channelAt(layer->channels, 0));
        *height = ZNChannelGetTileHeight(channelAt(layer->channels, 0));
    }
}

ZNChannelRef makeChannel(ZNLayerRef layer, int type, int psType, const ZNRect &bounds, int depth, int index)
{
    ZNChannelRef channel = ZNChannelCreate();
    ZNChannelSetBounds(channel, bounds);
    ZNChannelSetPSType(channel, psType);
    ZNChannelSetDepth(channel, depth);
    ZNChannelSetType(channel, type);
    ZNChannelSetIndex(channel, index);
    CFStringRef externalID = ZNChannelCreateExternalID(type, index);
    ZNChannelSetExternalID(channel, externalID);
    if (externalID)
        CFRelease(externalID);
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    firstTileSize(layer, &tileWidth, &tileHeight);
    ZNChannelSetTileSize(channel, tileWidth, tileHeight);
    return channel;
}

// A mask image over the mask's bounds that shows the whole layer.
int createMaskImage(ZNLayerRef layer)
{
    ZNRect bounds = ZNMaskGetBounds(layer->mask);
    if (bounds.width <= 0 || bounds.height <= 0)
        bounds = layer->bounds;
    ZNImageRef image = nullptr;
    if (const int result = ZNImageCreateWithParams2(bounds, layer->depth, 1, kZNImageModelGray, &image))
        return result;
    ZNImageFill(image, 1.0);
    ZNMaskSetImage(layer->mask, image);
    ZNImageRelease(image);
    return 0;
}
}  // namespace

bool ZNLayerHasChannelsInternal(ZNLayerRef layer) { return layer->channels && CFArrayGetCount(layer->channels) > 0; }

void ZNLayerSetFormatInternal(ZNLayerRef layer, int colorSpaceType, int depth)
{
    layer->colorSpaceType = colorSpaceType;
    layer->depth = depth;
}

int ZNLayerCopyChannelsInternal(ZNLayerRef source, ZNLayerRef copy)
{
    if (source->channels) {
        if (const int result = ZNChannelArrayAppendCopies(layerChannels(copy), source->channels))
            return result;
    }
    if (source->pendingMaskChannels) {
        copy->pendingMaskChannels = ZNChannelCreateArray();
        if (const int result = ZNChannelArrayAppendCopies(copy->pendingMaskChannels, source->pendingMaskChannels))
            return result;
    }
    return 0;
}

void ZNLayerAttachMaskChannelsInternal(ZNLayerRef layer)
{
    CFMutableArrayRef maskChannels = ZNMaskGetChannelsInternal(layer->mask);
    if (CFArrayGetCount(maskChannels) > 0)
        return;
    if (layer->pendingMaskChannels) {
        CFArrayAppendArray(maskChannels, layer->pendingMaskChannels,
                           CFRangeMake(0, CFArrayGetCount(layer->pendingMaskChannels)));
        CFRelease(layer->pendingMaskChannels);
        layer->pendingMaskChannels = nullptr;
        return;
    }
    // A layer of the bridge needs a channel for its new mask, so that the
    // mask can be marked changed and written back; others keep none.
    if (!ZNLayerHasChannelsInternal(layer))
        return;
    ZNImageRef image = ZNMaskGetImage(layer->mask);
    ZNChannelRef channel =
        makeChannel(layer, kZNChannelTypeLayerMask, kZNChannelPSTypeLayerMask, ZNMaskGetBounds(layer->mask),
                    image ? ZNImageGetDepth(image) : layer->depth, int(CFArrayGetCount(layer->channels)));
    CFArrayAppendValue(maskChannels, channel);
    ZNChannelRelease(channel);
}

CFArrayRef ZNLayerGetChannels(ZNLayerRef layer) { return layer ? layerChannels(layer) : nullptr; }

int ZNLayerAddChannels(ZNLayerRef layer, CFArrayRef channels)
{
    if (!layer || !channels)
        return 1005;
    // Checked as a whole first, so that a refused array adds nothing. The
    // transparency channel is the image's last plane: nothing follows it.
    const CFIndex count = CFArrayGetCount(channels);
    bool transparency = formatOf(layer).transparency;
    for (CFIndex i = 0; i < count; ++i) {
        ZNChannelRef channel = channelAt(channels, i);
        if (!channel)
            return 1005;
        switch (ZNChannelGetType(channel)) {
        case kZNChannelTypeColor:
            if (transparency)
                return 1025;
            break;
        case kZNChannelTypeTransparency:
            if (transparency)
                return 1025;
            transparency = true;
            break;
        case kZNChannelTypeLayerMask:
            break;
        default:
            return 1025;
        }
    }
    for (CFIndex i = 0; i < count; ++i) {
        ZNChannelRef channel = channelAt(channels, i);
        if (ZNChannelGetType(channel) == kZNChannelTypeLayerMask) {
            if (layer->mask) {
                CFArrayAppendValue(ZNMaskGetChannelsInternal(layer->mask), channel);
            } else {
                if (!layer->pendingMaskChannels)
                    layer->pendingMaskChannels = ZNChannelCreateArray();
                CFArrayAppendValue(layer->pendingMaskChannels, channel);
            }
            continue;
        }
        if (!ZNLayerHasChannelsInternal(layer)) {
            // The first channel tells what the layer's pixels are.
            if (layer->bounds.width <= 0 || layer->bounds.height <= 0)
                layer->bounds = ZNChannelGetBounds(channel);
            layer->depth = ZNChannelGetDepth(channel);
        }
        CFArrayAppendValue(layerChannels(layer), channel);
        if (ZNChannelGetType(channel) == kZNChannelTypeTransparency)
            layer->transparency = true;
    }
    return 0;
}

int ZNLayerAddChannelParams(ZNLayerRef layer, int type, int psType)
{
    if (!layer)
        return 1005;
    if (type != kZNChannelTypeColor && type != kZNChannelTypeTransparency && type != kZNChannelTypeLayerMask)
        return 1025;
    const ZNRect bounds = type == kZNChannelTypeLayerMask && layer->mask ? ZNMaskGetBounds(layer->mask) : layer->bounds;
    ZNChannelRef channel =
        makeChannel(layer, type, psType, bounds, layer->depth, int(CFArrayGetCount(layerChannels(layer))));
    CFMutableArrayRef added = ZNChannelCreateArray();
    CFArrayAppendValue(added, channel);
    ZNChannelRelease(channel);
    const int result = ZNLayerAddChannels(layer, added);
    CFRelease(added);
    return result;
}

int ZNLayerCreateImageFromChannelsInternal(ZNLayerRef layer)
{
    const ChannelFormat format = formatOf(layer);
    ZNImageRef image = nullptr;
    if (const int result = ZNImageCreateWithParams2(layer->bounds, layer->depth, format.planes, format.model,
                                                    format.transparency ? 1 : 0, 0, &image))
        return result;
    ZNImageFill(image, 0.0);
    if (layer->mask && !ZNMaskGetImage(layer->mask)) {
        if (const int result = createMaskImage(layer)) {
            ZNImageRelease(image);
            return result;
        }
    }
    ZNLayerSetImage(layer, image);
    ZNImageRelease(image);
    return 0;
}

int ZNLayerUpdateImage(ZNLayerRef layer)
{
    if (!layer)
        return 1005;
    ZNImageRef old = layer->image;
    if (!old)
        return 1016;
    if (!ZNLayerHasChannelsInternal(layer))
        return 0;
    const ChannelFormat format = formatOf(layer);
    if (ZNImageGetNumPlanes(old) == format.planes)
        return format.transparency == ZNImageGetTransparency(old) ? 0
                                                                   : ZNImageSetTransparency(old, format.transparency);
    // The new image keeps the old one's place and depth; planes it did not
    // have start fully opaque.
    const ZNRect bounds = ZNImageGetBounds(old);
    const int depth = ZNImageGetDepth(old);
    ZNImageRef image = nullptr;
    if (const int result = ZNImageCreateWithParams2(bounds, depth, format.planes, format.model,
                                                    format.transparency ? 1 : 0, 0, &image))
        return result;
    const int kept = std::min(ZNImageGetNumPlanes(old), format.planes);
    const size_t width = size_t(bounds.width);
    std::vector<uint8_t> row(width * size_t(kept) * size_t(ZNImageGetPlaneBytes(old)));
    std::vector<uint8_t> opaque(width * size_t(format.planes - kept) * size_t(ZNImageGetPlaneBytes(old)));
    for (size_t i = 0; i < width * size_t(format.planes - kept); ++i) {
        if (depth == 8) {
            opaque[i] = 255;
        } else if (depth == 16) {
            // Opaque on the host's scale is 32768: a sample above it would
            // not survive the trip to the application and back.
            const uint16_t value = layer->hostScale16 ? 32768 : 65535;
            std::memcpy(&opaque[i * 2], &value, 2);
        } else {
            const float value = 1.0f;
            std::memcpy(&opaque[i * 4], &value, 4);
        }
    }
    int result = 0;
    for (int32_t y = bounds.y; result == 0 && y < bounds.y + bounds.height; ++y) {
        const ZNRect line = ZNRectMake(bounds.x, y, bounds.width, 1);
        if (kept > 0)
            result = ZNImageRead2(old, line, 0, kept - 1, row.data(), -1, 0);
        if (result == 0 && kept > 0)
            result = ZNImageWrite2(image, line, 0, kept - 1, row.data(), -1, 0);
        if (result == 0 && kept < format.planes)
            result = ZNImageWrite2(image, line, kept, format.planes - 1, opaque.data(), -1, 0);
    }
    if (result == 0)
        ZNLayerSetImage(layer, image);
    ZNImageRelease(image);
    return result;
}
