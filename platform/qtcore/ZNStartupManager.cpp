#include "platform/qtcore/ZNStartupManager.h"

#include "platform/core/ZNLog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <vector>

namespace {

constexpr int kUserCancelled = 1007;

struct Step {
    QString name;
    ZNStartupStepFlag flag = kZNStartupStepNone;
    ZNStartupManager::StepFunction start;
    ZNStartupManager::StepFunction stop;
    bool started = false;
};

} // namespace

struct ZNStartupManager::Private {
    std::vector<Step> steps;
    size_t next = 0;            // the step that runs (or runs next)
    bool started = false;
    bool done = false;
    bool shutDown = false;
    int result = 0;
    QThread *worker = nullptr;
    int workerResult = 0;       // written by the worker, read after it has been joined
    QElapsedTimer timer;
    QMetaObject::Connection quitConnection;
};

ZNStartupManager::ZNStartupManager(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    qRegisterMetaType<ZNStartupStepFlag>("ZNStartupStepFlag");
    qRegisterMetaType<ZNStartupTimingPhase>("ZNStartupTimingPhase");
    qRegisterMetaType<ZNStartupStepTiming>("ZNStartupStepTiming");
}

ZNStartupManager::~ZNStartupManager()
{
    shutdown();
}

void ZNStartupManager::addStep(const QString &name, ZNStartupStepFlag flag, StepFunction start, StepFunction stop)
{
    if (d->started) {
        ZNLog("Start-up step %s added after start-up began; ignored.\n", name.toLocal8Bit().constData());
        return;
    }
    d->steps.push_back(Step{name, flag, std::move(start), std::move(stop), false});
}

void ZNStartupManager::addStep(const QString &name, int flag, StepFunction start, StepFunction stop)
{
    addStep(name, static_cast<ZNStartupStepFlag>(flag), std::move(start), std::move(stop));
}

void ZNStartupManager::startup()
{
    if (d->started || d->shutDown)
        return;
    d->started = true;
    if (QCoreApplication *app = QCoreApplication::instance())
        d->quitConnection = connect(app, &QCoreApplication::aboutToQuit, this, &ZNStartupManager::shutdown);
    QMetaObject::invokeMethod(this, &ZNStartupManager::runNextStep, Qt::QueuedConnection);
}

bool ZNStartupManager::isStarted() const
{
    return d->started;
}

bool ZNStartupManager::isStartupDone() const
{
    return d->done;
}

int ZNStartupManager::startupResult() const
{
    return d->result;
}

bool ZNStartupManager::isShutDown() const
{
    return d->shutDown;
}

void ZNStartupManager::runNextStep()
{
    if (d->shutDown || d->done || d->worker)
        return;
    if (d->next >= d->steps.size()) {
        d->done = true;
        emit startupFinished(0);
        return;
    }

    Step &step = d->steps[d->next];
    step.started = true;
    emit stepStarting(kZNStartupPhaseStartup, ZNStartupStepTiming{step.name, 0, 0});
    d->timer.start();

    if (step.flag == kZNStartupStepThreaded && step.start) {
        StepFunction start = step.start;
        d->workerResult = 0;
        d->worker = QThread::create([this, start] { d->workerResult = start(); });
        d->worker->setObjectName(QStringLiteral("Startup: ") + step.name);
        connect(d->worker, &QThread::finished, this, &ZNStartupManager::onWorkerFinished, Qt::QueuedConnection);
        d->worker->start();
        return;
    }

    const int result = step.start ? step.start() : 0;
    finishStartStep(result, !d->shutDown);
}

void ZNStartupManager::onWorkerFinished()
{
    // Shutdown may have joined the worker already; its queued signal is stale then.
    if (!d->worker || sender() != d->worker)
        return;
    d->worker->wait();
    delete d->worker;
    d->worker = nullptr;
    finishStartStep(d->workerResult, !d->shutDown);
}

void ZNStartupManager::finishStartStep(int result, bool continueStartup)
{
    const Step &step = d->steps[d->next];
    emit stepFinished(kZNStartupPhaseStartup, ZNStartupStepTiming{step.name, d->timer.elapsed(), result});

    if (result != 0) {
        if (result != kUserCancelled)
            ZNLog("Start-up step %s failed with error %d.\n", step.name.toLocal8Bit().constData(), result);
        d->done = true;
        d->result = result;
        if (continueStartup) {
            QCoreApplication::exit(result);
            emit startupFinished(result);
        }
        return;
    }

    ++d->next;
    if (continueStartup)
        QMetaObject::invokeMethod(this, &ZNStartupManager::runNextStep, Qt::QueuedConnection);
}

void ZNStartupManager::shutdown()
{
    if (d->shutDown)
        return;
    d->shutDown = true;
    disconnect(d->quitConnection);

    if (d->worker) {
        d->worker->wait();
        delete d->worker;
        d->worker = nullptr;
        finishStartStep(d->workerResult, false);
    }

    for (auto it = d->steps.rbegin(); it != d->steps.rend(); ++it) {
        if (!it->started)
            continue;
        emit stepStarting(kZNStartupPhaseShutdown, ZNStartupStepTiming{it->name, 0, 0});
        QElapsedTimer timer;
        timer.start();
        const int result = it->stop ? it->stop() : 0;
        const qint64 duration = it->stop ? timer.elapsed() : 0;
        emit stepFinished(kZNStartupPhaseShutdown, ZNStartupStepTiming{it->name, duration, result});
    }
}
