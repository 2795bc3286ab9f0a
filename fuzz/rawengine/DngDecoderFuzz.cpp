// Arbitrary bytes through the DNG decoder: the TIFF tree is parsed, and when
// it makes a DNG decoder, its camera check, decode and metadata run without
// a camera list. Only the decoders' own exceptions may come out.

#include "fuzz/rawengine/DecoderFuzzBody.h"
#include "rawengine/decoders/DngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    rawfuzz::decodeTiff<RawSpeed::DngDecoder>(data, size, [](RawSpeed::DngDecoder &) {});
    return 0;
}
