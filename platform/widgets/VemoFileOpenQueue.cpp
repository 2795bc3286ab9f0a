#include "platform/widgets/VemoFileOpenQueue.h"

VemoFileOpenQueue::VemoFileOpenQueue(Deliver deliver)
    : mDeliver(std::move(deliver))
{
}

void VemoFileOpenQueue::request(const QStringList &paths)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPending.append(paths);
        if (!mReady || mDraining)
            return;
    }
    drain();
}

void VemoFileOpenQueue::setReceiverReady(bool ready)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReady = ready;
        if (!ready || mDraining)
            return;
    }
    drain();
}

bool VemoFileOpenQueue::isReceiverReady() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mReady;
}

int VemoFileOpenQueue::pendingCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return int(mPending.size());
}

// Delivers one request at a time without holding the lock, so that a receiver
// may make new requests (or turn readiness off) from inside the delivery.
void VemoFileOpenQueue::drain()
{
    for (;;) {
        QStringList next;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mReady || mPending.isEmpty()) {
                mDraining = false;
                return;
            }
            mDraining = true;
            next = mPending.takeFirst();
        }
        if (mDeliver)
            mDeliver(next);
    }
}
