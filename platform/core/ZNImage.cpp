#include "platform/core/ZNImage.h"

#include "platform/core/ZNImagePrivate.h"
#include "platform/core/ZNLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

using namespace zn_image;

namespace {

// Live images, for the image report.
std::atomic<int64_t> gLiveImages{0};
std::atomic<int64_t> gLiveBytes{0};
std::atomic<int64_t> gPeakImages{0};
std::atomic<bool> gLogObjectUse{false};
std::atomic<int> gDefaultDataSourceType{2};

constexpr int kMaxPlanes = 5;

// Every call that hands out an image clears the out argument first, so a
// failure never leaves a stale handle behind. 1005 without both.
int beginOut(ZNImageRef image, ZNImageRef *outImage)
{
    if (!outImage)
        return 1005;
    *outImage = nullptr;
    return image ? 0 : 1005;
}

bool validModel(int colorSpace) { return colorSpace >= kZNImageModelNone && colorSpace <= kZNImageModelLab; }

int validateParams(const ZNRect &bounds, int depth, int planes, int colorSpace, int transparency)
{
    // A transparency plane needs at least one colour plane before it.
    if (rectIsEmpty(bounds) || planes < 1 || planes > kMaxPlanes || transparency < 0 || transparency > 1
        || (transparency == 1 && planes == 1))
        return 1005;
    if (sampleBytes(depth) == 0 || !validModel(colorSpace))
        return 1025;
    return 0;
}

ZNImage *newImage(const ZNRect &bounds, int depth, int planes, int colorSpace, int transparency, int flag)
{
    auto *image = new (std::nothrow) ZNImage;
    if (!image)
        return nullptr;
    image->bounds = bounds;
    image->depth = depth;
    image->planes = planes;
    image->colorSpace = colorSpace;
    image->transparency = transparency;
    image->flag = flag;
    image->loPlane = 0;
    image->hiPlane = planes - 1;
    return image;
}

void track(ZNImage *image, int sign)
{
    // Only images that were counted in are counted out (one that failed to
    // get its buffer never was).
    if ((sign > 0) == image->tracked)
        return;
    image->tracked = sign > 0;
    const int64_t live = gLiveImages.fetch_add(sign) + sign;
    gLiveBytes.fetch_add(sign * int64_t(image->byteCount));
    if (sign > 0) {
        int64_t peak = gPeakImages.load();
        while (live > peak && !gPeakImages.compare_exchange_weak(peak, live)) {
        }
    }
    if (gLogObjectUse.load(std::memory_order_relaxed))
        ZNLog("ZNImage %s %p (%dx%d, %d bits, %d planes)", sign > 0 ? "created" : "destroyed",
              static_cast<const void *>(image), image->bounds.width, image->bounds.height, image->depth,
              image->planes);
}

void freeData(ZNImage *image)
{
    if (image->ownsData)
        std::free(image->data);
    else if (image->freeCB)
        image->freeCB(image->data, image->freeRefCon);
    image->data = nullptr;
    image->freeCB = nullptr;
    image->freeRefCon = nullptr;
}

// A photo's buffer is fresh memory that every pixel is written into
// soon after: in large pages the system maps and zeroes it with one fault
// per 2 MB instead of one per 4 KB. Only the large pages wholly inside the
// buffer are asked for, so no memory beyond it is taken.
void adviseLargePages(void *data, size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    if (bytes < 4 * kLargePage)
        return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);  // only a hint
#else
    (void)data;
    (void)bytes;
#endif
}

// Allocates a zeroed, owned buffer for the image.
int allocate(ZNImage *image)
{
    size_t bytes = 0;
    if (const int rc = checkedByteCount(image->bounds.width, image->bounds.height, image->planes,
                                        sampleBytes(image->depth), &bytes))
        return rc;
    image->data = static_cast<uint8_t *>(std::calloc(bytes, 1));
    if (!image->data)
        return 1003;
    adviseLargePages(image->data, bytes);
    image->byteCount = bytes;
    image->ownsData = true;
    return 0;
}

// Full-scale value of a depth as a double (floats: 1.0).
double fullScale(int depth) { return depth == 8 ? 255.0 : depth == 16 ? 65535.0 : 1.0; }

// Writes value (a fraction of full scale, not clamped here) as one sample.
void storeSample(uint8_t *p, int depth, double value)
{
    switch (depth) {
    case 8: {
        const double v = std::clamp(value, 0.0, 1.0) * 255.0 + 0.5;
        *p = uint8_t(v);
        break;
    }
    case 16: {
        const uint16_t v = uint16_t(std::clamp(value, 0.0, 1.0) * 65535.0 + 0.5);
        std::memcpy(p, &v, 2);
        break;
    }
    default: {
        const float v = float(value);
        std::memcpy(p, &v, 4);
        break;
    }
    }
}

