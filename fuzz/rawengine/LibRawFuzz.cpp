// Arbitrary bytes through the raw parser into the LibRaw-backed decoders
// (see LibRawFuzzBody.h).

#include "fuzz/rawengine/LibRawFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    rawfuzz::runLibRawDecoder(data, size);
    return 0;
}
