#include "files/progress/ELBackgroundMgrProgressWidget.h"

#include "platform/widgets/VemoBackgroundProgressWidget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace {

// The manager never looks inside a handle, so any distinct address will do.
ZNProgressRef handle(quintptr value)
{
    return reinterpret_cast<ZNProgressRef>(value);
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

} // namespace
