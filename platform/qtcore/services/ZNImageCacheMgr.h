#pragma once

// The shared in-memory cache of decoded images.

#include <cstdint>

class ZNImageCacheMgr {
public:
    static ZNImageCacheMgr *sharedInstance();
    // Drops the cache's contents; the limit stays.
    static int shutdown();

    // In units of 1024 bytes.
    void setMemoryLimit(uint64_t kibibytes);
    uint64_t memoryLimit() const;

private:
    ZNImageCacheMgr() = default;
};
