#include "platform/qtcore/services/IZNCloudConnectControlCenter.h"
#include "platform/qtcore/services/ZNCloudConnect.h"
#include "platform/qtcore/services/ZNCloudConnectStatus.h"

#include <gtest/gtest.h>

namespace {

struct CountingControlCenter : IZNCloudConnectControlCenter {
    explicit CountingControlCenter(int &destroyed) : mDestroyed(destroyed) {}
    ~CountingControlCenter() override { ++mDestroyed; }
    void statusChanged(const ZNCloudConnectStatus &) override {}
    void messageChanged(const QString &, int) override {}
    int &mDestroyed;
};

} // namespace

// The main window registers its control centre and drops its own
// reference only when it closes; the service must keep the object alive in
// between and give it up when it is unregistered or when the service ends.
TEST(ZNCloudConnect, HoldsItsControlCenterWhileRegistered)
{
    ASSERT_EQ(ZNCloudConnect::startup(nullptr, nullptr), 0);
    ZNCloudConnect *service = ZNCloudConnect::sharedInstance();
    ASSERT_NE(service, nullptr);

    int destroyed = 0;
    auto *first = new CountingControlCenter(destroyed);
    service->setControlCenter(first);
    first->Release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(service->controlCenter(), first);

    service->setControlCenter(first); // the same one again keeps it
    EXPECT_EQ(destroyed, 0);

    service->setControlCenter(nullptr);
    EXPECT_EQ(destroyed, 1);

    auto *second = new CountingControlCenter(destroyed);
    service->setControlCenter(second);
    second->Release();
    service->shutdown();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(ZNCloudConnect::sharedInstance(), nullptr);
}
