#pragma once

// Shared pieces of the demosaic tests: the three filters chained on a
// source, tiled rendering, and mosaics made from RGB images.

#include "rawengine/processing/ZNRawChroma.h"
#include "rawengine/processing/ZNRawGradientSmooth.h"
#include "rawengine/processing/ZNRawSimpleDebayer.h"
#include "rawengine/processing/ZNRawSource.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace demosaic_test {

// The sensor layouts as a camera file states them, in source coordinates:
// Bayer with blue at (0, 0); X-Trans with the pattern's first row and column
// two pixels before the source origin.
inline int bayerColour(int x, int y)
{
    static const int kPattern[2][2] = {{2, 1}, {1, 0}};
    return kPattern[y & 1][x & 1];
}
inline int xtransColour(int x, int y)
{
    static const int kPattern[6][6] = {
        {1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
        {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1},
    };
    return kPattern[(y + 2) % 6][(x + 2) % 6];
}
inline int colourAt(bool bayer, int x, int y)
{
    return bayer ? bayerColour(x, y) : xtransColour(x, y);
}

// Interleaved 16-bit RGB, rows packed.
struct Rgb16 {
    int width = 0, height = 0;
    std::vector<std::uint16_t> px;
    std::uint16_t at(int x, int y, int c) const { return px[(std::size_t(y) * width + x) * 3 + c]; }
};

inline std::vector<std::uint16_t> mosaicOf(const Rgb16 &image, bool bayer)
{
    std::vector<std::uint16_t> m(std::size_t(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            m[std::size_t(y) * image.width + x] = image.at(x, y, colourAt(bayer, x, y));
    return m;
}

// Debayer -> gradient smoothing -> chroma on a source; the filters may be
// subclasses (Poisoned, Counted) for the tests that watch their buffers.
template <class Debayer = ZNRawSimpleDebayer, class Smooth = ZNRawGradientSmooth, class Chroma = ZNRawChroma>
struct Chain {
    Debayer debayer;
    Smooth smooth;
    Chroma chroma;

    Chain(ZNRawFilter *source, bool bayer, bool hotPixels = false, bool *cancel = nullptr)
    {
        debayer.setSource(source);
        debayer.setIsBayer(bayer);
        debayer.setRemoveHotPixels(hotPixels);
        smooth.setSource(&debayer);
        smooth.setIsBayer(bayer);
        chroma.setSource(&smooth);
        chroma.setRawSource(source);
        chroma.setIsBayer(bayer);
        chroma.setRemoveHotPixels(hotPixels);
        for (ZNRawFilter *f : {static_cast<ZNRawFilter *>(&debayer), static_cast<ZNRawFilter *>(&smooth),
                               static_cast<ZNRawFilter *>(&chroma)})
            f->setCancelPtr(cancel);
    }

    // The image (0, 0, w, h) asked for in tiles of tw x th; empty when a
    // tile fails.
    Rgb16 render(int w, int h, int tw, int th)
    {
        Rgb16 out{w, h, std::vector<std::uint16_t>(std::size_t(w) * h * 3)};
        for (int ty = 0; ty < h; ty += th) {
            for (int tx = 0; tx < w; tx += tw) {
                const int cw = std::min(tw, w - tx), ch = std::min(th, h - ty);
                auto *tile = static_cast<std::uint16_t *>(chroma.rect(tx, ty, cw, ch));
                if (!tile)
                    return {};
                for (int j = 0; j < ch; ++j)
                    std::copy_n(tile + std::size_t(j) * cw * 3, std::size_t(cw) * 3,
                                out.px.begin() + (std::ptrdiff_t(ty + j) * w + tx) * 3);
                chroma.release(tile);
            }
        }
        return out;
    }
};

} // namespace demosaic_test
