// The host bridge's message readers under libFuzzer; the body is shared
// with the regression replay of bridge_tests.
#include "fuzz/BridgeMessageFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bridgeMessageFuzzOne(data, size);
    return 0;
}
