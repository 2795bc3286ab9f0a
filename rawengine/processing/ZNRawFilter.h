#pragma once

// The base of every tile filter. A filter answers tile requests rect(x, y, w,
// h) with a new buffer of w x h pixels, rows packed, or null on failure or
// cancellation; the caller gives the buffer back through the same filter's
// release(). A filter pulls its input from its source filter (not owned).
//
// One filter serves many tile requests at once (bands run in parallel), so
// rect must be re-entrant. The processing time is accumulated atomically;
// concurrent enter/leave pairs still share one start mark, so the total is
// an approximation when bands overlap.

#include "rawengine/processing/ZNRawBase.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class RAWKIT_EXPORT ZNRawFilter : public ZNRawBase
{
public:
    ZNRawFilter();
    ~ZNRawFilter() override;

    int AddRef() override;
    int Release() override;

    // The base has no pixels: null.
    virtual void *rect(int x, int y, int w, int h);
    // A new uninitialised buffer of w * h * channels * bytesPerSample bytes;
    // null when the size is negative or cannot be allocated.
    virtual void *allocate(int w, int h, int channels, int bytesPerSample);
    // Frees a buffer from allocate() or from a source's rect(); null does
    // nothing.
    virtual void release(void *buffer);

    void setSource(ZNRawFilter *source) { mSource = source; }
    ZNRawFilter *source() const { return mSource; }

    // Opens and closes a timing window; leave() adds the elapsed
    // microseconds to time() and writes a debug line.
    void enter();
    void leave();
    std::uint64_t time() const { return mTime.load(std::memory_order_relaxed); }

    // The monotonic clock's current value in its own ticks, and ticks per
    // second.
    static std::int64_t counter();
    static std::int64_t counterFrequency();

private:
    std::atomic<std::uint64_t> mTime{0};
    std::atomic<std::int64_t> mStart{0};
    ZNRawFilter *mSource = nullptr;
};
