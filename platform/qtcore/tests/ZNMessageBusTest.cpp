#include "platform/qtcore/ZNMessageBus.h"
#include "platform/qtcore/ZNSelectionChangeMsg.h"

#include "platform/testing/WaitFor.h"

#include <QtCore/QMetaType>
#include <QtCore/QVariant>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

// Timing here is checked only as ordering, batching and bounds that a
// loaded machine cannot break: waits give up after seconds, and the only
// lower bounds are ones the bus itself guarantees.

// Found by argument lookup, so it lives beside the message, not in the
// anonymous namespace.
void PrintTo(const ZNSelectionChangeMsg &msg, std::ostream *os)
{
    *os << '{' << msg.selectionType << ", " << msg.tag << ", " << msg.number << '}';
}

namespace {

using Bus = ZNMessageBus<int>;
using Clock = std::chrono::steady_clock;
using Batches = QList<QList<int>>;

// Owns one reference and drops it when it goes, unless dropped before.
template <typename T>
class Ref
{
public:
    explicit Ref(T *object) : mObject(object) {}
    ~Ref() { reset(); }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;

    T *get() const { return mObject; }
    T *operator->() const { return mObject; }
    void reset()
    {
        if (mObject)
            mObject->Release();
        mObject = nullptr;
    }

private:
    T *mObject;
};

// A one-way gate threads wait at until the test opens it. Waiting gives up
// after ten seconds so that a failing test ends instead of hanging.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard lock(mMutex);
            mOpen = true;
        }
        mCondition.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mMutex);
        mCondition.wait_for(lock, std::chrono::seconds(10), [this] { return mOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mOpen = false;
};

// Records every batch it receives, with the receiving thread and the time,
// then runs its hook (set before it is registered).
class Recorder : public Bus::IZNMessageBusListener
{
public:
    struct Batch
    {
        QList<int> messages;
        std::thread::id thread;
        Clock::time_point at;
    };

    explicit Recorder(std::atomic<bool> *destroyed = nullptr) : mDestroyed(destroyed) {}
    ~Recorder() override
    {
        if (mDestroyed)
            *mDestroyed = true;
    }

    std::function<void(Recorder *, const QList<int> &)> onReceive;

    void receive(const QList<int> &messages) override
    {
        const Clock::time_point now = Clock::now();
        {
            std::lock_guard lock(mMutex);
            mBatches.push_back({messages, std::this_thread::get_id(), now});
        }
        if (onReceive)
            onReceive(this, messages);
    }

    std::vector<Batch> batches() const
    {
        std::lock_guard lock(mMutex);
        return mBatches;
    }
    Batches messageBatches() const
    {
        Batches result;
        for (const Batch &batch : batches())
            result.append(batch.messages);
        return result;
    }
    QList<int> messages() const
    {
        QList<int> result;
        for (const Batch &batch : batches())
            result.append(batch.messages);
        return result;
    }
    qsizetype batchCount() const
    {
        std::lock_guard lock(mMutex);
        return qsizetype(mBatches.size());
    }
    bool hasReceived(int message) const { return messages().contains(message); }

private:
    std::atomic<bool> *mDestroyed;
    mutable std::mutex mMutex;
    std::vector<Batch> mBatches;
};

// Runs fn on a thread of its own. A call still running after five seconds
// is taken for a deadlock; the stuck thread still uses the test's objects,
// so the program ends there rather than going on.
void runOrAbort(const std::function<void()> &fn, const char *what)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        fn();
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        std::fprintf(stderr, "Deadlock: %s did not return\n", what);
        std::fflush(stderr);
        std::abort();
    }
    worker.join();
}

// The same for a call the bus thread makes: done is what it sets on return.
void awaitOrAbort(const std::atomic<bool> &done, const char *what)
{
    if (!hdWaitFor([&] { return done.load(); })) {
        std::fprintf(stderr, "Deadlock: %s did not return\n", what);
        std::fflush(stderr);
        std::abort();
    }
}

// ---------------------------------------------------------------------------
// Delivery timing, for a listener that wants every message at once and one
// that wants at most two batches a second.

class ZNMessageBusIntervalTest : public ::testing::TestWithParam<int>
{
};

