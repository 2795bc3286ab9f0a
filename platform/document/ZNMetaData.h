#pragma once

// Photo metadata of the document library: EXIF, IPTC and XMP values read
// from and written to files through exiv2, with XMP sidecars. Reference
// counted (atomically).
//
// A metadata object holds its own copy of the values; every function that
// touches a file opens it through exiv2 for that call only, so objects may
// be used from any thread (each object guards its values with a lock).
//
// Result codes: 0; 1001 the file or its folder cannot be written; 1003 the
// file is damaged (or holds no readable XMP); 1005 a null handle or URL;
// 1025 a file kind that the function does not handle; 1059 nothing at the
// path.
//
// CF rules: "Copy" and "Create" results belong to the caller (CFRelease);
// "Get" results belong to the metadata object.

#include "platform/corefoundation/CFBase.h"

#include <cstdint>

struct ZNImage;
struct ZNMetaData;
typedef ZNMetaData *ZNMetaDataRef;

// EXIF orientation: how the stored pixels are turned to be seen upright.
enum ZNMetaDataOrientation : int32_t {
    kZNMetaDataOrientationUnknown = 0,
    kZNMetaDataOrientationNormal = 1,
    kZNMetaDataOrientationFlipHorizontal = 2,
    kZNMetaDataOrientationRotate180 = 3,
    kZNMetaDataOrientationFlipVertical = 4,
    kZNMetaDataOrientationTranspose = 5,     // mirrored along the top-left to bottom-right diagonal
    kZNMetaDataOrientationRotate90CW = 6,
    kZNMetaDataOrientationTransverse = 7,    // mirrored along the top-right to bottom-left diagonal
    kZNMetaDataOrientationRotate90CCW = 8,
};

// A turn of the picture as it is seen: what the rotate commands apply and
// what ZNMetaDataCalcRotateDirection reports between two orientations.
enum : int32_t {
    kZNMetaDataRotateNone = 0,
    kZNMetaDataRotateCW = 2,
    kZNMetaDataRotateCCW = 3,
    kZNMetaDataRotate180 = 4,
    kZNMetaDataFlipHorizontal = 5,
    kZNMetaDataFlipVertical = 6,
    kZNMetaDataFlipTranspose = 7,
    kZNMetaDataFlipTransverse = 8,
};

// The like state of a photo.
enum ZNMetaDataUserFlags : int32_t {
    kZNMetaDataUserFlagNone = 0,
    kZNMetaDataUserFlagRejected = 2,
    kZNMetaDataUserFlagPicked = 4,
};

// Kinds of raw XMP packets kept beside the typed values. Kind 4 is the
// packet that goes into written files (embedded and sidecar): its
// properties are kept and the object's own values are laid over them.
enum : int32_t {
    kZNMetaDataRawXMPSource = 1,   // as read from the photo's file
    kZNMetaDataRawXMPForFile = 4,
};

// EXIF resolution units.
enum : int32_t {
    kZNMetaDataResolutionUnitNone = 1,
    kZNMetaDataResolutionUnitInch = 2,
    kZNMetaDataResolutionUnitCentimeter = 3,
};

struct ZNMetaDataExposure {
    double exposureTime = 0;   // seconds; 0 when unknown
    double fNumber = 0;
    int32_t iso = 0;
    double focalLength = 0;    // millimetres
    double exposureBias = 0;   // EV
    bool hasExposureBias = false;
};

// A capture time as the camera wrote it (its local time).
struct ZNMetaDataDateTime {
    int32_t year = 0, month = 0, day = 0;
    int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
};

ZNMetaDataRef ZNMetaDataCreate();
ZNMetaDataRef ZNMetaDataRetain(ZNMetaDataRef metaData);
void ZNMetaDataRelease(ZNMetaDataRef metaData);

// A new object with the same values (null for null).
ZNMetaDataRef ZNMetaDataCreateCopy(ZNMetaDataRef metaData);

// Reads the metadata of a photo file (JPEG, TIFF, PNG, WebP, HEIF, camera
// raws). *out gets a new object on success and null otherwise. A HEIF
// file's size is the one its EXIF orientation turns into the picture as
// seen (the container's own rotation and crop applied).
int ZNMetaDataCreateFromFile(CFURLRef fileURL, ZNMetaDataRef *out);

