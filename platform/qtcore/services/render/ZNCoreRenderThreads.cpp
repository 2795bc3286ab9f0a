// A process-wide pool of render threads. A parallel loop puts as many
// tickets in the queue as it wants helpers; a worker that takes a ticket
// joins the loop until its indexes run out. The caller works on its own
// loop too and, once the indexes are gone, withdraws the tickets nobody
// took, so it only ever waits for helpers that are already working on it
// (a loop never waits behind another render's tiles).

#include "platform/qtcore/services/render/ZNCoreRenderThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct Loop {
    const std::function<void(int)> *work = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    int helping = 0;  // under the pool's mutex
    std::condition_variable finished;

    void run()
    {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            (*work)(i);
    }
};

class Pool
{
public:
    void parallelFor(int count, int threads, const std::function<void(int)> &work)
    {
        Loop loop;
        loop.work = &work;
        loop.count = count;
        int helpers = std::min(threads, count) - 1;
        if (helpers > 0) {
            std::lock_guard<std::mutex> lock(mMutex);
            while (int(mWorkers) < std::min(helpers, kMaxWorkers)) {
                try {
                    std::thread(&Pool::workerLoop, this).detach();
                } catch (const std::system_error &) {
                    break;  // no more threads to be had: the ones there are do the work
                }
                ++mWorkers;
            }
            helpers = std::min(helpers, int(mWorkers));
            for (int i = 0; i < helpers; ++i)
                mTickets.push_back(&loop);
        }
        if (helpers > 0)
            mWake.notify_all();
        loop.run();
        if (helpers > 0) {
            std::unique_lock<std::mutex> lock(mMutex);
            mTickets.erase(std::remove(mTickets.begin(), mTickets.end(), &loop), mTickets.end());
            loop.finished.wait(lock, [&] { return loop.helping == 0; });
        }
    }

private:
    static constexpr int kMaxWorkers = 256;

    void workerLoop()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mWake.wait(lock, [&] { return !mTickets.empty(); });
            Loop *loop = mTickets.front();
            mTickets.pop_front();
            ++loop->helping;
            lock.unlock();
            loop->run();
            lock.lock();
            // The caller goes (and the loop with it) only once it holds the
            // lock again, after this notification.
            if (--loop->helping == 0)
                loop->finished.notify_all();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Loop *> mTickets;
    size_t mWorkers = 0;
};

Pool &pool()
{
    // Never destroyed: detached workers wait on it until the process ends.
    static Pool *p = new Pool;
    return *p;
}

} // namespace

int ZNCoreRender::processorCount()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void ZNCoreRender::parallelFor(int count, int threads, const std::function<void(int)> &work)
{
    if (count <= 0)
        return;
    if (threads <= 0)
        threads = processorCount();
    if (threads == 1 || count == 1) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    pool().parallelFor(count, threads, work);
}
