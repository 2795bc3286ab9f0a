// Blits, scaling and sharpening of pixel images, on OpenCV's core and image
// processing. OpenCV works on views of the images' own buffers, so nothing
// is copied that the operation does not need.
//
// OpenCV spreads its filters over its own worker pool and splits them by
// rows, each output pixel computed the same way whatever the split: so the
// thread counts that callers pass never change a result, and they are not
// forwarded (OpenCV's pool size is process-wide). Progress handles are taken
// for the calling convention; these operations are short enough that they
// are not checked for cancellation.

#include "platform/core/ZNImage.h"
#include "platform/core/ZNImagePrivate.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace zn_image;

namespace {

int cvDepth(int depth) { return depth == 8 ? CV_8U : depth == 16 ? CV_16U : CV_32F; }

cv::Mat view(ZNImage *image, const ZNRect &rect)
{
    return cv::Mat(rect.height, rect.width, CV_MAKETYPE(cvDepth(image->depth), image->planes),
                   pixelAt(image, rect.x, rect.y), rowBytes(image));
}

// Writes mat (of the source's depth) into rect of target, converting the
// samples to the target's depth.
void storeConverted(const cv::Mat &mat, int matDepth, ZNImage *target, const ZNRect &rect)
{
    const size_t count = size_t(rect.width) * size_t(target->planes);
    for (int32_t y = 0; y < rect.height; ++y)
        convertSamples(mat.ptr(y), matDepth, pixelAt(target, rect.x, rect.y + y), target->depth, count);
}

// Mode 0: an unscaled copy, clipped to both images and both rectangles.
int copyBlit(ZNImage *source, const ZNRect &sourceRect, ZNImage *target, const ZNRect &targetRect)
{
    // Clip the source part first, then move it to the target and clip it
    // again; both clips move the two origins together.
    ZNRect from = ZNRectIntersection(sourceRect, source->bounds);
    if (rectIsEmpty(from))
        return 0;
    const int64_t dx = int64_t(targetRect.x) - sourceRect.x;
    const int64_t dy = int64_t(targetRect.y) - sourceRect.y;
    ZNRect to{int32_t(from.x + dx), int32_t(from.y + dy), from.width, from.height};
    to = ZNRectIntersection(ZNRectIntersection(to, targetRect), target->bounds);
    if (rectIsEmpty(to))
        return 0;
    from = ZNRect{int32_t(to.x - dx), int32_t(to.y - dy), to.width, to.height};
    const size_t count = size_t(to.width) * size_t(source->planes);
    if (source == target) {
        // Overlapping rows of one image: copy in the order that reads each
        // row before it is overwritten.
        const bool down = to.y > from.y;
        for (int32_t i = 0; i < to.height; ++i) {
            const int32_t y = down ? to.height - 1 - i : i;
            std::memmove(pixelAt(target, to.x, to.y + y), pixelAt(source, from.x, from.y + y),
                         count * size_t(sampleBytes(source->depth)));
        }
        return 0;
    }
    for (int32_t y = 0; y < to.height; ++y)
        convertSamples(pixelAt(source, from.x, from.y + y), source->depth, pixelAt(target, to.x, to.y + y),
                       target->depth, count);
    return 0;
}

int scaledBlit(ZNImage *source, const ZNRect &sourceRect, ZNImage *target, const ZNRect &targetRect,
               int interpolation)
{
    const ZNRect from = ZNRectIntersection(sourceRect, source->bounds);
    if (rectIsEmpty(from) || !rectInside(targetRect, target->bounds))
        return 1005;
    try {
        cv::Mat src = view(source, from);
        if (source == target)
            src = src.clone();
        const cv::Size size(targetRect.width, targetRect.height);
        if (source->depth == target->depth) {
            cv::Mat dst = view(target, targetRect);
            cv::resize(src, dst, size, 0, 0, interpolation);
            // resize() writes into dst only when it already has the size and
            // type; both are fixed above.
            CV_Assert(dst.data == pixelAt(target, targetRect.x, targetRect.y));
        } else {
            cv::Mat scaled;
            cv::resize(src, scaled, size, 0, 0, interpolation);
            storeConverted(scaled, source->depth, target, targetRect);
        }
    } catch (const cv::Exception &) {
        return 1002;
    } catch (const std::bad_alloc &) {
        return 1003;
    }
    return 0;
}

int modeInterpolation(int mode)
{
    switch (mode) {
    case 1: return cv::INTER_NEAREST;
    case 2: return cv::INTER_LINEAR;
    case 3: return cv::INTER_CUBIC;
    case 4: return cv::INTER_AREA;
    default: return -1;
    }
}

int qualityInterpolation(int quality)
{
    switch (quality) {
    case 0: return cv::INTER_NEAREST;
    case 1: return cv::INTER_LINEAR;
    case 2: return cv::INTER_AREA;
    case 3: return cv::INTER_CUBIC;
    case 4: return cv::INTER_LANCZOS4;
    default: return -1;
    }
}

bool compatible(ZNImage *source, ZNImage *target)
{
    return source && target && source->data && target->data && source->planes == target->planes;
}

} // namespace