// Sets every pixel's samples of planes first..last to the given pattern
// (one sample per plane in the range).
void fillPlanes(ZNImage *image, const ZNRect &rect, int first, int last, const uint8_t *pattern)
{
    const int bps = sampleBytes(image->depth);
    const int pix = pixelBytes(image);
    const size_t span = size_t(last - first + 1) * size_t(bps);
    for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
        uint8_t *p = pixelAt(image, rect.x, y) + size_t(first) * size_t(bps);
        for (int32_t x = 0; x < rect.width; ++x, p += pix)
            std::memcpy(p, pattern, span);
    }
}

// Copies planes [first, last] of every pixel of src into dst planes starting
// at dstFirst; both images have the same size and depth.
void copyPlanes(const ZNImage *src, int first, int last, ZNImage *dst, int dstFirst)
{
    const int bps = sampleBytes(src->depth);
    const size_t span = size_t(last - first + 1) * size_t(bps);
    const int sp = pixelBytes(src);
    const int dp = pixelBytes(dst);
    for (int32_t y = 0; y < src->bounds.height; ++y) {
        const uint8_t *s = src->data + size_t(y) * rowBytes(src) + size_t(first) * size_t(bps);
        uint8_t *d = dst->data + size_t(y) * rowBytes(dst) + size_t(dstFirst) * size_t(bps);
        for (int32_t x = 0; x < src->bounds.width; ++x, s += sp, d += dp)
            std::memcpy(d, s, span);
    }
}

// A copy of image in depth, with the transparency given: a removed plane is
// dropped, an added one is opaque.
int convertedCopy(ZNImageRef image, int depth, int transparency, ZNImageRef *outImage)
{
    if (const int rc = beginOut(image, outImage))
        return rc;
    if (sampleBytes(depth) == 0)
        return 1025;
    const bool had = image->transparency != 0;
    const bool wants = transparency != 0;
    const int colourPlanes = image->planes - (had ? 1 : 0);
    const int planes = colourPlanes + (wants ? 1 : 0);
    if (planes < 1 || planes > kMaxPlanes)
        return 1005;
    ZNImageRef out = nullptr;
    if (const int rc = createLike(image, image->bounds, depth, planes, wants ? 1 : 0, &out))
        return rc;
    const int copied = (had && wants) ? image->planes : colourPlanes;
    const int dbps = sampleBytes(depth);
    const int sp = pixelBytes(image);
    const int dp = pixelBytes(out);
    uint8_t opaque[4] = {};
    storeSample(opaque, depth, 1.0);
    for (int32_t y = 0; y < image->bounds.height; ++y) {
        const uint8_t *s = image->data + size_t(y) * rowBytes(image);
        uint8_t *d = out->data + size_t(y) * rowBytes(out);
        if (copied == image->planes && copied == planes) {
            convertSamples(s, image->depth, d, depth, size_t(image->bounds.width) * size_t(planes));
            continue;
        }
        for (int32_t x = 0; x < image->bounds.width; ++x, s += sp, d += dp) {
            convertSamples(s, image->depth, d, depth, size_t(copied));
            if (wants && !had)
                std::memcpy(d + size_t(planes - 1) * size_t(dbps), opaque, size_t(dbps));
        }
    }
    *outImage = out;
    return 0;
}

template <typename T>
void mipRow(const T *r0, const T *r1, T *out, int width, int outWidth, int planes)
{
    for (int x = 0; x < outWidth; ++x) {
        const int x0 = 2 * x;
        const int x1 = std::min(x0 + 1, width - 1);
        for (int c = 0; c < planes; ++c) {
            const double sum = double(r0[x0 * planes + c]) + double(r0[x1 * planes + c]) + double(r1[x0 * planes + c])
                + double(r1[x1 * planes + c]);
            if constexpr (std::is_floating_point_v<T>)
                out[x * planes + c] = T(sum / 4.0);
            else
                out[x * planes + c] = T((sum + 2.0) / 4.0);
        }
    }
}

// Tone curve of a gamma kind on a 0..1 value.
double gammaCurve(int kind, double v)
{
    switch (kind) {
    case kZNImageGammaLinearToSRGB:
        return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    case kZNImageGammaSRGBToLinear:
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    case kZNImageGamma22ToLinear:
        return std::pow(v, 2.2);
    case kZNImageGammaLinearTo22:
        return std::pow(v, 1.0 / 2.2);
    default:
        return v;
    }
}

} // namespace

