#pragma once

// A counting semaphore for tests that hand results between threads, in
// QSemaphore's terms. Built on the standard one (atomics), whose ordering
// the thread checker follows; Qt's is built on futexes it cannot see.

#include <chrono>
#include <semaphore>

class TestSemaphore {
public:
    void release(int n = 1) { mCount.release(n); }
    void acquire(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            mCount.acquire();
    }
    // False when n could not be taken within timeoutMs (those taken stay
    // taken).
    bool tryAcquire(int n, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (int i = 0; i < n; ++i)
            if (!mCount.try_acquire_until(deadline))
                return false;
        return true;
    }

private:
    std::counting_semaphore<1 << 20> mCount{0};
};
