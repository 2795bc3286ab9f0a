#pragma once

// Options of one read or write of an image file: what to read (the preview
// types), how large the previews should be, whether pixels or only the
// metadata are wanted, how many threads may work, and the settings of the
// writers (JPEG quality, TIFF compression).
//
// Options are reference counted (atomically). Create hands out one
// reference. Values are not locked: set them before handing the options
// to a read or write, and do not change them while it runs. Setters give
// 0, or 1005 for a null handle; getters give the default for a null handle.

#include "platform/corefoundation/CFBase.h"

#include <cstdint>

struct ZNImageFormatOptions;
typedef ZNImageFormatOptions *ZNImageFormatOptionsRef;

// Preview-type bits: what a read hands back. 0 reads everything the file
// holds (the pixels in full as a layer).
enum : int {
    kZNImageFormatPreviewFull = 0,
    // The best picture for showing, no larger than the requested preview
    // size: a preview of the document (ZNDocGetBestPreview), no layers.
    kZNImageFormatPreviewBest = 4,
    // A small picture as the document's thumbnail.
    kZNImageFormatPreviewThumbnail = 8,
    // Only the flattened picture, as the document's composite.
    kZNImageFormatPreviewCompositeOnly = 128,
    // The document's structure: its format and layers with their bounds,
    // no pixels.
    kZNImageFormatPreviewStructureOnly = 256,
    // The previews stored in the file (a camera's JPEG in a raw) rather
    // than its developed sensor data; a file of another kind gives its
    // main image, scaled as for preview type 4. The two bits are read
    // alike.
    kZNImageFormatPreviewEmbedded = 512,
    kZNImageFormatPreviewEmbeddedOnly = 1024,
};

ZNImageFormatOptionsRef ZNImageFormatOptionsCreate();
ZNImageFormatOptionsRef ZNImageFormatOptionsRetain(ZNImageFormatOptionsRef options);
void ZNImageFormatOptionsRelease(ZNImageFormatOptionsRef options);
// A new object with the same values.
ZNImageFormatOptionsRef ZNImageFormatOptionsCreateCopy(ZNImageFormatOptionsRef options);

// kZNImageFormatPreview* bits (default 0).
int ZNImageFormatOptionsSetPreviewTypes(ZNImageFormatOptionsRef options, int previewTypes);
int ZNImageFormatOptionsGetPreviewTypes(ZNImageFormatOptionsRef options);

// The box previews and thumbnails are fitted into (aspect kept, never
// enlarged); 0 x 0 (the default) means full size for previews and 256 x
// 256 for thumbnails.
int ZNImageFormatOptionsSetRequestedPreviewSize(ZNImageFormatOptionsRef options, int32_t width, int32_t height);
void ZNImageFormatOptionsGetRequestedPreviewSize(ZNImageFormatOptionsRef options, int32_t *width, int32_t *height);

// Only what describes the file (format, bounds, profile, metadata): no
// pixels, no layers. A thumbnail asked for in the preview types is still
// read.
int ZNImageFormatOptionsSetMetaDataOnly(ZNImageFormatOptionsRef options, bool metaDataOnly);
bool ZNImageFormatOptionsGetMetaDataOnly(ZNImageFormatOptionsRef options);
// Leaves the file's metadata out (the document gets an empty object).
int ZNImageFormatOptionsSetNoMetaData(ZNImageFormatOptionsRef options, bool noMetaData);
bool ZNImageFormatOptionsGetNoMetaData(ZNImageFormatOptionsRef options);
// The same as preview type 128.
int ZNImageFormatOptionsSetCompositeOnly(ZNImageFormatOptionsRef options, bool compositeOnly);
bool ZNImageFormatOptionsGetCompositeOnly(ZNImageFormatOptionsRef options);
// Images get a transparency plane (opaque where the file has none).
int ZNImageFormatOptionsSetAddTransparency(ZNImageFormatOptionsRef options, bool addTransparency);
bool ZNImageFormatOptionsGetAddTransparency(ZNImageFormatOptionsRef options);

// Threads a decoder may use; 0 (the default) lets it choose.
int ZNImageFormatOptionsSetThreadCount(ZNImageFormatOptionsRef options, int threadCount);
int ZNImageFormatOptionsGetThreadCount(ZNImageFormatOptionsRef options);

// Recorded for the raw engine and the layered-document readers, which
// read them through the raw provider or their own code.
int ZNImageFormatOptionsSetLoadGPUData(ZNImageFormatOptionsRef options, bool load);
bool ZNImageFormatOptionsGetLoadGPUData(ZNImageFormatOptionsRef options);
int ZNImageFormatOptionsSetNormalizePSDLayerMasks(ZNImageFormatOptionsRef options, bool normalize);
bool ZNImageFormatOptionsGetNormalizePSDLayerMasks(ZNImageFormatOptionsRef options);
int ZNImageFormatOptionsSetComputeMatchRef(ZNImageFormatOptionsRef options, bool compute);
bool ZNImageFormatOptionsGetComputeMatchRef(ZNImageFormatOptionsRef options);
// The raw engine's decoding parameters, copied as opaque bytes (null or 0
// bytes clears them); the getter's pointer is owned by the options.
int ZNImageFormatOptionsSetRawParams(ZNImageFormatOptionsRef options, const void *params, size_t size);
const void *ZNImageFormatOptionsGetRawParams(ZNImageFormatOptionsRef options, size_t *size);

// --- Writing ----------------------------------------------------------------------

// JPEG quality in percent, clamped to 1..100 (default 90).
int ZNImageFormatOptionsSetJpegQuality(ZNImageFormatOptionsRef options, int quality);
int ZNImageFormatOptionsGetJpegQuality(ZNImageFormatOptionsRef options);
// TIFF compression: 0 none (default), 204 deflate (ZIP), 205 LZW; stored as
// given, the writer decides what it makes of other values.
int ZNImageFormatOptionsSetCompressType(ZNImageFormatOptionsRef options, int compressType);
int ZNImageFormatOptionsGetCompressType(ZNImageFormatOptionsRef options);