namespace zn_image {

bool resolvePlanes(const ZNImage *image, int first, int last, int *outFirst, int *outLast)
{
    if (last == -1)
        last = image->planes - 1;
    if (first < 0 || last < first || last >= image->planes)
        return false;
    *outFirst = first;
    *outLast = last;
    return true;
}

int checkedByteCount(int64_t width, int64_t height, int64_t planes, int64_t bytes, size_t *outCount)
{
    if (width <= 0 || height <= 0 || planes <= 0 || bytes <= 0)
        return 1005;
    const uint64_t limit = uint64_t(std::numeric_limits<std::ptrdiff_t>::max());
    uint64_t n = uint64_t(width);
    for (const int64_t f : {height, planes, bytes}) {
        if (n > limit / uint64_t(f))
            return 1029;
        n *= uint64_t(f);
    }
    *outCount = size_t(n);
    return 0;
}

void convertSamples(const void *source, int sourceDepth, void *target, int targetDepth, size_t count)
{
    if (sourceDepth == targetDepth) {
        if (source != target)
            std::memmove(target, source, count * size_t(sampleBytes(sourceDepth)));
        return;
    }
    // Element by element through memcpy: buffers need not be aligned.
    auto load = [&](size_t i) -> double {
        const auto *s = static_cast<const uint8_t *>(source);
        if (sourceDepth == 8)
            return s[i];
        if (sourceDepth == 16) {
            uint16_t v;
            std::memcpy(&v, s + 2 * i, 2);
            return v;
        }
        float f;
        std::memcpy(&f, s + 4 * i, 4);
        return f;
    };
    auto *t = static_cast<uint8_t *>(target);
    for (size_t i = 0; i < count; ++i) {
        const double v = load(i);
        if (sourceDepth == 8 && targetDepth == 16) {
            const uint16_t out = uint16_t(unsigned(v) * 257u);
            std::memcpy(t + 2 * i, &out, 2);
        } else if (sourceDepth == 16 && targetDepth == 8) {
            t[i] = uint8_t((unsigned(v) * 255u + 32767u) / 65535u);
        } else if (targetDepth == 32) {
            const float out = float(v / fullScale(sourceDepth));
            std::memcpy(t + 4 * i, &out, 4);
        } else {
            storeSample(t + size_t(sampleBytes(targetDepth)) * i, targetDepth, v);
        }
    }
}

int createLike(const ZNImage *image, const ZNRect &bounds, int depth, int planes, int transparency,
               ZNImageRef *outImage)
{
    return ZNImageCreateWithParams2(bounds, depth, planes, image->colorSpace, transparency, image->flag, outImage);
}

} // namespace zn_image

// --- Making images -------------------------------------------------------

int ZNImageCreateWithParams2(const ZNRect &bounds, int depth, int planes, int colorSpace, int transparency, int flag,
                             ZNImageRef *outImage)
{
    if (!outImage)
        return 1005;
    *outImage = nullptr;
    if (const int rc = validateParams(bounds, depth, planes, colorSpace, transparency))
        return rc;
    ZNImage *image = newImage(bounds, depth, planes, colorSpace, transparency, flag);
    if (!image)
        return 1003;
    if (const int rc = allocate(image)) {
        delete image;
        return rc;
    }
    track(image, +1);
    *outImage = image;
    return 0;
}

int ZNImageCreateWithParams2(const ZNRect &bounds, int depth, int planes, int colorSpace, ZNImageRef *outImage)
{
    return ZNImageCreateWithParams2(bounds, depth, planes, colorSpace, 0, 0, outImage);
}

int ZNImageCreateWithParams3(const ZNImageCreateParams &params, ZNImageRef *outImage)
{
    return ZNImageCreateWithParams2(params.bounds, params.depth, params.planes, params.colorSpace,
                                    params.transparency, params.flag, outImage);
}

int ZNImageGetCreateParams(ZNImageRef image, ZNImageCreateParams *outParams)
{
    if (!image || !outParams)
        return 1005;
    outParams->bounds = image->bounds;
    outParams->depth = image->depth;
    outParams->planes = image->planes;
    outParams->colorSpace = image->colorSpace;
    outParams->transparency = image->transparency;
    outParams->flag = image->flag;
    return 0;
}