// The first receive posts 2 and 3 itself and holds the bus thread until the
// test has posted 4 and 5: all four were posted before the listener's next
// delivery could start, so they make up that delivery, in posting order.
TEST_P(ZNMessageBusIntervalTest, MessagesPostedSinceTheLastDeliveryArriveAsOneBatchInOrder)
{
    Ref bus(Bus::create());
    Ref listener(new Recorder);
    Gate testPosted;
    std::atomic<bool> firstReceived{false};
    listener->onReceive = [&](Recorder *, const QList<int> &messages) {
        if (messages.first() != 1)
            return;
        bus->post(2);
        bus->post(3);
        firstReceived = true;
        testPosted.wait();
    };
    bus->addListener(listener.get(), GetParam());

    bus->post(1);
    ASSERT_TRUE(hdWaitFor([&] { return firstReceived.load(); }));
    bus->post(4);
    bus->post(5);
    testPosted.open();
    ASSERT_TRUE(hdWaitFor([&] { return listener->batchCount() >= 2; }));
    bus->removeListener(listener.get());

    EXPECT_EQ(listener->messageBatches(), (Batches{{1}, {2, 3, 4, 5}}));
    const auto batches = listener->batches();
    EXPECT_NE(batches[0].thread, std::this_thread::get_id());
    EXPECT_EQ(batches[1].thread, batches[0].thread);
}

// Each receive posts the next number, so the listener always has something
// waiting. Its k-th batch cannot come before k - 1 intervals have passed
// since it registered; the bus may have read its clock just before the
// registration, which half an interval of slack covers.
TEST_P(ZNMessageBusIntervalTest, AListenerWithSomethingAlwaysWaitingGetsOneBatchPerInterval)
{
    const int intervalMs = GetParam();
    const qsizetype wanted = intervalMs ? 3 : 20;
    Ref bus(Bus::create());
    Ref listener(new Recorder);
    listener->onReceive = [&](Recorder *, const QList<int> &messages) { bus->post(messages.last() + 1); };

    const Clock::time_point registered = Clock::now();
    bus->addListener(listener.get(), intervalMs);
    bus->post(1);
    ASSERT_TRUE(hdWaitFor([&] { return listener->batchCount() >= wanted; }));
    bus->removeListener(listener.get());

    const auto batches = listener->batches();
    for (std::size_t k = 0; k < batches.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(batches[k].messages, QList<int>{int(k) + 1});
        const auto sinceRegistered =
            std::chrono::duration_cast<std::chrono::milliseconds>(batches[k].at - registered).count();
        EXPECT_GE(sinceRegistered, qint64(k) * intervalMs - intervalMs / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(ZNMessageBus, ZNMessageBusIntervalTest, ::testing::Values(0, 500),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Every" + std::to_string(info.param) + "ms";
                         });

// The interval counts from the last batch actually delivered: a listener
// that has been quiet for longer gets the next message without waiting.
TEST(ZNMessageBusTest, AQuietListenerGetsTheNextMessageWithoutWaitingAnInterval)
{
    Ref bus(Bus::create());
    Ref listener(new Recorder);
    bus->addListener(listener.get(), 2000);
    bus->post(1);
    ASSERT_TRUE(hdWaitFor([&] { return listener->hasReceived(1); }));

    QThread::msleep(2100);
    bus->post(2);
    EXPECT_TRUE(hdWaitFor([&] { return listener->hasReceived(2); }, 1500));
    bus->removeListener(listener.get());
}

// Several threads post at once: every listener sees the same order, and
// each thread's messages in the order it posted them.
TEST(ZNMessageBusTest, QueuedMessagesKeepPostingOrderForEveryListener)
{
    constexpr int kPosters = 4;
    constexpr int kEach = 500;
    Ref bus(Bus::create());
    Ref eager(new Recorder);
    Ref slow(new Recorder);
    bus->addListener(eager.get(), 0);
    bus->addListener(slow.get(), 50);

    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i)
                bus->post(p * 10000 + i);
        });
    for (std::thread &poster : posters)
        poster.join();
    ASSERT_TRUE(hdWaitFor([&] {
        return eager->messages().size() == kPosters * kEach && slow->messages().size() == kPosters * kEach;
    }));
    bus->removeListener(eager.get());
    bus->removeListener(slow.get());

    const QList<int> seen = eager->messages();
    EXPECT_EQ(slow->messages(), seen);
    std::vector<int> next(kPosters, 0);
    for (int message : seen) {
        const int poster = message / 10000;
        ASSERT_EQ(message % 10000, next[poster]) << "poster " << poster;
        ++next[poster];
    }
}

