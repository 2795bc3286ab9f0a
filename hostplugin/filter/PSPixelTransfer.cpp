#include "hostplugin/filter/PSPixelTransfer.h"

#include "hostplugin/filter/PSSuites.h"
#include "platform/document/ZNChannel.h"
#include "platform/document/ZNDocHost.h"

#include <algorithm>
#include <climits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <new>
#include <vector>

namespace {

// Channel-port transfers go band by band. Each channel of a band crosses
// the port as a plain planar block (the layout every host copies fastest),
// into or out of one band tile that holds all the channels; the band is
// then interleaved into (or out of) the image in one pass, while both are
// still in the cache. About this many bytes of tile per band.
constexpr int64_t kBandBytes = 192 * 1024;
// Transfers of more image bytes than this (several times any cache) write
// their interleaved rows past the cache.
constexpr int64_t kStreamBytes = 64 * 1024 * 1024;

// Releases an image handed out half-made.
struct ImageOwner {
    ZNImageRef image = nullptr;
    ~ImageOwner() { ZNImageRelease(image); }
    ZNImageRef take()
    {
        ZNImageRef out = image;
        image = nullptr;
        return out;
    }
};

struct BufferLock {
    explicit BufferLock(ZNImageRef image) : image(image), base(static_cast<uint8_t *>(ZNImageLockBuffer(image))) {}
    ~BufferLock()
    {
        if (base)
            ZNImageUnlockBuffer(image);
    }
    ZNImageRef image;
    uint8_t *base;
};

// The tile size the host prefers, 512 x 512 when it names none.
void tileSize(const PIFilterRecord *record, int32_t *width, int32_t *height)
{
    *width = record->inTileSize.h;
    *height = record->inTileSize.v;
    if (*width <= 0 || *height <= 0)
        *width = *height = kPSDefaultTileSide;
}

// The geometry of one channel-port transfer: rect inside the image, every
// stride representable in the host's 32-bit bit counts.
struct PortGeometry {
    ZNRect bounds;
    int64_t rowBytes = 0;
    int32_t imagePlanes = 0;
    int32_t planeBytes = 0;
    int32_t depth = 0;
    int32_t width = 0;
    int32_t bandRows = 1;
    int64_t tilePlaneBytes = 0;  // one channel of one band in the tile
    bool stream = false;         // interleaved rows bypass the cache
};

bool portGeometry(ZNImageRef image, CFIndex channels, const PIRect32 &rect, PortGeometry *g)
{
    if (!image || channels > ZNImageGetNumPlanes(image))
        return false;
    g->bounds = ZNImageGetBounds(image);
    const int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    if (left >= right || top >= bottom || left < g->bounds.x || top < g->bounds.y
        || right > int64_t(g->bounds.x) + g->bounds.width || bottom > int64_t(g->bounds.y) + g->bounds.height)
        return false;
    g->rowBytes = ZNImageGetRowBytes(image);
    g->imagePlanes = ZNImageGetNumPlanes(image);
    g->planeBytes = ZNImageGetPlaneBytes(image);
    g->depth = ZNImageGetDepth(image);
    g->width = int32_t(right - left);
    const int64_t tileRowBytes = int64_t(g->width) * g->planeBytes;
    if (g->rowBytes <= 0 || g->planeBytes <= 0 || tileRowBytes * 8 > INT32_MAX)
        return false;
    g->bandRows = int32_t(std::clamp<int64_t>(kBandBytes / (tileRowBytes * std::max<CFIndex>(channels, 1)), 1,
                                              bottom - top));
    g->tilePlaneBytes = tileRowBytes * g->bandRows;
    g->stream = (bottom - top) * g->rowBytes > kStreamBytes;
    return true;
}

// Pixel memory of channel `plane` of the band tile: plain planar rows.
PIPixelMemoryDesc tileMemory(uint8_t *tile, const PortGeometry &g, int plane)
{
    return PIPixelMemoryDesc{tile + plane * g.tilePlaneBytes, int32_t(int64_t(g.width) * g.planeBytes * 8),
                             g.planeBytes * 8, 0, g.depth};
}

// One row of `count` planar sources into planes 0..count-1 of interleaved
// pixels of `stride` samples (and back). The common whole-pixel cases have
// the stride fixed at compile time so the compiler can vectorise them.
template <class T, int S>
void interleaveFixed(const T *const *src, T *dst, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        for (int p = 0; p < S; ++p)
            dst[size_t(x) * S + p] = src[p][x];
    }
}

