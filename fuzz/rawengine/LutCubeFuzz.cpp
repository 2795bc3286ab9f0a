// Arbitrary bytes through the reader of .cube look tables.

#include "fuzz/rawengine/LutFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzLookupTableReader<ZNRawLutCUBE>(data, size);
}
