#pragma once

// The detail view's cache of decoded documents, shared by every detail and
// compare view. It holds graphics textures, so the graphics memory manager
// asks it to give some back when memory runs short.

#include <cstdint>

class BRDetailViewCache
{
public:
    // Made on first use.
    static BRDetailViewCache *sharedInstance();

    // The graphics memory manager asks for bytes back; returns how many
    // were freed.
    int64_t releaseTextureMemory(int64_t bytes);
    int64_t textureBytes() const { return m_textureBytes; }

private:
    BRDetailViewCache() = default;
    int64_t m_textureBytes = 0;
};
