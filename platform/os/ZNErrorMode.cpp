#include "platform/os/ZNErrorMode.h"

#include <atomic>

namespace {
std::atomic<UINT> gErrorMode{0};
}

UINT SetErrorMode(UINT mode)
{
    return gErrorMode.exchange(mode);
}

UINT GetErrorMode()
{
    return gErrorMode.load();
}
