// Threads and conditions: a started function runs to its end whether or
// not its handle is kept, and a wait on a condition ends by a signal or by
// its time-out.

#include "platform/core/ZNThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

struct Shared {
    ZNMutexRef mutex = ZNMutexCreate();
    ZNConditionRef condition = ZNConditionCreate();
    std::atomic<int> runs{0};
    bool ready = false;
    ~Shared()
    {
        ZNConditionRelease(condition);
        ZNMutexRelease(mutex);
    }
};

void signalReady(void *argument)
{
    auto *shared = static_cast<Shared *>(argument);
    ZNThreadSleep(20);
    StMutexLocker lock(shared->mutex);
    ++shared->runs;
    shared->ready = true;
    ZNConditionSignal(shared->condition);
}

} // namespace

TEST(ZNThread, StartJoinAndCondition)
{
    Shared shared;
    ZNThreadRef thread = ZNThreadCreate();
    ZNThreadJoin(thread);  // never started: returns at once
    EXPECT_FALSE(ZNThreadIsRunning(thread));
    ASSERT_EQ(ZNThreadStart(thread, signalReady, &shared), 0);
    EXPECT_EQ(ZNThreadStart(thread, signalReady, &shared), 1005);  // once only
    {
        StMutexLocker lock(shared.mutex);
        while (!shared.ready)
            ASSERT_TRUE(ZNConditionWait(shared.condition, shared.mutex, 5000));
    }
    ZNThreadJoin(thread);
    EXPECT_FALSE(ZNThreadIsRunning(thread));
    EXPECT_EQ(shared.runs, 1);
    ZNThreadRelease(thread);
    EXPECT_EQ(ZNThreadStart(nullptr, signalReady, &shared), 1005);
}

TEST(ZNThread, ReleasedWhileRunningStillFinishes)
{
    auto shared = std::make_unique<Shared>();
    ZNThreadRef thread = ZNThreadCreate();
    ASSERT_EQ(ZNThreadStart(thread, signalReady, shared.get()), 0);
    ZNThreadRelease(thread);
    StMutexLocker lock(shared->mutex);
    while (!shared->ready)
        ASSERT_TRUE(ZNConditionWait(shared->condition, shared->mutex, 5000));
    EXPECT_EQ(shared->runs, 1);
}

TEST(ZNThread, ConditionWaitTimesOut)
{
    Shared shared;
    StMutexLocker lock(shared.mutex);
    EXPECT_FALSE(ZNConditionWait(shared.condition, shared.mutex, 30));
}
