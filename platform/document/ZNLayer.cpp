#include "platform/document/ZNLayer.h"
#include "platform/core/CBaseCore.h"

#include "platform/document/ZNDocModelPrivate.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNMaskPrivate.h"
#include "platform/document/ZNLayerPrivate.h"
#include "platform/document/ZNDocHostPrivate.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> gNextLayerID{1};

bool knownColorSpace(int type) { return type >= kZNImageModelGray && type <= kZNImageModelLab; }
bool knownDepth(int depth) { return depth == 8 || depth == 16 || depth == 32; }

CFStringRef emptyString()
{
    // Lives for the process: handed out for unnamed layers.
    static const CFStringRef empty = CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8);
    return empty;
}
}  // namespace

uint32_t ZNLayerNextIDInternal()
{
    uint32_t id = gNextLayerID.fetch_add(1);
    while (id == 0)  // after wrapping around
        id = gNextLayerID.fetch_add(1);
    return id;
}

void ZNLayerSetIDInternal(ZNLayerRef layer, uint32_t layerID)
{
    layer->id = layerID;
    // Layers made from now on in this process get ids above it, so a
    // rebuilt document never meets one of its own ids in a new layer.
    uint32_t next = gNextLayerID.load();
    while (layerID != UINT32_MAX && next <= layerID && !gNextLayerID.compare_exchange_weak(next, layerID + 1)) {
    }
}

ZNLayerRef ZNLayerCreate() { return new ZNLayer; }

ZNLayerRef ZNLayerCreateWithParams(CFStringRef name, int colorSpaceType, int depth, const ZNRect &bounds,
                                   int transparency, int flag)
{
    if (!knownColorSpace(colorSpaceType) || !knownDepth(depth))
        return nullptr;
    auto *layer = new ZNLayer;
    ZNLayerSetName(layer, name);
    layer->colorSpaceType = colorSpaceType;
    layer->depth = depth;
    layer->bounds = bounds;
    layer->transparency = transparency != 0;
    layer->layerType = flag;
    return layer;
}

int ZNLayerCreateCopy(ZNLayerRef layer, ZNLayerRef *outLayer)
{
    if (!layer || !outLayer)
        return 1005;
    *outLayer = nullptr;
    ZNImageRef image = nullptr;
    if (layer->image) {
        if (int result = ZNImageCreateCopy(layer->image, &image))
            return result;
    }
    ZNMaskRef mask = nullptr;
    if (layer->mask) {
        mask = ZNMaskCreateCopyInternal(layer->mask);
        if (!mask) {
            if (image)
                ZNImageRelease(image);
            return 1003;
        }
    }
    auto *copy = new ZNLayer;
    copy->name = layer->name ? CFStringCreateCopy(kCFAllocatorDefault, layer->name) : nullptr;
    copy->bounds = layer->bounds;
    copy->blend = layer->blend;
    copy->opacity = layer->opacity;
    copy->visible = layer->visible;
    copy->colorSpaceType = layer->colorSpaceType;
    copy->depth = layer->depth;
    copy->transparency = layer->transparency;
    copy->psLayerID = layer->psLayerID;
    copy->layerType = layer->layerType;
    copy->createEmpty = layer->createEmpty;
    copy->background = layer->background;
    copy->image = image;
    copy->mask = mask;
    copy->smartItems = layer->smartItems ? CFArrayCreateCopy(kCFAllocatorDefault, layer->smartItems) : nullptr;
    if (const int result = ZNLayerCopyChannelsInternal(layer, copy)) {
        ZNLayerRelease(copy);
        return result;
    }
    *outLayer = copy;
    return 0;
}

ZNLayerRef ZNLayerRetain(ZNLayerRef layer)
{
    if (layer)
        layer->AddRef();
    return layer;
}

void ZNLayerRelease(ZNLayerRef layer)
{
    if (layer)
        layer->Release();
}

CFStringRef ZNLayerGetName(ZNLayerRef layer)
{
    if (!layer)
        return nullptr;
    return layer->name ? layer->name : emptyString();
}

int ZNLayerSetName(ZNLayerRef layer, CFStringRef name)
{
    if (!layer)
        return 1005;
    CFStringRef copy = name ? CFStringCreateCopy(kCFAllocatorDefault, name) : nullptr;
    if (layer->name)
        CFRelease(layer->name);
    layer->name = copy;
    return 0;
}

ZNRect ZNLayerGetBounds(ZNLayerRef layer) { return layer ? layer->bounds : ZNRect{}; }

int ZNLayerSetBounds(ZNLayerRef layer, const ZNRect &bounds)
{
    return setIfPresent(layer, [&] { layer->bounds = bounds; });
}

uint32_t ZNLayerGetBlend(ZNLayerRef layer) { return layer ? layer->blend : 0; }

int ZNLayerSetBlend(ZNLayerRef layer, uint32_t blend)
{
    return setIfPresent(layer, [&] { layer->blend = blend; });
}

int ZNLayerGetOpacity(ZNLayerRef layer) { return layer ? layer->opacity : 0; }

int ZNLayerSetOpacity(ZNLayerRef layer, int opacity)
{
    if (!layer)
        return 1005;
    if (opacity < 0 || opacity > 255)
        return 1025;
    layer->opacity = opacity;
    return 0;
}

bool ZNLayerGetVisible(ZNLayerRef layer) { return layer && layer->visible; }

int ZNLayerSetVisible(ZNLayerRef layer, bool visible)
{
    return setIfPresent(layer, [&] { layer->visible = visible; });
}

int ZNLayerGetColorSpaceType(ZNLayerRef layer) { return layer ? layer->colorSpaceType : 0; }
int ZNLayerGetDepth(ZNLayerRef layer) { return layer ? layer->depth : 0; }
bool ZNLayerGetTransparency(ZNLayerRef layer) { return layer && layer->transparency; }

