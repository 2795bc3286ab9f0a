#include "rawengine/processing/ZNRawChroma.h"

#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/processing/ZNRawMosaic.h"

#include <cstddef>
#include <cstdint>

ZNRawChroma::ZNRawChroma() = default;

ZNRawChroma::~ZNRawChroma() = default;

void ZNRawChroma::setupTransforms(ZNRawProxyBuilder *builder)
{
    if (builder)
        mHotPixels = builder->removeHotPixels();
}

void *ZNRawChroma::rect(int x, int y, int w, int h)
{
    return mBayer ? rectBayer(x, y, w, h) : rectXTrans(x, y, w, h);
}

void *ZNRawChroma::fixHotPixelRect(int x, int y, int w, int h)
{
    return znraw::fixHotPixelTile(*this, mRawSource, x, y, w, h);
}

namespace {

// The output pixel loop's view of the two windows: d(dy, dx) is the colour
// difference at a neighbour of the current pixel.
struct Windows {
    const std::uint16_t *green;
    const std::uint16_t *raw;
    std::ptrdiff_t stride;
    int d(std::ptrdiff_t at, int dy, int dx) const
    {
        const std::ptrdiff_t k = at + dy * stride + dx;
        return int(raw[k]) - int(green[k]);
    }
};

} // namespace

void *ZNRawChroma::rectBayer(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0 || !source() || !mRawSource)
        return nullptr;
    const int ww = w + 5, wh = h + 5;
    auto *green = static_cast<std::uint16_t *>(source()->rect(x - 2, y - 2, ww, wh));
    if (!green)
        return nullptr;
    enter();
    auto *raw = static_cast<std::uint16_t *>(mHotPixels ? fixHotPixelRect(x - 2, y - 2, ww, wh)
                                                        : mRawSource->rect(x - 2, y - 2, ww, wh));
    if (!raw) {
        release(green);
        leave();
        return nullptr;
    }
    auto *out = static_cast<std::uint16_t *>(allocate(w, h, 3, 2));
    if (!out) {
        release(raw);
        release(green);
        leave();
        return nullptr;
    }
    const Windows win{green, raw, ww};
    bool stopped = false;
    for (int j = 0; j < h; ++j) {
        if (cancelled()) {
            stopped = true;
            break;
        }
        std::uint16_t *o = out + std::ptrdiff_t(3) * w * j;
        const std::ptrdiff_t rowAt = std::ptrdiff_t(j + 2) * ww + 2;
        const bool blueRow = ((y + j) & 1) == 0;
        // Every column is written, also the last one of an odd width: the
        // site kind comes from the column's own parity.
        for (int i = 0; i < w; ++i) {
            const std::ptrdiff_t at = rowAt + i;
            const int g = green[at];
            const bool evenColumn = ((x + i) & 1) == 0;
            int r, b;
            if (blueRow && evenColumn) { // blue site
                r = g + ((win.d(at, -1, -1) + win.d(at, -1, 1) + win.d(at, 1, -1) + win.d(at, 1, 1)) >> 2);
                b = raw[at];
            } else if (blueRow) { // green between blues, reds above and below
                r = g + ((win.d(at, -1, 0) + win.d(at, 1, 0)) >> 1);
                b = g + ((win.d(at, 0, -1) + win.d(at, 0, 1)) >> 1);
            } else if (evenColumn) { // green between reds, blues above and below
                r = g + ((win.d(at, 0, -1) + win.d(at, 0, 1)) >> 1);
                b = g + ((win.d(at, -1, 0) + win.d(at, 1, 0)) >> 1);
            } else { // red site
                r = raw[at];
                b = g + ((win.d(at, -1, -1) + win.d(at, -1, 1) + win.d(at, 1, -1) + win.d(at, 1, 1)) >> 2);
            }
            o[3 * i] = pin16u(r);
            o[3 * i + 1] = std::uint16_t(g);
            o[3 * i + 2] = pin16u(b);
        }
    }
    release(raw);
    release(green);
    leave();
    if (stopped && cancelled()) {
        release(out);
        return nullptr;
    }
    return out;
}

