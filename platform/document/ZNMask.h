#pragma once

// A layer's mask: a one-plane image (white shows the layer, black hides
// it) with its own bounds, and an enabled flag. A mask belongs to its layer
// (ZNLayerCreateLayerMask, ZNLayerCreateLayerMask2, ZNLayerGetLayerMask) and
// goes with it; callers never retain or release one.
//
// Result codes: 0; 1005 a null handle.

#include "platform/core/ZNImage.h"

struct ZNMask;
typedef ZNMask *ZNMaskRef;

// The image is owned by the mask (not retained for the caller); null when
// the mask has none.
ZNImageRef ZNMaskGetImage(ZNMaskRef mask);
// Retains the new image and releases the old one; null clears it.
int ZNMaskSetImage(ZNMaskRef mask, ZNImageRef image);

// Empty for a null mask.
ZNRect ZNMaskGetBounds(ZNMaskRef mask);
int ZNMaskSetBounds(ZNMaskRef mask, const ZNRect &bounds);

// New masks are enabled; false for a null mask.
bool ZNMaskGetEnabled(ZNMaskRef mask);
int ZNMaskSetEnabled(ZNMaskRef mask, bool enabled);
