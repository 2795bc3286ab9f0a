#pragma once

// Pixel layers of a document: a name, bounds, a blend mode (a
// four-character code, "norm" for normal), an opacity of 0 to 255, a
// visibility flag, the pixels (a ZNImage), an optional mask, and smart items
// (each kept as opaque CF data for whoever understands it). A layer also
// carries the colour-space type, depth and transparency that its pixels are
// made with (ZNLayerCreateImage), a process-wide unique id, the host editor's
// layer id, a layer type, and target, background and start-empty flags.
//
// Layers are reference counted (atomically). Create functions hand out one
// reference for the caller; a document that takes a layer adds its own.
// What Get functions hand out is owned by the layer and not retained.
// Attributes are not locked: one writer at a time.
//
// Result codes: 0; 1005 a null handle or a missing argument; 1025 a value
// this library does not know (an opacity outside 0..255, a depth other than
// 8, 16 or 32, a colour-space type outside 1..8); 1016 a layer that has no
// pixels where pixels are needed.

#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNMask.h"

#include <cstdint>

struct ZNLayer;
typedef ZNLayer *ZNLayerRef;

// The blend mode of new layers.
constexpr uint32_t kZNLayerBlendNormal = 0x6E6F726D;  // 'norm'

// An empty layer: no name, empty bounds, RGB, 8 bits, no transparency,
// normal blend, opaque, visible.
ZNLayerRef ZNLayerCreate();
// name may be null (empty name). flag is recorded as the layer type. Null
// for a colour-space type or depth this library does not know.
ZNLayerRef ZNLayerCreateWithParams(CFStringRef name, int colorSpaceType, int depth, const ZNRect &bounds,
                                   int transparency, int flag);
// A copy with copies of the pixels and of the mask's pixels, a new id and
// the target flag cleared (the copy belongs to no document yet).
int ZNLayerCreateCopy(ZNLayerRef layer, ZNLayerRef *outLayer);
ZNLayerRef ZNLayerRetain(ZNLayerRef layer);
void ZNLayerRelease(ZNLayerRef layer);

// --- Attributes ----------------------------------------------------------

// Owned by the layer; an empty string for a layer without a name, null for
// a null layer.
CFStringRef ZNLayerGetName(ZNLayerRef layer);
// Copies the string; null clears the name.
int ZNLayerSetName(ZNLayerRef layer, CFStringRef name);

ZNRect ZNLayerGetBounds(ZNLayerRef layer);
int ZNLayerSetBounds(ZNLayerRef layer, const ZNRect &bounds);

// 0 for a null layer.
uint32_t ZNLayerGetBlend(ZNLayerRef layer);
int ZNLayerSetBlend(ZNLayerRef layer, uint32_t blend);

// 0 (clear) to 255 (opaque); 0 for a null layer.
int ZNLayerGetOpacity(ZNLayerRef layer);
int ZNLayerSetOpacity(ZNLayerRef layer, int opacity);

bool ZNLayerGetVisible(ZNLayerRef layer);
int ZNLayerSetVisible(ZNLayerRef layer, bool visible);

int ZNLayerGetColorSpaceType(ZNLayerRef layer);
int ZNLayerGetDepth(ZNLayerRef layer);
bool ZNLayerGetTransparency(ZNLayerRef layer);
// Whether images made for the layer get a transparency plane.
int ZNLayerSetTransparency(ZNLayerRef layer, int transparency);

// Unique within the process, never 0; 0 for a null layer.
uint32_t ZNLayerGetID(ZNLayerRef layer);
// The host editor's id of the layer this one mirrors; 0 until set.
uint32_t ZNLayerGetPSLayerID(ZNLayerRef layer);
int ZNLayerSetPSLayerID(ZNLayerRef layer, uint32_t layerID);
int ZNLayerGetLayerType(ZNLayerRef layer);
int ZNLayerSetLayerType(ZNLayerRef layer, int type);
// The layer the user works on. A document keeps at most one layer marked
// (ZNDocSetTargetLayer); setting the flag here directly does not unmark
// the document's other layers.
int ZNLayerGetTarget(ZNLayerRef layer);
int ZNLayerSetTarget(ZNLayerRef layer, int target);
// The document's bottom layer that holds the opaque background.
int ZNLayerGetBackground(ZNLayerRef layer);
int ZNLayerSetBackground(ZNLayerRef layer, int background);
// The layer's pixels are to start empty rather than be copied in.
int ZNLayerGetCreateEmpty(ZNLayerRef layer);
int ZNLayerSetCreateEmpty(ZNLayerRef layer, int createEmpty);

// --- Pixels --------------------------------------------------------------

// Owned by the layer; null when it has none.
ZNImageRef ZNLayerGetImage(ZNLayerRef layer);
// Retains the new image and releases the old one; null clears it. The
// layer's bounds are left as they are.
int ZNLayerSetImage(ZNLayerRef layer, ZNImageRef image);
// Gives the layer a new image over its bounds, in its colour-space type and
// depth, with a transparency plane when the layer has transparency; every
// sample 0. A layer with host-bridge channels gets a plane per channel
// instead (ZNDocHost.h). 1005 for empty bounds; image errors are passed up.
int ZNLayerCreateImage(ZNLayerRef layer);

// --- Mask ----------------------------------------------------------------

// Owned by the layer; null when it has none.
ZNMaskRef ZNLayerGetLayerMask(ZNLayerRef layer);
// A new mask over the layer's bounds whose one-plane image, in the layer's
// depth, shows everything (white). Replaces an earlier mask.
int ZNLayerCreateLayerMask(ZNLayerRef layer);
// A new mask holding image (retained), with the image's bounds. Replaces
// an earlier mask. 1005 for a null image or one with more than one plane.
int ZNLayerCreateLayerMask2(ZNLayerRef layer, ZNImageRef image);
// Drops the mask; 0 also when there was none.
int ZNLayerRemoveLayerMask(ZNLayerRef layer);

// --- Smart items ---------------------------------------------------------

// An array of CFData, one per item, owned by the layer; null when the layer
// has none.
CFArrayRef ZNLayerGetSmartItems(ZNLayerRef layer);
// Copies the array (the data are retained); null or an empty array clears
// the items. 1005 when a value is not CFData.
int ZNLayerSetSmartItems(ZNLayerRef layer, CFArrayRef items);
// The data of one item of ZNLayerGetSmartItems (the item itself); null
// for anything that is not CFData.
CFDataRef ZNLayerSmartItemGetData(CFTypeRef item);
