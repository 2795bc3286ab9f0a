#include "platform/core/ZNThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The state a thread shares with its function: the function keeps it alive
// until it returns, so releasing the handle of a running thread is safe.
struct ZNThreadShared {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool finished = false;
};

struct ZNThread {
    std::shared_ptr<ZNThreadShared> shared = std::make_shared<ZNThreadShared>();
};

struct ZNCondition {
    std::condition_variable_any condition;
};

namespace {

// Locks the core mutex for the standard condition variable.
struct CoreLock {
    ZNMutexRef mutex;
    void lock() { ZNMutexLock(mutex); }
    void unlock() { ZNMutexUnlock(mutex); }
};

} // namespace

ZNThreadRef ZNThreadCreate()
{
    return new ZNThread;
}

int ZNThreadStart(ZNThreadRef thread, ZNThreadFunction function, void *argument)
{
    if (!thread || !function)
        return 1005;
    std::shared_ptr<ZNThreadShared> shared = thread->shared;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->started)
            return 1005;
        shared->started = true;
    }
    // Detached: the shared state, not the handle, tells when it ended, so
    // the handle can go while the function still runs.
    std::thread([shared, function, argument] {
        function(argument);
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    }).detach();
    return 0;
}

void ZNThreadJoin(ZNThreadRef thread)
{
    if (!thread)
        return;
    std::unique_lock<std::mutex> lock(thread->shared->mutex);
    thread->shared->done.wait(lock, [&] { return !thread->shared->started || thread->shared->finished; });
}

bool ZNThreadIsRunning(ZNThreadRef thread)
{
    if (!thread)
        return false;
    std::lock_guard<std::mutex> lock(thread->shared->mutex);
    return thread->shared->started && !thread->shared->finished;
}

void ZNThreadRelease(ZNThreadRef thread)
{
    delete thread;
}

void ZNThreadSleep(int32_t milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ZNConditionRef ZNConditionCreate()
{
    return new ZNCondition;
}

bool ZNConditionWait(ZNConditionRef condition, ZNMutexRef mutex, int32_t timeoutMs)
{
    if (!condition || !mutex)
        return false;
    CoreLock lock{mutex};
    if (timeoutMs < 0) {
        condition->condition.wait(lock);
        return true;
    }
    return condition->condition.wait_for(lock, std::chrono::milliseconds(timeoutMs)) == std::cv_status::no_timeout;
}

void ZNConditionSignal(ZNConditionRef condition)
{
    if (condition)
        condition->condition.notify_one();
}

void ZNConditionBroadcast(ZNConditionRef condition)
{
    if (condition)
        condition->condition.notify_all();
}

void ZNConditionRelease(ZNConditionRef condition)
{
    delete condition;
}
