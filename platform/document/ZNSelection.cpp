#include "platform/document/ZNSelection.h"
#include "platform/core/CBaseCore.h"

#include "platform/document/ZNDocHostPrivate.h"
#include "platform/document/ZNDocModelPrivate.h"

namespace
{
// What an alpha group and a selection have in common: channels and the
// image made from them.
struct ChannelGroup {
    CFMutableArrayRef channels = ZNChannelCreateArray();
    ZNImageRef image = nullptr;
    int imageDepth = 0;  // 0: the channels' depth

    ChannelGroup() = default;
    ChannelGroup(const ChannelGroup &) = delete;
    ChannelGroup &operator=(const ChannelGroup &) = delete;
    ~ChannelGroup()
    {
        CFRelease(channels);
        if (image)
            ZNImageRelease(image);
    }

    ZNChannelRef first() const
    {
        return static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, 0)));
    }

    ZNRect bounds() const { return CFArrayGetCount(channels) ? ZNChannelGetBounds(first()) : ZNRect{}; }

    int depth() const
    {
        if (imageDepth)
            return imageDepth;
        return CFArrayGetCount(channels) ? ZNChannelGetDepth(first()) : 0;
    }

    bool dirty() const
    {
        for (CFIndex i = 0; i < CFArrayGetCount(channels); ++i)
            if (ZNChannelGetDirty(static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, i)))))
                return true;
        return false;
    }

    int addChannels(CFArrayRef added)
    {
        if (!added)
            return 1005;
        for (CFIndex i = 0; i < CFArrayGetCount(added); ++i)
            if (!CFArrayGetValueAtIndex(added, i))
                return 1005;
        for (CFIndex i = 0; i < CFArrayGetCount(added); ++i)
            CFArrayAppendValue(channels, CFArrayGetValueAtIndex(added, i));
        return 0;
    }

    // One plane per channel, every sample 0 (nothing selected).
    int createImage()
    {
        const CFIndex count = CFArrayGetCount(channels);
        const ZNRect rect = bounds();
        if (count == 0 || rect.width <= 0 || rect.height <= 0)
            return 1005;
        const int model = count == 1 ? kZNImageModelGray : kZNImageModelMultichannel;
        ZNImageRef created = nullptr;
        if (const int result = ZNImageCreateWithParams2(rect, depth(), int(count), model, 0, 0, &created))
            return result;
        ZNImageFill(created, 0.0);
        assignRetained(image, created, ZNImageRetain, ZNImageRelease);
        ZNImageRelease(created);
        return 0;
    }

    int setImageDepth(int depth)
    {
        if (depth != 8 && depth != 16 && depth != 32)
            return 1025;
        imageDepth = depth;
        return 0;
    }

    int copyFrom(const ChannelGroup &source)
    {
        if (const int result = ZNChannelArrayAppendCopies(channels, source.channels))
            return result;
        imageDepth = source.imageDepth;
        if (source.image) {
            ZNImageRef copy = nullptr;
            if (const int result = ZNImageCreateCopy(source.image, &copy))
                return result;
            image = copy;
        }
        return 0;
    }
};
}  // namespace

struct ZNAlpha : CBaseCore {
    ChannelGroup group;
    ZNImageRef destImage = nullptr;

    ~ZNAlpha() override
    {
        if (destImage)
            ZNImageRelease(destImage);
    }
};

struct ZNSelection : CBaseCore {
    ChannelGroup group;
};

// --- Alpha group -------------------------------------------------------------

ZNAlphaRef ZNAlphaCreate() { return new ZNAlpha; }

int ZNAlphaCreateCopy(ZNAlphaRef alpha, ZNAlphaRef *outAlpha)
{
    if (outAlpha)
        *outAlpha = nullptr;
    if (!alpha || !outAlpha)
        return 1005;
    auto *copy = new ZNAlpha;
    int result = copy->group.copyFrom(alpha->group);
    if (result == 0 && alpha->destImage)
        result = ZNImageCreateCopy(alpha->destImage, &copy->destImage);
    if (result != 0) {
        ZNAlphaRelease(copy);
        return result;
    }
    *outAlpha = copy;
    return 0;
}

ZNAlphaRef ZNAlphaRetain(ZNAlphaRef alpha)
{
    if (alpha)
        alpha->AddRef();
    return alpha;
}

void ZNAlphaRelease(ZNAlphaRef alpha)
{
    if (alpha)
        alpha->Release();
}