namespace {

struct Offset {
    signed char dy, dx;
};
// Up to three neighbours; none means the site's own difference.
struct NeighbourSet {
    unsigned char count;
    Offset at[3];
};
struct Place {
    NeighbourSet a, b;
};

constexpr NeighbourSet kSite{0, {}};

// Rows 0 to 2 of the pattern: set A gives the red difference and set B the
// blue one; rows 3 to 5 use the row three above with the two exchanged.
constexpr Place kPlaces[3][6] = {
    {
        {{2, {{-1, 0}, {1, -1}}}, {2, {{-1, 1}, {0, -1}}}},
        {{2, {{-1, -1}, {0, 1}}}, {2, {{-1, 0}, {1, 1}}}},
        {kSite, {3, {{-1, -1}, {-1, 1}, {1, 0}}}},
        {{2, {{-1, 1}, {0, -1}}}, {2, {{-1, 0}, {1, -1}}}},
        {{2, {{-1, 0}, {1, 1}}}, {2, {{-1, -1}, {0, 1}}}},
        {{3, {{-1, -1}, {-1, 1}, {1, 0}}}, kSite},
    },
    {
        {{2, {{1, 1}, {0, -1}}}, {2, {{-1, -1}, {1, 0}}}},
        {{2, {{-1, 1}, {1, 0}}}, {2, {{1, -1}, {0, 1}}}},
        {{3, {{-1, 0}, {1, 1}, {1, -1}}}, kSite},
        {{2, {{-1, -1}, {1, 0}}}, {2, {{1, 1}, {0, -1}}}},
        {{2, {{1, -1}, {0, 1}}}, {2, {{-1, 1}, {1, 0}}}},
        {kSite, {3, {{-1, 0}, {1, 1}, {1, -1}}}},
    },
    {
        {{3, {{-1, -1}, {1, -1}, {0, 1}}}, kSite},
        {kSite, {3, {{1, 1}, {-1, 1}, {0, -1}}}},
        {{2, {{0, -1}, {0, 1}}}, {2, {{-1, 0}, {1, 0}}}},
        {kSite, {3, {{-1, -1}, {1, -1}, {0, 1}}}},
        {{3, {{1, 1}, {-1, 1}, {0, -1}}}, kSite},
        {{2, {{-1, 0}, {1, 0}}}, {2, {{0, -1}, {0, 1}}}},
    },
};

int meanDifference(const Windows &win, std::ptrdiff_t at, const NeighbourSet &set)
{
    if (set.count == 0)
        return win.d(at, 0, 0);
    int sum = 0;
    for (int k = 0; k < set.count; ++k)
        sum += win.d(at, set.at[k].dy, set.at[k].dx);
    return sum / set.count; // toward zero
}

} // namespace

void *ZNRawChroma::rectXTrans(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0 || !source() || !mRawSource)
        return nullptr;
    const int ww = w + 5, wh = h + 5;
    auto *green = static_cast<std::uint16_t *>(source()->rect(x - 2, y - 2, ww, wh));
    if (!green)
        return nullptr;
    enter();
    auto *raw = static_cast<std::uint16_t *>(mRawSource->rect(x - 2, y - 2, ww, wh));
    if (!raw) {
        release(green);
        leave();
        return nullptr;
    }
    auto *out = static_cast<std::uint16_t *>(allocate(w, h, 3, 2));
    if (!out) {
        release(raw);
        release(green);
        leave();
        return nullptr;
    }
    const Windows win{green, raw, ww};
    bool stopped = false;
    for (int j = 0; j < h; ++j) {
        if (cancelled()) {
            stopped = true;
            break;
        }
        std::uint16_t *o = out + std::ptrdiff_t(3) * w * j;
        const std::ptrdiff_t rowAt = std::ptrdiff_t(j + 2) * ww + 2;
        const int row = znraw::xtransPlace(y + j);
        const bool swapped = row >= 3;
        for (int i = 0; i < w; ++i) {
            const std::ptrdiff_t at = rowAt + i;
            const Place &place = kPlaces[swapped ? row - 3 : row][znraw::xtransPlace(x + i)];
            const int a = meanDifference(win, at, place.a);
            const int b = meanDifference(win, at, place.b);
            const int g = green[at];
            o[3 * i] = pin16u(g + (swapped ? b : a));
            o[3 * i + 1] = std::uint16_t(g);
            o[3 * i + 2] = pin16u(g + (swapped ? a : b));
        }
    }
    release(raw);
    release(green);
    leave();
    if (stopped && cancelled()) {
        release(out);
        return nullptr;
    }
    return out;
}
