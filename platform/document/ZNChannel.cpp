#include "platform/document/ZNChannel.h"
#include "platform/core/CBaseCore.h"

#include "platform/document/ZNDocHostPrivate.h"
#include "platform/document/ZNDocInfoKeys.h"
#include "platform/document/ZNDocInfoPrivate.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFString.h"

#include <new>

namespace
{
bool knownDepth(int depth) { return depth == 8 || depth == 16 || depth == 32; }
bool knownType(int type) { return type >= kZNChannelTypeColor && type <= kZNChannelTypeNewSelection; }

template <typename T> void replaceString(T &slot, T value)
{
    T copy = value ? CFStringCreateCopy(kCFAllocatorDefault, value) : nullptr;
    if (slot)
        CFRelease(slot);
    slot = copy;
}

const void *retainChannel(CFAllocatorRef, const void *value)
{
    return ZNChannelRetain(static_cast<ZNChannelRef>(const_cast<void *>(value)));
}

void releaseChannel(CFAllocatorRef, const void *value)
{
    ZNChannelRelease(static_cast<ZNChannelRef>(const_cast<void *>(value)));
}
}  // namespace

struct ZNChannel : CBaseCore {
    ZNRect bounds;
    int psType = 0;
    int depth = 8;
    int type = kZNChannelTypeColor;
    int index = 0;
    CFStringRef name = nullptr;
    bool target = false;
    CFStringRef externalID = nullptr;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    bool dirty = false;

    ~ZNChannel() override
    {
        if (name)
            CFRelease(name);
        if (externalID)
            CFRelease(externalID);
    }
};

const CFArrayCallBacks kZNChannelArrayCallBacks = {0, retainChannel, releaseChannel, nullptr, nullptr};

CFMutableArrayRef ZNChannelCreateArray()
{
    return CFArrayCreateMutable(kCFAllocatorDefault, 0, &kZNChannelArrayCallBacks);
}

int ZNChannelArrayAppendCopies(CFMutableArrayRef target, CFArrayRef source)
{
    const CFIndex count = source ? CFArrayGetCount(source) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        ZNChannelRef copy = nullptr;
        const auto channel = static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(source, i)));
        if (const int result = ZNChannelCreateCopy(channel, &copy))
            return result;
        CFArrayAppendValue(target, copy);
        ZNChannelRelease(copy);
    }
    return 0;
}

ZNChannelRef ZNChannelCreate() { return new ZNChannel; }

int ZNChannelCreateCopy(ZNChannelRef channel, ZNChannelRef *outChannel)
{
    if (outChannel)
        *outChannel = nullptr;
    if (!channel || !outChannel)
        return 1005;
    auto *copy = new ZNChannel;
    copy->bounds = channel->bounds;
    copy->psType = channel->psType;
    copy->depth = channel->depth;
    copy->type = channel->type;
    copy->index = channel->index;
    replaceString(copy->name, channel->name);
    copy->target = channel->target;
    replaceString(copy->externalID, channel->externalID);
    copy->tileWidth = channel->tileWidth;
    copy->tileHeight = channel->tileHeight;
    copy->dirty = channel->dirty;
    *outChannel = copy;
    return 0;
}

ZNChannelRef ZNChannelRetain(ZNChannelRef channel)
{
    if (channel)
        channel->AddRef();
    return channel;
}

void ZNChannelRelease(ZNChannelRef channel)
{
    if (channel)
        channel->Release();
}

CFStringRef ZNChannelCreateExternalID(int type, int index)
{
    CFStringRef format = nullptr;
    switch (type) {
    case kZNChannelTypeColor:
        format = CFSTR("Image-%d");
        break;
    case kZNChannelTypeAlpha:
        format = CFSTR("Alpha-%d");
        break;
    case kZNChannelTypeLayerMask:
        format = CFSTR("LayerMask-%d");
        break;
    case kZNChannelTypeTransparency:
        format = CFSTR("Transparency-%d");
        break;
    case kZNChannelTypeSelection:
        format = CFSTR("Selection-%d");
        break;
    case kZNChannelTypeNewSelection:
        format = CFSTR("NewSelection-%d");
        break;
    default:
        return nullptr;
    }
    return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, format, index);
}

