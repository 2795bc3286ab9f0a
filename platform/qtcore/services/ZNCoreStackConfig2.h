#pragma once

// The shared queue of stack-configuration jobs (mask refinement, heal maps,
// text layers) that run beside the editor on the background task manager.
// Jobs are queued and finished on the GUI thread; their work runs on the
// manager's threads. Made by the "StackConfig" start-up step.

#include <QtCore/QList>

#include <atomic>

class ZNBackgroundTaskMgr;
class ZNCoreStackConfigJob;
class ZNCoreStackCtrlr;

class ZNCoreStackConfig2 {
public:
    static ZNCoreStackConfig2 *sharedInstance();

    // The manager is not owned; null leaves the queue refusing jobs. 0.
    int initialize(ZNBackgroundTaskMgr *taskMgr);
    bool isInitialized() const { return mTaskMgr != nullptr; }

    // Queues the job (taking ownership; it is deleted on the GUI thread
    // when it has finished or was dropped). 0, 1026 for a null job, 1003
    // before initialize or when the manager refuses it.
    int addJob(ZNCoreStackConfigJob *job);
    // Jobs queued or running whose GUI-thread part has not yet run.
    int runningJobsCount() const { return mRunning.load(); }
    // Cancels the stack's jobs (a closed stack's jobs are dropped anyway).
    void cancelJobs(ZNCoreStackCtrlr *ctrlr);
    // Cancels one job that is still queued or running (GUI thread); a job
    // no longer pending is left alone.
    void cancelJob(ZNCoreStackConfigJob *job);

private:
    ZNCoreStackConfig2() = default;
    void finish(ZNCoreStackConfigJob *job, int result);

    ZNBackgroundTaskMgr *mTaskMgr = nullptr;
    std::atomic<int> mRunning{0};
    QList<ZNCoreStackConfigJob *> mPending;   // GUI thread only
};
