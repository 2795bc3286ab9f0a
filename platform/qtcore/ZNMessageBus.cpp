#include "platform/qtcore/ZNMessageBus.h"

ZNMessageBusBase::ZNMessageBusBase()
{
    setObjectName(QStringLiteral("ZNMessageBus"));
}

// The bus of a message type stops its thread before its own parts go;
// stopping again here only covers a bus whose stop already ran.
ZNMessageBusBase::~ZNMessageBusBase()
{
    stop();
}

void ZNMessageBusBase::stop()
{
    if (!mStop.exchange(true, std::memory_order_acq_rel))
        wake();
    if (QThread::currentThread() == this)
        return;
    // Started at all: isRunning() alone turns false as soon as the thread
    // is past its loop, which may be before this call looks.
    if (isRunning() || isFinished()) {
        // Qt's own wait below is invisible to thread checkers; waiting for
        // the loop here as well orders everything the thread did before
        // whatever the caller does next.
        std::unique_lock lock(mWaitMutex);
        mStoppedCondition.wait(lock, [this] { return mLoopLeft; });
    }
    wait();
}

void ZNMessageBusBase::wake()
{
    {
        std::lock_guard lock(mWaitMutex);
        mWakePending = true;
    }
    mBusCondition.notify_all();
}

void ZNMessageBusBase::run()
{
    while (!mStop.load(std::memory_order_acquire)) {
        deliverPass();
        mBusCondition.notify_all();
        std::unique_lock lock(mWaitMutex);
        mBusCondition.wait_for(lock, std::chrono::milliseconds(10), [this] { return mWakePending; });
        mWakePending = false;
    }
    // Notified under the mutex: once stop() sees mLoopLeft it may go on to
    // destroy the bus, condition included.
    std::lock_guard lock(mWaitMutex);
    mLoopLeft = true;
    mStoppedCondition.notify_all();
}

std::int64_t ZNMessageBusBase::monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ZNMessageBusBase::tryLockFor(std::unique_lock<std::mutex> &lock, std::chrono::microseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}
