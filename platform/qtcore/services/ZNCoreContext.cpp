#include "platform/qtcore/services/ZNCoreContext.h"

#include <atomic>

namespace {
// The engine can be switched (Vulkan or DirectX 12), so the page is offered.
std::atomic<bool> gShowGpuPreferences{true};
}

bool ZNCoreContext::showGpuPreferences()
{
    return gShowGpuPreferences;
}

void ZNCoreContext::setShowGpuPreferences(bool show)
{
    gShowGpuPreferences = show;
}
