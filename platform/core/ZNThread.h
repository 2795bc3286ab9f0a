#pragma once

// The core library's threads and condition variables, over the standard
// thread and condition variable. A thread is created stopped, started
// once, and released by whoever holds it last; releasing a running thread
// lets it run to its end on its own (it is detached, never killed).

#include "platform/core/ZNMutex.h"

#include <cstdint>

struct ZNThread;
typedef ZNThread *ZNThreadRef;
struct ZNCondition;
typedef ZNCondition *ZNConditionRef;

// Durations of ZNThreadSleep, in milliseconds.
inline constexpr int32_t kZNOneSecond = 1000;
inline constexpr int32_t kZNOneQuarterSecond = 250;

typedef void (*ZNThreadFunction)(void *argument);

// A thread that will run function(argument); never null.
ZNThreadRef ZNThreadCreate();
// 0; 1005 for a null thread or function, or a thread already started.
int ZNThreadStart(ZNThreadRef thread, ZNThreadFunction function, void *argument);
// Waits until the thread's function has returned (at once when it never
// started); not from the thread itself.
void ZNThreadJoin(ZNThreadRef thread);
bool ZNThreadIsRunning(ZNThreadRef thread);
// Null does nothing.
void ZNThreadRelease(ZNThreadRef thread);
// Sleeps the calling thread for milliseconds (nothing for 0 or less).
void ZNThreadSleep(int32_t milliseconds);

// A new condition; never null.
ZNConditionRef ZNConditionCreate();
// Waits on the condition with mutex locked by the caller (unlocked while
// waiting, locked again on return). timeoutMs < 0 waits without limit.
// true when woken, false when the time ran out.
bool ZNConditionWait(ZNConditionRef condition, ZNMutexRef mutex, int32_t timeoutMs = -1);
void ZNConditionSignal(ZNConditionRef condition);
void ZNConditionBroadcast(ZNConditionRef condition);
// Null does nothing; nobody may wait on it any more.
void ZNConditionRelease(ZNConditionRef condition);
