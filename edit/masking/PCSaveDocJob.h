#pragma once

#include <atomic>

// One document save in flight. Every save job holds one of these for its
// whole life, so that shutdown can wait until the process-wide count of
// running saves drops to zero before it tears the windows down.
class PCSaveDocJob
{
public:
    PCSaveDocJob() { s_running.fetch_add(1, std::memory_order_acq_rel); }
    virtual ~PCSaveDocJob() { s_running.fetch_sub(1, std::memory_order_acq_rel); }
    PCSaveDocJob(const PCSaveDocJob &) = delete;
    PCSaveDocJob &operator=(const PCSaveDocJob &) = delete;

    static int runningCount() { return s_running.load(std::memory_order_acquire); }

private:
    static inline std::atomic<int> s_running{0};
};