// ---------------------------------------------------------------------------
// Immediate posts.

class ZNMessageBusImmediateTest : public ::testing::TestWithParam<int>
{
};

// Posted from a thread of the test's own: every listener has received the
// message, alone and on that thread, by the time post returns, and the
// answer says whether anyone listened. The message does not come again
// through the queue: a queued message posted afterwards is the next thing
// each listener gets.
TEST_P(ZNMessageBusImmediateTest, DeliversOnThePostingThreadAndAnswersWhetherAnyoneListened)
{
    const int listenerCount = GetParam();
    Ref bus(Bus::create());
    std::vector<std::unique_ptr<Ref<Recorder>>> listeners;
    for (int i = 0; i < listenerCount; ++i) {
        listeners.push_back(std::make_unique<Ref<Recorder>>(new Recorder));
        bus->addListener(listeners.back()->get(), 0);
    }

    bool answer = false;
    std::thread::id poster;
    std::vector<Batches> seenOnReturn;
    std::thread([&] {
        poster = std::this_thread::get_id();
        answer = bus->post(7, true);
        for (const auto &listener : listeners)
            seenOnReturn.push_back((*listener)->messageBatches());
    }).join();

    EXPECT_EQ(answer, listenerCount > 0);
    bus->post(8);
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        Recorder *listener = listeners[i]->get();
        SCOPED_TRACE(i);
        EXPECT_EQ(seenOnReturn[i], Batches{{7}});
        EXPECT_EQ(listener->batches().at(0).thread, poster);
        ASSERT_TRUE(hdWaitFor([&] { return listener->hasReceived(8); }));
        EXPECT_EQ(listener->messageBatches(), (Batches{{7}, {8}}));
        bus->removeListener(listener);
    }
}

INSTANTIATE_TEST_SUITE_P(ZNMessageBus, ZNMessageBusImmediateTest, ::testing::Values(0, 1, 3),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param) + "Listeners";
                         });

// ---------------------------------------------------------------------------
// Listeners calling back into the bus from receive, as a listener that asks
// its service for more does: registering another listener, posting both
// ways and unregistering itself must all return, whether the delivery came
// from the queue (bus thread) or from an immediate post (posting thread).

class ZNMessageBusCallbackTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(ZNMessageBusCallbackTest, ReceiveMayRegisterPostAndUnregisterItself)
{
    const bool immediately = GetParam();
    Ref bus(Bus::create());
    Ref self(new Recorder);
    Ref other(new Recorder);
    std::atomic<bool> returned{false};
    self->onReceive = [&](Recorder *me, const QList<int> &messages) {
        if (messages.first() != 1)
            return;
        bus->addListener(other.get(), 0);
        bus->post(200, true);
        bus->removeListener(me);
        bus->post(100);
        returned = true;
    };
    bus->addListener(self.get(), 0);

    runOrAbort([&] { bus->post(1, immediately); }, "a post whose listener calls back into the bus");
    awaitOrAbort(returned, "a receive calling back into the bus");
    ASSERT_TRUE(hdWaitFor([&] { return other->hasReceived(100); }));
    bus->post(300);
    ASSERT_TRUE(hdWaitFor([&] { return other->hasReceived(300); }));
    bus->removeListener(other.get());

    EXPECT_EQ(self->messageBatches(), (Batches{{1}, {200}}));
    EXPECT_EQ(other->messageBatches(), (Batches{{200}, {100}, {300}}));
}

INSTANTIATE_TEST_SUITE_P(ZNMessageBus, ZNMessageBusCallbackTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Immediate" : "Queued";
                         });

// ---------------------------------------------------------------------------
// Unregistering while a delivery runs.

