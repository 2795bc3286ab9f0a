// Arbitrary bytes through the raw parser (see RawParserFuzzBody.h).

#include "fuzz/rawengine/RawParserFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    rawfuzz::runRawParser(data, size);
    return 0;
}
