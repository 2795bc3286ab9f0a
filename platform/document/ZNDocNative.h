#pragma once

// The native layered document of this program (file type 10, ".znphoto"):
// what it holds and the calls beyond ZNImageFormatCreateDocFromFile and
// ZNImageFormatSaveDoc / SaveDocToStream, which read and write it like any
// other file type.
//
// The container is a zip archive:
//
//   mimetype                 first, stored (not compressed): the text of
//                            kZNDocNativeMimeType, so that the first bytes
//                            of the file tell what it is
//   manifest.json            the document and its layers (below)
//   metadata/exif.bin        EXIF (TIFF-structured, little-endian)
//   metadata/iptc.bin        IPTC records
//   metadata/xmp.xml         the XMP packet of the metadata's own values
//   metadata/xmp-<kind>.xml  raw XMP packets kept beside them (by kind)
//   metadata/thumbnail.jpg   the EXIF thumbnail written files carry
//   profile.icc              the colour profile
//   composite.px             the flattened picture
//   preview.px               the picture fitted into 2048 x 2048
//   thumbnail.px             the picture fitted into 160 x 120
//   layers/<n>/image.px      layer n's pixels (n counts from the bottom)
//   layers/<n>/mask.px       its mask's pixels
//   layers/<n>/smart-<k>.bin its smart items, the bytes exactly as given
//   raw/original.bin         the raw file the document was developed from
//   settings/archive.bin     the photo settings' archive
//
// Only what a document has is written; the manifest names every entry it
// uses, and readers find entries only through it. Entry names are never
// file-system paths: nothing of an archive is ever unpacked to disk.
//
// manifest.json is one object:
//
//   "formatVersion"  "major.minor" (kZNDocNativeFormatVersion). A reader
//                    takes any version whose major is at most its own and
//                    ignores keys and entries it does not know; a newer
//                    major is refused with 1025.
//   "document"       "bounds" [x, y, width, height], "depth", "colorModel"
//                    (kZNImageModel*), "planes", "originalDepth",
//                    "options", "density" {"x", "y", "unit"}, "sizeUnits"
//                    [x, y], "name", "status", "flags" {"znPhoto",
//                    "smartPhoto", "scaledProxy", "lensCorrectionBurned"},
//                    and the entries: "composite", "preview", "thumbnail"
//                    (pixel records), "profile", "raw" (entry names),
//                    "metadata" {"exif", "iptc", "xmp", "thumbnail",
//                    "width", "height", "raw": [{"kind", "entry"}]} and
//                    "settings" {"entry", "version", "modified" (seconds
//                    since 2001-01-01 UTC), "date" (the same as ISO text)}
//   "layers"         bottom first: "id" (the writer's layer id, a
//                    reference only: layers read get new ids), "name",
//                    "visible", "opacity" (0..255), "blend" (the four-
//                    character code, or its number when not printable),
//                    "bounds", "colorModel", "depth", "transparency",
//                    "type", "psLayerID", "target", "background",
//                    "createEmpty", "image" (pixel record), "mask"
//                    {"bounds", "enabled", "image"}, "smartItems" [entry
//                    names]
//
// A pixel record is {"entry", "bounds" [x, y, width, height], "planes",
// "depth", "colorModel", "transparency"}. Its entry (stored in the zip,
// being compressed already) is a header of 36 bytes, little-endian:
//
//   0  "ZNPX"    4  header version (1, 16 bits)   6  codec (16 bits)
//   8  width (32 bits)   12 height (32 bits)   16 planes (16 bits)
//   18 depth (16 bits)   20 uncompressed size (64 bits): width x height x
//   planes x depth / 8   28 rows per band (32 bits)   32 band count (32)
//
// then, for the deflate codecs, the compressed size of each band (32 bits
// each) and the bands, each a raw deflate stream of its rows (bands are
// compressed and decompressed in parallel); for codec 202 a JPEG 2000
// codestream. Samples are interleaved, the transparency plane last, 16-
// and 32-bit samples little-endian. A reader refuses (1003) an entry whose
// header differs from its record, whose declared size is not the record's
// or more than deflate can expand its bytes to, or whose data decompress
// to any other size: a crafted archive cannot make it allocate beyond what
// it holds.
//
// Result codes (besides those of ZNImageFormatRead.h and
// ZNImageFormatWrite.h): 1003 a broken archive, a missing entry or an
// entry that does not match the manifest (no document is handed out);
// 1025 a newer major format version.

#include "platform/core/ZNProgressRef.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatOptions.h"

#include <cstddef>
#include <cstdint>

// The mimetype entry's text.
extern const char *const kZNDocNativeMimeType;
// The format version this library writes and the newest it reads.
extern const char *const kZNDocNativeFormatVersion;
constexpr int kZNDocNativeFormatMajor = 1;
constexpr int kZNDocNativeFormatMinor = 0;

// Pixel codecs; ZNImageFormatOptionsSetCompressType picks the one of layer
// images, the composite and the previews (masks are always kept exactly).
enum : int {
    // Deflate of the samples as they are (lossless; the default).
    kZNDocNativeCodecDeflate = 0,
    // JPEG 2000 at the options' JPEG quality (100: reversible, exact);
    // for proxies. Images of 32-bit samples are kept with codec 0.
    kZNDocNativeCodecJPEG2000 = 202,
    // Deflate of each sample's difference to its left neighbour in the
    // same plane (lossless; smaller for photographs).
    kZNDocNativeCodecDeflatePredicted = 204,
    // As 204, with each band's bytes regrouped by their place in the
    // sample (all low bytes, then the high bytes): smaller still for 16-
    // bit photographs, the same as 204 for 8-bit ones.
    kZNDocNativeCodecDeflateShuffled = 205,
};

// The stored preview's longer side and the thumbnail's box.
constexpr int32_t kZNDocNativePreviewSide = 2048;
constexpr int32_t kZNDocNativeThumbnailWidth = 160;
constexpr int32_t kZNDocNativeThumbnailHeight = 120;

// The first bytes of a file (at least the first 64) are those of a native
// document: a zip whose first entry is a stored "mimetype" holding
// kZNDocNativeMimeType.
bool ZNDocNativeIsNativeData(const void *head, size_t size);

// Reads a native document held in memory, as ZNImageFormatCreateDocFromFile
// reads a file (the document has no path or name of a file). progress and
// options may be null (a full read).
int ZNDocNativeCreateDocFromData(CFDataRef data, ZNProgressRef progress, ZNImageFormatOptionsRef options,
                                 ZNDocRef *outDoc);
