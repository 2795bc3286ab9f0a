#pragma once

// Tiles: a block of pixel memory with its own bounds, plane count and depth,
// packed and interleaved like an image's. The host bridge moves images
// between processes one tile at a time; a tile crosses the connection as
// its information dictionary.
//
// Result codes as for images (ZNImage.h): 1005 for null handles, plane
// ranges past the image, a tile outside the image, sizes that do not
// match, and tile data shorter than its bounds need.

#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFBase.h"

#include <cstdint>

struct ZNImage;
typedef ZNImage *ZNImageRef;
struct ZNTile;
typedef ZNTile *ZNTileRef;

// Keys of the information dictionary: "x", "y", "width", "height",
// "planes", "depth" (numbers) and, once the tile holds pixels, "data".
extern const CFStringRef kZNTileInfoKeyX;
extern const CFStringRef kZNTileInfoKeyY;
extern const CFStringRef kZNTileInfoKeyWidth;
extern const CFStringRef kZNTileInfoKeyHeight;
extern const CFStringRef kZNTileInfoKeyPlanes;
extern const CFStringRef kZNTileInfoKeyDepth;
extern const CFStringRef kZNTileInfoKeyData;

// Conversion flags of ZNImageGetImageTile2 and ZNImageSetImageTile2: how
// the tile's samples relate to the image's. 0: the same depth.
enum : int {
    kZNTileFlagExpandHost16 = 1,   // set: 16-bit tile on the host scale (0..32768) into a 0..65535 image
    kZNTileFlagReduceHost16 = 2,   // get: 16-bit image to a host-scale tile
    kZNTileFlagTo8 = 16,           // get: 16-bit image to an 8-bit tile
    kZNTileFlagFrom8 = 32,         // set: 8-bit tile into a 16-bit image
};

// allocate: the tile gets zeroed pixel memory for its bounds now;
// otherwise the first fill makes it.
int ZNTileCreateWithParams(const ZNRect &bounds, int planes, int depth, bool allocate, ZNTileRef *outTile);
// From an information dictionary; its data, when present, must cover the
// bounds (longer data is cut to size, shorter is 1005).
int ZNTileCreateWithInfo(CFDictionaryRef info, ZNTileRef *outTile);
// With the pixels when the tile has them.
int ZNTileGetInfoCopy(ZNTileRef tile, CFDictionaryRef *outInfo);
// The pixels of a tile and of the data in these dictionaries are one buffer
// until either side changes them: then that side gets a copy first, so a
// dictionary's data never changes under its holder.

ZNTileRef ZNTileRetain(ZNTileRef tile);
void ZNTileRelease(ZNTileRef tile);

ZNRect ZNTileGetBounds(ZNTileRef tile);
// New bounds drop the pixels unless the size stays the same.
int ZNTileSetBounds(ZNTileRef tile, const ZNRect &bounds);
int ZNTileGetNumPlanes(ZNTileRef tile);
int ZNTileGetDepth(ZNTileRef tile);
int64_t ZNTileGetRowBytes(ZNTileRef tile);
// The pixels to read or write, or null when the tile has none yet (or no
// memory for a copy of shared ones). The pointer is good until the tile
// changes or gives its pixels out with ZNTileGetInfoCopy; write through it
// only before that.
void *ZNTileGetDataPtr(ZNTileRef tile);

// Fills the tile with planes first..last (-1: the last) of the image over
// the tile's bounds, converting by flags. The tile takes that plane count
// and the resulting depth.
int ZNImageGetImageTile2(ZNImageRef image, ZNTileRef tile, int firstPlane, int lastPlane, int flags);
// Writes the tile's pixels into planes first..last of the image over the
// tile's bounds; the tile's plane count must equal the range's.
int ZNImageSetImageTile2(ZNImageRef image, ZNTileRef tile, int firstPlane, int lastPlane, int flags);
