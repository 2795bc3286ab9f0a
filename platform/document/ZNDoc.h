#pragma once

// Documents of the document library: what a photo file holds once read, or
// what is about to be written. A document has bounds, a depth (8, 16 or 32
// bits), a colour-space type (kZNImageModel*: 2 RGB, 3 CMYK, ...), a plane
// count, a colour profile, metadata, a resolution (density x and y with a
// unit), a composite image, a list of previews, a thumbnail, photo
// settings, a path (a file URL), a name, a status, options, and its layers,
// bottom first.
//
// Documents are reference counted (atomically). Create and Copy functions
// hand out one reference for the caller. Everything a Get function hands
// out (images, layers, masks, the profile, metadata, strings, URLs) is
// owned by the document and not retained: it stays valid while the
// document holds it, which a later Set, Rotate or RemoveTransparency may
// end. Setters retain (or copy) what they take. Attributes are not locked:
// one writer at a time.
//
// Result codes: 0; 1005 a null handle or a missing argument; 1016 a layer
// index out of range, or something asked for that the document does not
// have; 1025 a value this library does not know (depth, colour-space type,
// density unit, rotation, image kind); image errors are passed up.
// Getters give null, 0 or empty values for a null document.

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMetaData.h"

#include <cstdint>

struct ZNDoc;
typedef ZNDoc *ZNDocRef;

// Stored photo settings: the settings archive (CF data), the settings
// version it was written with and when it was last changed (seconds since
// 2001-01-01 UTC). Reference counted (atomically).
struct ZNDocPhotoSettings;
typedef ZNDocPhotoSettings *ZNDocPhotoSettingsRef;

// Document status bits.
enum : int {
    // The document holds elements (such as text or adjustment layers) that
    // this library cannot write back.
    kZNDocStatusUnwritableElements = 1,
};

// Rotations of ZNDocRotate.
enum : int {
    kZNDocRotateNone = 1,
    kZNDocRotate90CW = 2,
    kZNDocRotate90CCW = 3,
    kZNDocRotate180 = 4,
};

// Density units.
enum : int {
    kZNDocDensityUnitNone = 0,
    kZNDocDensityUnitInch = 1,
    kZNDocDensityUnitCentimeter = 2,
};

// Kinds of ZNDocGetImage (the host bridge's item types, ZNDocHost.h, add
// 2 selection, 3 new selection and 4 alpha group).
enum : int {
    kZNDocImageLayer = 1,
    kZNDocImageLayerMask = 5,
};

// --- Making documents ------------------------------------------------------

// An empty document: no bounds, RGB, 8 bits, 3 planes, 72 pixels per inch.
ZNDocRef ZNDocCreate();
// Null for a depth, colour-space type, plane count (1..5) or density unit
// this library does not know.
ZNDocRef ZNDocCreateWithParams(const ZNRect &bounds, int colorSpaceType, int depth, int planes, int densityUnit,
                               double densityX, double densityY);
// Everything copied: layers (with their own pixels), composite, previews
// and thumbnail as new images; profile, metadata and settings shared
// (retained).
int ZNDocCreateCopy(ZNDocRef doc, ZNDocRef *outDoc);
// A document like doc (bounds, format, resolution, profile, metadata,
// path, name) without layers or images.
int ZNDocCreateEmptyLayerDoc(ZNDocRef doc, ZNDocRef *outDoc);
// A copy whose images are all in the document's depth. With flatten, its
// only layer holds the composite (or, without one, the first layer's
// image) and spans the document.
int ZNDocCreateNormalizedDoc(ZNDocRef doc, bool flatten, ZNDocRef *outDoc);
// A copy scaled by scale (0 < scale <= 1; 1005 otherwise): bounds, layers,
// masks and composite; previews and thumbnail are kept as they are. Marked
// as a scaled proxy.
int ZNDocCreateProxyDoc(ZNDocRef doc, float scale, ZNDocRef *outDoc);
// A smart-photo document: one layer and the composite both holding
// composite, the settings, profile, the native document as its child
// (retained; its metadata, resolution, path and name are taken over).
int ZNDocCreateSmartPhotoDoc(ZNDocRef nativeDoc, ZNDocPhotoSettingsRef settings, ZNImageRef composite,
                             ZNColorProfileRef profile, ZNDocRef *outDoc);

ZNDocRef ZNDocRetain(ZNDocRef doc);
void ZNDocRelease(ZNDocRef doc);
// Recorded only; the per-object use log is left out.
void ZNDocSetLogObjectUse(bool enabled);

// --- Format and resolution ------------------------------------------------

