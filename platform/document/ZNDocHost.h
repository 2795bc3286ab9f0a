#pragma once

// The host bridge's part of the document model: what the filter plug-in
// records of a host editor's document and what the application rebuilds of
// it. Beside ZNDoc.h and ZNLayer.h it adds
// - to documents: the host's image mode, the selection-document flag, the
//   selection, new selection and alpha group, the filter rectangle and
//   have-mask flag, the selection path and its treatment, and the input and
//   output tile sizes that pixels cross the connection in;
// - to layers: their channels (colour channels, then transparency), from
//   which their images are made, and their mask's channel;
// - the information dictionary (ZNDocInfoKeys.h) that describes all of it
//   without pixels, and the skeleton rebuilt from one.
//
// A document is used by one thread at a time (the proxy document's, or the
// host's); the model takes no locks of its own.
//
// Result codes: 0; 1005 a null handle or a missing argument; 1016 a layer
// that has no pixels where pixels are needed; 1025 a value this library
// does not know, or an information dictionary of another version; 1003 a
// malformed information dictionary; image errors are passed up.

#include "platform/document/ZNChannel.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNSelection.h"

// Item types of ZNDocGetImage and ZNDocGetChannels (and of the bridge's
// image transactions).
enum : int {
    kZNDocItemLayerImage = 1,  // = kZNDocImageLayer
    kZNDocItemSelection = 2,
    kZNDocItemNewSelection = 3,
    kZNDocItemAlphaGroup = 4,
    kZNDocItemLayerMask = 5,  // = kZNDocImageLayerMask
};

// Layer types of the bridge's layers (ZNLayerSetLayerType).
enum : int {
    kZNLayerTypeAbove = 1,
    kZNLayerTypeBelow = 2,
    kZNLayerTypeTarget = 3,
};

// Transfer options, kept in the document's options (ZNDocGetOptions): how
// the host's samples relate to the document's.
enum : int {
    kZNDocTransferNone = 0,
    kZNDocTransferHost16 = 1,  // 16-bit host samples on the host's 0..32768 scale
    kZNDocTransfer8To16 = 2,   // an 8-bit host document edited at 16 bits
    kZNDocTransfer16 = 3,      // 16-bit host samples on the full scale
};

// --- Documents ------------------------------------------------------------------

// The host's image mode. Setting it also sets the document's depth, colour
// planes and colour-space type from the mode: 1 grayscale, 3 RGB, 4 CMYK,
// 8 duotone, 9 Lab in 8 bits; 10 grayscale, 11 RGB, 12 Lab, 13 CMYK,
// 15 duotone in 16 bits; 16 RGB and 17 grayscale in 32 bits; bitmap,
// indexed and multichannel keep their model; anything else counts as 8-bit
// RGB. -1 until set; modes outside 0..65535 are 1025.
int ZNDocGetImageMode(ZNDocRef doc);
int ZNDocSetImageMode(ZNDocRef doc, int mode);
// The depth, colour planes and colour model (kZNImageModel*, 0 for none)
// of a host image mode, as listed above.
void ZNDocImageModeGetFormat(int mode, int *outDepth, int *outPlanes, int *outModel);

// The document stands for a selection only (its bounds are the selection's).
bool ZNDocGetSelectionDoc(ZNDocRef doc);
int ZNDocSetSelectionDoc(ZNDocRef doc, bool selectionDoc);

// Owned by the document (not retained for the caller); setters retain,
// null removes.
ZNSelectionRef ZNDocGetSelection(ZNDocRef doc);
int ZNDocSetSelection(ZNDocRef doc, ZNSelectionRef selection);
ZNSelectionRef ZNDocGetNewSelection(ZNDocRef doc);
int ZNDocSetNewSelection(ZNDocRef doc, ZNSelectionRef selection);
ZNAlphaRef ZNDocGetAlphaGroup(ZNDocRef doc);
int ZNDocSetAlphaGroup(ZNDocRef doc, ZNAlphaRef alpha);

// The rectangle the host asks a filter to work on, and whether the host
// masks the result.
ZNRect ZNDocGetFilterRect(ZNDocRef doc);
int ZNDocSetFilterRect(ZNDocRef doc, const ZNRect &rect);
bool ZNDocGetHaveMask(ZNDocRef doc);
int ZNDocSetHaveMask(ZNDocRef doc, bool haveMask);

