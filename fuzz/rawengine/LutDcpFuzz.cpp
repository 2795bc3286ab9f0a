// Arbitrary bytes through the reader of DNG camera profiles (TIFF-based).

#include "fuzz/rawengine/LutFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzLookupTableReader<ZNRawLutDCP>(data, size);
}
