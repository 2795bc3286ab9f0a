// The host bridge's information dictionaries come from another process over
// the local connection: any property list gives a document skeleton or an
// error code, never a crash, a hang or an allocation beyond what the
// dictionary describes within its limits. A skeleton that is accepted is
// described again in a form that is itself accepted, and its images are
// made when they are small.
//
// The input is the property list's bytes as the connection carries them
// (XML); the whole list is also tried as a channel's dictionary.

#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/document/ZNDocHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int64_t kSmallImageBytes = int64_t(16) << 20;

bool small(const ZNRect &bounds, int depth)
{
    return int64_t(bounds.width) * bounds.height * 5 * (depth / 8) <= kSmallImageBytes;
}

void makeImages(ZNDocRef doc)
{
    for (CFIndex i = 0; i < ZNDocGetLayerCount(doc); ++i) {
        ZNLayerRef layer = ZNDocGetLayerAtIndex(doc, i);
        if (!small(ZNLayerGetBounds(layer), ZNLayerGetDepth(layer)))
            continue;
        ZNMaskRef mask = ZNLayerGetLayerMask(layer);
        if (mask && !small(ZNMaskGetBounds(mask), ZNLayerGetDepth(layer)))
            continue;
        if (ZNLayerCreateImage(layer) == 0) {
            ZNLayerAddChannelParams(layer, kZNChannelTypeTransparency, kZNChannelPSTypeTransparency);
            ZNLayerUpdateImage(layer);
        }
    }
    if (ZNAlphaRef alpha = ZNDocGetAlphaGroup(doc); alpha && small(ZNAlphaGetBounds(alpha), 32))
        if (ZNAlphaCreateImage(alpha) == 0)
            ZNAlphaCreateDestImage(alpha);
    for (ZNSelectionRef selection : {ZNDocGetSelection(doc), ZNDocGetNewSelection(doc)})
        if (selection && small(ZNSelectionGetBounds(selection), 32))
            ZNSelectionCreateImage(selection);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CFDataRef bytes = CFDataCreate(nullptr, data, CFIndex(size));
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, bytes, 0, nullptr, nullptr);
    CFRelease(bytes);
    if (!list)
        return 0;
    const auto info = static_cast<CFDictionaryRef>(list);
    ZNChannelRef channel = nullptr;
    if (ZNChannelCreateWithInfo(info, &channel) == 0)
        ZNChannelRelease(channel);
    ZNDocRef doc = nullptr;
    if (ZNDocCreateWithInfo(info, &doc) == 0) {
        CFDictionaryRef again = nullptr;
        ZNDocGetInfoCopy(doc, &again);
        ZNDocRef twice = nullptr;
        if (ZNDocCreateWithInfo(again, &twice) != 0)
            abort();  // what the model describes, it must take back
        ZNDocRelease(twice);
        CFRelease(again);
        makeImages(doc);
        ZNDocRelease(doc);
    }
    CFRelease(list);
    return 0;
}
