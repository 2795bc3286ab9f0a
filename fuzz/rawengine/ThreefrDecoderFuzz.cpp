// Arbitrary bytes through the 3FR decoder: the TIFF tree is parsed, and when
// it makes a 3FR decoder, its camera check, decode (the Hasselblad
// lossless-JPEG strip, once with a pixel base offset) and metadata run
// without a camera list. Only the decoders' own exceptions may come out.

#include "fuzz/rawengine/DecoderFuzzBody.h"
#include "rawengine/decoders/ThreefrDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Odd sizes decode with a pixel base offset hint.
    const bool withOffset = size & 1;
    rawfuzz::decodeTiff<RawSpeed::ThreefrDecoder>(data, size, [&](RawSpeed::ThreefrDecoder &threefr) {
        if (withOffset)
            threefr.hints["pixelBaseOffset"] = "-1024";
    });
    return 0;
}
