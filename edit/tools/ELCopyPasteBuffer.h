#pragma once

// The process-wide buffer of copied photo settings, created once at start-up
// and released at shutdown. The shared pointer is guarded by one global mutex.
class ELCopyPasteBuffer
{
public:
    // Creates the shared buffer when there is none; always succeeds.
    static ELCopyPasteBuffer *createShared();
    static ELCopyPasteBuffer *shared();
    // Releases and forgets the shared buffer: 0, or 1026 when there was none.
    static int releaseShared();

private:
    ELCopyPasteBuffer() = default;
    ~ELCopyPasteBuffer() = default;
};