int ZNAlphaAddChannels(ZNAlphaRef alpha, CFArrayRef channels)
{
    return alpha ? alpha->group.addChannels(channels) : 1005;
}

CFArrayRef ZNAlphaGetChannels(ZNAlphaRef alpha) { return alpha ? alpha->group.channels : nullptr; }
ZNRect ZNAlphaGetBounds(ZNAlphaRef alpha) { return alpha ? alpha->group.bounds() : ZNRect{}; }
int ZNAlphaGetImageDepth(ZNAlphaRef alpha) { return alpha ? alpha->group.depth() : 0; }

int ZNAlphaSetImageDepth(ZNAlphaRef alpha, int depth)
{
    return alpha ? alpha->group.setImageDepth(depth) : 1005;
}

int ZNAlphaCreateImage(ZNAlphaRef alpha) { return alpha ? alpha->group.createImage() : 1005; }
ZNImageRef ZNAlphaGetImage(ZNAlphaRef alpha) { return alpha ? alpha->group.image : nullptr; }

int ZNAlphaSetImage(ZNAlphaRef alpha, ZNImageRef image)
{
    return setIfPresent(alpha, [&] { assignRetained(alpha->group.image, image, ZNImageRetain, ZNImageRelease); });
}

int ZNAlphaCreateDestImage(ZNAlphaRef alpha)
{
    if (!alpha)
        return 1005;
    if (!alpha->group.image)
        return 1016;
    ZNImageRef copy = nullptr;
    if (const int result = ZNImageCreateCopy(alpha->group.image, &copy))
        return result;
    assignRetained(alpha->destImage, copy, ZNImageRetain, ZNImageRelease);
    ZNImageRelease(copy);
    return 0;
}

ZNImageRef ZNAlphaGetDestImage(ZNAlphaRef alpha) { return alpha ? alpha->destImage : nullptr; }

int ZNAlphaSetDestImage(ZNAlphaRef alpha, ZNImageRef image)
{
    return setIfPresent(alpha, [&] { assignRetained(alpha->destImage, image, ZNImageRetain, ZNImageRelease); });
}

bool ZNAlphaGetDirty(ZNAlphaRef alpha) { return alpha && alpha->group.dirty(); }

// --- Selection and new selection ------------------------------------------------

ZNSelectionRef ZNSelectionCreate() { return new ZNSelection; }

int ZNSelectionCreateCopy(ZNSelectionRef selection, ZNSelectionRef *outSelection)
{
    if (outSelection)
        *outSelection = nullptr;
    if (!selection || !outSelection)
        return 1005;
    auto *copy = new ZNSelection;
    if (const int result = copy->group.copyFrom(selection->group)) {
        ZNSelectionRelease(copy);
        return result;
    }
    *outSelection = copy;
    return 0;
}

ZNSelectionRef ZNSelectionRetain(ZNSelectionRef selection)
{
    if (selection)
        selection->AddRef();
    return selection;
}

void ZNSelectionRelease(ZNSelectionRef selection)
{
    if (selection)
        selection->Release();
}

int ZNSelectionAddChannels(ZNSelectionRef selection, CFArrayRef channels)
{
    return selection ? selection->group.addChannels(channels) : 1005;
}

CFArrayRef ZNSelectionGetChannels(ZNSelectionRef selection) { return selection ? selection->group.channels : nullptr; }
ZNRect ZNSelectionGetBounds(ZNSelectionRef selection) { return selection ? selection->group.bounds() : ZNRect{}; }
int ZNSelectionGetImageDepth(ZNSelectionRef selection) { return selection ? selection->group.depth() : 0; }

int ZNSelectionSetImageDepth(ZNSelectionRef selection, int depth)
{
    return selection ? selection->group.setImageDepth(depth) : 1005;
}

int ZNSelectionCreateImage(ZNSelectionRef selection) { return selection ? selection->group.createImage() : 1005; }
ZNImageRef ZNSelectionGetImage(ZNSelectionRef selection) { return selection ? selection->group.image : nullptr; }

int ZNSelectionSetImage(ZNSelectionRef selection, ZNImageRef image)
{
    return setIfPresent(selection,
                        [&] { assignRetained(selection->group.image, image, ZNImageRetain, ZNImageRelease); });
}

bool ZNSelectionGetDirty(ZNSelectionRef selection) { return selection && selection->group.dirty(); }