#if defined(__SSE2__)
// Stores of one interleaved row: streamed past the cache (no read of the
// old contents first) for transfers much larger than the cache, whose rows
// are not read again soon.
inline void store16(__m128i *out, __m128i value, bool stream)
{
    if (stream)
        _mm_stream_si128(out, value);
    else
        _mm_storeu_si128(out, value);
}

// Four planes into whole pixels, a vector at a time: 16-bit layers with
// transparency (eight pixels) and 8-bit ones (sixteen pixels).
template <class T>
void interleave4(const T *const *src, T *dst, int32_t width, bool stream)
{
    constexpr int32_t step = 16 / sizeof(T);
    // Streaming stores need aligned addresses.
    stream = stream && (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
    int32_t x = 0;
    for (; x + step <= width; x += step) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src[0] + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src[1] + x));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src[2] + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src[3] + x));
        __m128i abLo, abHi, cdLo, cdHi, o0, o1, o2, o3;
        if constexpr (sizeof(T) == 2) {
            abLo = _mm_unpacklo_epi16(a, b);
            abHi = _mm_unpackhi_epi16(a, b);
            cdLo = _mm_unpacklo_epi16(c, d);
            cdHi = _mm_unpackhi_epi16(c, d);
            o0 = _mm_unpacklo_epi32(abLo, cdLo);
            o1 = _mm_unpackhi_epi32(abLo, cdLo);
            o2 = _mm_unpacklo_epi32(abHi, cdHi);
            o3 = _mm_unpackhi_epi32(abHi, cdHi);
        } else {
            abLo = _mm_unpacklo_epi8(a, b);
            abHi = _mm_unpackhi_epi8(a, b);
            cdLo = _mm_unpacklo_epi8(c, d);
            cdHi = _mm_unpackhi_epi8(c, d);
            o0 = _mm_unpacklo_epi16(abLo, cdLo);
            o1 = _mm_unpackhi_epi16(abLo, cdLo);
            o2 = _mm_unpacklo_epi16(abHi, cdHi);
            o3 = _mm_unpackhi_epi16(abHi, cdHi);
        }
        auto *out = reinterpret_cast<__m128i *>(dst + size_t(x) * 4);
        store16(out + 0, o0, stream);
        store16(out + 1, o1, stream);
        store16(out + 2, o2, stream);
        store16(out + 3, o3, stream);
    }
    for (; x < width; ++x) {
        for (int p = 0; p < 4; ++p)
            dst[size_t(x) * 4 + p] = src[p][x];
    }
}

// Whole pixels back into four planes, a vector at a time.
template <class T>
void deinterleave4(const T *src, T *const *dst, int32_t width)
{
    constexpr int32_t step = 16 / sizeof(T);
    int32_t x = 0;
    for (; x + step <= width; x += step) {
        const auto *in = reinterpret_cast<const __m128i *>(src + size_t(x) * 4);
        const __m128i p0 = _mm_loadu_si128(in + 0);
        const __m128i p1 = _mm_loadu_si128(in + 1);
        const __m128i p2 = _mm_loadu_si128(in + 2);
        const __m128i p3 = _mm_loadu_si128(in + 3);
        __m128i lo, hi;  // planes 0 and 1, planes 2 and 3, each half a plane
        __m128i lo2, hi2;
        if constexpr (sizeof(T) == 2) {
            const __m128i t0 = _mm_unpacklo_epi16(p0, p1);
            const __m128i t1 = _mm_unpackhi_epi16(p0, p1);
            const __m128i t2 = _mm_unpacklo_epi16(p2, p3);
            const __m128i t3 = _mm_unpackhi_epi16(p2, p3);
            lo = _mm_unpacklo_epi16(t0, t1);
            hi = _mm_unpackhi_epi16(t0, t1);
            lo2 = _mm_unpacklo_epi16(t2, t3);
            hi2 = _mm_unpackhi_epi16(t2, t3);
        } else {
            const __m128i t0 = _mm_unpacklo_epi8(p0, p1);
            const __m128i t1 = _mm_unpackhi_epi8(p0, p1);
            const __m128i t2 = _mm_unpacklo_epi8(p2, p3);
            const __m128i t3 = _mm_unpackhi_epi8(p2, p3);
            const __m128i u0 = _mm_unpacklo_epi8(t0, t1);
            const __m128i u1 = _mm_unpackhi_epi8(t0, t1);
            const __m128i u2 = _mm_unpacklo_epi8(t2, t3);
            const __m128i u3 = _mm_unpackhi_epi8(t2, t3);
            lo = _mm_unpacklo_epi8(u0, u1);
            hi = _mm_unpackhi_epi8(u0, u1);
            lo2 = _mm_unpacklo_epi8(u2, u3);
            hi2 = _mm_unpackhi_epi8(u2, u3);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst[0] + x), _mm_unpacklo_epi64(lo, lo2));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst[1] + x), _mm_unpackhi_epi64(lo, lo2));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst[2] + x), _mm_unpacklo_epi64(hi, hi2));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst[3] + x), _mm_unpackhi_epi64(hi, hi2));
    }
    for (; x < width; ++x) {
        for (int p = 0; p < 4; ++p)
            dst[p][x] = src[size_t(x) * 4 + p];
    }
}
#endif

