#include "platform/qtcore/services/ZNCoreStackConfig2.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgrJobParams.h"
#include "platform/qtcore/services/ZNCoreStackConfigJob.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <deque>
#include <mutex>

using namespace ZNCoreStack;

namespace {

// Runs a configuration job's work on a task-manager thread.
class ConfigTask : public IZNBackgroundTaskMgrImplementation
{
public:
    explicit ConfigTask(ZNCoreStackConfigJob *job) : mJob(job) {}
    void run() override
    {
        if (mJob->isCanceled() || mJob->stackClosed()) {
            mResult = kErrCancelled;
            return;
        }
        mResult = mJob->process();
        mJob->setError(mResult);
    }
    void cancel() override { mJob->setCanceled(true); }
    int result() const { return mResult; }

private:
    ZNCoreStackConfigJob *mJob;   // owned by the queue until it finishes
    std::atomic<int> mResult{0};
};

// Jobs whose work has ended, in the order they ended, for the GUI thread.
struct Ended {
    ZNCoreStackConfig2 *queue = nullptr;
    ZNCoreStackConfigJob *job = nullptr;
    int result = 0;
};
std::mutex gEndedMutex;
std::deque<Ended> gEnded;

} // namespace

ZNCoreStackConfig2 *ZNCoreStackConfig2::sharedInstance()
{
    static ZNCoreStackConfig2 instance;
    return &instance;
}

int ZNCoreStackConfig2::initialize(ZNBackgroundTaskMgr *taskMgr)
{
    mTaskMgr = taskMgr;
    if (taskMgr)
        ZNLogWithParams(3, "StackConfig", 0, "stack configuration jobs run on the background task manager");
    else
        ZNLogWithParams(1, "StackConfig", 0, "no background task manager: stack configuration jobs are refused");
    return 0;
}

int ZNCoreStackConfig2::addJob(ZNCoreStackConfigJob *job)
{
    if (!job)
        return kErrNoObject;
    if (!mTaskMgr) {
        delete job;
        return kErrWrongThread;
    }
    if (job->allowOneJob()) {
        for (ZNCoreStackConfigJob *other : std::as_const(mPending)) {
            if (other != job && other->stackCtrlr() == job->stackCtrlr()
                && qstrcmp(other->metaObject()->className(), job->metaObject()->className()) == 0) {
                other->setCanceled(true);
                mTaskMgr->cancelJob(other->jobID());
            }
        }
    }
    ZNRef<ConfigTask> task(new ConfigTask(job));
    ZNRef<ZNBackgroundTaskMgrJobParams> params(new ZNBackgroundTaskMgrJobParams);
    params->category = QStringLiteral("StackConfig");
    params->title = job->objectName();
    QPointer<QObject> app = QCoreApplication::instance();
    ConfigTask *taskPtr = task.get();
    params->setCallback([this, job, taskPtr, app](IZNBackgroundTaskMgrImplementation *, int status,
                                                  const QList<ZNBackgroundTaskProgressError> &) {
        const int result = status != 0 ? status : taskPtr->result();
        if (!app)
            return;
        // The ending goes to the GUI thread through a queue of ours: Qt's
        // event queue orders it just as well, but thread checkers do not
        // see inside Qt (built without them), so what the job wrote would
        // seem to race with its installation. The posted call carries
        // nothing itself and is made under the lock, so that the call
        // object too is ordered before the GUI thread takes the lock.
        std::lock_guard<std::mutex> posting(gEndedMutex);
        gEnded.push_back({this, job, result});
        QMetaObject::invokeMethod(
            app,
            [] {
                Ended ended;
                {
                    std::lock_guard<std::mutex> lock(gEndedMutex);
                    if (gEnded.empty())
                        return;
                    ended = gEnded.front();
                    gEnded.pop_front();
                }
                ended.queue->finish(ended.job, ended.result);
            },
            Qt::QueuedConnection);
    });
    // Counted before the job can end, so the count never dips below zero.
    ++mRunning;
    mPending.append(job);
    int jobID = 0;
    if (const int result = mTaskMgr->addJob(task.get(), params.get(), &jobID)) {
        --mRunning;
        mPending.removeOne(job);
        delete job;
        return ZN_LOG_FAILURE(result == kErrNoObject ? kErrNoObject : kErrWrongThread);
    }
    job->setJobID(jobID);
    return 0;
}

void ZNCoreStackConfig2::finish(ZNCoreStackConfigJob *job, int result)
{
    mPending.removeOne(job);
    // A closed stack's or a cancelled job's result is not installed.
    if (!job->stackClosed() && !job->isCanceled() && result != kErrCancelled) {
        const int final = job->processMainThread();
        --mRunning;
        emit job->finished(final);
    } else {
        --mRunning;
    }
    job->deleteLater();
}

void ZNCoreStackConfig2::cancelJobs(ZNCoreStackCtrlr *ctrlr)
{
    for (ZNCoreStackConfigJob *job : std::as_const(mPending)) {
        if (job->stackCtrlr() == ctrlr) {
            job->setCanceled(true);
            if (mTaskMgr)
                mTaskMgr->cancelJob(job->jobID());
        }
    }
}

void ZNCoreStackConfig2::cancelJob(ZNCoreStackConfigJob *job)
{
    if (!job || !mPending.contains(job))
        return;
    job->setCanceled(true);
    if (mTaskMgr)
        mTaskMgr->cancelJob(job->jobID());
}