int ZNImageCreateMemory(const ZNRect &bounds, int depth, int planes, int colorSpace, int transparency, void *pixels,
                        ZNImageRef *outImage)
{
    if (!outImage)
        return 1005;
    *outImage = nullptr;
    if (!pixels)
        return 1005;
    if (const int rc = validateParams(bounds, depth, planes, colorSpace, transparency))
        return rc;
    size_t bytes = 0;
    if (const int rc = checkedByteCount(bounds.width, bounds.height, planes, sampleBytes(depth), &bytes))
        return rc;
    ZNImage *image = newImage(bounds, depth, planes, colorSpace, transparency, 0);
    if (!image)
        return 1003;
    image->data = static_cast<uint8_t *>(pixels);
    image->byteCount = bytes;
    image->ownsData = false;
    track(image, +1);
    *outImage = image;
    return 0;
}

int ZNImageSetFreeCB(ZNImageRef image, ZNImageFreeCB callback, void *refCon)
{
    if (!image)
        return 1005;
    // An owned buffer is the library's to free; only wrapped buffers take a
    // callback.
    if (image->ownsData)
        return 1005;
    image->freeCB = callback;
    image->freeRefCon = refCon;
    return 0;
}

ZNImageRef ZNImageRetain(ZNImageRef image)
{
    if (image)
        image->AddRef();
    return image;
}

void ZNImageRelease(ZNImageRef image)
{
    if (image)
        image->Release();
}

ZNImage::~ZNImage()
{
    track(this, -1);
    freeData(this);
}

// --- What an image is -----------------------------------------------------

ZNRect ZNImageGetBounds(ZNImageRef image) { return image ? image->bounds : ZNRect{}; }
int32_t ZNImageGetWidth(ZNImageRef image) { return image ? image->bounds.width : 0; }
int32_t ZNImageGetHeight(ZNImageRef image) { return image ? image->bounds.height : 0; }
int ZNImageGetDepth(ZNImageRef image) { return image ? image->depth : 0; }
int ZNImageGetNumPlanes(ZNImageRef image) { return image ? image->planes : 0; }
int ZNImageGetPlaneBytes(ZNImageRef image) { return image ? sampleBytes(image->depth) : 0; }
int ZNImageGetColumnBytes(ZNImageRef image) { return image ? pixelBytes(image) : 0; }
int64_t ZNImageGetRowBytes(ZNImageRef image) { return image ? int64_t(rowBytes(image)) : 0; }
int ZNImageGetColorSpaceType(ZNImageRef image) { return image ? image->colorSpace : 0; }
bool ZNImageGetTransparency(ZNImageRef image) { return image && image->transparency != 0; }

int ZNImageSetTransparency(ZNImageRef image, int transparency)
{
    if (!image || (transparency != 0 && image->planes < 2))
        return 1005;
    image->transparency = transparency != 0 ? 1 : 0;
    return 0;
}

int ZNImageSetType(ZNImageRef image, int type)
{
    if (!image)
        return 1005;
    image->type = type;
    return 0;
}

int ZNImageGetType(ZNImageRef image) { return image ? image->type : 0; }
int ZNImageGetLoPlane(ZNImageRef image) { return image ? image->loPlane : 0; }
int ZNImageGetHiPlane(ZNImageRef image) { return image ? image->hiPlane : 0; }

int ZNImageAdjustBounds(ZNImageRef image, const ZNRect &bounds, int loPlane, int hiPlane)
{
    if (!image || bounds.width != image->bounds.width || bounds.height != image->bounds.height)
        return 1005;
    int lo = 0;
    int hi = 0;
    if (!resolvePlanes(image, loPlane, hiPlane, &lo, &hi))
        return 1005;
    image->bounds = bounds;
    image->loPlane = lo;
    image->hiPlane = hi;
    return 0;
}

int ZNImageAdjustOrigin(ZNImageRef image, const ZNPoint *origin)
{
    if (!image)
        return 1005;
    image->bounds.x = origin ? origin->x : 0;
    image->bounds.y = origin ? origin->y : 0;
    return 0;
}

// --- Reading and writing --------------------------------------------------