// Lays source's values over target's (a value source lacks is kept). Raw
// XMP packets of source replace those of the same kind.
int ZNMetaDataMerge(ZNMetaDataRef target, ZNMetaDataRef source);

// ---- Typed values -----------------------------------------------------------

CFStringRef ZNMetaDataGetMakeCopy(ZNMetaDataRef metaData);
CFStringRef ZNMetaDataGetModelCopy(ZNMetaDataRef metaData);
CFStringRef ZNMetaDataGetLensModelCopy(ZNMetaDataRef metaData);
void ZNMetaDataSetMake(ZNMetaDataRef metaData, CFStringRef make);
void ZNMetaDataSetModel(ZNMetaDataRef metaData, CFStringRef model);

// False when the object has none of the exposure values. EXIF values come
// first; an object without them (one a sidecar was read into) gives those of
// its XMP.
bool ZNMetaDataGetExposure(ZNMetaDataRef metaData, ZNMetaDataExposure *out);

// The capture time (the original's, else the digitised one, else the
// file's); false when there is none.
bool ZNMetaDataGetDateTime(ZNMetaDataRef metaData, ZNMetaDataDateTime *out);
// True when the capture time records its offset from UTC, in seconds.
bool ZNMetaDataGetDateTimeOffset(ZNMetaDataRef metaData, int32_t *outSeconds);
// Sets the capture time; offsetSeconds is recorded unless hasOffset is false.
void ZNMetaDataSetDateTime(ZNMetaDataRef metaData, const ZNMetaDataDateTime &dateTime, bool hasOffset,
                           int32_t offsetSeconds);

// Position in degrees (south and west negative), from EXIF or else from
// XMP; false without one.
// altitude (metres, may be null) is NaN when not recorded.
bool ZNMetaDataGetGPS(ZNMetaDataRef metaData, double *latitude, double *longitude, double *altitude);
// The position as text; format 0: "48.858222, 2.294500". Null without one.
CFStringRef ZNMetaDataGetGPSCopy(ZNMetaDataRef metaData, int32_t format);
void ZNMetaDataSetGPS(ZNMetaDataRef metaData, double latitude, double longitude);

// 0 (unknown) when none is recorded or the value is out of range.
ZNMetaDataOrientation ZNMetaDataGetOrientation(ZNMetaDataRef metaData);
void ZNMetaDataSetOrientation(ZNMetaDataRef metaData, ZNMetaDataOrientation orientation);

// Standard colour profile code (kZNColorProfileStandardSRGB or
// kZNColorProfileStandardAdobeRGB, see ZNColorProfile.h); 0 when the
// metadata names none. Setting another code (or 0) marks it uncalibrated.
uint32_t ZNMetaDataGetColorSpace(ZNMetaDataRef metaData);
void ZNMetaDataSetColorSpace(ZNMetaDataRef metaData, uint32_t standardCode);

// Stars 0..5, -1 for a rejected photo; 0 when none is recorded.
int32_t ZNMetaDataGetRating(ZNMetaDataRef metaData);
void ZNMetaDataSetRating(ZNMetaDataRef metaData, int32_t rating);

// The colour label name ("Red", ...); null when none. An empty or null
// label removes it.
CFStringRef ZNMetaDataGetLabelCopy(ZNMetaDataRef metaData);
void ZNMetaDataSetLabel(ZNMetaDataRef metaData, CFStringRef label);

// Flat keywords (strings); an empty array when none. Setting writes them
// to both XMP and IPTC.
CFArrayRef ZNMetaDataGetKeywordsCopy(ZNMetaDataRef metaData);
void ZNMetaDataSetKeywords(ZNMetaDataRef metaData, CFArrayRef keywords);
// Hierarchical keywords, each a path "Places|France|Paris".
CFArrayRef ZNMetaDataGetHierarchicalKeywordsCopy(ZNMetaDataRef metaData);
void ZNMetaDataSetHierarchicalKeywords(ZNMetaDataRef metaData, CFArrayRef keywords);

// Pixel size; false (and zeros) when unknown.
bool ZNMetaDataGetDimensions(ZNMetaDataRef metaData, int32_t *width, int32_t *height);
void ZNMetaDataSetDimensions(ZNMetaDataRef metaData, int32_t width, int32_t height);

