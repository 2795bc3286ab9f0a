#include "platform/widgets/VemoFileOpenQueue.h"

#include <gtest/gtest.h>

namespace {

struct Recorder
{
    QList<QStringList> delivered;
    VemoFileOpenQueue queue{[this](const QStringList &paths) { delivered.append(paths); }};
};

TEST(VemoFileOpenQueue, HoldsRequestsUntilReadyThenDeliversInOrder)
{
    Recorder r;
    r.queue.request({"/a.jpg"});
    r.queue.request({"/b.jpg", "/c.jpg"});
    EXPECT_TRUE(r.delivered.isEmpty());
    EXPECT_EQ(r.queue.pendingCount(), 2);

    r.queue.setReceiverReady(true);
    ASSERT_EQ(r.delivered.size(), 2);
    EXPECT_EQ(r.delivered[0], QStringList({"/a.jpg"}));
    EXPECT_EQ(r.delivered[1], QStringList({"/b.jpg", "/c.jpg"}));
    EXPECT_EQ(r.queue.pendingCount(), 0);

    r.queue.request({"/d.jpg", "--firstRun"});
    ASSERT_EQ(r.delivered.size(), 3);
    EXPECT_EQ(r.delivered[2], QStringList({"/d.jpg", "--firstRun"}));
}

TEST(VemoFileOpenQueue, NotReadyAgainHoldsAgain)
{
    Recorder r;
    r.queue.setReceiverReady(true);
    r.queue.setReceiverReady(false);
    r.queue.request({"/late.jpg"});
    EXPECT_TRUE(r.delivered.isEmpty());
    r.queue.setReceiverReady(true);
    ASSERT_EQ(r.delivered.size(), 1);
    EXPECT_EQ(r.delivered[0], QStringList({"/late.jpg"}));
}

// A receiver that asks for more files while the backlog is delivered must see
// its own request after the backlog, not in the middle of it.
TEST(VemoFileOpenQueue, RequestMadeDuringDeliveryQueuesBehindBacklog)
{
    QList<QStringList> delivered;
    VemoFileOpenQueue *self = nullptr;
    VemoFileOpenQueue queue([&](const QStringList &paths) {
        delivered.append(paths);
        if (paths == QStringList({"/first.jpg"}))
            self->request({"/from-receiver.jpg"});
    });
    self = &queue;
    queue.request({"/first.jpg"});
    queue.request({"/second.jpg"});
    queue.setReceiverReady(true);

    ASSERT_EQ(delivered.size(), 3);
    EXPECT_EQ(delivered[0], QStringList({"/first.jpg"}));
    EXPECT_EQ(delivered[1], QStringList({"/second.jpg"}));
    EXPECT_EQ(delivered[2], QStringList({"/from-receiver.jpg"}));
}

// A receiver that turns readiness off while the backlog is delivered stops
// the delivery; the rest waits for the next "ready".
TEST(VemoFileOpenQueue, ReceiverTurningNotReadyStopsDelivery)
{
    QList<QStringList> delivered;
    VemoFileOpenQueue *self = nullptr;
    VemoFileOpenQueue queue([&](const QStringList &paths) {
        delivered.append(paths);
        self->setReceiverReady(false);
    });
    self = &queue;
    queue.request({"/1.jpg"});
    queue.request({"/2.jpg"});
    queue.setReceiverReady(true);
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(queue.pendingCount(), 1);
    queue.setReceiverReady(true);
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered[1], QStringList({"/2.jpg"}));
}

} // namespace
