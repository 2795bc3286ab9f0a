// Arbitrary bytes through the reader of .3dl look tables.

#include "fuzz/rawengine/LutFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzLookupTableReader<ZNRawLut3DL>(data, size);
}
