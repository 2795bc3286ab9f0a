#include "platform/core/ZNTile.h"
#include "platform/core/CBaseCore.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNImagePrivate.h"
#include "platform/core/ZNSharedBytes.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

using namespace zn_image;

struct ZNTile : CBaseCore {
    ZNRect bounds;
    int planes = 1;
    int depth = 8;
    bool hasData = false;
    // Shared, not copied, with the data of the information dictionaries the
    // tile is made from or gives out; anything that changes the pixels
    // takes a buffer of its own first (pixels()).
    QByteArray data;
};

const CFStringRef kZNTileInfoKeyX = CFSTR("x");
const CFStringRef kZNTileInfoKeyY = CFSTR("y");
const CFStringRef kZNTileInfoKeyWidth = CFSTR("width");
const CFStringRef kZNTileInfoKeyHeight = CFSTR("height");
const CFStringRef kZNTileInfoKeyPlanes = CFSTR("planes");
const CFStringRef kZNTileInfoKeyDepth = CFSTR("depth");
const CFStringRef kZNTileInfoKeyData = CFSTR("data");

namespace {

int tileBytes(const ZNRect &bounds, int planes, int depth, size_t *outBytes)
{
    return checkedByteCount(bounds.width, bounds.height, planes, sampleBytes(depth), outBytes);
}

// A buffer of bytes whose contents are to be written in full.
int newBuffer(size_t bytes, QByteArray *out)
{
    if (bytes > size_t(std::numeric_limits<qsizetype>::max()))
        return 1003;
    try {
        *out = QByteArray(qsizetype(bytes), Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        return 1003;
    }
    return 0;
}

// Makes sure the tile holds pixel memory of its bounds, planes and depth;
// new memory is zeroed.
int ensureData(ZNTile *tile)
{
    size_t bytes = 0;
    if (const int rc = tileBytes(tile->bounds, tile->planes, tile->depth, &bytes))
        return rc;
    if (!tile->hasData || size_t(tile->data.size()) != bytes) {
        QByteArray buffer;
        if (const int rc = newBuffer(bytes, &buffer))
            return rc;
        std::memset(buffer.data(), 0, bytes);
        tile->data = std::move(buffer);
    }
    tile->hasData = true;
    return 0;
}

// The pixels to write to: a buffer only this tile holds (a shared one is
// copied first, so what was given out keeps its bytes).
uint8_t *pixels(ZNTile *tile)
{
    try {
        return reinterpret_cast<uint8_t *>(tile->data.data());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

bool numberFor(CFDictionaryRef info, CFStringRef key, int32_t *out)
{
    const auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(info, key));
    return number && CFGetTypeID(number) == CFNumberGetTypeID() && CFNumberGetValue(number, kCFNumberSInt32Type, out);
}

void setNumber(CFMutableDictionaryRef info, CFStringRef key, int32_t value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(info, key, number);
    CFRelease(number);
}

// The host's 16-bit samples run from 0 to 32768; a sample above the scale
// (a misbehaving host) is taken as full, not wrapped round to dark.
void expandHost16(uint16_t *samples, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        samples[i] = uint16_t((std::min<uint32_t>(samples[i], 32768u) * 65535u) >> 15);
}

void reduceHost16(uint16_t *samples, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        samples[i] = uint16_t((uint32_t(samples[i]) + 1u) / 2u);
}

// Checks a tile transfer: the tile inside the image, the plane range inside
// both. 0 or 1005.
int checkTransfer(ZNImageRef image, ZNTile *tile, int firstPlane, int lastPlane, int *outFirst, int *outLast)
{
    if (!image || !tile || !rectInside(tile->bounds, image->bounds))
        return 1005;
    if (!resolvePlanes(image, firstPlane, lastPlane, outFirst, outLast))
        return 1005;
    return 0;
}

} // namespace

int ZNTileCreateWithParams(const ZNRect &bounds, int planes, int depth, bool allocate, ZNTileRef *outTile)
{
    if (!outTile)
        return 1005;
    *outTile = nullptr;
    if (rectIsEmpty(bounds) || planes < 1 || planes > 5)
        return 1005;
    if (sampleBytes(depth) == 0)
        return 1025;
    size_t bytes = 0;
    if (const int rc = tileBytes(bounds, planes, depth, &bytes))
        return rc;
    auto *tile = new (std::nothrow) ZNTile;
    if (!tile)
        return 1003;
    tile->bounds = bounds;
    tile->planes = planes;
    tile->depth = depth;
    if (allocate) {
        if (const int rc = ensureData(tile)) {
            delete tile;
            return rc;
        }
    }
    *outTile = tile;
    return 0;
}

int ZNTileCreateWithInfo(CFDictionaryRef info, ZNTileRef *outTile)
{
    if (!outTile)
        return 1005;
    *outTile = nullptr;
    if (!info || CFGetTypeID(info) != CFDictionaryGetTypeID())
        return 1005;
    ZNRect bounds;
    if (!numberFor(info, kZNTileInfoKeyX, &bounds.x) || !numberFor(info, kZNTileInfoKeyY, &bounds.y)
        || !numberFor(info, kZNTileInfoKeyWidth, &bounds.width) || !numberFor(info, kZNTileInfoKeyHeight, &bounds.height)
        || rectIsEmpty(bounds))
        return 1005;
    // A description without format (a request for pixels) is filled later,
    // which sets planes and depth.
    int32_t planes = 1;
    int32_t depth = 8;
    const bool hasFormat = numberFor(info, kZNTileInfoKeyPlanes, &planes) && numberFor(info, kZNTileInfoKeyDepth, &depth);
    const auto data = static_cast<CFDataRef>(CFDictionaryGetValue(info, kZNTileInfoKeyData));
    if (data && (CFGetTypeID(data) != CFDataGetTypeID() || !hasFormat))
        return 1005;
    ZNTileRef tile = nullptr;
    if (const int rc = ZNTileCreateWithParams(bounds, planes, depth, false, &tile))
        return rc;
    if (data) {
        // The dictionary came over the connection: its data must cover what
        // its own bounds and format claim, and is never read past.
        size_t bytes = 0;
        if (const int rc = tileBytes(bounds, planes, depth, &bytes)) {
            ZNTileRelease(tile);
            return rc;
        }
        if (size_t(CFDataGetLength(data)) < bytes) {
            ZNTileRelease(tile);
            return 1005;
        }
        // The tile shares the bytes; data is immutable for the caller, and
        // a mutable one that changes later is copied before it does.
        tile->data = ZNSharedByteRange(ZNCFDataToByteArray(data), 0, qsizetype(bytes));
        tile->hasData = true;
    }
    *outTile = tile;
    return 0;
}

int ZNTileGetInfoCopy(ZNTileRef tile, CFDictionaryRef *outInfo)
{
    if (!outInfo)
        return 1005;
    *outInfo = nullptr;
    if (!tile)
        return 1005;
    CFMutableDictionaryRef info =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 7, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    setNumber(info, kZNTileInfoKeyX, tile->bounds.x);
    setNumber(info, kZNTileInfoKeyY, tile->bounds.y);
    setNumber(info, kZNTileInfoKeyWidth, tile->bounds.width);
    setNumber(info, kZNTileInfoKeyHeight, tile->bounds.height);
    setNumber(info, kZNTileInfoKeyPlanes, tile->planes);
    setNumber(info, kZNTileInfoKeyDepth, tile->depth);
    if (tile->hasData) {
        CFDataRef data = ZNCFDataCreateFromByteArray(tile->data);
        CFDictionarySetValue(info, kZNTileInfoKeyData, data);
        CFRelease(data);
    }
    *outInfo = info;
    return 0;
}

ZNTileRef ZNTileRetain(ZNTileRef tile)
{
    if (tile)
        tile->AddRef();
    return tile;
}

void ZNTileRelease(ZNTileRef tile)
{
    if (tile)
        tile->Release();
}

ZNRect ZNTileGetBounds(ZNTileRef tile) { return tile ? tile->bounds : ZNRect{}; }

int ZNTileSetBounds(ZNTileRef tile, const ZNRect &bounds)
{
    if (!tile || rectIsEmpty(bounds))
        return 1005;
    size_t bytes = 0;
    if (const int rc = tileBytes(bounds, tile->planes, tile->depth, &bytes))
        return rc;
    const bool sameSize = bounds.width == tile->bounds.width && bounds.height == tile->bounds.height;
    tile->bounds = bounds;
    if (!sameSize) {
        tile->data.clear();
        tile->hasData = false;
    }
    return 0;
}

int ZNTileGetNumPlanes(ZNTileRef tile) { return tile ? tile->planes : 0; }
int ZNTileGetDepth(ZNTileRef tile) { return tile ? tile->depth : 0; }

int64_t ZNTileGetRowBytes(ZNTileRef tile)
{
    return tile ? int64_t(tile->bounds.width) * tile->planes * sampleBytes(tile->depth) : 0;
}

void *ZNTileGetDataPtr(ZNTileRef tile)
{
    return tile && tile->hasData ? pixels(tile) : nullptr;
}

int ZNImageGetImageTile2(ZNImageRef image, ZNTileRef tile, int firstPlane, int lastPlane, int flags)
{
    int first = 0;
    int last = 0;
    if (const int rc = checkTransfer(image, tile, firstPlane, lastPlane, &first, &last))
        return rc;
    int depth = image->depth;
    if (flags & (kZNTileFlagTo8 | kZNTileFlagReduceHost16)) {
        if (image->depth != 16)
            return 1005;
        depth = (flags & kZNTileFlagTo8) ? 8 : 16;
    }
    const int planes = last - first + 1;
    const size_t count = size_t(tile->bounds.width) * size_t(tile->bounds.height) * size_t(planes);
    // The image's samples are read straight into a new buffer that becomes
    // the tile's (a buffer the tile shares stays as it was); only the 8-bit
    // form goes through a second one. The tile is left untouched on failure.
    QByteArray samples;
    if (const int rc = newBuffer(count * size_t(sampleBytes(image->depth)), &samples))
        return rc;
    if (const int rc = ZNImageRead2(image, tile->bounds, first, last, samples.data(), -1, 0))
        return rc;
    if (flags & kZNTileFlagTo8) {
        QByteArray reduced;
        if (const int rc = newBuffer(count, &reduced))
            return rc;
        convertSamples(samples.constData(), 16, reduced.data(), 8, count);
        samples = std::move(reduced);
    } else if (flags & kZNTileFlagReduceHost16) {
        reduceHost16(reinterpret_cast<uint16_t *>(samples.data()), count);
    }
    tile->planes = planes;
    tile->depth = depth;
    tile->data = std::move(samples);
    tile->hasData = true;
    return 0;
}

int ZNImageSetImageTile2(ZNImageRef image, ZNTileRef tile, int firstPlane, int lastPlane, int flags)
{
    int first = 0;
    int last = 0;
    if (const int rc = checkTransfer(image, tile, firstPlane, lastPlane, &first, &last))
        return rc;
    if (!tile->hasData || tile->planes != last - first + 1)
        return 1005;
    const bool from8 = flags & kZNTileFlagFrom8;
    const bool expand = flags & kZNTileFlagExpandHost16;
    if ((from8 && (tile->depth != 8 || image->depth != 16)) || (expand && (tile->depth != 16 || image->depth != 16))
        || (!from8 && !expand && tile->depth != image->depth))
        return 1005;
    const size_t count = size_t(tile->bounds.width) * size_t(tile->bounds.height) * size_t(tile->planes);
    if (!from8 && !expand)
        return ZNImageWrite2(image, tile->bounds, first, last, tile->data.constData(), -1, 0);
    std::vector<uint16_t> samples;
    try {
        samples.resize(count);
    } catch (const std::bad_alloc &) {
        return 1003;
    }
    if (from8) {
        convertSamples(tile->data.constData(), 8, samples.data(), 16, count);
    } else {
        std::memcpy(samples.data(), tile->data.constData(), count * 2);
        expandHost16(samples.data(), count);
    }
    return ZNImageWrite2(image, tile->bounds, first, last, samples.data(), -1, 0);
}