namespace {

// A checked transfer between an image and a caller's buffer.
struct Transfer {
    int first = 0;       // plane range
    int last = 0;
    size_t stride = 0;   // the buffer's row bytes
    int sampleBytes = 0;
    int pixelBytes = 0;  // of the image
    size_t span = 0;     // bytes of one pixel's planes in the range
    bool whole = false;  // every plane: rows copy in one piece
};

// Checks a transfer and works out its sizes; 0 or an error code.
int prepareTransfer(ZNImageRef image, const ZNRect &rect, int firstPlane, int lastPlane, const void *buffer,
                    int64_t rowBytesIn, Transfer *t)
{
    if (!image || !buffer || !image->data)
        return 1005;
    if (!rectInside(rect, image->bounds))
        return 1005;
    if (!resolvePlanes(image, firstPlane, lastPlane, &t->first, &t->last))
        return 1005;
    t->sampleBytes = sampleBytes(image->depth);
    t->pixelBytes = pixelBytes(image);
    t->span = size_t(t->last - t->first + 1) * size_t(t->sampleBytes);
    t->whole = t->first == 0 && t->last == image->planes - 1;
    const size_t packed = size_t(rect.width) * t->span;
    if (rowBytesIn == -1 || rowBytesIn == 0)
        t->stride = packed;
    else if (rowBytesIn < 0 || size_t(rowBytesIn) < packed)
        return 1005;
    else
        t->stride = size_t(rowBytesIn);
    return 0;
}

} // namespace

int ZNImageRead2(ZNImageRef image, const ZNRect &rect, int firstPlane, int lastPlane, void *buffer, int64_t rowBytesIn,
                 int)
{
    Transfer t;
    if (const int rc = prepareTransfer(image, rect, firstPlane, lastPlane, buffer, rowBytesIn, &t))
        return rc;
    auto *out = static_cast<uint8_t *>(buffer);
    for (int32_t y = 0; y < rect.height; ++y, out += t.stride) {
        const uint8_t *src = pixelAt(image, rect.x, rect.y + y);
        if (t.whole) {
            std::memcpy(out, src, size_t(rect.width) * t.span);
            continue;
        }
        src += size_t(t.first) * size_t(t.sampleBytes);
        uint8_t *d = out;
        for (int32_t x = 0; x < rect.width; ++x, src += t.pixelBytes, d += t.span)
            std::memcpy(d, src, t.span);
    }
    return 0;
}

int ZNImageWrite2(ZNImageRef image, const ZNRect &rect, int firstPlane, int lastPlane, const void *buffer,
                  int64_t rowBytesIn, int option)
{
    Transfer t;
    if (const int rc = prepareTransfer(image, rect, firstPlane, lastPlane, buffer, rowBytesIn, &t))
        return rc;
    // Colour written into an image with transparency, the transparency
    // plane left out: the caller means opaque pixels.
    const bool makeOpaque = (option & kZNImageOptionTargetTransparency) && image->transparency
        && t.last < image->planes - 1;
    uint8_t opaque[4] = {};
    storeSample(opaque, image->depth, 1.0);
    const size_t alphaOffset = size_t(image->planes - 1) * size_t(t.sampleBytes);
    const auto *in = static_cast<const uint8_t *>(buffer);
    for (int32_t y = 0; y < rect.height; ++y, in += t.stride) {
        uint8_t *dst = pixelAt(image, rect.x, rect.y + y);
        if (t.whole) {
            std::memcpy(dst, in, size_t(rect.width) * t.span);
            continue;
        }
        const uint8_t *s = in;
        for (int32_t x = 0; x < rect.width; ++x, dst += t.pixelBytes, s += t.span) {
            std::memcpy(dst + size_t(t.first) * size_t(t.sampleBytes), s, t.span);
            if (makeOpaque)
                std::memcpy(dst + alphaOffset, opaque, size_t(t.sampleBytes));
        }
    }
    return 0;
}

int ZNImageRead(ZNImageRef image, const ZNRect &rect, int firstPlane, int lastPlane, void *buffer, int64_t rowBytes)
{
    return ZNImageRead2(image, rect, firstPlane, lastPlane, buffer, rowBytes, 0);
}

int ZNImageWrite(ZNImageRef image, const ZNRect &rect, int firstPlane, int lastPlane, const void *buffer,
                 int64_t rowBytes)
{
    return ZNImageWrite2(image, rect, firstPlane, lastPlane, buffer, rowBytes, 0);
}

void *ZNImageLockBuffer(ZNImageRef image)
{
    if (!image)
        return nullptr;
    image->locks.fetch_add(1);
    return image->data;
}

void ZNImageUnlockBuffer(ZNImageRef image)
{
    if (!image)
        return;
    int locks = image->locks.load();
    while (locks > 0 && !image->locks.compare_exchange_weak(locks, locks - 1)) {
    }
}

ZNImageAccess::ZNImageAccess(ZNImageRef image)
    : mImage(ZNImageRetain(image))
    , mBase(static_cast<uint8_t *>(ZNImageLockBuffer(image)))
{
}

ZNImageAccess::~ZNImageAccess()
{
    ZNImageUnlockBuffer(mImage);
    ZNImageRelease(mImage);
}

