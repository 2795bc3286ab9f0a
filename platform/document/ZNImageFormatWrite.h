#pragma once

// Writing documents to image files, thumbnails of images, and the list of
// formats the library knows (their names, types and extensions).
//
// File types (the ids every caller passes around): 2 JPEG, 3 TIFF, 4 PSD,
// 6 JPEG 2000, 7 large PSD, 8 PNG, 9 DNG, 10 native layered document,
// 11 HEIC, 13 JPEG XL. This library writes JPEG, TIFF, PNG and the native
// layered document (10; its container and codecs: ZNDocNative.h).
// JPEG 2000, HEIC, JPEG XL and linear DNG: ZNImageFormatExportPrivate.h
// (quality as the options' JPEG quality, 100 lossless where the format
// has it; the options' thread count reaches the codecs).
//
// Result codes: 0; 1001 the file or its folder cannot be written; 112 the
// disk (or the user's quota) is full; 1005 a null handle or a document
// without pixels; 1007 cancelled through the progress; 1025 a file type
// this library does not write; 1029 pixels too large for the format;
// 1002 a failure of a codec.

#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatType.h"

// TIFF compression of ZNImageFormatOptionsSetCompressType; anything else
// writes uncompressed.
enum ZNImageFormatCompressType : int {
    kZNImageFormatCompressNone = 0,
    kZNImageFormatCompressDeflate = 204,
    kZNImageFormatCompressLZW = 205,
};

// Writes doc to exactly fileURL in the format of fileType (the URL's
// extension plays no part). The pixels are the document's composite, or
// without one its first layer's image. JPEG is written in 8 bits without
// transparency; TIFF and PNG keep the document's depth (8 or 16; option 2
// of the document asks for 8) and its transparency. The file carries the
// document's colour profile, resolution and metadata (EXIF, IPTC, XMP with
// the packet of kind 4 laid under the object's own values).
// A smart-photo document's photo settings go into the file's XMP (see
// ZNMetaDataCopySmartPhotoSettings). Type 10 writes the whole document:
// layers, masks, smart items, settings, composite, previews.
// The file appears only complete: it is written beside the target and
// renamed at the end; a failure leaves nothing behind. options and
// progress may be null; the progress hears a stage "Writing" counting the
// rows written (the caller's own stage is back when the write ends), and
// its cancel stops the write with 1007.
int ZNImageFormatSaveDoc(CFURLRef fileURL, int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc,
                         ZNProgressRef progress);

// The same file written to a stream (a memory stream for uploads and
// proxies) instead of a file: the stream receives the whole file at its
// position, or nothing when the write fails. Types this library does not
// write give 1025. The progress hears a stage "Writing" with the rows
// written; the caller's own stage is back when the write ends.
int ZNImageFormatSaveDocToStream(ZNStreamRef stream, int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc,
                                 ZNProgressRef progress);

// A new image that fits into width x height keeping the image's aspect
// (each side at least one pixel); null for a null image or an empty box.
// Reductions average areas; threads (<= 0: one per processor) share a
// large one.
ZNImageRef ZNImageFormatCreateThumbnailFromImage(ZNImageRef image, int32_t width, int32_t height, int threads = 0);

// The result code of a failed file operation with this errno: the disk
// and quota full codes give 112, anything else 1001.
int ZNImageFormatErrorFromErrno(int error);

// --- Format descriptors ------------------------------------------------------------

// A descriptor is owned by the library and lives as long as the process.
// In CF arrays its values are ZNImageFormatDescRef (not CF objects).
struct ZNImageFormatDesc;
typedef const ZNImageFormatDesc *ZNImageFormatDescRef;

// Every format the library reads, owned by the library (do not release).
CFArrayRef ZNImageFormatGetImageFormatDescs();
// The formats ZNImageFormatSaveDoc writes, in the order a file type list
// shows them (JPEG, TIFF, PNG); a new array for the caller.
CFArrayRef ZNImageFormatGetExportDescsCopy();

// Owned by the descriptor.
CFStringRef ZNImageFormatDescGetDisplayName(ZNImageFormatDescRef desc);
int ZNImageFormatDescGetType(ZNImageFormatDescRef desc);
// Extensions without the dot, in lower case, the preferred first.
CFArrayRef ZNImageFormatDescGetExtensions(ZNImageFormatDescRef desc);
// Non-zero when the format can hold transparency.
int ZNImageFormatDescGetTransparency(ZNImageFormatDescRef desc);

// The file type of a path by its extension (any case); 0 when unknown.
int ZNImageFormatGetTypeFromPath(CFURLRef fileURL);
// The preferred extension of a type without the dot ("jpg", "tif", "png",
// ...), owned by the library; null for an unknown type.
CFStringRef ZNImageFormatGetPreferredExtensionByType(int fileType);
// fileURL with its extension replaced by (or, without one, followed by)
// the preferred extension of fileType; an extension of the type that the
// path already has stays. A new URL, null for an unknown type.
CFURLRef ZNImageFormatCreateValidPath(CFURLRef fileURL, int fileType);
