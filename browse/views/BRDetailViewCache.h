#pragma once

// The detail view's cache of decoded documents, shared by every detail and
// compare view. It bounds its memory with a budget that the main window
// sets at start, holds graphics textures that the graphics memory manager
// may ask back, and is emptied when the main window goes.

#include <atomic>
#include <cstdint>

class BRDetailViewCache
{
public:
    // Made on first use.
    static BRDetailViewCache *sharedInstance();

    // The memory budget, given in bytes and kept in whole megabytes
    // (1048576 bytes); it applies from the next store on. 0 until set.
    void setMemoryLimit(int64_t bytes);
    int32_t memoryLimitMB() const { return mMemoryLimitMB; }

    // How many document controllers may stay live; negative counts as 0.
    void setDocCtrlrLimit(int32_t count);
    int32_t docCtrlrLimit() const { return mDocCtrlrLimit; }

    // Empties the cache of every document that may be given back.
    void clear();

    // The graphics memory manager asks for bytes back; returns how many
    // were freed.
    int64_t releaseTextureMemory(int64_t bytes);
    int64_t textureBytes() const { return m_textureBytes; }

private:
    BRDetailViewCache() = default;
    std::atomic<int32_t> mMemoryLimitMB{0};
    std::atomic<int32_t> mDocCtrlrLimit{2};
    int64_t m_textureBytes = 0;
};