int ZNImageBlit(ZNImageRef source, const ZNRect &sourceRect, ZNImageRef target, const ZNRect &targetRect, int mode)
{
    if (!compatible(source, target) || rectIsEmpty(sourceRect) || rectIsEmpty(targetRect))
        return 1005;
    if (mode == 0)
        return copyBlit(source, sourceRect, target, targetRect);
    const int interpolation = modeInterpolation(mode);
    if (interpolation < 0)
        return 1025;
    return scaledBlit(source, sourceRect, target, targetRect, interpolation);
}

int ZNImageBlit2(ZNImageRef source, const ZNRect &sourceRect, ZNImageRef target, const ZNRect &targetRect, int mode,
                 ZNProgressRef)
{
    return ZNImageBlit(source, sourceRect, target, targetRect, mode);
}

int ZNImageBlit3(ZNImageRef source, const ZNRect &sourceRect, ZNImageRef target, const ZNRect &targetRect, int,
                 int quality, ZNProgressRef)
{
    if (!compatible(source, target) || rectIsEmpty(sourceRect) || rectIsEmpty(targetRect))
        return 1005;
    const int interpolation = qualityInterpolation(quality);
    if (interpolation < 0)
        return 1025;
    return scaledBlit(source, sourceRect, target, targetRect, interpolation);
}

int ZNImageCreateScaledImage2(ZNImageRef image, float scale, int threads, int quality, ZNImageRef *outImage)
{
    if (!outImage)
        return 1005;
    *outImage = nullptr;
    if (!image || !(scale > 0.0f))
        return 1005;
    if (scale == 1.0f) {
        *outImage = ZNImageRetain(image);
        return 0;
    }
    const ZNRect &b = image->bounds;
    const auto scaled = [scale](int32_t v) { return int32_t(std::lround(double(v) * double(scale))); };
    const ZNRect rect{scaled(b.x), scaled(b.y), std::max(1, scaled(b.width)), std::max(1, scaled(b.height))};
    ZNImageRef out = nullptr;
    if (const int rc = createLike(image, rect, image->depth, image->planes, image->transparency, &out))
        return rc;
    if (const int rc = ZNImageBlit3(image, b, out, rect, threads, quality, nullptr)) {
        ZNImageRelease(out);
        return rc;
    }
    *outImage = out;
    return 0;
}

int ZNImageCreateSharpendImage(ZNImageRef image, int, int, ZNImageRef *outImage)
{
    if (!outImage)
        return 1005;
    *outImage = nullptr;
    if (!image || !image->data)
        return 1005;
    ZNImageRef out = nullptr;
    if (const int rc = ZNImageCreateCopy(image, &out))
        return rc;
    try {
        const cv::Mat src = view(image, image->bounds);
        cv::Mat dst = view(out, out->bounds);
        cv::Mat blurred;
        cv::GaussianBlur(src, blurred, cv::Size(0, 0), 1.0, 1.0, cv::BORDER_REPLICATE);
        // Unsharp mask: the original plus half of what the blur took away.
        cv::addWeighted(src, 1.5, blurred, -0.5, 0.0, dst);
        if (image->transparency) {
            const int from[] = {image->planes - 1, image->planes - 1};
            cv::mixChannels(&src, 1, &dst, 1, from, 1);
        }
    } catch (const cv::Exception &) {
        ZNImageRelease(out);
        return 1002;
    }
    *outImage = out;
    return 0;
}
