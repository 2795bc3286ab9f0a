#pragma once

// Layered PSD files (file type 4) and their large form, PSB (type 7): what
// the image-format reader and writer dispatch to.
//
// The writer puts out the document's layers (bottom first, as the document
// keeps them) with their names, bounds, blend modes, opacity, visibility,
// transparency and masks, then the merged picture, every channel PackBits-
// compressed row by row straight from the images (no second copy of a
// layer is made, so a large PSB is written within bounded memory). The
// image resources carry the colour profile, the resolution, the EXIF, IPTC
// and XMP of the document's metadata and a JPEG thumbnail.
//
// The reader takes any file of either version: every size, count, offset
// and length is checked against the bytes that are there before anything
// is read or allocated, and a damaged file gives 1003 and no document.
// Pixel layers come back with their masks; groups, text, adjustment and
// smart-object layers, layer effects, vector masks and extra alpha
// channels mark the document with status 1 (elements this library cannot
// write back) and give whatever pixels they carry. Grey, CMYK, Lab,
// indexed, duotone and 32-bit files keep their colour model and depth.

#include "platform/core/ZNProgressRef.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocNativePrivate.h"
#include "platform/document/ZNImageFormatOptions.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>

namespace ZNDocPSD {

// The longest side each version stores.
constexpr int64_t kMaxSidePSD = 30000;
constexpr int64_t kMaxSidePSB = 300000;

// The file type (4 or 7) of bytes that start a PSD or PSB; 0 otherwise.
int typeOfData(const void *data, size_t size);

// Writes doc as fileType (4 or 7) to exactly target, through a temporary
// file beside it that a failure or a cancel removes, or to the stream,
// which gets the whole file or nothing. Codes: 0; 1005 a document without
// pixels; 1025 a colour model other than RGB or grey; 1029 a side beyond
// the version's limit (or section lengths a PSD cannot hold); 1007
// cancelled; 112 the disk or quota full; 1001 another write failure.
int writeFile(const QString &target, int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc,
              ZNProgressRef progress);
int writeStream(ZNStreamRef stream, int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc,
                ZNProgressRef progress);

// Reads the file at path (url becomes the document's path and name) or
// bytes in memory (url may be null). addTransparency gives the pictures a
// transparency plane when they have none. The document is handed out
// whole or not at all.
int readFile(const QString &path, CFURLRef url, const ZNDocNative::Request &request, bool addTransparency,
             ZNProgressRef progress, ZNDocRef *outDoc);
int readData(const uint8_t *data, size_t size, CFURLRef url, const ZNDocNative::Request &request,
             bool addTransparency, ZNProgressRef progress, ZNDocRef *outDoc);

} // namespace ZNDocPSD
