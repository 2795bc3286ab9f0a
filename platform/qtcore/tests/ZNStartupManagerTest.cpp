#include "platform/qtcore/ZNStartupManager.h"

#include "platform/core/ZNLog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Records every report of a manager as "<phase>:<starting|finished>:<name>"
// (finished lines also carry ":<error>"), together with what the steps
// themselves note down.
class ZNStartupManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mQuitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
        // As during the program's start-up: nothing quits on window close.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        mManager = std::make_unique<ZNStartupManager>();
        QObject::connect(mManager.get(), &ZNStartupManager::stepStarting, mManager.get(),
                         [this](ZNStartupTimingPhase phase, const ZNStartupStepTiming &t) {
                             mOnGuiThread = mOnGuiThread && QThread::currentThread() == qApp->thread();
                             mEvents << QStringLiteral("%1:starting:%2").arg(int(phase)).arg(t.name);
                         });
        QObject::connect(mManager.get(), &ZNStartupManager::stepFinished, mManager.get(),
                         [this](ZNStartupTimingPhase phase, const ZNStartupStepTiming &t) {
                             mOnGuiThread = mOnGuiThread && QThread::currentThread() == qApp->thread();
                             mEvents << QStringLiteral("%1:finished:%2:%3").arg(int(phase)).arg(t.name).arg(t.errorCode);
                             mDurations[QStringLiteral("%1:%2").arg(int(phase)).arg(t.name)] = t.durationMs;
                         });
    }

    void TearDown() override
    {
        mManager.reset();
        QGuiApplication::setQuitOnLastWindowClosed(mQuitOnLastWindowClosed);
    }

    // A step that notes its start and stop and returns the given codes.
    void addStep(const QString &name, int startResult = 0, int flag = 0)
    {
        mManager->addStep(
            name, flag,
            [this, name, startResult] {
                note(QStringLiteral("start ") + name);
                return startResult;
            },
            [this, name] {
                note(QStringLiteral("stop ") + name);
                return 0;
            });
    }

    void note(const QString &text)
    {
        mEvents << text;
    }

    // Runs the event loop until start-up succeeded (exit 0), a step failed
    // (the manager exits with its code) or ten seconds passed (-999).
    int run()
    {
        QObject::connect(mManager.get(), &ZNStartupManager::startupFinished, mManager.get(), [](int result) {
            if (result == 0)
                QCoreApplication::exit(0);
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-999); });
        watchdog.start(10000);
        mManager->startup();
        return QCoreApplication::exec();
    }

    std::unique_ptr<ZNStartupManager> mManager;
    QStringList mEvents;
    QHash<QString, qint64> mDurations;
    bool mOnGuiThread = true;
    bool mQuitOnLastWindowClosed = true;
};

// The reports of start-up, up to the first shutdown report.
QStringList startupPart(const QStringList &events)
{
    QStringList part;
    for (const QString &e : events) {
        if (e.startsWith(QLatin1String("1:")) || e.startsWith(QLatin1String("stop ")))
            break;
        part << e;
    }
    return part;
}

QStringList shutdownPart(const QStringList &events)
{
    return events.mid(startupPart(events).size());
}

TEST_F(ZNStartupManagerTest, StepsStartInOrderWithEventsHandledBetweenThem)
{
    addStep(QStringLiteral("ProcessInit"));
    mManager->addStep(QStringLiteral("Splash"), kZNStartupStepNone, [this] {
        note(QStringLiteral("start Splash"));
        // Posted now; must be handled before the next step starts.
        QTimer::singleShot(0, [this] { note(QStringLiteral("event")); });
        QThread::msleep(30);
        return 0;
    });
    addStep(QStringLiteral("MainWindow"));

    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(mManager->isStartupDone());
    EXPECT_EQ(mManager->startupResult(), 0);
    const QStringList expected = {
        "0:starting:ProcessInit", "start ProcessInit", "0:finished:ProcessInit:0",
        "0:starting:Splash", "start Splash", "0:finished:Splash:0", "event",
        "0:starting:MainWindow", "start MainWindow", "0:finished:MainWindow:0",
    };
    EXPECT_EQ(startupPart(mEvents), expected);
    EXPECT_GE(mDurations.value(QStringLiteral("0:Splash")), 25);
    EXPECT_TRUE(mOnGuiThread);
}

TEST_F(ZNStartupManagerTest, StopsRunInReverseOrder)
{
    addStep(QStringLiteral("ProcessInit"));
    mManager->addStep(QStringLiteral("Logging"), kZNStartupStepNone, [] {
        QThread::msleep(20);
        return 0;
    });
    addStep(QStringLiteral("MainWindow"));
    ASSERT_EQ(run(), 0);
    mManager->shutdown();

    const QStringList expected = {
        "1:starting:MainWindow", "stop MainWindow", "1:finished:MainWindow:0",
        // No stop function: still reported, with duration 0 and no error.
        "1:starting:Logging", "1:finished:Logging:0",
        "1:starting:ProcessInit", "stop ProcessInit", "1:finished:ProcessInit:0",
    };
    EXPECT_EQ(shutdownPart(mEvents), expected);
    EXPECT_GE(mDurations.value(QStringLiteral("0:Logging")), 15);
    EXPECT_EQ(mDurations.value(QStringLiteral("1:Logging")), 0);
    EXPECT_TRUE(mManager->isShutDown());
}

