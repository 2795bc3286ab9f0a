#include "platform/core/ZNParallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void ZNParallelFor(int count, int threads, const std::function<void(int)> &task)
{
    if (threads <= 0)
        threads = std::max(1, int(std::thread::hardware_concurrency()));
    const int workers = std::min(count, threads);
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < count; i = next++)
            task(i);
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < workers; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();
}
