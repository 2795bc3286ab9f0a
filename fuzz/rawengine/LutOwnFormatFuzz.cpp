// Arbitrary bytes through the reader of the engine's own profile format.

#include "fuzz/rawengine/LutFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzLookupTableReader<ZNRawLutCorvel>(data, size);
}
