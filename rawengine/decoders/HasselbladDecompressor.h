#pragma once

// Hasselblad's lossless-JPEG strips. The stream carries the markers and
// Huffman table of lossless JPEG, read by the one lossless-JPEG decoder,
// but its scan is coded differently: samples go in pairs along each row;
// a pair is two difference sizes (codes of the table) followed by the two
// differences, in 32-bit little-endian words read most significant bit
// first, with no byte stuffing. The even and the odd samples of a row each
// follow their own running predictor, which starts every row at 0x8000
// plus the camera's pixel base offset.

#include "rawengine/decoders/RawImage.h"

#include <cstdint>

namespace RawSpeed {

class FileMap;

class HasselbladDecompressor {
public:
    // Decodes into img, which must be an allocated 16-bit image.
    HasselbladDecompressor(const FileMap *file, const RawImage &img);

    // Fills the image from (x, y) with the frame of the stream of size
    // bytes at offset. Throws RawDecoderException when the frame does not
    // fit the image, its rows do not split into pairs or the stream's
    // headers are broken; an IOException when the stream ends early, after
    // the rows decoded in full have been stored (rows not reached stay 0).
    void decode(uint32_t offset, uint32_t size, uint32_t x, uint32_t y);

    // Added to each row's initial predictor, that is (modulo 2^16) to every
    // sample.
    int pixelBaseOffset = 0;

private:
    const FileMap *mFile;
    RawImage mRaw;
};

} // namespace RawSpeed