template <class T, int S>
void deinterleaveFixed(const T *src, T *const *dst, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        for (int p = 0; p < S; ++p)
            dst[p][x] = src[size_t(x) * S + p];
    }
}

template <class T>
void interleaveRow(const T *const *src, int count, T *dst, int stride, int32_t width, bool stream = false)
{
#if defined(__SSE2__)
    if constexpr (sizeof(T) <= 2) {
        if (count == 4 && stride == 4)
            return interleave4<T>(src, dst, width, stream);
    }
#endif
    if (count == stride) {
        switch (stride) {
        case 1:
            std::memcpy(dst, src[0], size_t(width) * sizeof(T));
            return;
        case 2:
            return interleaveFixed<T, 2>(src, dst, width);
        case 3:
            return interleaveFixed<T, 3>(src, dst, width);
        case 4:
            return interleaveFixed<T, 4>(src, dst, width);
        default:
            break;
        }
    }
    for (int p = 0; p < count; ++p) {
        for (int32_t x = 0; x < width; ++x)
            dst[size_t(x) * stride + p] = src[p][x];
    }
}

template <class T>
void deinterleaveRow(const T *src, int stride, T *const *dst, int count, int32_t width)
{
#if defined(__SSE2__)
    if constexpr (sizeof(T) <= 2) {
        if (count == 4 && stride == 4)
            return deinterleave4<T>(src, dst, width);
    }
#endif
    if (count == stride) {
        switch (stride) {
        case 1:
            std::memcpy(dst[0], src, size_t(width) * sizeof(T));
            return;
        case 2:
            return deinterleaveFixed<T, 2>(src, dst, width);
        case 3:
            return deinterleaveFixed<T, 3>(src, dst, width);
        case 4:
            return deinterleaveFixed<T, 4>(src, dst, width);
        default:
            break;
        }
    }
    for (int p = 0; p < count; ++p) {
        for (int32_t x = 0; x < width; ++x)
            dst[p][x] = src[size_t(x) * stride + p];
    }
}

// The band's rows of the tile's channels (planes 0..count-1 of each)
// into the image, or from the image into the tile.
template <class T>
void moveBand(uint8_t *tile, const std::vector<int> &planes, size_t count, uint8_t *image, const PortGeometry &g,
              int32_t rows, bool intoImage)
{
    const bool stream = g.stream;
    std::vector<T *> sources(count);
    const int64_t tileRowBytes = int64_t(g.width) * g.planeBytes;
    // Whole pixels in order, or single planes where channels are left out
    // or come in another order.
    bool inOrder = true;
    for (size_t p = 0; p < count; ++p)
        inOrder = inOrder && planes[p] == int(p);
    for (int32_t r = 0; r < rows; ++r) {
        for (size_t p = 0; p < count; ++p)
            sources[p] = reinterpret_cast<T *>(tile + int64_t(p) * g.tilePlaneBytes + r * tileRowBytes);
        T *pixels = reinterpret_cast<T *>(image + r * g.rowBytes);
        if (inOrder) {
            if (intoImage)
                interleaveRow<T>(sources.data(), int(count), pixels, g.imagePlanes, g.width, stream);
            else
                deinterleaveRow<T>(pixels, g.imagePlanes, sources.data(), int(count), g.width);
            continue;
        }
        for (size_t p = 0; p < count; ++p) {
            if (intoImage)
                interleaveRow<T>(&sources[p], 1, pixels + planes[p], g.imagePlanes, g.width);
            else
                deinterleaveRow<T>(pixels + planes[p], g.imagePlanes, &sources[p], 1, g.width);
        }
    }
}

