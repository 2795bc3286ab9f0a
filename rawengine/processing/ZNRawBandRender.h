#pragma once

// Renders a whole image through the last filter of a chain in horizontal
// bands, one thread per band, the way a decode does: the band height is a
// multiple of the mosaic period (2 rows for Bayer, 6 for X-Trans) so that
// every band starts on the same phase, and the last band takes the rest.

#include "rawengine/processing/ZNRawFilter.h"

#include <cstdint>
#include <vector>

namespace znraw {

// Band height for an image of `height` rows over `threads` bands with rows
// aligned to `align`; the last band is height - bandHeight * (threads - 1).
int bandHeight(int height, int threads, int align);

// The w x h image (three 16-bit samples per pixel, rows packed) from
// filter.rect(0, y, w, band) for each band; empty when a band fails.
std::vector<std::uint16_t> renderBands(ZNRawFilter &filter, int w, int h, int threads, int align);

} // namespace znraw
