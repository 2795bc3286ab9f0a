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

inline ZNRect intersect(const ZNRect &a, const ZNRect &b)
{
    const int64_t x0 = std::max<int64_t>(a.x, b.x);
    const int64_t y0 = std::max<int64_t>(a.y, b.y);
    const int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (x1 <= x0 || y1 <= y0)
        return ZNRect{};
    return ZNRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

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

    // Input index over rect, transparent black where the input has no
    // pixels: a view when the input covers rect, else a padded copy.
    cv::Mat inputCovering(int index, const ZNRect &rect) const;
    // output, allocated for rect when it is not yet.
    cv::Mat &outputMat();
};
