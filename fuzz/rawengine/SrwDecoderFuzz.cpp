// Arbitrary bytes through the Samsung decoder (see PanaSamsungFuzzBody.h).

#include "fuzz/rawengine/PanaSamsungFuzzBody.h"
#include "rawengine/decoders/SrwDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    rawfuzz::runTiffDecoder<RawSpeed::SrwDecoder>(data, size, {"msb_override"});
    return 0;
}
