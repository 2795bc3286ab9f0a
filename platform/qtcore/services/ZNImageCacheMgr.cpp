#include "platform/qtcore/services/ZNImageCacheMgr.h"

#include <atomic>

// Thin stand-in: keeps the memory limit; it caches nothing yet.

namespace {
std::atomic<uint64_t> gMemoryLimit{0};
}

ZNImageCacheMgr *ZNImageCacheMgr::sharedInstance()
{
    static ZNImageCacheMgr instance;
    return &instance;
}

int ZNImageCacheMgr::shutdown()
{
    return 0;
}

void ZNImageCacheMgr::setMemoryLimit(uint64_t kibibytes)
{
    gMemoryLimit = kibibytes;
}

uint64_t ZNImageCacheMgr::memoryLimit() const
{
    return gMemoryLimit;
}