struct FailureCase {
    int code;
    bool logged;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << "code " << c.code << (c.logged ? ", logged" : ", not logged");
}

class ZNStartupManagerFailureTest : public ZNStartupManagerTest,
                                    public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ZNStartupManagerFailureTest, FirstFailureEndsTheLoopWithItsCodeAndOnlyStartedStepsStop)
{
    const FailureCase c = GetParam();
    addStep(QStringLiteral("First"));
    addStep(QStringLiteral("Failing"), c.code);
    addStep(QStringLiteral("Never"));

    ZNLogCapture::clear();
    ZNLogCapture::start();
    const int exitCode = run();
    ZNLogCapture::stop();

    EXPECT_EQ(exitCode, c.code);
    EXPECT_EQ(mManager->startupResult(), c.code);
    EXPECT_FALSE(mEvents.contains(QStringLiteral("start Never")));
    EXPECT_FALSE(mEvents.contains(QStringLiteral("0:starting:Never")));
    EXPECT_TRUE(mEvents.contains(QStringLiteral("0:finished:Failing:%1").arg(c.code)));

    const QStringList logLines = ZNLogCapture::lines().filter(QStringLiteral("Failing"));
    if (c.logged) {
        ASSERT_EQ(logLines.size(), 1) << logLines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(logLines.first().contains(QString::number(c.code)));
    } else {
        EXPECT_TRUE(logLines.isEmpty()) << logLines.join(QLatin1Char('\n')).toStdString();
    }

    mManager->shutdown();
    const QStringList stops = mEvents.filter(QStringLiteral("stop "));
    EXPECT_EQ(stops, (QStringList{"stop Failing", "stop First"}));
}

INSTANTIATE_TEST_SUITE_P(Codes, ZNStartupManagerFailureTest,
                         ::testing::Values(FailureCase{1042, true}, FailureCase{1007, false},
                                           FailureCase{-1, true}));

TEST_F(ZNStartupManagerTest, ThreadedStepRunsOffTheGuiThreadWhileEventsFlow)
{
    std::atomic<int> ticks{0};
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);

    std::atomic<bool> startOnGuiThread{true};
    std::atomic<int> ticksSeenByWorker{0};
    mManager->addStep(
        QStringLiteral("Components"), kZNStartupStepThreaded,
        [&] {
            startOnGuiThread = QThread::currentThread() == qApp->thread();
            QElapsedTimer waited;
            waited.start();
            while (ticks < 3 && waited.elapsed() < 5000)
                QThread::msleep(1);
            ticksSeenByWorker = ticks.load();
            return 0;
        },
        [this] {
            note(QStringLiteral("stop Components"));
            return 0;
        });
    bool nextOnGuiThread = false;
    mManager->addStep(QStringLiteral("After"), kZNStartupStepNone, [&] {
        nextOnGuiThread = QThread::currentThread() == qApp->thread();
        return 0;
    });

    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(startOnGuiThread);
    EXPECT_GE(ticksSeenByWorker, 3);
    EXPECT_TRUE(nextOnGuiThread);
    // The reports of the threaded step still come on the GUI thread.
    EXPECT_TRUE(mOnGuiThread);
    const QStringList expected = {"0:starting:Components", "0:finished:Components:0", "0:starting:After",
                                  "0:finished:After:0"};
    EXPECT_EQ(mEvents.mid(0, 4), expected);
}

TEST_F(ZNStartupManagerTest, ShutdownWaitsForARunningWorkerAndStartsNothingMore)
{
    mManager->addStep(
        QStringLiteral("Slow"), kZNStartupStepThreaded,
        [this] {
            QThread::msleep(150);
            return 0;
        },
        [this] {
            note(QStringLiteral("stop Slow"));
            return 0;
        });
    addStep(QStringLiteral("Later"));

    QTimer::singleShot(20, mManager.get(), [this] {
        mManager->shutdown();
        QCoreApplication::exit(5);
    });
    ASSERT_EQ(run(), 5);
    // Let the worker's stale completion notice arrive.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    const QStringList expected = {"0:starting:Slow", "0:finished:Slow:0", "1:starting:Slow", "stop Slow",
                                  "1:finished:Slow:0"};
    EXPECT_EQ(mEvents, expected);
}

TEST_F(ZNStartupManagerTest, ShutdownHappensOnceWhicheverWayItIsReached)
{
    addStep(QStringLiteral("A"));
    addStep(QStringLiteral("B"));
    ASSERT_EQ(run(), 0);

    // The application announcing its end, then explicit calls, then the
    // destructor: the stops run the first time only.
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    mManager->shutdown();
    mManager->shutdown();
    mManager.reset();
    EXPECT_EQ(mEvents.filter(QStringLiteral("stop ")), (QStringList{"stop B", "stop A"}));
    EXPECT_EQ(mEvents.filter(QStringLiteral("1:finished:")).size(), 2);
}

TEST_F(ZNStartupManagerTest, DestructorShutsDownAsALastResort)
{
    addStep(QStringLiteral("A"));
    ASSERT_EQ(run(), 0);
    mManager.reset();
    EXPECT_EQ(mEvents.filter(QStringLiteral("stop ")), QStringList{"stop A"});
}

} // namespace
