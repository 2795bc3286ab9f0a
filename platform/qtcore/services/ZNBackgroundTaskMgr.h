#pragma once

// The process's queue of background jobs (imports, exports, catalog work,
// document loads and saves). Jobs start in the order they were added on
// the manager's own worker threads; a client may limit how many of its
// jobs run at once (the editors one, the batch three), and a job of a
// client at its limit lets later jobs of other clients pass.
//
// Every added job ends exactly once with its completion callback, on a
// manager thread: status 0 after run(), 1007 when it was cancelled or
// cleared before it ran (those callbacks run on the manager's completion
// thread, so they never wait for a worker). A job no longer counts in
// runningJobs() when its callback runs.
//
// Reference counted: the application holds the manager from the
// "BackgroundTaskMgr" start-up step to its stop. All operations are
// thread-safe.
//
// Results: 0; 1026 a null job or parameters (nothing queued); 1016 an
// unknown job id; 1003 a job added before initialize or after shutdown,
// and a blocking call that would wait for the calling thread itself.

#include "platform/core/CBaseCore.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

class IZNBackgroundTaskMgrImplementation;
class IZNBackgroundTaskProgressWidget;
class ZNBackgroundTaskMgrJobParams;
class ZNConfig;

struct ZNBackgroundTaskMgrClientConfig {
    int maxRunningJobs = 0;   // how many of the client's jobs run at once; 0: no limit of its own
};

class ZNBackgroundTaskMgr : public CBaseCore {
public:
    ZNBackgroundTaskMgr();
    ~ZNBackgroundTaskMgr() override;

    // The number of worker threads (at least 1). Before initialize, or
    // later to add workers.
    void setThreads(int threads);
    int threads() const;
    // Reads the group "background_task_mgr": "log_level" (0 quiet, 1 logs
    // each job's start and end).
    int loadConfig(ZNConfig *config);
    // Starts the threads. 1003 after shutdown.
    int initialize();

    int makeClientID();
    int makeClientID(int *outClientID);
    void setClientConfig(int clientID, const ZNBackgroundTaskMgrClientConfig &config);

    // Queues the job; the manager takes its own references to both and
    // drops them after the completion callback. jobID (may be null)
    // receives an id larger than every earlier one.
    int addJob(IZNBackgroundTaskMgrImplementation *job, ZNBackgroundTaskMgrJobParams *params, int *jobID);
    // A queued job is dropped (its callback gets 1007); a running job is
    // told (cancel() and its progress handles cancelled) once. 0 also for
    // a job whose callback is running.
    int cancelJob(int jobID);
    // cancelJob, then waits until the job's callback has returned. 1003
    // from the job's own thread or its callback.
    int cancelAndBlock(int jobID);
    // Drops every job that has not started (their callbacks get 1007).
    int clearQueue();
    // Jobs queued or running; a job whose callback runs no longer counts.
    int runningJobs() const;
    // Blocks until every job has ended and its callback has returned.
    void waitForIdle();

    void setProggressWidget(IZNBackgroundTaskProgressWidget *widget);
    void setOverlayWidget(IZNBackgroundTaskProgressWidget *widget);
    IZNBackgroundTaskProgressWidget *progressWidget() const;
    IZNBackgroundTaskProgressWidget *overlayWidget() const;

    // The manager keeps no timers here; recorded for the stop sequence.
    void stopTimers();
    bool timersStopped() const;
    // Drops the queued jobs, cancels the running ones, waits for every
    // callback and joins the threads. Later calls return 0 at once; 1003
    // from a manager thread.
    int shutdown();
    bool isShutdown() const;

private:
    struct Entry;
    using EntryPtr = std::shared_ptr<Entry>;

    void workerLoop();
    void completionLoop();
    EntryPtr takeStartableLocked();
    void startThreadsLocked();
    void runEntry(const EntryPtr &entry, bool cancelledBeforeRun, int logLevel);
    void complete(const EntryPtr &entry, int status);
    void forgetLocked(const EntryPtr &entry);
    bool claimIdleWorkerLocked();
    // Waits on mChanged until no job is left.
    void waitForEmptyLocked(std::unique_lock<std::mutex> &lock)
    {
        ++mIdleWaiters;
        mChanged.wait(lock, [this] { return mEntries.empty(); });
        --mIdleWaiters;
    }
    void dropLocked(const EntryPtr &entry);
    bool onManagerThread() const;
    void withProgressWidgets(const EntryPtr &entry, bool push);

    mutable std::mutex mMutex;
    std::condition_variable mWork;      // workers: a job may start, or stop
    std::condition_variable mDropped;   // completion thread: a dropped job, or stop
    std::condition_variable mChanged;   // waiters: a job ended
    std::vector<std::thread> mWorkers;
    std::thread mCompleter;
    int mThreads = 1;
    int mLogLevel = 0;
    bool mInitialized = false;
    bool mShutdown = false;
    bool mStopThreads = false;
    bool mTimersStopped = false;
    int mNextClientID = 1;
    int mNextJobID = 1;
    std::deque<EntryPtr> mQueue;                     // not started, in order
    std::deque<EntryPtr> mDroppedQueue;              // dropped, callback pending
    std::unordered_map<int, EntryPtr> mEntries;      // every job until its callback returned
    std::atomic<int> mActive{0};                     // queued or running
    int mIdleWorkers = 0;                            // waiting for a job
    int mWakesPending = 0;                           // of those, woken and not yet up
    int mIdleWaiters = 0;                            // waiting for no job to be left
    std::multiset<int> mAwaited;                     // jobs someone waits for
    std::unordered_map<int, ZNBackgroundTaskMgrClientConfig> mClientConfigs;
    std::unordered_map<int, int> mRunningPerClient;
    IZNBackgroundTaskProgressWidget *mProgressWidget = nullptr;
    IZNBackgroundTaskProgressWidget *mOverlayWidget = nullptr;
};