// Pixels per resolution unit; false when not recorded.
bool ZNMetaDataGetResolution(ZNMetaDataRef metaData, double *x, double *y);
void ZNMetaDataSetResolution(ZNMetaDataRef metaData, double x, double y);
// An EXIF unit (2 when not recorded).
int32_t ZNMetaDataGetResolutionUnits(ZNMetaDataRef metaData);
void ZNMetaDataSetResolutionUnits(ZNMetaDataRef metaData, int32_t units);

// The export record written with an exported file (Base64 text), and the
// catalog id of the photo the file belongs to. Null removes the value.
void ZNMetaDataSetExportData(ZNMetaDataRef metaData, CFStringRef exportData);
CFStringRef ZNMetaDataGetExportDataCopy(ZNMetaDataRef metaData);
void ZNMetaDataSetCorvelRef(ZNMetaDataRef metaData, CFStringRef catalogGuid);
CFStringRef ZNMetaDataGetCorvelRefCopy(ZNMetaDataRef metaData);

// Any single value by its exiv2 key ("Exif.Image.Orientation",
// "Iptc.Application2.City", "Xmp.crs.IsMergedPanorama"). Form 1 gives the
// value as stored ("6"), form 2 as read by people ("right, top"; the first
// entry of a list). False when the object has no such value; otherwise
// *outValue gets a new reference.
enum : int32_t {
    kZNMetaDataValueStored = 1,
    kZNMetaDataValueText = 2,
};
extern const char *const kZNMetaDataIsMergedPanorama;
bool ZNMetaDataGetStringValue(ZNMetaDataRef metaData, const char *key, int32_t form, CFStringRef *outValue);

// Every value as text, one "key: value" line each (EXIF, then IPTC, then
// XMP), in the form of ZNMetaDataGetStringValue; for logs and diagnostics.
CFStringRef ZNMetaDataShowCopy(ZNMetaDataRef metaData, int32_t form);

// ---- Smart-photo settings -------------------------------------------------------
// The edit settings a smart photo's TIFF or JPEG carries in its XMP (our
// own namespace): the settings archive, its version text and its date
// (seconds since 2001-01-01 UTC). The image writer puts them there for a
// smart-photo document and the reader moves them back into the document's
// photo settings. False when the values hold none, or they are damaged;
// *outData and *outVersion (each may be null) get new references.
bool ZNMetaDataCopySmartPhotoSettings(ZNMetaDataRef metaData, CFDataRef *outData, CFStringRef *outVersion,
                                      double *outModified);
void ZNMetaDataRemoveSmartPhotoSettings(ZNMetaDataRef metaData);

// ---- XMP packets --------------------------------------------------------------

// Keeps a raw XMP packet of a kind (a null packet removes it). 1003 when
// the packet is not XMP.
int ZNMetaDataSetRawXMP(ZNMetaDataRef metaData, CFDataRef xmp, int32_t kind);
// The packet of that kind, owned by the object; null when there is none.
CFDataRef ZNMetaDataGetRawXMP(ZNMetaDataRef metaData, int32_t kind);
// Generates the XMP packet of the object's own values; *outXMP gets a new
// reference.
int ZNMetaDataGetXMP(ZNMetaDataRef metaData, CFDataRef *outXMP);
// The packet prepared for saving (raw XMP of kind 4), owned by the object;
// null when none was prepared.
CFDataRef ZNMetaDataGetXMPForSave(ZNMetaDataRef metaData);
// Lays the object's values over the properties of xmp; *outMerged gets the
// merged packet (a new reference). 1003 when xmp is not XMP.
int ZNMetaDataMergeXMP(ZNMetaDataRef metaData, CFDataRef xmp, CFDataRef *outMerged);

// ---- Values handed over as dictionaries --------------------------------------

