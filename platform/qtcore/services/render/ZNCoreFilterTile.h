#pragma once

// The pixels of one piece of filter work, for the renderers only (the one
// header of the render engine that brings in OpenCV).
//
// Every buffer is float RGBA (CV_32FC4) with premultiplied alpha, so that
// resampling next to transparent pixels does not darken edges; the engine
// turns the result back to straight alpha when it hands pixels out.
// Coordinates are the graph's pixels; a buffer's first pixel is its rect's
// origin.

#include "platform/core/ZNGeometry.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ZNCoreRender {

inline bool isEmpty(const ZNRect &r) { return r.width <= 0 || r.height <= 0; }

inline ZNRect intersect(const ZNRect &a, const ZNRect &b) { return ZNRectIntersection(a, b); }

// The bounding box of both (an empty one does not count).
inline ZNRect unite(const ZNRect &a, const ZNRect &b)
{
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    const int64_t x0 = std::min<int64_t>(a.x, b.x);
    const int64_t y0 = std::min<int64_t>(a.y, b.y);
    const int64_t x1 = std::max<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t y1 = std::max<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return ZNRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

inline bool contains(const ZNRect &outer, const ZNRect &inner)
{
    return !isEmpty(inner) && inner.x >= outer.x && inner.y >= outer.y
        && int64_t(inner.x) + inner.width <= int64_t(outer.x) + outer.width
        && int64_t(inner.y) + inner.height <= int64_t(outer.y) + outer.height;
}

inline ZNRect grow(const ZNRect &r, int by)
{
    return ZNRect{r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// The smallest integer rect holding the continuous box [x0, x1] x [y0, y1],
// grown by halo pixels on every side.
ZNRect boundingRect(double x0, double y0, double x1, double y1, int halo);

// rect in the coordinates of a buffer whose first pixel is origin's.
inline cv::Rect local(const ZNRect &rect, const ZNRect &origin)
{
    return cv::Rect(rect.x - origin.x, rect.y - origin.y, rect.width, rect.height);
}

inline cv::Mat newTile(const ZNRect &rect) { return cv::Mat(rect.height, rect.width, CV_32FC4); }

// Pixels a resampler reads: one of the engine's buffers (float RGBA,
// premultiplied) or a source's own pixels, in their own layout.
struct PixelSource {
    const uint8_t *first = nullptr;  // the pixel at rect's origin
    int64_t rowBytes = 0;
    ZNRect rect;               // what the pixels cover; transparent black around
    int depth = 32;            // 8, 16 or 32 (float), per sample
    int stride = 4;            // samples per pixel
    int colours = 3;           // 1 (grey) or 3 (RGB)
    bool alpha = true;         // the sample after the colours is alpha
    bool premultiplied = true; // colours already carry alpha
    bool empty() const { return first == nullptr || isEmpty(rect); }
};

// An engine buffer covering rect (empty when rect is).
PixelSource pixelSourceOf(const cv::Mat &pixels, const ZNRect &rect);

// Bilinear resampling of src at inv(p) for the centre p of every pixel of
// dst (which covers dstRect and must be float RGBA), premultiplied, with
// transparent black outside src.rect. Positions are quantised to 1/32 of a
// pixel from their absolute value, as OpenCV's remap weights them, so a
// pixel's value never depends on the rect it is rendered in.
// inv maps output to input continuous coordinates: (x, y) -> (inv[0] x +
// inv[1] y + inv[2], inv[3] x + inv[4] y + inv[5]).
void resampleAffine(const PixelSource &src, const double inv[6], cv::Mat &dst, const ZNRect &dstRect);

// A filter that can resample a source's pixels itself: the engine then
// leaves the source unconverted and hands the filter its pixels in
// ZNCoreFilterTile::sources (16-bit photos are read once, at 6 bytes a
// pixel, instead of being turned into float tiles first).
class SourceReader
{
public:
    virtual ~SourceReader() = default;
    // Whether, at its parameters, the filter wants the source's pixels.
    virtual bool readsSourcePixels() const { return true; }
};

} // namespace ZNCoreRender

struct ZNCoreFilterTile {
    // The output rect; always inside the filter's output extent.
    ZNRect rect;
    // rect's pixels, to be written completely. The engine usually sets it
    // to the final destination: a filter that writes through OpenCV with
    // output as the destination writes in place.
    cv::Mat output;
    // Per input: the filter's inputRect clipped to the input's extent (it
    // may be empty), and its pixels. Outside the rect the input is
    // transparent black.
    std::vector<ZNRect> inputRects;
    std::vector<cv::Mat> inputs;
    // Per input, for filters that are SourceReaders: a source's pixels
    // (then inputs holds nothing for it), or empty.
    std::vector<ZNCoreRender::PixelSource> sources;

    // Input index over rect, transparent black where the input has no
    // pixels: a view when the input covers rect, else a padded copy.
    cv::Mat inputCovering(int index, const ZNRect &rect) const;
    // Input index read as a mask over rect (one float plane): its first
    // sample where the input has pixels, 1 where it has none, so that a
    // mask smaller than what it masks hides nothing beyond its extent.
    cv::Mat maskCovering(int index, const ZNRect &rect) const;
    // output, allocated for rect when it is not yet.
    cv::Mat &outputMat();
};