// --- Attributes -----------------------------------------------------------------

ZNRect ZNChannelGetBounds(ZNChannelRef channel) { return channel ? channel->bounds : ZNRect{}; }

int ZNChannelSetBounds(ZNChannelRef channel, const ZNRect &bounds)
{
    if (!channel)
        return 1005;
    channel->bounds = bounds;
    return 0;
}

int ZNChannelGetPSType(ZNChannelRef channel) { return channel ? channel->psType : 0; }

int ZNChannelSetPSType(ZNChannelRef channel, int psType)
{
    if (!channel)
        return 1005;
    channel->psType = psType;
    return 0;
}

int ZNChannelGetDepth(ZNChannelRef channel) { return channel ? channel->depth : 0; }

int ZNChannelSetDepth(ZNChannelRef channel, int depth)
{
    if (!channel)
        return 1005;
    if (!knownDepth(depth))
        return 1025;
    channel->depth = depth;
    return 0;
}

int ZNChannelGetType(ZNChannelRef channel) { return channel ? channel->type : 0; }

int ZNChannelSetType(ZNChannelRef channel, int type)
{
    if (!channel)
        return 1005;
    if (!knownType(type))
        return 1025;
    channel->type = type;
    return 0;
}

int ZNChannelGetIndex(ZNChannelRef channel) { return channel ? channel->index : 0; }

int ZNChannelSetIndex(ZNChannelRef channel, int index)
{
    if (!channel)
        return 1005;
    channel->index = index;
    return 0;
}

CFStringRef ZNChannelGetName(ZNChannelRef channel) { return channel ? channel->name : nullptr; }

int ZNChannelSetName(ZNChannelRef channel, CFStringRef name)
{
    if (!channel)
        return 1005;
    replaceString(channel->name, name);
    return 0;
}

bool ZNChannelGetTarget(ZNChannelRef channel) { return channel && channel->target; }

int ZNChannelSetTarget(ZNChannelRef channel, bool target)
{
    if (!channel)
        return 1005;
    channel->target = target;
    return 0;
}

CFStringRef ZNChannelGetExternalID(ZNChannelRef channel) { return channel ? channel->externalID : nullptr; }

int ZNChannelSetExternalID(ZNChannelRef channel, CFStringRef externalID)
{
    if (!channel)
        return 1005;
    replaceString(channel->externalID, externalID);
    return 0;
}

int32_t ZNChannelGetTileWidth(ZNChannelRef channel) { return channel ? channel->tileWidth : 0; }
int32_t ZNChannelGetTileHeight(ZNChannelRef channel) { return channel ? channel->tileHeight : 0; }

int ZNChannelSetTileSize(ZNChannelRef channel, int32_t width, int32_t height)
{
    if (!channel)
        return 1005;
    if (width < 0 || height < 0 || width > kZNDocInfoMaxTileSide || height > kZNDocInfoMaxTileSide)
        return 1025;
    channel->tileWidth = width;
    channel->tileHeight = height;
    return 0;
}

bool ZNChannelGetDirty(ZNChannelRef channel) { return channel && channel->dirty; }

int ZNChannelSetDirty(ZNChannelRef channel, bool dirty)
{
    if (!channel)
        return 1005;
    channel->dirty = dirty;
    return 0;
}

// --- Information dictionaries ------------------------------------------------