// The selection path in the host's own form (kept exactly as given; the
// setter retains, null removes) and what the host is to do with it.
CFDataRef ZNDocGetSelectionPath(ZNDocRef doc);
int ZNDocSetSelectionPath(ZNDocRef doc, CFDataRef path);
int32_t ZNDocGetSelectionPathTreatment(ZNDocRef doc);
int ZNDocSetSelectionPathTreatment(ZNDocRef doc, int32_t treatment);

// Tiles pixels are read from the host in (input) and written back in
// (output); 0 until set. Sizes outside 1..kZNDocInfoMaxTileSide are 1025.
int32_t ZNDocGetInTileWidth(ZNDocRef doc);
int32_t ZNDocGetInTileHeight(ZNDocRef doc);
int32_t ZNDocGetOutTileWidth(ZNDocRef doc);
int32_t ZNDocGetOutTileHeight(ZNDocRef doc);
int ZNDocSetInTileWidth(ZNDocRef doc, int32_t width);
int ZNDocSetInTileHeight(ZNDocRef doc, int32_t height);
int ZNDocSetOutTileWidth(ZNDocRef doc, int32_t width);
int ZNDocSetOutTileHeight(ZNDocRef doc, int32_t height);

// The transfer option (kZNDocTransfer*): the low two bits of the options.
int ZNDocGetTransferOption(ZNDocRef doc);
// The conversion flags of ZNImageSetImageTile2 (reading from the host) and
// ZNImageGetImageTile2 (writing to it) for the transfer option: 32 and 16
// for kZNDocTransfer8To16, 1 and 2 for kZNDocTransferHost16, else 0.
int ZNDocGetTileConversionFlags(ZNDocRef doc, bool forWrite);

// The channels of the object ZNDocGetImage (ZNDoc.h) gives the image of,
// for the same item type (kZNDocItem*) and layer id; null where it gives
// null. Owned by the document's objects.
CFArrayRef ZNDocGetChannels(ZNDocRef doc, int itemType, uint32_t layerID);

// A dictionary describing the document without pixels (ZNDocInfoKeys.h):
// bounds, depth, colour space, planes, image mode, options, tile sizes,
// flags, name, resolution, filter rectangle, selection path and treatment,
// the layers bottom first with their ids, host ids, names, types, target
// flags, bounds, channels and masks, the alpha group, the selection and the
// new selection. 1005 for a null document.
int ZNDocGetInfoCopy(ZNDocRef doc, CFDictionaryRef *outInfo);
// The skeleton described by info: every object with its channels, no
// pixels (create them with ZNLayerCreateImage, ZNAlphaCreateImage and
// ZNSelectionCreateImage). info usually comes from another process: every
// key is type- and range-checked, sides above kZNDocInfoMaxSide, pixels
// beyond kZNDocInfoMaxTotalBytes, duplicate or zero layer ids and channel
// counts above the limits are refused with 1003 and no document; unknown
// keys are ignored; another version is 1025.
//
// A rebuilt document of 8 bits whose options are then set to the transfer
// option kZNDocTransfer8To16 works at 16 bits: ZNDocSetOptions raises its
// depth and the depth its layers, masks, alpha group and selections make
// images in to 16 (their channels keep the host's 8, the original depth
// stays 8).
int ZNDocCreateWithInfo(CFDictionaryRef info, ZNDocRef *outDoc);

// --- Layers -----------------------------------------------------------------------

// The colour and transparency channels, in the host's order; owned by the
// layer, never null for a layer.
CFArrayRef ZNLayerGetChannels(ZNLayerRef layer);
// Appends channels (an array of ZNChannelRef; the layer retains them).
// Layer-mask channels go to the layer's mask (kept until it has one). The
// first channels added give a layer without bounds their bounds and the
// layer its depth; a transparency channel gives it transparency. 1025 for
// a channel of another kind.
int ZNLayerAddChannels(ZNLayerRef layer, CFArrayRef channels);
// Appends one channel of kind type and host channel type psType over the
// layer's bounds in its depth, indexed after the others and named by its
// external id, in the tile size of the layer's first channel.
// (layer, kZNChannelTypeTransparency, kZNChannelPSTypeTransparency) gives
// the layer a transparency channel.
int ZNLayerAddChannelParams(ZNLayerRef layer, int type, int psType);
// With channels, ZNLayerCreateImage makes one plane per channel (the
// transparency channel last) in the layer's depth over its bounds, and an
// image for a mask that has none. ZNLayerUpdateImage fits the image to the
// channels after some were added: the pixels stay, new planes are fully
// opaque (1.0); 1016 for a layer without image.
int ZNLayerUpdateImage(ZNLayerRef layer);
// Owned by the mask, never null for a mask.
CFArrayRef ZNMaskGetChannels(ZNMaskRef mask);