ZNRect ZNDocGetBounds(ZNDocRef doc);
int ZNDocSetBounds(ZNDocRef doc, const ZNRect &bounds);
int ZNDocGetDepth(ZNDocRef doc);
int ZNDocGetColorSpaceType(ZNDocRef doc);
// Planes of the document's pixels, transparency included; bytes of one
// sample (depth / 8).
int ZNDocGetImagePlanes(ZNDocRef doc);
int ZNDocGetPlaneBytes(ZNDocRef doc);
// The depth of the file the document was read from (the depth until set).
int ZNDocGetOriginalDepth(ZNDocRef doc);
int ZNDocSetOriginalDepth(ZNDocRef doc, int depth);
// Writer options (2: write 8 bits). The host bridge keeps its transfer
// option here (ZNDocHost.h), which may raise a rebuilt document's depth.
int ZNDocGetOptions(ZNDocRef doc);
int ZNDocSetOptions(ZNDocRef doc, int options);

double ZNDocGetDensityX(ZNDocRef doc);
double ZNDocGetDensityY(ZNDocRef doc);
int ZNDocGetDensityUnit(ZNDocRef doc);
int ZNDocSetDensityX(ZNDocRef doc, double density);
int ZNDocSetDensityY(ZNDocRef doc, double density);
int ZNDocSetDensityUnit(ZNDocRef doc, int unit);
// The units the document's size is shown in (recorded).
int ZNDocGetSizeUnitX(ZNDocRef doc);
int ZNDocGetSizeUnitY(ZNDocRef doc);
int ZNDocSetSizeUnitX(ZNDocRef doc, int unit);
int ZNDocSetSizeUnitY(ZNDocRef doc, int unit);

ZNColorProfileRef ZNDocGetColorProfile(ZNDocRef doc);
int ZNDocSetColorProfile(ZNDocRef doc, ZNColorProfileRef profile);
ZNMetaDataRef ZNDocGetMetaData(ZNDocRef doc);
int ZNDocSetMetaData(ZNDocRef doc, ZNMetaDataRef metaData);

// --- Identity and state -----------------------------------------------------

// A file URL; null when the document has no path.
CFURLRef ZNDocGetPath(ZNDocRef doc);
int ZNDocSetPath(ZNDocRef doc, CFURLRef path);
// Null when the document has no name.
CFStringRef ZNDocGetName(ZNDocRef doc);
int ZNDocSetName(ZNDocRef doc, CFStringRef name);
// kZNDocStatus* bits.
int ZNDocGetStatus(ZNDocRef doc);
int ZNDocSetStatus(ZNDocRef doc, int status);

bool ZNDocGetLensCorrectionBurned(ZNDocRef doc);
int ZNDocSetLensCorrectionBurned(ZNDocRef doc, bool burned);
// The document is a native layered document of this program.
bool ZNDocGetZNPhoto(ZNDocRef doc);
int ZNDocSetZNPhoto(ZNDocRef doc, bool isZNPhoto);
// The document carries its edit settings and an edited composite.
bool ZNDocGetSmartPhoto(ZNDocRef doc);
int ZNDocSetSmartPhoto(ZNDocRef doc, bool isSmartPhoto);
// The document is a reduced copy (ZNDocCreateProxyDoc, or a native
// document written from one).
bool ZNDocGetScaledProxy(ZNDocRef doc);
int ZNDocSetScaledProxy(ZNDocRef doc, bool isScaledProxy);
// A smart-photo document's native document; null for others.
ZNDocRef ZNDocGetChildDoc(ZNDocRef doc);

// The raw sensor data of a raw photo, attached by the raw engine when it
// decodes the file; 1016 (and null) for a document without them. Owned by
// the document.
struct ZNDocRawData;
typedef ZNDocRawData *ZNDocRawDataRef;
int ZNDocGetRawData(ZNDocRef doc, ZNDocRawDataRef *outRawData);
// Hands raw data to the document, which calls release (may be null) once
// when no document holds them any more (copies share them). Null data
// removes them.
int ZNDocSetRawData(ZNDocRef doc, ZNDocRawDataRef rawData, void (*release)(ZNDocRawDataRef));

// The bytes of the raw file the document was developed from, which a
// native document carries along (stored exactly as given); null when the
// document has none. Owned by the document; the setter retains (null
// removes them), copies share them.
CFDataRef ZNDocGetOriginalRawBytes(ZNDocRef doc);
int ZNDocSetOriginalRawBytes(ZNDocRef doc, CFDataRef bytes);

// --- Photo settings ----------------------------------------------------------