void moveBand(uint8_t *tile, const std::vector<int> &planes, size_t count, uint8_t *imageRow, const PortGeometry &g,
              int32_t rows, bool intoImage)
{
    if (count == 0)
        return;
    switch (g.planeBytes) {
    case 1:
        return moveBand<uint8_t>(tile, planes, count, imageRow, g, rows, intoImage);
    case 2:
        return moveBand<uint16_t>(tile, planes, count, imageRow, g, rows, intoImage);
    default:
        return moveBand<uint32_t>(tile, planes, count, imageRow, g, rows, intoImage);
    }
}

// Zeroes what the host left out of a channel's band (a channel smaller than
// the rectangle), so that nothing of an earlier band or channel shows
// there.
void clearOutside(uint8_t *plane, const PortGeometry &g, const PIRect32 &band, PIRect32 wrote)
{
    wrote.top = std::clamp(wrote.top, band.top, band.bottom);
    wrote.bottom = std::clamp(wrote.bottom, wrote.top, band.bottom);
    wrote.left = std::clamp(wrote.left, band.left, band.right);
    wrote.right = std::clamp(wrote.right, wrote.left, band.right);
    const int64_t rowBytes = int64_t(g.width) * g.planeBytes;
    for (int32_t y = band.top; y < band.bottom; ++y) {
        uint8_t *row = plane + int64_t(y - band.top) * rowBytes;
        if (y < wrote.top || y >= wrote.bottom || wrote.left == wrote.right) {
            std::memset(row, 0, size_t(rowBytes));
            continue;
        }
        std::memset(row, 0, size_t(wrote.left - band.left) * size_t(g.planeBytes));
        std::memset(row + int64_t(wrote.right - band.left) * g.planeBytes, 0,
                    size_t(band.right - wrote.right) * size_t(g.planeBytes));
    }
}

// The first byte of the image's row `top` at the rectangle's left edge.
uint8_t *imageRowAt(uint8_t *base, const PortGeometry &g, const PIRect32 &rect, int32_t top)
{
    return base + (int64_t(top) - g.bounds.y) * g.rowBytes
        + (int64_t(rect.left) - g.bounds.x) * g.imagePlanes * g.planeBytes;
}

const PIChannelDesc *descriptionAt(CFArrayRef descriptions, CFIndex i)
{
    return static_cast<const PIChannelDesc *>(CFArrayGetValueAtIndex(descriptions, i));
}

}  // namespace

void ExpandHost16(uint16_t *samples, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        samples[i] = uint16_t(std::min<uint32_t>((uint32_t(samples[i]) * 65535u) >> 15, 65535u));
}

void ReduceHost16(uint16_t *samples, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        samples[i] = uint16_t((uint32_t(samples[i]) + 1u) / 2u);
}

