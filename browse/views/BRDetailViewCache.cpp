#include "browse/views/BRDetailViewCache.h"

#include <algorithm>

// The documents and textures come with the detail view; the cache is empty
// until then.

BRDetailViewCache *BRDetailViewCache::sharedInstance()
{
    static BRDetailViewCache *cache = new BRDetailViewCache;
    return cache;
}

void BRDetailViewCache::setMemoryLimit(int64_t bytes)
{
    mMemoryLimitMB = int32_t(bytes / 1048576);
}

void BRDetailViewCache::setDocCtrlrLimit(int32_t count)
{
    mDocCtrlrLimit = std::max(count, 0);
}

void BRDetailViewCache::clear()
{
    m_textureBytes = 0;
}

int64_t BRDetailViewCache::releaseTextureMemory(int64_t bytes)
{
    const int64_t freed = std::clamp<int64_t>(bytes, 0, m_textureBytes);
    m_textureBytes -= freed;
    return freed;
}
