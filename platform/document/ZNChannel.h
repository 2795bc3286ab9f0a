#pragma once

// Channels of the host bridge: the description of one plane of a host
// editor's document as it crosses to the application and back. A channel
// has bounds, the host's channel type, a depth (8, 16 or 32), a kind
// (kZNChannelType*), an index within its layer or group, a name, a target
// flag, an external id ("Image-0", "Transparency-3", ...), the tile size the
// host works in, and a changed ("dirty") mark that tells the write-back
// which planes to send. Channels hold no pixels: the image of their layer,
// mask, alpha group or selection holds one plane per channel, in the
// channels' order.
//
// Channels are reference counted (atomically); Create functions hand out
// one reference. What Get functions hand out is owned by the channel.
// Attributes are not locked: one writer at a time.
//
// Result codes: 0; 1005 a null handle or a missing argument; 1025 a depth
// or kind this library does not know; 1003 a malformed information
// dictionary; 1025 a dictionary written by another version of the bridge.

#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFBase.h"

#include <cstdint>

struct ZNChannel;
typedef ZNChannel *ZNChannelRef;

// Kinds of channels, and the external id each is named with.
enum : int {
    kZNChannelTypeColor = 1,         // "Image-%d"
    kZNChannelTypeAlpha = 2,         // "Alpha-%d"
    kZNChannelTypeLayerMask = 3,     // "LayerMask-%d"
    kZNChannelTypeTransparency = 4,  // "Transparency-%d"
    kZNChannelTypeSelection = 5,     // "Selection-%d"
    kZNChannelTypeNewSelection = 6,  // "NewSelection-%d"
};

// Host channel types this library gives channels it makes itself.
enum : int {
    kZNChannelPSTypeTransparency = 16,
    kZNChannelPSTypeLayerMask = 17,
    kZNChannelPSTypeSelectionMask = 19,
};

// Callbacks for CF arrays of channels: the array retains and releases its
// channels.
extern const CFArrayCallBacks kZNChannelArrayCallBacks;
// A new empty mutable array with those callbacks (the caller releases it).
CFMutableArrayRef ZNChannelCreateArray();

// A channel with empty bounds, host type 0, 8 bits, kind 1, index 0, no
// name, no external id, no tile size, not target, not changed.
ZNChannelRef ZNChannelCreate();
// A copy of every attribute.
int ZNChannelCreateCopy(ZNChannelRef channel, ZNChannelRef *outChannel);
// From a dictionary that ZNChannelGetInfoCopy made, possibly in another
// process: every key is type- and range-checked; unknown keys are ignored.
int ZNChannelCreateWithInfo(CFDictionaryRef info, ZNChannelRef *outChannel);
int ZNChannelGetInfoCopy(ZNChannelRef channel, CFDictionaryRef *outInfo);
ZNChannelRef ZNChannelRetain(ZNChannelRef channel);
void ZNChannelRelease(ZNChannelRef channel);

// The external id of a kind and index ("Image-2"); null for a kind outside
// 1..6. The caller releases it.
CFStringRef ZNChannelCreateExternalID(int type, int index);

// Getters give empty or zero values for a null channel.
ZNRect ZNChannelGetBounds(ZNChannelRef channel);
int ZNChannelSetBounds(ZNChannelRef channel, const ZNRect &bounds);
int ZNChannelGetPSType(ZNChannelRef channel);
int ZNChannelSetPSType(ZNChannelRef channel, int psType);
int ZNChannelGetDepth(ZNChannelRef channel);
int ZNChannelSetDepth(ZNChannelRef channel, int depth);
int ZNChannelGetType(ZNChannelRef channel);
int ZNChannelSetType(ZNChannelRef channel, int type);
int ZNChannelGetIndex(ZNChannelRef channel);
int ZNChannelSetIndex(ZNChannelRef channel, int index);
// Owned by the channel; null when it has none. The setter copies (null
// clears).
CFStringRef ZNChannelGetName(ZNChannelRef channel);
int ZNChannelSetName(ZNChannelRef channel, CFStringRef name);
bool ZNChannelGetTarget(ZNChannelRef channel);
int ZNChannelSetTarget(ZNChannelRef channel, bool target);
CFStringRef ZNChannelGetExternalID(ZNChannelRef channel);
int ZNChannelSetExternalID(ZNChannelRef channel, CFStringRef externalID);
int32_t ZNChannelGetTileWidth(ZNChannelRef channel);
int32_t ZNChannelGetTileHeight(ZNChannelRef channel);
int ZNChannelSetTileSize(ZNChannelRef channel, int32_t width, int32_t height);
bool ZNChannelGetDirty(ZNChannelRef channel);
int ZNChannelSetDirty(ZNChannelRef channel, bool dirty);
