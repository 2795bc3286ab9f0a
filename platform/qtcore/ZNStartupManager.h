#pragma once

// Runs the program's named start-up steps and, at the end, their stops.
//
// Start-up: startup() only schedules. The steps start in registration order
// from inside the event loop, one queued call per step, so the loop paints
// and handles events (a splash screen, say) between two steps. Each step is
// reported by stepStarting and stepFinished (phase kZNStartupPhaseStartup).
// A start that returns non-zero ends start-up: no later step starts, and the
// event loop is ended with that code (QCoreApplication::exit), which works
// with no window shown and quitting on the last window's close turned off.
// 1007 is the user's cancel and is not logged; any other code gets one log
// line naming the step. When every step succeeded, startupFinished(0) is
// emitted; after a failure startupFinished(code).
//
// Flag kZNStartupStepThreaded runs the step's start on a worker thread while
// the GUI thread goes on processing events; when it returns, the next step
// continues on the GUI thread (no nested event loop is ever run).
//
// Shutdown: the stops of every step whose start was called (the failing one
// included) run in reverse registration order on the calling thread, each
// reported with phase kZNStartupPhaseShutdown through the same two signals.
// A step registered without a stop is still reported, with duration 0 and
// error 0, so that the log shows every step that started. Shutdown happens
// exactly once: on QCoreApplication::aboutToQuit (connected by startup()), on
// an explicit call, or, at the latest, from the destructor. When a threaded
// start is still running at that moment, shutdown first waits for it (its
// stepFinished is still reported) and no further step starts.
//
// All members must be called on the thread that owns the manager.

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

enum ZNStartupStepFlag : int {
    kZNStartupStepNone = 0,
    kZNStartupStepThreaded = 1   // the start runs on a worker thread
};

enum ZNStartupTimingPhase : int {
    kZNStartupPhaseStartup = 0,
    kZNStartupPhaseShutdown = 1
};

struct ZNStartupStepTiming {
    QString name;
    qint64 durationMs = 0;
    int errorCode = 0;
};

Q_DECLARE_METATYPE(ZNStartupStepFlag)
Q_DECLARE_METATYPE(ZNStartupTimingPhase)
Q_DECLARE_METATYPE(ZNStartupStepTiming)

class ZNStartupManager : public QObject
{
    Q_OBJECT

public:
    using StepFunction = std::function<int()>;

    explicit ZNStartupManager(QObject *parent = nullptr);
    ~ZNStartupManager() override;

    // Steps added after startup() are ignored (and logged).
    void addStep(const QString &name, ZNStartupStepFlag flag, StepFunction start, StepFunction stop = {});
    void addStep(const QString &name, int flag, StepFunction start, StepFunction stop = {});

    // Schedules the first step; a second call does nothing.
    void startup();
    // Runs the stops (see above); later calls do nothing.
    void shutdown();

    bool isStarted() const;
    // True once every step has succeeded or one has failed.
    bool isStartupDone() const;
    // 0 while running and after success, else the failing step's code.
    int startupResult() const;
    bool isShutDown() const;

signals:
    void stepStarting(ZNStartupTimingPhase phase, ZNStartupStepTiming timing);
    void stepFinished(ZNStartupTimingPhase phase, ZNStartupStepTiming timing);
    void startupFinished(int result);

private:
    void runNextStep();
    void onWorkerFinished();
    void finishStartStep(int result, bool continueStartup);

    struct Private;
    std::unique_ptr<Private> d;
};
