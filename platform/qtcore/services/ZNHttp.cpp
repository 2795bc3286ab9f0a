#include "platform/qtcore/services/ZNHttp.h"

#include <atomic>

// Thin stand-in: start and stop are recorded; no client exists yet.

namespace {
std::atomic<bool> gStarted{false};
}

int ZNHttp::startup()
{
    gStarted = true;
    return 0;
}

int ZNHttp::shutdown()
{
    gStarted = false;
    return 0;
}

bool ZNHttp::isStarted()
{
    return gStarted;
}
