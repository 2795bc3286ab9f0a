#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class VemoProgressMgrTest : public ::testing::Test
{
protected:
    void TearDown() override { mgr->endProgress(); }

    VemoProgressMgr *mgr = VemoProgressMgr::sharedInstance();
};

TEST_F(VemoProgressMgrTest, WorkerOnAnotherThreadEndsTheModalRun)
{
    mgr->setTitle("Working");
    int id = 0;
    EXPECT_EQ(mgr->beginProgress(nullptr, id, 0), 0);
    EXPECT_NE(id, 0);
    EXPECT_TRUE(mgr->progressRunning());

    std::thread worker([&] {
        QThread::msleep(30);
        mgr->endProgress(id);
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(mgr->runProgressIndeterminate("Working", id), 0);
    worker.join();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(mgr->progressRunning());
    mgr->endProgress(id); // a second end is harmless
    EXPECT_FALSE(mgr->progressRunning());
}

TEST_F(VemoProgressMgrTest, RunAfterTheEndReturnsAtOnce)
{
    const int id = mgr->beginProgress(nullptr);
    mgr->endProgress(id);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(mgr->runProgress(id), 0);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(VemoProgressMgrTest, EndingAnOlderProgressLeavesTheCurrentOneRunning)
{
    const int first = mgr->beginProgress(nullptr);
    const int second = mgr->beginProgress(nullptr);
    ASSERT_NE(first, second);
    mgr->endProgress(first);
    EXPECT_TRUE(mgr->progressRunning());
    EXPECT_EQ(mgr->currentProgressId(), second);
    mgr->endProgress(0);
    EXPECT_FALSE(mgr->progressRunning());
}

// The modal loop must keep serving the GUI thread's own events: here a timer
// on the GUI thread is what ends the progress.
TEST_F(VemoProgressMgrTest, ModalLoopServesGuiThreadEvents)
{
    const int id = mgr->beginProgress(nullptr);
    bool fired = false;
    QTimer::singleShot(20, [&] {
        fired = true;
        mgr->endProgress(id);
    });
    EXPECT_EQ(mgr->runProgress(id), 0);
    EXPECT_TRUE(fired);
}

TEST_F(VemoProgressMgrTest, CancelReachesTheWorkerOnlyWhenEnabled)
{
    // Disabled: the cancel is ignored.
    mgr->beginProgress(nullptr);
    mgr->cancel();
    EXPECT_FALSE(mgr->canceled());
    EXPECT_EQ(mgr->beginStage(0, "Copying", 10), 0);
    mgr->endProgress();

    // Enabled: the worker sees it through the stage calls, the run reports it.
    const int id = mgr->beginProgress(nullptr);
    mgr->setCancelEnabled(true);
    std::atomic<int> stageResult{0};
    std::thread worker([&] {
        mgr->beginStage(0, "Copying", 100);
        for (int step = 1; step <= 1000 && stageResult == 0; ++step) {
            stageResult = mgr->updateStage(step % 100);
            QThread::msleep(2);
        }
        mgr->endProgress(id);
    });
    QTimer::singleShot(20, [&] { mgr->cancel(); });
    EXPECT_EQ(mgr->runProgress(id), 1007);
    worker.join();
    EXPECT_EQ(stageResult.load(), 1007);

    // A new progress starts uncancelled.
    mgr->beginProgress(nullptr);
    EXPECT_FALSE(mgr->canceled());
}

TEST_F(VemoProgressMgrTest, RunModalRunsTheJobOnItsOwnThread)
{
    Qt::HANDLE jobThread = nullptr;
    const int result = mgr->runModal("Building", true, [&] {
        jobThread = QThread::currentThreadId();
        mgr->beginStage(1, "Step", 3);
        mgr->updateStageAndName(2, "Step two");
        return 1059;
    });
    EXPECT_EQ(result, 1059);
    EXPECT_NE(jobThread, QThread::currentThreadId());
    EXPECT_FALSE(mgr->progressRunning());
    EXPECT_EQ(mgr->stageName(), "Step two");
    EXPECT_EQ(mgr->stageValue(), 2);
    EXPECT_EQ(mgr->stageCount(), 3);
}

} // namespace