const uint8_t *ZNImageAccess::ReadRow(int32_t row, int32_t left, int32_t width) const
{
    if (!mImage || !mBase || !rectInside(ZNRect{left, row, width, 1}, mImage->bounds))
        return nullptr;
    return pixelAt(mImage, left, row);
}

uint8_t *ZNImageAccess::ReadWriteRow(int32_t row, int32_t left, int32_t width)
{
    return const_cast<uint8_t *>(ReadRow(row, left, width));
}

ZNImageAccessWrapping::ZNImageAccessWrapping(ZNImageRef image)
    : ZNImageAccess(image)
{
}

ZNImageAccessWrapping::~ZNImageAccessWrapping()
{
    std::free(mScratch);
}

const uint8_t *ZNImageAccessWrapping::ReadRect(const ZNRect &rect, int64_t *outRowBytes)
{
    if (!mImage || !mBase || rectIsEmpty(rect))
        return nullptr;
    const int pix = pixelBytes(mImage);
    size_t bytes = 0;
    if (checkedByteCount(rect.width, rect.height, 1, pix, &bytes) != 0)
        return nullptr;
    if (bytes > mScratchSize) {
        void *grown = std::realloc(mScratch, bytes);
        if (!grown)
            return nullptr;
        mScratch = static_cast<uint8_t *>(grown);
        mScratchSize = bytes;
    }
    const ZNRect &b = mImage->bounds;
    const size_t stride = size_t(rect.width) * size_t(pix);
    for (int32_t y = 0; y < rect.height; ++y) {
        const int32_t sy = std::clamp<int64_t>(int64_t(rect.y) + y, b.y, int64_t(b.y) + b.height - 1);
        uint8_t *d = mScratch + size_t(y) * stride;
        for (int32_t x = 0; x < rect.width; ++x) {
            const int32_t sx = std::clamp<int64_t>(int64_t(rect.x) + x, b.x, int64_t(b.x) + b.width - 1);
            std::memcpy(d + size_t(x) * size_t(pix), pixelAt(mImage, sx, sy), size_t(pix));
        }
    }
    if (outRowBytes)
        *outRowBytes = int64_t(stride);
    return mScratch;
}

// --- Filling --------------------------------------------------------------

int ZNImageFill(ZNImageRef image, double value)
{
    if (!image || !image->data)
        return 1005;
    uint8_t pattern[kMaxPlanes * 4];
    const int bps = sampleBytes(image->depth);
    for (int p = 0; p < image->planes; ++p)
        storeSample(pattern + p * bps, image->depth, std::clamp(value, 0.0, 1.0));
    fillPlanes(image, image->bounds, 0, image->planes - 1, pattern);
    return 0;
}

int ZNImageFillColor(ZNImageRef image, const ZNColor &color, int firstPlane, int lastPlane)
{
    if (!image || !image->data)
        return 1005;
    int first = 0;
    int last = 0;
    if (!resolvePlanes(image, firstPlane, lastPlane, &first, &last))
        return 1005;
    uint8_t pattern[kMaxPlanes * 4];
    const int bps = sampleBytes(image->depth);
    for (int p = first; p <= last; ++p) {
        const bool alpha = image->transparency && p == image->planes - 1;
        storeSample(pattern + (p - first) * bps, image->depth, alpha ? color.alpha() : color.component(p));
    }
    fillPlanes(image, image->bounds, first, last, pattern);
    return 0;
}

int ZNImageFillTransparent(ZNImageRef image)
{
    if (!image || !image->data)
        return 1005;
    std::memset(image->data, 0, image->byteCount);
    return 0;
}

int ZNImageFillCheckerboard(ZNImageRef image, int size, float red, float green, float blue)
{
    if (!image || !image->data || size <= 0)
        return 1005;
    const int bps = sampleBytes(image->depth);
    uint8_t white[kMaxPlanes * 4];
    uint8_t tinted[kMaxPlanes * 4];
    const float components[3] = {red, green, blue};
    for (int p = 0; p < image->planes; ++p) {
        const bool alpha = image->transparency && p == image->planes - 1;
        storeSample(white + p * bps, image->depth, 1.0);
        storeSample(tinted + p * bps, image->depth, alpha ? 1.0 : components[std::min(p, 2)]);
    }
    const int pix = pixelBytes(image);
    const ZNRect &b = image->bounds;
    for (int32_t y = 0; y < b.height; ++y) {
        uint8_t *d = image->data + size_t(y) * rowBytes(image);
        for (int32_t x = 0; x < b.width; ++x, d += pix)
            std::memcpy(d, ((x / size + y / size) % 2) ? tinted : white, size_t(pix));
    }
    return 0;
}

