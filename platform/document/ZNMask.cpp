#include "platform/document/ZNMask.h"

#include "platform/document/ZNMaskPrivate.h"

#include "platform/document/ZNDocHostPrivate.h"

struct ZNMask {
    ZNImageRef image = nullptr;
    ZNRect bounds;
    bool enabled = true;
    CFMutableArrayRef channels = nullptr;  // the host bridge's, made on first use
};

ZNMaskRef ZNMaskCreateInternal(ZNImageRef image, const ZNRect &bounds)
{
    auto *mask = new ZNMask;
    mask->image = image ? ZNImageRetain(image) : nullptr;
    mask->bounds = bounds;
    return mask;
}

ZNMaskRef ZNMaskCreateCopyInternal(ZNMaskRef mask)
{
    if (!mask)
        return nullptr;
    ZNImageRef copy = nullptr;
    if (mask->image && ZNImageCreateCopy(mask->image, &copy) != 0)
        return nullptr;
    ZNMaskRef result = ZNMaskCreateInternal(copy, mask->bounds);
    result->enabled = mask->enabled;
    if (copy)
        ZNImageRelease(copy);
    if (mask->channels && ZNChannelArrayAppendCopies(ZNMaskGetChannelsInternal(result), mask->channels) != 0) {
        ZNMaskDestroyInternal(result);
        return nullptr;
    }
    return result;
}

void ZNMaskDestroyInternal(ZNMaskRef mask)
{
    if (!mask)
        return;
    if (mask->image)
        ZNImageRelease(mask->image);
    if (mask->channels)
        CFRelease(mask->channels);
    delete mask;
}

ZNImageRef ZNMaskGetImage(ZNMaskRef mask) { return mask ? mask->image : nullptr; }

int ZNMaskSetImage(ZNMaskRef mask, ZNImageRef image)
{
    if (!mask)
        return 1005;
    if (image)
        ZNImageRetain(image);
    if (mask->image)
        ZNImageRelease(mask->image);
    mask->image = image;
    return 0;
}

ZNRect ZNMaskGetBounds(ZNMaskRef mask) { return mask ? mask->bounds : ZNRect{}; }

int ZNMaskSetBounds(ZNMaskRef mask, const ZNRect &bounds)
{
    if (!mask)
        return 1005;
    mask->bounds = bounds;
    return 0;
}

bool ZNMaskGetEnabled(ZNMaskRef mask) { return mask && mask->enabled; }

int ZNMaskSetEnabled(ZNMaskRef mask, bool enabled)
{
    if (!mask)
        return 1005;
    mask->enabled = enabled;
    return 0;
}

CFMutableArrayRef ZNMaskGetChannelsInternal(ZNMaskRef mask)
{
    if (!mask->channels)
        mask->channels = ZNChannelCreateArray();
    return mask->channels;
}

CFArrayRef ZNMaskGetChannels(ZNMaskRef mask) { return mask ? ZNMaskGetChannelsInternal(mask) : nullptr; }