int32_t ReadFilterTiles(PIFilterRecord *record, ZNImageRef *outImage) noexcept
{
    if (outImage)
        *outImage = nullptr;
    if (!record || !outImage || !record->advanceState)
        return -1;
    return PSGuard([&]() -> int32_t {
        int depth = 8;
        int colorPlanes = 3;
        int model = 0;
        ZNDocImageModeGetFormat(record->imageMode, &depth, &colorPlanes, &model);
        const int bytes = depth / 8;
        const int transparency = record->inTransparencyPlanes;
        if (transparency < 0 || transparency > 1)
            return -1;
        const int planes = colorPlanes + transparency;
        // The planes asked for must be planes the host has.
        if (planes > record->planes)
            return -1;
        const int32_t width = record->imageSize.h;
        const int32_t height = record->imageSize.v;
        ImageOwner image;
        if (width <= 0 || height <= 0
            || ZNImageCreateWithParams2(ZNRect{0, 0, width, height}, depth, planes, model, transparency, 0,
                                        &image.image)
                != 0
            || !image.image)
            return kPSErrCannotCreateImage;
        ZNImageSetType(image.image, 1);

        int32_t tileWidth = 0;
        int32_t tileHeight = 0;
        tileSize(record, &tileWidth, &tileHeight);
        for (int32_t top = 0; top < height; top += tileHeight) {
            const int32_t bottom = std::min(top + tileHeight, height);
            for (int32_t left = 0; left < width; left += tileWidth) {
                const int32_t right = std::min(left + tileWidth, width);
                record->inRect = PIRect16{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
                record->inLoPlane = 0;
                record->inHiPlane = int16_t(planes - 1);
                if (const PIOSErr status = record->advanceState())
                    return PSStatus(status);
                const int32_t w = right - left;
                const int64_t rowSamples = int64_t(w) * planes;
                if (!record->inData || record->inRowBytes < rowSamples * bytes)
                    return -1;
                auto *row = static_cast<uint8_t *>(record->inData);
                for (int32_t r = top; r < bottom; ++r, row += record->inRowBytes) {
                    if (bytes == 2)
                        ExpandHost16(reinterpret_cast<uint16_t *>(row), size_t(rowSamples));
                    if (ZNImageWrite(image.image, ZNRect{left, r, w, 1}, 0, -1, row, -1) != 0)
                        return -1;
                }
            }
        }
        *outImage = image.take();
        return 0;
    });
}

int32_t WriteFilterTiles(PIFilterRecord *record, ZNImageRef image) noexcept
{
    if (!record || !image || !record->advanceState)
        return -1;
    return PSGuard([&]() -> int32_t {
        const ZNRect bounds = ZNImageGetBounds(image);
        const int32_t width = bounds.width;
        const int32_t height = bounds.height;
        // The host's rectangles are 16-bit.
        if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX)
            return -1;
        const int planes = std::min<int>(record->planes, ZNImageGetHiPlane(image) - ZNImageGetLoPlane(image) + 1);
        const int bytes = ZNImageGetPlaneBytes(image);
        if (planes <= 0 || planes > ZNImageGetNumPlanes(image) || bytes <= 0)
            return -1;

        int32_t tileWidth = 0;
        int32_t tileHeight = 0;
        tileSize(record, &tileWidth, &tileHeight);
        for (int32_t top = 0; top < height; top += tileHeight) {
            const int32_t bottom = std::min(top + tileHeight, height);
            for (int32_t left = 0; left < width; left += tileWidth) {
                const int32_t right = std::min(left + tileWidth, width);
                // No input is wanted while writing: an input rectangle
                // left from reading would have the host copy that tile
                // again at every call.
                record->inRect = PIRect16{};
                record->outRect = PIRect16{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
                record->outLoPlane = 0;
                record->outHiPlane = int16_t(planes - 1);
                if (const PIOSErr status = record->advanceState())
                    return PSStatus(status);
                const int32_t w = right - left;
                const int64_t rowSamples = int64_t(w) * planes;
                if (!record->outData || record->outRowBytes < rowSamples * bytes)
                    return -1;
                auto *row = static_cast<uint8_t *>(record->outData);
                for (int32_t r = top; r < bottom; ++r, row += record->outRowBytes) {
                    if (ZNImageRead(image, ZNRect{bounds.x + left, bounds.y + r, w, 1}, 0, planes - 1, row, -1) != 0)
                        return -1;
                    if (bytes == 2)
                        ReduceHost16(reinterpret_cast<uint16_t *>(row), size_t(rowSamples));
                }
            }
        }
        return 0;
    });
}

int32_t ReadChannelPorts(ZNImageRef image, CFArrayRef descriptions, const PIRect32 &rect)
{
    if (!descriptions)
        return -1;
    const CFIndex count = CFArrayGetCount(descriptions);
    if (count > kPSMaxChannelList)
        return -1;
    PortGeometry g;
    if (!portGeometry(image, count, rect, &g))
        return -1;
    for (CFIndex i = 0; i < count; ++i) {
        if (!descriptionAt(descriptions, i))
            return -1;
    }
    if (count == 0)
        return 0;
    const PIChannelPortsProcs *ports = PSChannelPortsSuite();
    if (!ports->ReadPixelsFromLevel)
        return -1;
    std::vector<uint8_t> tile;
    std::vector<int> planes;
    try {
        tile.resize(size_t(g.tilePlaneBytes) * size_t(count));
        for (CFIndex i = 0; i < count; ++i)
            planes.push_back(int(i));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    BufferLock lock(image);
    if (!lock.base)
        return -1;

    // After a failure the channels before the failing one are still read to
    // the end; the failing one and those after it are left.
    int32_t status = 0;
    CFIndex readable = count;
    for (int32_t top = rect.top; top < rect.bottom && readable > 0; top += g.bandRows) {
        const int32_t bottom = std::min<int32_t>(top + g.bandRows, rect.bottom);
        const PIRect32 band{top, rect.left, bottom, rect.right};
        for (CFIndex i = 0; i < readable; ++i) {
            const PIPixelMemoryDesc memory = tileMemory(tile.data(), g, int(i));
            // A host that does not report what it copied copied it all.
            PIRect32 wrote = band;
            if (const PISPErr rc = ports->ReadPixelsFromLevel(descriptionAt(descriptions, i)->port, 0, &band,
                                                               &memory, &wrote)) {
                if (status == 0)
                    status = rc;
                readable = i;
                break;
            }
            if (wrote.top != band.top || wrote.left != band.left || wrote.bottom != band.bottom
                || wrote.right != band.right)
                clearOutside(static_cast<uint8_t *>(memory.data), g, band, wrote);
        }
        moveBand(tile.data(), planes, size_t(readable), imageRowAt(lock.base, g, rect, top), g, bottom - top, true);
    }
#if defined(__SSE2__)
    // Streamed stores are ordered before anyone reads the image.
    if (g.stream)
        _mm_sfence();
#endif
    return status;
}

int32_t WriteChannelPorts(ZNImageRef image, CFArrayRef channels, CFArrayRef descriptions, const PIRect32 &rect,
                          bool useReadPort)
{
    if (!descriptions || !channels)
        return -1;
    const CFIndex count = CFArrayGetCount(descriptions);
    if (count > kPSMaxChannelList)
        return -1;
    PortGeometry g;
    if (!portGeometry(image, count, rect, &g))
        return -1;
    // The changed channels, with the port each is written to.
    std::vector<int> planes;
    std::vector<ZNChannelRef> changed;
    std::vector<PIChannelPort> targets;
    const CFIndex channelCount = CFArrayGetCount(channels);
    try {
        for (CFIndex i = 0; i < count && i < channelCount; ++i) {
            auto channel = static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, i)));
            if (!channel || !ZNChannelGetDirty(channel))
                continue;
            const PIChannelDesc *description = descriptionAt(descriptions, i);
            if (!description)
                return -1;
            planes.push_back(int(i));
            changed.push_back(channel);
            targets.push_back(useReadPort ? description->port : description->writePort);
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    if (targets.empty())
        return 0;
    const PIChannelPortsProcs *ports = PSChannelPortsSuite();
    if (!ports->WritePixelsToBaseLevel)
        return -1;
    std::vector<uint8_t> tile;
    try {
        tile.resize(size_t(g.tilePlaneBytes) * targets.size());
    } catch (const std::bad_alloc &) {
        return -1;
    }
    BufferLock lock(image);
    if (!lock.base)
        return -1;

    int32_t status = 0;
    size_t writable = targets.size();
    for (int32_t top = rect.top; top < rect.bottom && writable > 0; top += g.bandRows) {
        const int32_t bottom = std::min<int32_t>(top + g.bandRows, rect.bottom);
        const PIRect32 band{top, rect.left, bottom, rect.right};
        moveBand(tile.data(), planes, writable, imageRowAt(lock.base, g, rect, top), g, bottom - top, false);
        for (size_t t = 0; t < writable; ++t) {
            const PIPixelMemoryDesc memory = tileMemory(tile.data(), g, int(t));
            PIRect32 wrote{};
            if (const PISPErr rc = ports->WritePixelsToBaseLevel(targets[t], &band, &memory, &wrote)) {
                if (status == 0)
                    status = rc;
                writable = t;
                break;
            }
        }
    }
    // Only channels written over the whole rectangle lose their mark.
    for (size_t t = 0; t < writable; ++t)
        ZNChannelSetDirty(changed[t], false);
    return status;
}

int32_t PSCopyChannelList(const PIChannelDesc *first, CFArrayRef *outList)
{
    if (!outList)
        return -1;
    *outList = nullptr;
    CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, nullptr);
    if (!list)
        return -1;
    CFIndex n = 0;
    try {
        for (const PIChannelDesc *d = first; d; d = d->next) {
            if (++n > kPSMaxChannelList) {
                CFRelease(list);
                return -1;
            }
            CFArrayAppendValue(list, d);
        }
    } catch (...) {
        CFRelease(list);
        return -1;
    }
    *outList = list;
    return 0;
}