// --- Copies and conversions -----------------------------------------------

int ZNImageCreateCopy(ZNImageRef image, ZNImageRef *outImage)
{
    return convertedCopy(image, image ? image->depth : 8, image ? image->transparency : 0, outImage);
}

int ZNImageCreateCopyRemoveTransparency(ZNImageRef image, ZNImageRef *outImage)
{
    if (image && image->transparency && image->planes == 1)
        return outImage ? (*outImage = nullptr, 1005) : 1005;
    return convertedCopy(image, image ? image->depth : 8, 0, outImage);
}

int ZNImageCreateMemImageFromImage(ZNImageRef image, ZNImageRef *outImage)
{
    return ZNImageCreateCopy(image, outImage);
}

// The tile store that kept big images in files is left out; a memory copy
// serves the same callers.
int ZNImageCreatFileImageFromImage(ZNImageRef image, ZNImageRef *outImage)
{
    return ZNImageCreateCopy(image, outImage);
}

int ZNImageCreateSubImageFromImage(ZNImageRef image, const ZNRect &rect, ZNImageRef *outImage)
{
    if (const int rc = beginOut(image, outImage))
        return rc;
    const ZNRect part = ZNRectIntersection(rect, image->bounds);
    if (rectIsEmpty(part))
        return 1005;
    ZNImageRef out = nullptr;
    if (const int rc = createLike(image, part, image->depth, image->planes, image->transparency, &out))
        return rc;
    for (int32_t y = 0; y < part.height; ++y)
        std::memcpy(pixelAt(out, part.x, part.y + y), pixelAt(image, part.x, part.y + y), rowBytes(out));
    *outImage = out;
    return 0;
}

int ZNImageCreateMaskImageFromImage(ZNImageRef image, ZNImageRef *outImage)
{
    if (const int rc = beginOut(image, outImage))
        return rc;
    ZNImageRef out = nullptr;
    if (const int rc = ZNImageCreateWithParams2(image->bounds, image->depth, 1, kZNImageModelGray, 0, image->flag, &out))
        return rc;
    copyPlanes(image, 0, 0, out, 0);
    *outImage = out;
    return 0;
}

int ZNImageCreateNormalizedCopy(ZNImageRef image, int depth, int transparency, ZNImageRef *outImage)
{
    return convertedCopy(image, depth, transparency, outImage);
}

int ZNImageConvertToDepth(ZNImageRef image, int depth, ZNImageRef *outImage)
{
    return convertedCopy(image, depth, image ? image->transparency : 0, outImage);
}

int ZNImageConvertToDepth(ZNImageRef image, int depth)
{
    if (!image)
        return 1005;
    if (sampleBytes(depth) == 0)
        return 1025;
    if (depth == image->depth)
        return 0;
    if (image->locks.load() > 0)
        return 1005;
    ZNImageRef converted = nullptr;
    if (const int rc = ZNImageConvertToDepth(image, depth, &converted))
        return rc;
    // Take the new buffer over; the old one goes the way it came.
    freeData(image);
    gLiveBytes.fetch_add(int64_t(converted->byteCount) - int64_t(image->byteCount));
    image->data = converted->data;
    image->byteCount = converted->byteCount;
    image->ownsData = true;
    image->depth = depth;
    converted->data = nullptr;
    converted->byteCount = 0;
    ZNImageRelease(converted);
    return 0;
}

int ZNImageConvertToDepthWithTransparency(ZNImageRef image, int depth, ZNImageRef *outImage)
{
    return convertedCopy(image, depth, 1, outImage);
}

int ZNImageRotate90CW(ZNImageRef image, ZNImageRef *outImage)
{
    if (const int rc = beginOut(image, outImage))
        return rc;
    const ZNRect &b = image->bounds;
    ZNImageRef out = nullptr;
    if (const int rc = createLike(image, ZNRect{b.x, b.y, b.height, b.width}, image->depth, image->planes,
                                  image->transparency, &out))
        return rc;
    const int pix = pixelBytes(image);
    // Source row y becomes target column (height - 1 - y).
    for (int32_t y = 0; y < b.height; ++y) {
        const uint8_t *s = image->data + size_t(y) * rowBytes(image);
        const size_t column = size_t(b.height - 1 - y) * size_t(pix);
        for (int32_t x = 0; x < b.width; ++x, s += pix)
            std::memcpy(out->data + size_t(x) * rowBytes(out) + column, s, size_t(pix));
    }
    *outImage = out;
    return 0;
}

