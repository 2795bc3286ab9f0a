#include "files/listeners/ELExploreSvcListener.h"
#include "files/listeners/ELNDSvcListener.h"

#include <gtest/gtest.h>

namespace {

// A stop must wake a listener that is waiting for messages and return only
// once its thread has ended, whether or not the thread was ever started.
TEST(ServiceListener, StopEndsAWaitingThread)
{
    ELExploreSvcListener listener;
    listener.start();
    ASSERT_TRUE(listener.isRunning());
    listener.stop();
    EXPECT_TRUE(listener.isFinished());
    EXPECT_TRUE(listener.isStopping());
}

TEST(ServiceListener, StopWithoutStartAndTwice)
{
    ELNDSvcListener listener;
    listener.stop();
    listener.stop();
    EXPECT_FALSE(listener.isRunning());
}

} // namespace
