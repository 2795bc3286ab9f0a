#include "edit/commands/PCStackConfig.h"
#include "edit/tests/PCStackCommandsFixture.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// An operation that records where and in which order it ran.
class TestOp : public ZNCoreStackConfigOp
{
public:
    struct Log {
        QStringList events;
        Qt::HANDLE runThread = nullptr;
        Qt::HANDLE finalizeThread = nullptr;
        int released = 0;
    };

    TestOp(std::shared_ptr<Log> log, QString name, int result = 0, std::function<void(ZNCoreStackConfig *)> work = {})
        : mLog(std::move(log)), mName(std::move(name)), mResult(result), mWork(std::move(work))
    {
    }
    ~TestOp() override { ++mLog->released; }

    int run(ZNCoreStackConfig *config) override
    {
        mLog->runThread = QThread::currentThreadId();
        if (mWork)
            mWork(config);
        mLog->events.append(QStringLiteral("run ") + mName);
        return mResult;
    }
    int finalize(ZNCoreStackConfig *) override
    {
        mLog->finalizeThread = QThread::currentThreadId();
        mLog->events.append(QStringLiteral("finalize ") + mName);
        return 0;
    }
    QString title() const override { return QStringLiteral("Title of ") + mName; }

private:
    std::shared_ptr<Log> mLog;
    QString mName;
    int mResult;
    std::function<void(ZNCoreStackConfig *)> mWork;
};

void addOp(ZNCoreStackConfig &config, TestOp *op)
{
    config.addOp(op);
    op->Release();
}

// Records the events that reach it.
class EventRecorder : public QWidget
{
public:
    QList<QEvent::Type> received;

protected:
    bool event(QEvent *event) override
    {
        received.append(event->type());
        return QWidget::event(event);
    }
};

// Waits on a worker for the GUI thread to say go; gives up after a while so
// that a broken run fails instead of hanging.
bool waitFor(const std::atomic<bool> &flag)
{
    QElapsedTimer clock;
    clock.start();
    while (!flag && clock.elapsed() < 10000)
        QThread::msleep(2);
    return flag;
}

TEST(PCStackConfig, ApplyRunsTheListOnItsOwnThreadAndLeavesItEmpty)
{
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    struct Case {
        const char *name;
        QList<int> results;       // one operation per entry
        int expected;
        QStringList events;
    } cases[] = {
        {"one fast operation, done before the modal loop starts", {0}, 0, {"run a", "finalize a"}},
        {"several operations in order", {0, 0, 0}, 0, {"run a", "run b", "run c", "finalize a", "finalize b", "finalize c"}},
        {"a failing operation stops the run and nothing is finalized", {0, 1059, 0}, 1059, {"run a", "run b"}},
        {"a cancel is passed on like any other code", {1007}, 1007, {"run a"}},
    };
    ZNLogCapture::start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNLogCapture::clear();
        auto log = std::make_shared<TestOp::Log>();
        QString titleDuringRun;
        bool cancelVisibleDuringRun = true;
        int timingDuringRun = -1;
        bool runningDuringRun = false;
        auto watch = [&](ZNCoreStackConfig *) {
            titleDuringRun = progress->title();
            cancelVisibleDuringRun = progress->isCancelVisible();
            timingDuringRun = progress->timing();
            runningDuringRun = progress->progressRunning();
        };
        const int timingBefore = progress->timing();
        {
            PCStackConfig config;
            EXPECT_EQ(config.objectName(), "PCStackConfig");
            EXPECT_TRUE(config.appliesOnWorkerThread());
            for (int i = 0; i < c.results.size(); ++i) {
                const QString name(QChar(u'a' + i));
                addOp(config, new TestOp(log, name, c.results[i], i == 0 ? watch : std::function<void(ZNCoreStackConfig *)>()));
            }
            EXPECT_EQ(config.apply(), c.expected);
            EXPECT_EQ(log->events, c.events);
            EXPECT_NE(log->runThread, QThread::currentThreadId());
            if (c.expected == 0)
                EXPECT_EQ(log->finalizeThread, QThread::currentThreadId());
            EXPECT_EQ(config.numOps(), 0);
            EXPECT_TRUE(config.isFinished());
            EXPECT_EQ(log->released, c.results.size());
            EXPECT_FALSE(progress->progressRunning());
            // The first operation's title for the whole run, shown at once,
            // without a cancel button.
            EXPECT_EQ(titleDuringRun, "Title of a");
            EXPECT_FALSE(cancelVisibleDuringRun);
            EXPECT_EQ(timingDuringRun, 0);
            EXPECT_TRUE(runningDuringRun);
            EXPECT_EQ(progress->timing(), timingBefore);

            // A second apply returns the stored code at once.
            const int idBefore = progress->currentProgressId();
            EXPECT_EQ(config.apply(), c.expected);
            EXPECT_EQ(progress->currentProgressId(), idBefore);
        }
        // The worker logs nothing of its own; callers log what they meet.
        EXPECT_TRUE(ZNLogCapture::lines().isEmpty()) << ZNLogCapture::lines().join('\n').toStdString();
    }
    ZNLogCapture::stop();
}