int ZNImageCreateOneMip(ZNImageRef image, ZNImageRef *outImage)
{
    if (const int rc = beginOut(image, outImage))
        return rc;
    const ZNRect &b = image->bounds;
    const int w = (b.width + 1) / 2;
    const int h = (b.height + 1) / 2;
    ZNImageRef out = nullptr;
    if (const int rc = createLike(image, ZNRect{b.x / 2, b.y / 2, w, h}, image->depth, image->planes,
                                  image->transparency, &out))
        return rc;
    for (int y = 0; y < h; ++y) {
        const uint8_t *r0 = image->data + size_t(2 * y) * rowBytes(image);
        const uint8_t *r1 = image->data + size_t(std::min(2 * y + 1, b.height - 1)) * rowBytes(image);
        uint8_t *d = out->data + size_t(y) * rowBytes(out);
        switch (image->depth) {
        case 8: mipRow(r0, r1, d, b.width, w, image->planes); break;
        case 16:
            mipRow(reinterpret_cast<const uint16_t *>(r0), reinterpret_cast<const uint16_t *>(r1),
                   reinterpret_cast<uint16_t *>(d), b.width, w, image->planes);
            break;
        default:
            mipRow(reinterpret_cast<const float *>(r0), reinterpret_cast<const float *>(r1),
                   reinterpret_cast<float *>(d), b.width, w, image->planes);
            break;
        }
    }
    *outImage = out;
    return 0;
}

int ZNImageApplyGamma(ZNImageRef image, int kind)
{
    if (!image || !image->data)
        return 1005;
    if (kind < kZNImageGammaLinearToSRGB || kind > kZNImageGammaLinearTo22)
        return 1025;
    const int colourPlanes = image->planes - image->transparency;
    const size_t pixels = size_t(image->bounds.width) * size_t(image->bounds.height);
    const int planes = image->planes;
    if (image->depth == 32) {
        auto *p = reinterpret_cast<float *>(image->data);
        for (size_t i = 0; i < pixels; ++i, p += planes)
            for (int c = 0; c < colourPlanes; ++c)
                p[c] = float(gammaCurve(kind, std::max(0.0f, p[c])));
        return 0;
    }
    const int max = image->depth == 8 ? 255 : 65535;
    std::vector<uint16_t> table(size_t(max) + 1);
    for (int v = 0; v <= max; ++v)
        table[size_t(v)] = uint16_t(std::lround(std::clamp(gammaCurve(kind, double(v) / max), 0.0, 1.0) * max));
    if (image->depth == 8) {
        uint8_t *p = image->data;
        for (size_t i = 0; i < pixels; ++i, p += planes)
            for (int c = 0; c < colourPlanes; ++c)
                p[c] = uint8_t(table[p[c]]);
    } else {
        auto *p = reinterpret_cast<uint16_t *>(image->data);
        for (size_t i = 0; i < pixels; ++i, p += planes)
            for (int c = 0; c < colourPlanes; ++c)
                p[c] = table[p[c]];
    }
    return 0;
}

int ZNImageCorrectApsectRatio(ZNImageRef image, ZNRect &rect)
{
    if (!image || (rect.width <= 0 && rect.height <= 0))
        return 1005;
    const double aspect = double(image->bounds.width) / double(image->bounds.height);
    if (rect.width > 0)
        rect.height = std::max<int32_t>(1, int32_t(std::lround(rect.width / aspect)));
    else
        rect.width = std::max<int32_t>(1, int32_t(std::lround(rect.height * aspect)));
    return 0;
}

// --- Diagnostics ------------------------------------------------------------

void ZNImageDumpImageReport()
{
    ZNLog("ZNImage report: %lld live images, %lld bytes, at most %lld at once",
          static_cast<long long>(gLiveImages.load()), static_cast<long long>(gLiveBytes.load()),
          static_cast<long long>(gPeakImages.load()));
}

void ZNImageResetImageTracking()
{
    gPeakImages.store(gLiveImages.load());
}

void ZNImageSetLogObjectUse(bool enabled)
{
    gLogObjectUse.store(enabled);
}

// Image dumps to a developer's folder are left out; the request is logged.
int ZNImageDumpPathUTF8(ZNImageRef image, const char *name, int)
{
    if (!image)
        return 1005;
    ZNLog("ZNImage dump \"%s\" skipped (%dx%d, %d bits)", name ? name : "", image->bounds.width,
          image->bounds.height, image->depth);
    return 0;
}

void ZNImageSetDefaultDataSourceType(int type)
{
    gDefaultDataSourceType.store(type);
}

int ZNImageGetDefaultDataSourceType()
{
    return gDefaultDataSourceType.load();
}