// The listener is held inside receive while the test unregisters it from
// another thread: removeListener waits for that receive, drops what was
// still waiting for the listener, and nothing reaches it afterwards. A
// listener registered after it shows when the bus has delivered a later
// message.
TEST(ZNMessageBusTest, RemoveListenerWaitsForTheRunningDeliveryAndDropsTheRest)
{
    Ref bus(Bus::create());
    Ref listener(new Recorder);
    Ref sentinel(new Recorder);
    Gate release;
    std::atomic<bool> inReceive{false};
    std::atomic<bool> receiveDone{false};
    listener->onReceive = [&](Recorder *, const QList<int> &) {
        inReceive = true;
        release.wait();
        receiveDone = true;
    };
    bus->addListener(listener.get(), 0);
    bus->addListener(sentinel.get(), 0);

    bus->post(1);
    ASSERT_TRUE(hdWaitFor([&] { return inReceive.load(); }));
    bus->post(2);
    bus->post(3);
    std::atomic<bool> removed{false};
    std::atomic<bool> doneBeforeRemoved{false};
    std::thread remover([&] {
        bus->removeListener(listener.get());
        doneBeforeRemoved = receiveDone.load();
        removed = true;
    });
    QThread::msleep(100);
    EXPECT_FALSE(removed.load());
    release.open();
    remover.join();
    EXPECT_TRUE(doneBeforeRemoved.load());

    bus->post(4);
    ASSERT_TRUE(hdWaitFor([&] { return sentinel->hasReceived(4); }));
    EXPECT_EQ(listener->messageBatches(), Batches{{1}});
    bus->removeListener(sentinel.get());
}

// Listeners come and go while another thread posts without pause, queued
// and immediate in turn: once removeListener has returned, no receive of
// that listener is running or starts. A slow listener registered first
// delays every delivery to the others, including ones the bus has already
// taken from their queues when they are removed.
TEST(ZNMessageBusTest, RemoveListenerRacingDeliveriesLeavesNoneRunningOrToCome)
{
    Ref bus(Bus::create());
    Ref slow(new Recorder);
    slow->onReceive = [](Recorder *, const QList<int> &) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    };
    bus->addListener(slow.get(), 0);
    std::atomic<bool> posting{true};
    std::thread poster([&] {
        for (int i = 0; posting; ++i)
            bus->post(i, i % 2 == 1);
    });

    struct Racer : Recorder
    {
        std::atomic<int> running{0};
        std::atomic<bool> removed{false};
        std::atomic<int> lateDeliveries{0};
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Ref racer(new Racer);
        racer->onReceive = [](Recorder *me, const QList<int> &) {
            auto *r = static_cast<Racer *>(me);
            ++r->running;
            if (r->removed)
                ++r->lateDeliveries;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            --r->running;
        };
        bus->addListener(racer.get(), 0);
        if (round % 4)
            hdWaitFor([&] { return racer->batchCount() >= round % 4; }, 1000);
        bus->removeListener(racer.get());
        racer->removed = true;
        EXPECT_EQ(racer->running.load(), 0);
        QThread::usleep(200);
        EXPECT_EQ(racer->lateDeliveries.load(), 0);
    }
    posting = false;
    poster.join();
    bus->removeListener(slow.get());
}

// ---------------------------------------------------------------------------
// References and the end of the bus.

// A listener that only the bus holds unregisters itself inside receive: it
// lives until its receive returns, then goes.
TEST(ZNMessageBusTest, AListenerOnlyTheBusHoldsOutlivesRemovingItselfInReceive)
{
    Ref bus(Bus::create());
    std::atomic<bool> destroyed{false};
    std::atomic<bool> aliveAfterRemoval{false};
    std::atomic<bool> returned{false};
    auto *listener = new Recorder(&destroyed);
    listener->onReceive = [&](Recorder *me, const QList<int> &) {
        bus->removeListener(me);
        aliveAfterRemoval = !destroyed;
        me->batchCount();
        returned = true;
    };
    bus->addListener(listener, 0);
    listener->Release();
    EXPECT_FALSE(destroyed.load());

    bus->post(1);
    awaitOrAbort(returned, "removeListener inside receive");
    ASSERT_TRUE(hdWaitFor([&] { return destroyed.load(); }));
    EXPECT_TRUE(aliveAfterRemoval.load());
}

// The last release stops the thread (Qt aborts on a QThread destroyed
// while running) and drops the bus's reference to every listener: one the
// test still holds is back to the test's reference alone, one only the bus
// held is gone.
TEST(ZNMessageBusTest, DestructionStopsTheThreadAndReleasesEveryListener)
{
    auto *bus = Bus::create();
    EXPECT_EQ(bus->objectName(), QStringLiteral("ZNMessageBus"));
    EXPECT_TRUE(bus->isRunning());

    Ref kept(new Recorder);
    std::atomic<bool> busOnlyDestroyed{false};
    auto *busOnly = new Recorder(&busOnlyDestroyed);
    bus->addListener(kept.get(), 0);
    bus->addListener(busOnly, 500);
    busOnly->Release();
    EXPECT_EQ(kept->GetRefCount(), 2);

    bus->post(1);
    ASSERT_TRUE(hdWaitFor([&] { return kept->hasReceived(1) && busOnly->hasReceived(1); }));
    bus->post(2);   // still waiting for busOnly's interval when the bus goes
    bus->Release();

    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_TRUE(busOnlyDestroyed.load());
}