TEST(PCStackConfig, EmptyListReturnsTheCurrentCodeWithoutThreadOrProgress)
{
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    const int idBefore = progress->currentProgressId();
    PCStackConfig config;
    EXPECT_EQ(config.apply(), 0);
    config.setResult(1059);
    EXPECT_EQ(config.apply(), 1059);
    EXPECT_FALSE(config.isRunning());
    EXPECT_FALSE(config.isFinished());   // never started
    EXPECT_EQ(progress->currentProgressId(), idBefore);

    // No blocker either: a click goes through.
    EventRecorder widget;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    EXPECT_TRUE(widget.received.contains(QEvent::MouseButtonPress));
}

TEST(PCStackConfig, DestroyedWithoutApplyReleasesItsOperations)
{
    auto log = std::make_shared<TestOp::Log>();
    {
        PCStackConfig config;
        addOp(config, new TestOp(log, "a"));
        addOp(config, new TestOp(log, "b"));
        EXPECT_EQ(log->released, 0);
    }
    EXPECT_EQ(log->released, 2);
    EXPECT_TRUE(log->events.isEmpty());
}

// While the worker runs, the GUI thread serves timers and paints; clicks,
// keys and shortcuts are swallowed (the display included), moves and wheel
// turns are delivered. The operation's stage reaches the display.
TEST(PCStackConfig, InputIsRefusedDuringTheRunAndOtherEventsPass)
{
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    EventRecorder widget;
    widget.setMouseTracking(true);
    widget.resize(40, 40);
    widget.show();
    std::atomic<bool> staged{false};
    std::atomic<bool> guiDone{false};
    bool timerFired = false;
    QString stageSeen;

    auto log = std::make_shared<TestOp::Log>();
    PCStackConfig config;
    addOp(config, new TestOp(log, "gate", 0, [&](ZNCoreStackConfig *run) {
        ZNProgressDoProgressBeginStage(run->progress(), 0, QStringLiteral("Rebuilding"), 2);
        ZNProgressDoProgressUpdateStage(run->progress(), 1);
        staged = true;
        waitFor(guiDone);
    }));

    // Runs on the GUI thread inside the modal loop.
    QTimer::singleShot(0, &widget, [&] {
        timerFired = true;
        waitFor(staged);
        stageSeen = progress->stageName();
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        for (QEvent *event : std::initializer_list<QEvent *>{&press, &release, &doubleClick, &key, &keyUp, &shortcut,
                                                              &move, &wheel})
            QApplication::sendEvent(&widget, event);
        guiDone = true;
    });
    EXPECT_EQ(config.apply(), 0);

    EXPECT_TRUE(timerFired);
    EXPECT_EQ(stageSeen, "Rebuilding");
    for (QEvent::Type refused : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                 QEvent::KeyPress, QEvent::KeyRelease, QEvent::ShortcutOverride})
        EXPECT_FALSE(widget.received.contains(refused)) << refused;
    EXPECT_TRUE(widget.received.contains(QEvent::MouseMove));
    EXPECT_TRUE(widget.received.contains(QEvent::Wheel));

    // The blocker is gone once apply returned.
    widget.received.clear();
    QKeyEvent after(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(&widget, &after);
    EXPECT_TRUE(widget.received.contains(QEvent::KeyPress));
}

// A real configuration: the stack controller's configure call applies the
// chroma rebuild through the worker, which installs its result on the GUI
// thread once the thread has ended.
TEST(PCStackConfig, StackControllerConfigurationRunsThroughTheWorker)
{
    ZNRef<PCStackCtrlr> ctrlr(new PCStackCtrlr);
    ASSERT_TRUE(ctrlr->denoiseAIBundle());
    const int rebuiltBefore = ctrlr->chromaRebuilds();

    auto log = std::make_shared<TestOp::Log>();
    std::atomic<bool> clicked{false};
    EventRecorder widget;
    PCStackConfig config;
    // Holds the run until the GUI thread has tried a click.
    addOp(config, new TestOp(log, "gate", 0, [&](ZNCoreStackConfig *) { waitFor(clicked); }));
    ZNRef<PCStackConfigOpRebuildChroma> chroma(new PCStackConfigOpRebuildChroma);
    ASSERT_EQ(chroma->initialize(ctrlr.get()), 0);
    config.addOp(chroma.get());
    QTimer::singleShot(0, &widget, [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
        clicked = true;
    });
    EXPECT_EQ(ctrlr->configureForEditing(&config, 1.0), 0);
    EXPECT_TRUE(chroma->hasRun());
    EXPECT_EQ(ctrlr->chromaRebuilds(), rebuiltBefore + 1);
    EXPECT_NE(log->runThread, QThread::currentThreadId());
    EXPECT_FALSE(widget.received.contains(QEvent::MouseButtonPress));
    EXPECT_EQ(config.numOps(), 0);
}

} // namespace
