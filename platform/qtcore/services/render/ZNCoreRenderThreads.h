#pragma once

// The render engine's worker threads.
//
// Tiles are the engine's only level of parallel work: a render hands its
// tiles to these threads, and the pixel work inside a tile runs on the
// thread that took it. The threads are the engine's own rather than
// OpenCV's pool for two reasons: OpenCV runs any parallel call made while
// another one is in progress anywhere in the process serially (so a view's
// render next to an export's, or next to a mip level being made, would
// fall back to one thread), and its pool hands work over through
// synchronisation that the thread checker cannot see, so it could not
// check the engine. Here every hand-over goes through a mutex.

#include <functional>

namespace ZNCoreRender {

// One per processor.
int processorCount();

// Calls work(i) once for every i in [0, count), on at most threads threads
// (<= 0: one per processor), the calling thread among them, taking indexes
// in increasing order as threads become free; returns when every call has
// returned. work must not throw. Calls from inside work are allowed (they
// run with the threads that are free then, and at least on the caller).
void parallelFor(int count, int threads, const std::function<void(int)> &work);

} // namespace ZNCoreRender
