#include "platform/gpr/gpr_decode.h"

bool decodeGPRCompressedV5(const uint8_t *, size_t, void *, size_t)
{
    return false;
}