CFMutableDictionaryRef ZNChannelCreateInfoInternal(ZNChannelRef channel)
{
    CFMutableDictionaryRef info = ZNInfoCreateDictionary();
    ZNInfoSetRect(info, kZNDocInfoKeyChannelBounds, channel->bounds);
    ZNInfoSetInt(info, kZNDocInfoKeyChannelPSType, channel->psType);
    ZNInfoSetInt(info, kZNDocInfoKeyChannelDepth, channel->depth);
    ZNInfoSetInt(info, kZNDocInfoKeyChannelType, channel->type);
    ZNInfoSetInt(info, kZNDocInfoKeyChannelIndex, channel->index);
    ZNInfoSetValue(info, kZNDocInfoKeyChannelName, channel->name);
    ZNInfoSetBool(info, kZNDocInfoKeyChannelTarget, channel->target);
    ZNInfoSetValue(info, kZNDocInfoKeyChannelExternalID, channel->externalID);
    ZNInfoSetInt(info, kZNDocInfoKeyChannelTileWidth, channel->tileWidth);
    ZNInfoSetInt(info, kZNDocInfoKeyChannelTileHeight, channel->tileHeight);
    ZNInfoSetBool(info, kZNDocInfoKeyChannelDirty, channel->dirty);
    return info;
}

int ZNChannelCreateWithInfoInternal(CFTypeRef info, ZNChannelRef *outChannel)
{
    *outChannel = nullptr;
    ZNInfoReader reader(info);
    const ZNRect bounds = reader.rect(kZNDocInfoKeyChannelBounds, true);
    const int64_t psType = reader.integer(kZNDocInfoKeyChannelPSType, INT32_MIN, INT32_MAX, false);
    const int64_t depth = reader.integer(kZNDocInfoKeyChannelDepth, 8, 32, true);
    const int64_t type = reader.integer(kZNDocInfoKeyChannelType, kZNChannelTypeColor, kZNChannelTypeNewSelection, true);
    const int64_t index = reader.integer(kZNDocInfoKeyChannelIndex, 0, kZNDocInfoMaxChannelIndex, true);
    CFStringRef name = reader.string(kZNDocInfoKeyChannelName);
    const bool target = reader.boolean(kZNDocInfoKeyChannelTarget);
    CFStringRef externalID = reader.string(kZNDocInfoKeyChannelExternalID);
    const int64_t tileWidth = reader.integer(kZNDocInfoKeyChannelTileWidth, 0, kZNDocInfoMaxTileSide, false);
    const int64_t tileHeight = reader.integer(kZNDocInfoKeyChannelTileHeight, 0, kZNDocInfoMaxTileSide, false);
    const bool dirty = reader.boolean(kZNDocInfoKeyChannelDirty);
    if (!reader.ok() || !knownDepth(int(depth)))
        return 1003;
    auto *channel = new ZNChannel;
    channel->bounds = bounds;
    channel->psType = int(psType);
    channel->depth = int(depth);
    channel->type = int(type);
    channel->index = int(index);
    replaceString(channel->name, name);
    channel->target = target;
    replaceString(channel->externalID, externalID);
    channel->tileWidth = int32_t(tileWidth);
    channel->tileHeight = int32_t(tileHeight);
    channel->dirty = dirty;
    *outChannel = channel;
    return 0;
}

int ZNChannelGetInfoCopy(ZNChannelRef channel, CFDictionaryRef *outInfo)
{
    if (outInfo)
        *outInfo = nullptr;
    if (!channel || !outInfo)
        return 1005;
    CFMutableDictionaryRef info = ZNChannelCreateInfoInternal(channel);
    ZNInfoSetInt(info, kZNDocInfoKeyVersion, kZNDocInfoVersion);
    *outInfo = info;
    return 0;
}

int ZNChannelCreateWithInfo(CFDictionaryRef info, ZNChannelRef *outChannel)
{
    if (outChannel)
        *outChannel = nullptr;
    if (!info || !outChannel)
        return 1005;
    if (const int result = ZNInfoCheckVersion(info))
        return result;
    return ZNChannelCreateWithInfoInternal(info, outChannel);
}
