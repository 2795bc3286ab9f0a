// The render threads: every index once, whatever the thread count, with
// loops inside loops and several loops at once.

#include "platform/qtcore/services/render/ZNCoreRenderThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(ZNCoreRenderThreads, EveryIndexRunsOnceAndTheLoopWaitsForAll)
{
    for (const int threads : {0, 1, 2, 7, 64}) {
        SCOPED_TRACE(threads);
        constexpr int kOuter = 40, kInner = 25;
        std::vector<std::atomic<int>> seen(kOuter * kInner);
        // Plain writes read after the loop: the loop's return must order them.
        std::vector<int> written(kOuter, 0);
        ZNCoreRender::parallelFor(kOuter, threads, [&](int i) {
            ZNCoreRender::parallelFor(kInner, threads, [&](int j) { seen[size_t(i * kInner + j)]++; });
            written[size_t(i)] = i + 1;
        });
        for (int i = 0; i < kOuter; ++i)
            EXPECT_EQ(written[size_t(i)], i + 1);
        for (const auto &count : seen)
            EXPECT_EQ(count.load(), 1);
    }

    // Loops started from several threads at once share the workers.
    std::vector<std::thread> callers;
    std::vector<std::vector<int>> sums(4, std::vector<int>(300, 0));
    for (size_t t = 0; t < sums.size(); ++t) {
        callers.emplace_back([&, t] {
            ZNCoreRender::parallelFor(300, 3, [&](int i) { sums[t][size_t(i)] = i * 2; });
        });
    }
    for (auto &caller : callers)
        caller.join();
    for (const auto &s : sums) {
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(s[size_t(i)], i * 2);
    }

    // Nothing to do, nothing called.
    ZNCoreRender::parallelFor(0, 4, [](int) { ADD_FAILURE(); });
}