// Kinds of dictionaries ZNMetaDataLoadCFDictionary takes. Each holds the
// properties of one XMP namespace under their names in it: strings,
// numbers, booleans and dates as values, arrays as lists (of the kind the
// property is known to be; unordered otherwise), dictionaries as
// structures ({"Rating": 4, "Label": "Red"}, {"City": "Paris"},
// {"hierarchicalSubject": ["Places|France"]}).
enum : int32_t {
    kZNMetaDataDictionaryExif = 2,        // exif: camera values
    kZNMetaDataDictionaryIptc = 5,        // Iptc4xmpCore: the IPTC core
    kZNMetaDataDictionaryXmp = 7,         // xmp: rating, label, dates
    kZNMetaDataDictionaryPhotoshop = 8,   // photoshop: place, credit, headline
    kZNMetaDataDictionaryLightroom = 10,  // lr: keyword hierarchy
};
// Lays the dictionary's properties over the object's XMP values (each
// property replaces the one of the same name). Names that are not XML names
// and values without a text form (data) are skipped. 1005 for a null
// handle or a value that is no dictionary, 1025 for another kind.
int ZNMetaDataLoadCFDictionary(ZNMetaDataRef metaData, CFDictionaryRef dictionary, int32_t kind);

// ---- Thumbnail --------------------------------------------------------------------

// The thumbnail that files written with these values carry as their EXIF
// thumbnail (a JPEG of at most 160 pixels a side; a larger image is scaled
// down with its aspect kept). An 8- or 16-bit grey or RGB image; its
// transparency is dropped. A null image removes it. 1025 for another kind
// of image. Copies and merges carry it along.
int ZNMetaDataSetThumbnail(ZNMetaDataRef metaData, ZNImage *thumbnail);

// ---- Orientation arithmetic ---------------------------------------------------

// The orientation after turning a picture of this orientation by direction
// (0 is taken as 1; an unknown direction leaves it unchanged).
ZNMetaDataOrientation ZNMetaDataCalculateOrientation(ZNMetaDataOrientation orientation, int32_t direction);
// The turn that brings a picture from orientation `from` to `to` (0 is taken
// as 1).
int32_t ZNMetaDataCalcRotateDirection(ZNMetaDataOrientation from, ZNMetaDataOrientation to);

// ---- Sidecars and files ---------------------------------------------------------

// The XMP sidecar of a photo: its folder, its base name, ".xmp".
CFURLRef ZNMetaDataCreateSidecarURLForImage(CFURLRef imageURL);

// Writes the object's XMP to the sidecar at sidecarURL, keeping the
// properties an existing sidecar has that the object does not set. The
// photo's suffix (may be null) is recorded in the sidecar. The file is
// replaced atomically and only when its content changes; *outWritten (may
// be null) tells whether it was.
int ZNMetaDataWriteXMPSidecar2(ZNMetaDataRef metaData, CFURLRef sidecarURL, CFStringRef imageSuffix,
                               uint32_t options, bool *outWritten = nullptr);
// Lays the sidecar's XMP over the object's values.
int ZNMetaDataReadXMPSidecar(ZNMetaDataRef metaData, CFURLRef sidecarURL);
// The same for the sidecar of a photo; a photo without one gives 0 and
// *outFound false.
int ZNMetaDataReadXMPSidecarForImage(ZNMetaDataRef metaData, CFURLRef imageURL, uint32_t options,
                                     bool *outFound);
// Deletes the photo's sidecar; 0 also when there is none.
int ZNMetaDataRemoveXMPSidecarForImage(CFURLRef imageURL);

// After a sidecar was read over a file's metadata: the sidecar's keyword
// hierarchy wins, and the flat keywords (XMP and IPTC) follow it — the
// words that only the replaced hierarchy had are dropped, those of the
// winning hierarchy are added.
int ZNMetaDataReconcile(ZNMetaDataRef metaData);

// Writes the object's values into an existing JPEG in place; the pixels are
// not touched. The new file is made beside the old one and renamed over it,
// so a failure leaves the old file as it was.
int ZNMetaDataWriteJpeg(CFURLRef fileURL, ZNMetaDataRef metaData, uint32_t options);

// Lays an XMP packet over the XMP of a DNG (or other TIFF-structured file)
// in place, replacing the file the same way. 1003 when xmp is not XMP.
int ZNMetaDataMergeDng(CFURLRef fileURL, CFDataRef xmp);

// ---- Colour labels ----------------------------------------------------------------

// The colour shown for a colour label name ("Red", "Yellow", "Green",
// "Blue", "Purple", any case), components 0-255. 1025 for another name.
int ZNMetaDataGetColorFromString(CFStringRef name, int32_t *red, int32_t *green, int32_t *blue, int32_t *alpha);
