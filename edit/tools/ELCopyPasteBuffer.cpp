#include "edit/tools/ELCopyPasteBuffer.h"

#include <mutex>

namespace {
std::mutex gBufferMutex;
ELCopyPasteBuffer *gShared = nullptr;
constexpr int kNoObjectGiven = 1026;
} // namespace

ELCopyPasteBuffer *ELCopyPasteBuffer::createShared()
{
    std::lock_guard<std::mutex> lock(gBufferMutex);
    if (!gShared)
        gShared = new ELCopyPasteBuffer;
    return gShared;
}

ELCopyPasteBuffer *ELCopyPasteBuffer::shared()
{
    std::lock_guard<std::mutex> lock(gBufferMutex);
    return gShared;
}

int ELCopyPasteBuffer::releaseShared()
{
    std::lock_guard<std::mutex> lock(gBufferMutex);
    if (!gShared)
        return kNoObjectGiven;
    delete gShared;
    gShared = nullptr;
    return 0;
}
