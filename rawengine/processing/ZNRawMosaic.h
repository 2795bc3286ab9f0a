#pragma once

// The colour filter layouts that the demosaic filters share, and the
// hot-pixel pass that the debayer and the chroma filter both apply.
//
// Phase is taken from source coordinates, not from tile positions, so a tile
// may start anywhere and still read the mosaic right:
// - Bayer: blue at even column and even row, red at odd and odd, green
//   elsewhere.
// - X-Trans: source pixel (X, Y) sits at row (Y + 2) mod 6 and column
//   (X + 2) mod 6 of kXTrans. The raw source puts its origin two pixels into
//   the pattern for that reason: a tile at a multiple of 6 then requests its
//   window (two pixels of margin) starting exactly on the pattern's first
//   row and column.

#include "rawengine/processing/ZNRawFilter.h"

#include <cstddef>
#include <cstdint>

namespace znraw {

enum MosaicColor : std::uint8_t { kRed = 0, kGreen = 1, kBlue = 2 };

// Rows 3 to 5 are rows 0 to 2 with red and blue exchanged.
inline constexpr std::uint8_t kXTrans[6][6] = {
    {kGreen, kGreen, kRed, kGreen, kGreen, kBlue},   {kGreen, kGreen, kBlue, kGreen, kGreen, kRed},
    {kBlue, kRed, kGreen, kRed, kBlue, kGreen},      {kGreen, kGreen, kBlue, kGreen, kGreen, kRed},
    {kGreen, kGreen, kRed, kGreen, kGreen, kBlue},   {kRed, kBlue, kGreen, kBlue, kRed, kGreen},
};

// The X-Trans place of source coordinate v (row or column).
constexpr int xtransPlace(int v)
{
    const int r = (v + 2) % 6;
    return r < 0 ? r + 6 : r;
}

constexpr std::uint8_t bayerColor(int x, int y)
{
    const bool oddX = (x & 1) != 0, oddY = (y & 1) != 0;
    if (oddX == oddY)
        return oddY ? kRed : kBlue;
    return kGreen;
}

constexpr std::uint8_t mosaicColor(bool bayer, int x, int y)
{
    return bayer ? bayerColor(x, y) : kXTrans[xtransPlace(y)][xtransPlace(x)];
}

// The hot-pixel rule for the sample at p in a mosaic whose rows are stride
// samples apart: over the eight same-colour neighbours two pixels away take
// the largest M and the smallest m; a sample below a quarter of m becomes m,
// one above one and a half times M becomes M. Compared in single precision.
inline std::uint16_t hotPixelValue(const std::uint16_t *p, std::ptrdiff_t stride)
{
    const std::uint16_t n[8] = {p[-2 * stride - 2], p[-2 * stride], p[-2 * stride + 2], p[-2],
                                p[2],               p[2 * stride - 2], p[2 * stride],   p[2 * stride + 2]};
    std::uint16_t hi = 0, lo = 65535;
    for (std::uint16_t s : n) {
        hi = s > hi ? s : hi;
        lo = s < lo ? s : lo;
    }
    const float v = p[0];
    if (v < 0.25f * float(lo))
        return lo;
    if (v > 1.5f * float(hi))
        return hi;
    return p[0];
}

// A one-sample 16-bit tile (x, y, w, h) of source's mosaic with hot pixels
// cleaned. Reads the window (x - 2, y - 2, w + 5, h + 5) from source; the
// buffers are allocated and released through owner, and owner's cancel flag
// is polled per row. Null on failure or cancel, with everything released.
void *fixHotPixelTile(ZNRawFilter &owner, ZNRawFilter *source, int x, int y, int w, int h);

} // namespace znraw
