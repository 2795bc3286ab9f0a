#pragma once

// Work spread over threads for the libraries that have no pool of their own.

#include <functional>

// Runs task(0) .. task(count - 1) on up to threads threads (0 or less: as
// many as the machine has, and never more than count), the calling thread
// among them. The threads take the next index as they finish one, so a
// thread slowed down by other load does not hold the rest back. Returns
// when every task has run.
void ZNParallelFor(int count, int threads, const std::function<void(int)> &task);
