#pragma once

// A message bus: services post values of one type, and every registered
// listener receives them on the bus's own thread, in posting order, gathered
// into batches. Each listener names the least time between two of its
// deliveries, so a view that redraws on every message can ask for at most a
// few batches a second while another listener of the same bus hears every
// message at once.
//
// The bus is a QThread and a reference-counted object. Construction does not
// start it: the owner calls start(), or create() makes and starts one. The
// thread sleeps between delivery passes and is woken by posting; it also
// looks again every 10 ms, which is what lets a listener whose interval has
// not run out yet get its batch later. The last reference goes (or stop()
// runs) off the bus thread, since both wait for that thread to end; a
// listener must not drop it from receive.
//
// Listeners are reference counted too; the bus holds one reference from
// addListener until removeListener (or until the bus goes away). No lock of
// the bus is held while a listener's receive runs, so a listener may call
// back into the bus, or into the service that posted, from receive: post,
// addListener and removeListener (even of itself) all work there.
//
// Locks: the listener list's mutex is taken before a listener's own mutex;
// the wait mutex is never held together with either.
//
// The internals use the standard mutexes and condition variables rather than
// Qt's: they behave the same, and thread checkers see through them.

#include "platform/core/CBaseCore.h"

#include <QtCore/QList>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The thread and its sleep/wake/stop cycle, shared by the buses of every
// message type.
class ZNMessageBusBase : public QThread, public CBaseCore
{
public:
    // Ends the delivery loop and waits, without a time limit, for the thread
    // to finish, so that no delivery runs once stop returns. Called on the
    // bus thread itself (from a listener) it only asks the loop to end after
    // the current pass. Stopping twice is harmless; a stopped bus does not
    // start again.
    void stop();

protected:
    ZNMessageBusBase();
    ~ZNMessageBusBase() override;

    // Wakes the thread for a delivery pass before its 10 ms are up.
    void wake();

    // One delivery pass, on the bus thread.
    virtual void deliverPass() = 0;

    void run() override;

    // Nanoseconds of a monotonic clock.
    static std::int64_t monotonicNs();

    // Locks lock's mutex unless it stays taken for longer than timeout.
    // Polled rather than a timed mutex: libstdc++ times its mutexes through
    // pthread_mutex_clocklock, which thread checkers do not see, and every
    // pass would then look like a race.
    static bool tryLockFor(std::unique_lock<std::mutex> &lock, std::chrono::microseconds timeout);

private:
    std::atomic<bool> mStop{false};

    // The thread sleeps on mBusCondition between passes; mWakePending keeps a
    // wake that came during a pass from being lost. mStoppedCondition tells
    // stop() that the loop is over (mLoopLeft).
    std::mutex mWaitMutex;
    std::condition_variable mBusCondition;
    std::condition_variable mStoppedCondition;
    bool mWakePending = false;
    bool mLoopLeft = false;
};

template <typename T>
class ZNMessageBus : public ZNMessageBusBase
{
public:
    class IZNMessageBusListener : public CBaseCore
    {
    public:
        // Every message posted for this listener since its last delivery,
        // oldest first, never empty. Queued messages arrive on the bus
        // thread; an immediate post calls this on the posting thread.
        virtual void receive(const QList<T> &messages) = 0;
    };

    ZNMessageBus() = default;

    // A bus with its thread started; the caller holds its one reference.
    static ZNMessageBus *create()
    {
        auto *bus = new ZNMessageBus;
        bus->start();
        return bus;
    }

    // Registers listener (taking a reference) for every message posted from
    // now on, delivered at most once every intervalMs milliseconds (0: as
    // soon as the thread gets to it). A listener registered twice gets every
    // message twice and needs removing twice.
    void addListener(IZNMessageBusListener *listener, std::int64_t intervalMs = 0)
    {
        if (!listener)
            return;
        listener->AddRef();
        Record record{listener, std::max<std::int64_t>(intervalMs, 0), std::make_shared<Slot>()};
        {
            std::lock_guard list(mListMutex);
            mRecords.push_back(std::move(record));
        }
        wake();
    }

    // Unregisters listener (its earliest registration) and drops the bus's
    // reference; messages not yet delivered to it are dropped. Returns only
    // once no delivery to it runs on another thread, so that after this
    // nothing calls its receive. A delivery running on the calling thread
    // (removeListener from inside receive) is not waited for. The caller
    // must not hold a lock that the listener's receive takes.
    void removeListener(IZNMessageBusListener *listener)
    {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard list(mListMutex);
            const auto it = std::find_if(mRecords.begin(), mRecords.end(),
                                         [listener](const Record &r) { return r.listener == listener; });
            if (it == mRecords.end())
                return;
            slot = std::move(it->slot);
            mRecords.erase(it);
        }
        {
            std::unique_lock lock(slot->mutex);
            slot->removed = true;
            slot->pending.clear();
            const auto self = std::this_thread::get_id();
            slot->idle.wait(lock, [&] {
                return std::all_of(slot->deliveringOn.begin(), slot->deliveringOn.end(),
                                   [self](std::thread::id id) { return id == self; });
            });
        }
        listener->Release();
    }

    // Queued (immediately false): the message joins every listener's next
    // batch; returns false. Immediate: every listener receives it alone, on
    // the calling thread, before post returns; returns whether there was
    // a listener.
    bool post(const T &message, bool immediately = false)
    {
        if (immediately)
            return postNow(message);
        {
            std::lock_guard list(mListMutex);
            for (Record &record : mRecords) {
                std::lock_guard lock(record.slot->mutex);
                record.slot->pending.append(message);
            }
        }
        wake();
        return false;
    }