ZNDocPhotoSettingsRef ZNDocPhotoSettingsCreate(CFDataRef data, CFStringRef version, double modified);
ZNDocPhotoSettingsRef ZNDocPhotoSettingsRetain(ZNDocPhotoSettingsRef settings);
void ZNDocPhotoSettingsRelease(ZNDocPhotoSettingsRef settings);
// Owned by the settings.
CFDataRef ZNDocPhotoSettingsGetData(ZNDocPhotoSettingsRef settings);
CFStringRef ZNDocPhotoSettingsGetVersion(ZNDocPhotoSettingsRef settings);
double ZNDocPhotoSettingsGetModified(ZNDocPhotoSettingsRef settings);

ZNDocPhotoSettingsRef ZNDocGetPhotoSettings(ZNDocRef doc);
int ZNDocSetPhotoSettings(ZNDocRef doc, ZNDocPhotoSettingsRef settings);

// --- Images ------------------------------------------------------------------

ZNImageRef ZNDocGetCompositeImage(ZNDocRef doc);
int ZNDocSetCompositeImage(ZNDocRef doc, ZNImageRef image);
// The composite, or without one the first (bottom) layer's image.
ZNImageRef ZNDocGetCompositeOrFirstLayerImage(ZNDocRef doc);
ZNImageRef ZNDocGetThumbnail(ZNDocRef doc);
int ZNDocSetThumbnail(ZNDocRef doc, ZNImageRef image);

// Previews: reduced images that came with the file, in the order added.
CFIndex ZNDocGetPreviewCount(ZNDocRef doc);
ZNImageRef ZNDocGetPreviewAtIndex(ZNDocRef doc, CFIndex index);
int ZNDocAddPreview(ZNDocRef doc, ZNImageRef image);
int ZNDocRemoveAllPreviews(ZNDocRef doc);

// The largest (by pixel count) of the composite, the previews and the first
// layer's image; on a tie the earlier of that order. Null without any.
ZNImageRef ZNDocGetBestPreview(ZNDocRef doc);
// Bytes that the composite, the layers' images and the masks' images take
// unpacked: width x height x planes x bytes per sample of each.
int64_t ZNDocGetUncompressedSize(ZNDocRef doc);
// kind kZNDocImageLayer: the image of the layer with layerID (0: the target
// layer); kZNDocImageLayerMask: its mask's image; the selection's, new
// selection's and alpha group's image for kinds 2, 3 and 4 (layerID
// ignored). Null for an unknown kind, a missing layer, or when there is
// none.
ZNImageRef ZNDocGetImage(ZNDocRef doc, int kind, uint32_t layerID);

// Turns the whole document (bounds, composite, previews, thumbnail, layers
// and masks with their bounds) by rotation (kZNDocRotate*). Layer and mask
// bounds turn within the document's bounds; a document turned a quarter has
// width and height swapped.
int ZNDocRotate(ZNDocRef doc, int rotation);
// Drops the transparency plane of the composite and of every layer image
// (previews keep theirs) and of the document's plane count.
int ZNDocRemoveTransparency(ZNDocRef doc);

// --- Layers (index 0 is the bottom layer) --------------------------------------

CFIndex ZNDocGetLayerCount(ZNDocRef doc);
ZNLayerRef ZNDocGetLayerAtIndex(ZNDocRef doc, CFIndex index);
// -1 when the layer is not in the document.
CFIndex ZNDocGetIndexOfLayer(ZNDocRef doc, ZNLayerRef layer);
ZNLayerRef ZNDocGetLayerWithID(ZNDocRef doc, uint32_t layerID);
ZNLayerRef ZNDocGetLayerWithPSID(ZNDocRef doc, uint32_t psLayerID);
// The layers bottom first, in an array owned by the document and refilled
// by each call (valid until the next call or change of layers; not for
// callers on several threads at once). Its values are ZNLayerRef, not
// retained by the array.
CFArrayRef ZNDocGetLayers(ZNDocRef doc);
// Retains layer and inserts it at index (0 .. count; -1 appends). flag is
// reserved (0). 1005 when the layer is already in the document.
int ZNDocAddLayer(ZNDocRef doc, ZNLayerRef layer, CFIndex index, int flag);
// A new visible layer in the document's colour-space type and depth,
// inserted as ZNDocAddLayer does; owned by the document (not retained for
// the caller). background marks the document's opaque bottom layer
// (ZNLayerGetBackground); flag is recorded as the layer type. Null on
// failure.
ZNLayerRef ZNDocAddLayerParams(ZNDocRef doc, CFStringRef name, const ZNRect &bounds, int background,
                               int transparency, int flag, CFIndex index);
int ZNDocRemoveLayerAtIndex(ZNDocRef doc, CFIndex index);
// The marked layer (ZNLayerSetTarget); null when none is.
ZNLayerRef ZNDocGetTargetLayer(ZNDocRef doc);
// Marks layer and unmarks every other; null unmarks all. 1016 when the
// layer is not in the document.
int ZNDocSetTargetLayer(ZNDocRef doc, ZNLayerRef layer);
