#pragma once

// Decoding of a DNG main image's tiles (or strips) into the stage-1 image.

#include "platform/dngsdk/dng_sdk.h"

namespace RawSpeed {
class FileMap;
class RawImageData;
} // namespace RawSpeed

// Decodes every tile of ifd (already checked by dng_ifd::IsValid) from file
// into image, which has the IFD's size and samples per pixel. Edge tiles
// are cut to the image. Throws RawDecoderException or IOException.
void readTiles(const RawSpeed::FileMap &file, const dng_ifd &ifd, RawSpeed::RawImageData &image);
