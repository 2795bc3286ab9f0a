#pragma once

// The inside of an image, shared by the image, blit and tile sources of the
// core library only.

#include "platform/core/ZNImage.h"
#include "platform/core/CBaseCore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ZNImage : CBaseCore {
    // Gives the buffer back (freeing it, or through the free callback) and
    // counts the image out of the report.
    ~ZNImage() override;

    std::atomic<int> locks{0};
    ZNRect bounds;
    int depth = 8;
    int planes = 3;
    int colorSpace = kZNImageModelRGB;
    int transparency = 0;
    int flag = 0;
    int type = 0;
    int loPlane = 0;
    int hiPlane = 0;
    uint8_t *data = nullptr;
    size_t byteCount = 0;
    bool ownsData = true;
    ZNImageFreeCB freeCB = nullptr;
    void *freeRefCon = nullptr;
    bool tracked = false;  // counted in the image report
};

namespace zn_image {

// Bytes of one sample for a depth; 0 for a depth the library does not know.
inline int sampleBytes(int depth)
{
    switch (depth) {
    case 8: return 1;
    case 16: return 2;
    case 32: return 4;
    default: return 0;
    }
}

inline int pixelBytes(const ZNImage *image) { return image->planes * sampleBytes(image->depth); }
inline size_t rowBytes(const ZNImage *image) { return size_t(image->bounds.width) * size_t(pixelBytes(image)); }

inline bool rectIsEmpty(const ZNRect &r) { return r.width <= 0 || r.height <= 0; }
inline bool rectInside(const ZNRect &inner, const ZNRect &outer)
{
    return !rectIsEmpty(inner) && int64_t(inner.x) >= outer.x && int64_t(inner.y) >= outer.y
        && int64_t(inner.x) + inner.width <= int64_t(outer.x) + outer.width
        && int64_t(inner.y) + inner.height <= int64_t(outer.y) + outer.height;
}

// The first byte of pixel (x, y) in bounds coordinates.
inline uint8_t *pixelAt(const ZNImage *image, int32_t x, int32_t y)
{
    return image->data + size_t(y - image->bounds.y) * rowBytes(image)
        + size_t(x - image->bounds.x) * size_t(pixelBytes(image));
}

// Resolves a plane range (last -1: the image's last plane); false when it
// does not lie inside the image.
bool resolvePlanes(const ZNImage *image, int first, int last, int *outFirst, int *outLast);

// width x height x planes x bytes, or 1029 when that overflows.
int checkedByteCount(int64_t width, int64_t height, int64_t planes, int64_t bytes, size_t *outCount);

// Converts count samples between depths (8, 16, 32 float): 8 <-> 16 by
// x 257 and rounding back, floats clamped to 0..1 on the way to integers.
void convertSamples(const void *source, int sourceDepth, void *target, int targetDepth, size_t count);

// A new image like image (the same parameters, or with the changes given)
// without pixels copied.
int createLike(const ZNImage *image, const ZNRect &bounds, int depth, int planes, int transparency,
               ZNImageRef *outImage);

} // namespace zn_image
