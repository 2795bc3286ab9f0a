#include "platform/widgets/VemoProgressMgr.h"

#include "platform/core/ZNProgress.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// An end requested before the modal run (or while it is being set up) must
// not leave the run waiting. A watchdog ends a hung run by starting another
// progress, so that a failure shows as a failure rather than a hang.
TEST_F(VemoProgressMgrTest, RunAfterTheEndReturnsAtOnce)
{
    auto runGuarded = [&](int id) {
        bool watchdogFired = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            watchdogFired = true;
            mgr->beginProgress(nullptr);
            mgr->endProgress();
        });
        watchdog.start(3000);
        EXPECT_EQ(mgr->runProgress(id), 0);
        return !watchdogFired;
    };

    // Ended on the same thread, then on another thread before the run.
    const int id = mgr->beginProgress(nullptr);
    mgr->endProgress(id);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(runGuarded(id));
    EXPECT_LT(clock.elapsed(), 1000);

    const int other = mgr->beginProgress(nullptr);
    std::thread([&] { mgr->endProgress(other); }).join();
    EXPECT_TRUE(runGuarded(other));

    // Ended by a worker racing with the start of the run.
    for (int round = 0; round < 40; ++round) {
        const int raced = mgr->beginProgress(nullptr);
        std::thread worker([&, round] {
            std::this_thread::sleep_for(std::chrono::microseconds(round * 25));
            mgr->endProgress(raced);
        });
        EXPECT_TRUE(runGuarded(raced)) << "round " << round;
        worker.join();
    }
}

// Work that reports through the core library's progress record moves the
// display; the user's cancel reaches the record; every progress gets a
// fresh record, and an earlier one no longer moves the display.
TEST_F(VemoProgressMgrTest, ProgressRecordFeedsTheDisplay)
{
    const int id = mgr->beginProgress(nullptr);
    ZNProgressRef record = ZNProgressRetain(mgr->progressRecord());
    ASSERT_NE(record, nullptr);
    std::thread([&] {
        ZNProgressDoProgressBeginStage(record, 1, QStringLiteral("Rebuilding"), 4);
        ZNProgressDoProgressUpdateStage(record, 3);
    }).join();
    EXPECT_EQ(mgr->stageName(), "Rebuilding");
    EXPECT_EQ(mgr->stageCount(), 4);
    EXPECT_EQ(mgr->stageValue(), 3);

    mgr->setCancelEnabled(true);
    mgr->cancel();
    EXPECT_TRUE(ZNProgressGetCancel(record));
    EXPECT_EQ(ZNProgressDoProgressUpdateStage(record, 4), 1007);
    mgr->endProgress(id);

    mgr->beginProgress(nullptr);
    EXPECT_NE(mgr->progressRecord(), record);
    EXPECT_FALSE(ZNProgressGetCancel(mgr->progressRecord()));
    ZNProgressDoProgressBeginStage(record, 2, QStringLiteral("Stale"), 9);
    EXPECT_TRUE(mgr->stageName().isEmpty());
    ZNProgressRelease(record);
}

// The worker still uses what the window holds: a main window does not close
// during a modal run (the close goes no further); other windows do.
TEST_F(VemoProgressMgrTest, MainWindowStaysOpenDuringAModalRun)
{
    QMainWindow window;
    window.show();
    QWidget tool;
    tool.show();
    const int id = mgr->beginProgress(&window);
    bool windowClosed = true;
    bool toolClosed = false;
    QTimer::singleShot(0, [&] {
        windowClosed = window.close();
        toolClosed = tool.close();
        mgr->endProgress(id);
    });
    mgr->runProgress(id);
    EXPECT_FALSE(windowClosed);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(toolClosed);
    EXPECT_TRUE(window.close());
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