int ZNLayerSetTransparency(ZNLayerRef layer, int transparency)
{
    return setIfPresent(layer, [&] { layer->transparency = transparency != 0; });
}

uint32_t ZNLayerGetID(ZNLayerRef layer) { return layer ? layer->id : 0; }
uint32_t ZNLayerGetPSLayerID(ZNLayerRef layer) { return layer ? layer->psLayerID : 0; }

int ZNLayerSetPSLayerID(ZNLayerRef layer, uint32_t layerID)
{
    return setIfPresent(layer, [&] { layer->psLayerID = layerID; });
}

int ZNLayerGetLayerType(ZNLayerRef layer) { return layer ? layer->layerType : 0; }

int ZNLayerSetLayerType(ZNLayerRef layer, int type)
{
    return setIfPresent(layer, [&] { layer->layerType = type; });
}

int ZNLayerGetTarget(ZNLayerRef layer) { return layer ? layer->target : 0; }

int ZNLayerSetTarget(ZNLayerRef layer, int target)
{
    return setIfPresent(layer, [&] { layer->target = target != 0; });
}

int ZNLayerGetBackground(ZNLayerRef layer) { return layer ? layer->background : 0; }

int ZNLayerSetBackground(ZNLayerRef layer, int background)
{
    return setIfPresent(layer, [&] { layer->background = background != 0; });
}

int ZNLayerGetCreateEmpty(ZNLayerRef layer) { return layer ? layer->createEmpty : 0; }

int ZNLayerSetCreateEmpty(ZNLayerRef layer, int createEmpty)
{
    return setIfPresent(layer, [&] { layer->createEmpty = createEmpty != 0; });
}

ZNImageRef ZNLayerGetImage(ZNLayerRef layer) { return layer ? layer->image : nullptr; }

int ZNLayerSetImage(ZNLayerRef layer, ZNImageRef image)
{
    return setIfPresent(layer, [&] { assignRetained(layer->image, image, ZNImageRetain, ZNImageRelease); });
}

int ZNLayerCreateImage(ZNLayerRef layer)
{
    if (!layer)
        return 1005;
    if (layer->bounds.width <= 0 || layer->bounds.height <= 0)
        return 1005;
    if (ZNLayerHasChannelsInternal(layer))
        return ZNLayerCreateImageFromChannelsInternal(layer);
    const int planes = ZNImageModelColorPlanes(layer->colorSpaceType) + (layer->transparency ? 1 : 0);
    ZNImageRef image = nullptr;
    const int result = ZNImageCreateWithParams2(layer->bounds, layer->depth, planes, layer->colorSpaceType,
                                                layer->transparency ? 1 : 0, 0, &image);
    if (result != 0)
        return result;
    ZNImageFill(image, 0.0);
    ZNLayerSetImage(layer, image);
    ZNImageRelease(image);
    return 0;
}

ZNMaskRef ZNLayerGetLayerMask(ZNLayerRef layer) { return layer ? layer->mask : nullptr; }

namespace
{
void replaceMask(ZNLayerRef layer, ZNMaskRef mask)
{
    ZNMaskDestroyInternal(layer->mask);
    layer->mask = mask;
}
}  // namespace

int ZNLayerCreateLayerMask(ZNLayerRef layer)
{
    if (!layer)
        return 1005;
    if (layer->bounds.width <= 0 || layer->bounds.height <= 0)
        return 1005;
    ZNImageRef image = nullptr;
    const int result = ZNImageCreateWithParams2(layer->bounds, layer->depth, 1, kZNImageModelGray, &image);
    if (result != 0)
        return result;
    ZNImageFill(image, 1.0);
    replaceMask(layer, ZNMaskCreateInternal(image, layer->bounds));
    ZNImageRelease(image);
    ZNLayerAttachMaskChannelsInternal(layer);
    return 0;
}

int ZNLayerCreateLayerMask2(ZNLayerRef layer, ZNImageRef image)
{
    if (!layer || !image || ZNImageGetNumPlanes(image) != 1)
        return 1005;
    replaceMask(layer, ZNMaskCreateInternal(image, ZNImageGetBounds(image)));
    ZNLayerAttachMaskChannelsInternal(layer);
    return 0;
}

int ZNLayerRemoveLayerMask(ZNLayerRef layer)
{
    if (!layer)
        return 1005;
    replaceMask(layer, nullptr);
    return 0;
}

CFArrayRef ZNLayerGetSmartItems(ZNLayerRef layer) { return layer ? layer->smartItems : nullptr; }

int ZNLayerSetSmartItems(ZNLayerRef layer, CFArrayRef items)
{
    if (!layer)
        return 1005;
    const CFIndex count = items ? CFArrayGetCount(items) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        const void *value = CFArrayGetValueAtIndex(items, i);
        if (!value || CFGetTypeID(value) != CFDataGetTypeID())
            return 1005;
    }
    CFArrayRef copy = nullptr;
    if (count > 0) {
        // Our own array with retaining callbacks, whatever the caller's holds.
        CFMutableArrayRef owned = CFArrayCreateMutable(kCFAllocatorDefault, count, &kCFTypeArrayCallBacks);
        for (CFIndex i = 0; i < count; ++i)
            CFArrayAppendValue(owned, CFArrayGetValueAtIndex(items, i));
        copy = owned;
    }
    if (layer->smartItems)
        CFRelease(layer->smartItems);
    layer->smartItems = copy;
    return 0;
}

CFDataRef ZNLayerSmartItemGetData(CFTypeRef item)
{
    if (!item || CFGetTypeID(item) != CFDataGetTypeID())
        return nullptr;
    return static_cast<CFDataRef>(item);
}
