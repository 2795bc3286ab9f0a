// Arbitrary bytes through the Panasonic decoder (see PanaSamsungFuzzBody.h).

#include "fuzz/rawengine/PanaSamsungFuzzBody.h"
#include "rawengine/decoders/Rw2Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    rawfuzz::runTiffDecoder<RawSpeed::Rw2Decoder>(
        data, size,
        {"packed12", "packed14", "format7_offset", "inCameraCrop", "fixVariableBlackLevel", "dontAddBlackLevelBias",
         "zero_is_not_bad"});
    return 0;
}
