#pragma once

// The core library's plain point, size and rectangle records: integer ones
// for pixels and single-precision ones for view and document coordinates.
// A rectangle is its origin (x, y) and its extent (width, height).

#include <QtCore/QMetaType>

#include <algorithm>
#include <cstdint>

struct ZNPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const ZNPoint &a, const ZNPoint &b) { return a.x == b.x && a.y == b.y; }
};

struct ZNPointF {
    float x = 0;
    float y = 0;
    friend bool operator==(const ZNPointF &a, const ZNPointF &b) { return a.x == b.x && a.y == b.y; }
};

struct ZNSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const ZNSize &a, const ZNSize &b) { return a.width == b.width && a.height == b.height; }
};

struct ZNSizeF {
    float width = 0;
    float height = 0;
    friend bool operator==(const ZNSizeF &a, const ZNSizeF &b) { return a.width == b.width && a.height == b.height; }
};

struct ZNRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const ZNRect &a, const ZNRect &b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

struct ZNRectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const ZNRectF &a, const ZNRectF &b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

inline ZNPoint ZNPointMake(int32_t x, int32_t y) { return ZNPoint{x, y}; }
inline ZNPointF ZNPointFMake(float x, float y) { return ZNPointF{x, y}; }
inline ZNSize ZNSizeMake(int32_t width, int32_t height) { return ZNSize{width, height}; }
inline ZNSizeF ZNSizeFMake(float width, float height) { return ZNSizeF{width, height}; }
inline ZNRect ZNRectMake(int32_t x, int32_t y, int32_t width, int32_t height) { return ZNRect{x, y, width, height}; }
inline ZNRectF ZNRectFMake(float x, float y, float width, float height) { return ZNRectF{x, y, width, height}; }

// The part both rectangles cover; the empty rectangle at the origin when
// they do not meet. Edges are summed in 64 bits, so rectangles reaching
// past the 32-bit range do not wrap.
inline ZNRect ZNRectIntersection(const ZNRect &a, const ZNRect &b)
{
    const int64_t x0 = std::max<int64_t>(a.x, b.x);
    const int64_t y0 = std::max<int64_t>(a.y, b.y);
    const int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (x1 <= x0 || y1 <= y0)
        return ZNRect{};
    return ZNRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

Q_DECLARE_METATYPE(ZNPoint)
Q_DECLARE_METATYPE(ZNPointF)
Q_DECLARE_METATYPE(ZNSize)
Q_DECLARE_METATYPE(ZNSizeF)
Q_DECLARE_METATYPE(ZNRect)
Q_DECLARE_METATYPE(ZNRectF)