protected:
    ~ZNMessageBus() override
    {
        stop();
        std::vector<Record> records;
        {
            std::lock_guard list(mListMutex);
            records.swap(mRecords);
            for (Record &record : records) {
                std::lock_guard lock(record.slot->mutex);
                record.slot->removed = true;
                record.slot->pending.clear();
            }
        }
        // Released outside the list mutex: a listener going away here may
        // still talk to its service, and through it to this bus.
        for (Record &record : records)
            record.listener->Release();
    }

    void deliverPass() override
    {
        const std::int64_t now = monotonicNs();
        std::vector<Delivery> batch;
        {
            // A poster or a registration holding the list longer than this
            // only costs this pass; the next one comes within 10 ms.
            std::unique_lock list(mListMutex, std::defer_lock);
            if (!tryLockFor(list, std::chrono::milliseconds(10)))
                return;
            for (Record &record : mRecords) {
                Slot &slot = *record.slot;
                std::lock_guard lock(slot.mutex);
                if ((now - slot.lastDeliveryNs) / 1'000'000 < record.intervalMs || slot.pending.isEmpty())
                    continue;
                record.listener->AddRef();
                batch.push_back({record.listener, record.slot, std::exchange(slot.pending, {})});
                slot.lastDeliveryNs = now;
            }
        }
        for (Delivery &delivery : batch) {
            ReferenceHeld held{delivery.listener};
            deliver(delivery.listener, *delivery.slot, delivery.messages);
        }
    }

private:
    // The part of a registration that posting, delivery and removal share.
    // deliveringOn lists the threads inside this listener's receive, so that
    // removeListener can wait for the others to leave it.
    struct Slot
    {
        std::mutex mutex;
        std::condition_variable idle;
        QList<T> pending;
        std::int64_t lastDeliveryNs = 0;
        std::vector<std::thread::id> deliveringOn;
        bool removed = false;
    };

    struct Record
    {
        IZNMessageBusListener *listener;
        std::int64_t intervalMs;
        std::shared_ptr<Slot> slot;
    };

    struct Delivery
    {
        IZNMessageBusListener *listener;
        std::shared_ptr<Slot> slot;
        QList<T> messages;
    };

    // Drops a reference taken for the length of a delivery, also when
    // receive throws.
    struct ReferenceHeld
    {
        IZNMessageBusListener *listener;
        ~ReferenceHeld() { listener->Release(); }
    };

    // Calls listener's receive unless it was removed meanwhile, with the
    // calling thread counted as delivering to it for the duration.
    static void deliver(IZNMessageBusListener *listener, Slot &slot, const QList<T> &messages)
    {
        const auto self = std::this_thread::get_id();
        {
            std::lock_guard lock(slot.mutex);
            if (slot.removed)
                return;
            slot.deliveringOn.push_back(self);
        }
        struct Leave
        {
            Slot &slot;
            std::thread::id self;
            ~Leave()
            {
                {
                    std::lock_guard lock(slot.mutex);
                    slot.deliveringOn.erase(std::find(slot.deliveringOn.begin(), slot.deliveringOn.end(), self));
                }
                slot.idle.notify_all();
            }
        } leave{slot, self};
        listener->receive(messages);
    }

    // The listener list is only copied under its mutex and the deliveries
    // run outside it: a listener that posts, registers or unregisters from
    // receive would otherwise wait for itself, or for a thread that waits
    // for a lock its service holds.
    bool postNow(const T &message)
    {
        const QList<T> messages{message};
        struct Snapshot
        {
            std::vector<Record> records;
            ~Snapshot()
            {
                for (Record &record : records)
                    record.listener->Release();
            }
        } snapshot;
        {
            std::lock_guard list(mListMutex);
            snapshot.records = mRecords;
            for (Record &record : snapshot.records)
                record.listener->AddRef();
        }
        for (Record &record : snapshot.records)
            deliver(record.listener, *record.slot, messages);
        return !snapshot.records.empty();
    }

    std::mutex mListMutex;
    std::vector<Record> mRecords;
};

template <typename T>
using IZNMessageBusListener = typename ZNMessageBus<T>::IZNMessageBusListener;