// The last release waits for a delivery in progress, so no receive runs
// once it has returned.
TEST(ZNMessageBusTest, DestructionWaitsForARunningDelivery)
{
    auto *bus = Bus::create();
    Ref listener(new Recorder);
    Gate release;
    std::atomic<bool> inReceive{false};
    std::atomic<bool> receiveDone{false};
    listener->onReceive = [&](Recorder *, const QList<int> &) {
        inReceive = true;
        release.wait();
        receiveDone = true;
    };
    bus->addListener(listener.get(), 0);
    bus->post(1);
    ASSERT_TRUE(hdWaitFor([&] { return inReceive.load(); }));

    std::atomic<bool> released{false};
    std::atomic<bool> doneBeforeReleased{false};
    std::thread releaser([&] {
        bus->Release();
        doneBeforeReleased = receiveDone.load();
        released = true;
    });
    QThread::msleep(100);
    EXPECT_FALSE(released.load());
    release.open();
    releaser.join();
    EXPECT_TRUE(doneBeforeReleased.load());
    EXPECT_EQ(listener->GetRefCount(), 1);
}

// An owner may stop the bus ahead of its last release: the thread ends and
// queued messages stay undelivered, while the listeners stay registered
// until the bus goes. A bus never started goes away without waiting.
TEST(ZNMessageBusTest, StopEndsDeliveriesAheadOfTheLastRelease)
{
    Ref bus(Bus::create());
    Ref listener(new Recorder);
    bus->addListener(listener.get(), 0);
    bus->stop();
    EXPECT_TRUE(bus->isFinished());

    bus->post(1);
    QThread::msleep(100);
    EXPECT_EQ(listener->batchCount(), 0);
    EXPECT_EQ(listener->GetRefCount(), 2);
    bus.reset();
    EXPECT_EQ(listener->GetRefCount(), 1);

    runOrAbort([] { (new Bus)->Release(); }, "releasing a bus that never started");
}

// ---------------------------------------------------------------------------
// The selection message and its bus.

// Keeps its own copies rather than a QList that the test's copies would
// share: Qt decides that a list is no longer shared with a relaxed read,
// which thread checkers take for a race when the list then grows in place.
class SelectionRecorder : public ZNMessageBus<ZNSelectionChangeMsg>::IZNMessageBusListener
{
public:
    void receive(const QList<ZNSelectionChangeMsg> &messages) override
    {
        std::lock_guard lock(mMutex);
        mMessages.insert(mMessages.end(), messages.begin(), messages.end());
    }
    QList<ZNSelectionChangeMsg> messages() const
    {
        std::lock_guard lock(mMutex);
        return QList<ZNSelectionChangeMsg>(mMessages.begin(), mMessages.end());
    }

private:
    mutable std::mutex mMutex;
    std::vector<ZNSelectionChangeMsg> mMessages;
};

// Every thread finds the same running bus; the message is known to Qt by
// name and keeps its three values through a QVariant and through the bus.
TEST(ZNSelectionChangeMsgTest, TravelsOnOneProcessWideBus)
{
    ZNMessageBus<ZNSelectionChangeMsg> *fromOtherThread = nullptr;
    std::thread([&] { fromOtherThread = ZNSelectionChangeMsg::bus(); }).join();
    auto *bus = ZNSelectionChangeMsg::bus();
    ASSERT_EQ(bus, fromOtherThread);
    EXPECT_TRUE(bus->isRunning());

    EXPECT_TRUE(QMetaType::fromName("ZNSelectionChangeMsg").isValid());
    const ZNSelectionChangeMsg changed{3, 17, 42};
    EXPECT_EQ(QVariant::fromValue(changed).value<ZNSelectionChangeMsg>(), changed);

    Ref listener(new SelectionRecorder);
    bus->addListener(listener.get(), 0);
    bus->post(changed);
    bus->post({1, 2, 0});
    ASSERT_TRUE(hdWaitFor([&] { return listener->messages().size() == 2; }));
    bus->removeListener(listener.get());
    EXPECT_EQ(listener->messages(), (QList<ZNSelectionChangeMsg>{changed, {1, 2, 0}}));
}

} // namespace
