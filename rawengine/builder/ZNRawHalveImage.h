#pragma once

// 2 x 2 box halving of packed images, in place: the result is
// floor(width / 2) x floor(height / 2) (an odd last column or row is
// dropped), rows packed at the new width from the start of the buffer.
// Each sample is the integer mean (a + b + c + d) >> 2 of its block.

#include "rawengine/core/RawkitExport.h"

#include <cstdint>

RAWKIT_EXPORT void znrawHalveImage16(int width, int height, uint16_t *buffer, int channels);
