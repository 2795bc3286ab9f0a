#include "services/cloud/ELCloudConnectControlCenter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace {

ZNCloudConnectStatus healthy()
{
    ZNCloudConnectStatus status;
    status.enabled = true;
    status.internetConnection = true;
    status.loggedIn = true;
    status.storageUsed = 100;
    status.storageQuota = 1000;
    return status;
}

struct ControlCenter {
    ELCloudConnectControlCenter *p = new ELCloudConnectControlCenter;
    ~ControlCenter() { p->Release(); }
};

// Runs the event loop until the condition holds or the time is up.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace

TEST(ELCloudConnectControlCenter, StateOfAStatusReport)
{
    using CC = ELCloudConnectControlCenter;
    struct Case {
        const char *what;
        std::function<void(ZNCloudConnectStatus &)> change;
        int state;
    } cases[] = {
        {"healthy", [](ZNCloudConnectStatus &) {}, CC::kUpToDate},
        {"pending jobs", [](ZNCloudConnectStatus &s) { s.pendingJobs = 5; }, CC::kWorking},
        {"disabled wins", [](ZNCloudConnectStatus &s) { s.enabled = false; s.loggedIn = false; }, CC::kDisabled},
        {"expired", [](ZNCloudConnectStatus &s) { s.subscriptionExpired = true; }, CC::kError},
        {"offline", [](ZNCloudConnectStatus &s) { s.internetConnection = false; }, CC::kError},
        {"not logged in", [](ZNCloudConnectStatus &s) { s.loggedIn = false; }, CC::kError},
        {"login failed", [](ZNCloudConnectStatus &s) { s.loginFailed = true; }, CC::kError},
        {"other error", [](ZNCloudConnectStatus &s) { s.error = true; }, CC::kError},
        {"over quota", [](ZNCloudConnectStatus &s) { s.storageUsed = 1001; }, CC::kError},
        {"900 of 1000", [](ZNCloudConnectStatus &s) { s.storageUsed = 900; }, CC::kError},
        {"899 rounds up", [](ZNCloudConnectStatus &s) { s.storageUsed = 899; }, CC::kError},
        {"800 of 1000", [](ZNCloudConnectStatus &s) { s.storageUsed = 800; }, CC::kUpToDate},
        {"no quota", [](ZNCloudConnectStatus &s) { s.storageUsed = 0; s.storageQuota = 0; }, CC::kError},
    };
    for (const Case &c : cases) {
        ZNCloudConnectStatus status = healthy();
        c.change(status);
        EXPECT_EQ(CC::stateForStatus(status), c.state) << c.what;
    }
}

// Reports come from the service's threads; the button changes on the GUI
// thread once the state has held for 1.2 seconds.
TEST(ELCloudConnectControlCenter, ButtonShowsTheLastStateAfterADelay)
{
    ControlCenter center;
    QToolButton button;
    button.setCheckable(true);
    center.p->setToolButton(&button);

    ZNCloudConnectStatus working = healthy();
    working.pendingJobs = 5;
    center.p->statusChanged(working);
    EXPECT_EQ(center.p->state(), ELCloudConnectControlCenter::kDisabled);
    QCoreApplication::processEvents();
    EXPECT_EQ(center.p->state(), ELCloudConnectControlCenter::kWorking);
    EXPECT_TRUE(button.toolTip().isEmpty());
    EXPECT_TRUE(waitFor([&] { return !button.toolTip().isEmpty(); }));
    EXPECT_EQ(button.toolTip(), ELCloudConnectControlCenter::toolTipForState(ELCloudConnectControlCenter::kWorking));
    EXPECT_TRUE(button.toolTip().endsWith(QStringLiteral(" is Working")));
    EXPECT_FALSE(button.isCheckable());
    EXPECT_EQ(center.p->lastStatus().pendingJobs, 5);

    center.p->statusChanged(healthy());
    EXPECT_TRUE(waitFor([&] {
        return button.toolTip() == ELCloudConnectControlCenter::toolTipForState(ELCloudConnectControlCenter::kUpToDate);
    }));
}

TEST(ELCloudConnectControlCenter, ErrorMessageTurnsTheStateToErrorUntilItChanges)
{
    ControlCenter center;
    center.p->statusChanged(healthy());
    QCoreApplication::processEvents();
    ASSERT_EQ(center.p->state(), ELCloudConnectControlCenter::kUpToDate);

    center.p->messageChanged(QStringLiteral("Upload refused"), IZNCloudConnectControlCenter::kMessageError);
    QCoreApplication::processEvents();
    EXPECT_EQ(center.p->state(), ELCloudConnectControlCenter::kError);
    EXPECT_EQ(center.p->statusText(), QStringLiteral("Upload refused"));

    ZNCloudConnectStatus working = healthy();
    working.pendingJobs = 1;
    center.p->statusChanged(working);
    QCoreApplication::processEvents();
    EXPECT_EQ(center.p->state(), ELCloudConnectControlCenter::kWorking);
    EXPECT_TRUE(center.p->statusText().isEmpty());
}
