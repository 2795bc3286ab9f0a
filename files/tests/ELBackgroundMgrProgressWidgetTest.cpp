#include "files/progress/ELBackgroundMgrProgressWidget.h"

#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgrJobParams.h"
#include "platform/widgets/VemoOverlayProgressWidget.h"
#include "platform/widgets/VemoBackgroundProgressWidget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

// Real progress handles, one per number, for the test program's life: the
// area holds the handles it shows and reads their titles.
ZNProgressRef handle(quintptr value)
{
    struct Handles {
        std::map<quintptr, ZNProgressRef> made;
        ~Handles()
        {
            for (const auto &entry : made)
                ZNProgressRelease(entry.second);
        }
    };
    static Handles handles;
    ZNProgressRef &progress = handles.made[value];
    if (!progress)
        progress = ZNProgressCreate();
    return progress;
}

// Runs work on a thread of its own and waits for it.
void onWorkerThread(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

class BackgroundProgressTest : public ::testing::Test
{
protected:
    void SetUp() override { window.show(); }

    QWidget window;
    QWidget *controls = new QWidget(&window);
};

TEST_F(BackgroundProgressTest, JobThreadReportsReachTheAreaOnlyOnTheGuiThread)
{
    auto *adaptor = new ELBackgroundMgrProgressWidget(controls);
    EXPECT_TRUE(controls->isHidden());

    onWorkerThread([&] {
        adaptor->pushProgress(handle(0x10), false);
        adaptor->pushProgress(handle(0x20), true);
    });
    // Nothing was touched from the job thread.
    EXPECT_TRUE(adaptor->shownProgress().isEmpty());
    EXPECT_TRUE(controls->isHidden());

    QCoreApplication::processEvents();
    EXPECT_EQ(adaptor->shownProgress(), QList<ZNProgressRef>({handle(0x10), handle(0x20)}));
    EXPECT_FALSE(controls->isHidden());
    ASSERT_NE(adaptor->progressBar(), nullptr);
    EXPECT_EQ(adaptor->progressBar()->parentWidget(), controls);

    onWorkerThread([&] {
        adaptor->popProgress(handle(0x10));
        adaptor->popProgress(handle(0x99)); // never pushed
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(adaptor->shownProgress(), QList<ZNProgressRef>({handle(0x20)}));
    EXPECT_FALSE(controls->isHidden());

    adaptor->popProgress(handle(0x20));
    QCoreApplication::processEvents();
    EXPECT_TRUE(adaptor->shownProgress().isEmpty());
    EXPECT_TRUE(controls->isHidden());
    adaptor->Release();
}

TEST_F(BackgroundProgressTest, AProgressDisplayGetsTheJobsAsTheyAre)
{
    auto *display = new VemoBackgroundProgressWidget(&window);
    auto *adaptor = new ELBackgroundMgrProgressWidget(display);
    EXPECT_EQ(adaptor->progressBar(), nullptr);

    onWorkerThread([&] { adaptor->pushProgress(handle(0x10), true); });
    EXPECT_EQ(display->progressCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(display->progressCount(), 1);
    EXPECT_TRUE(display->isModal());

    onWorkerThread([&] { adaptor->popProgress(handle(0x10)); });
    QCoreApplication::processEvents();
    EXPECT_EQ(display->progressCount(), 0);
    adaptor->Release();
}

TEST_F(BackgroundProgressTest, NoHandleOrNoAreaQueuesNothing)
{
    auto *adaptor = new ELBackgroundMgrProgressWidget(controls);
    adaptor->pushProgress(nullptr, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(adaptor->shownProgress().isEmpty());
    adaptor->Release();

    auto *withoutArea = new ELBackgroundMgrProgressWidget(nullptr);
    withoutArea->pushProgress(handle(0x10), false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(withoutArea->shownProgress().isEmpty());
    withoutArea->Release();
}

TEST_F(BackgroundProgressTest, ReportsQueuedBeforeTheAdaptorEndsAreDropped)
{
    auto *adaptor = new ELBackgroundMgrProgressWidget(controls);
    adaptor->pushProgress(handle(0x10), false);
    adaptor->Release();
    QCoreApplication::processEvents();
    EXPECT_TRUE(controls->isHidden());
    EXPECT_EQ(controls->findChild<QProgressBar *>(), nullptr);
}

// A job of the task manager that asked to be shown: the overlay appears
// while it runs, follows its title and share, holds its progress even when
// the job has let go of it, and goes when the job ends.
TEST_F(BackgroundProgressTest, AManagerJobDrivesTheOverlay)
{
    class CountingJob : public IZNBackgroundTaskMgrImplementation {
    public:
        void run() override
        {
            ZNProgressDoProgressBeginStage(stageProgress(), 0, QStringLiteral("Reading"), 10);
            ZNProgressDoProgressUpdateStage(stageProgress(), 4);
            std::unique_lock<std::mutex> lock(mutex);
            halfway = true;
            changed.notify_all();
            changed.wait(lock, [this] { return finish || isCanceled(); });
        }
        void end()
        {
            std::lock_guard<std::mutex> lock(mutex);
            finish = true;
            changed.notify_all();
        }
        bool waitHalfway()
        {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(10), [this] { return halfway; });
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool halfway = false;
        bool finish = false;
    };

    window.resize(400, 300);
    auto *overlay = new VemoOverlayProgressWidget(&window);
    auto *adaptor = new ELBackgroundMgrProgressWidget(overlay);
    auto *mgr = new ZNBackgroundTaskMgr;
    mgr->setThreads(2);
    ASSERT_EQ(mgr->initialize(), 0);
    mgr->setOverlayWidget(adaptor);

    auto *job = new CountingJob;
    auto *params = new ZNBackgroundTaskMgrJobParams;
    params->showProgress = true;
    params->title = QStringLiteral("Exporting parrots.png");
    ASSERT_EQ(mgr->addJob(job, params, nullptr), 0);
    params->Release();
    ASSERT_TRUE(job->waitHalfway());
    QCoreApplication::processEvents();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->text(), QStringLiteral("Exporting parrots.png"));
    EXPECT_EQ(overlay->progress(), 40);

    job->end();
    mgr->waitForIdle();
    job->Release();  // the overlay still holds the progress it shows
    QCoreApplication::processEvents();
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_TRUE(adaptor->shownProgress().isEmpty());

    mgr->shutdown();
    mgr->setOverlayWidget(nullptr);
    mgr->Release();
    adaptor->Release();
}

} // namespace
