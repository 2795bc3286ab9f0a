#pragma once

// The process's queue of background jobs (imports, exports, catalog work,
// document loads and saves). Jobs run on a pool of threads in the order
// they were added; a client may limit how many of its jobs run at once.
// Reference counted: the application holds the manager from the
// "BackgroundTaskMgr" start-up step to its stop. All operations are
// thread-safe.

#include "platform/core/CBaseCore.h"

#include <QtCore/QMutex>
#include <QtCore/QWaitCondition>

#include <deque>
#include <map>
#include <memory>
#include <set>

class IZNBackgroundTaskMgrImplementation;
class IZNBackgroundTaskProgressWidget;
class QThreadPool;
class ZNBackgroundTaskMgrJobParams;
class ZNConfig;

struct ZNBackgroundTaskMgrClientConfig {
    int maxRunningJobs = 0;   // 0: no limit of the client's own
};

class ZNBackgroundTaskMgr : public CBaseCore {
public:
    ZNBackgroundTaskMgr();
    ~ZNBackgroundTaskMgr() override;

    // Before initialize: the number of threads (at least 1).
    void setThreads(int threads);
    int threads() const;
    // Reads the group "background_task_mgr": "log_level" (0 quiet, 1 logs
    // each job's start and end).
    int loadConfig(ZNConfig *config);
    int initialize();

    int makeClientID();
    void setClientConfig(int clientID, const ZNBackgroundTaskMgrClientConfig &config);

    // Queues the job; both get a reference that the manager drops after
    // the completion callback. jobID may be null. 1016 before initialize
    // or after shutdown, 1026 without job or parameters.
    int addJob(IZNBackgroundTaskMgrImplementation *job, ZNBackgroundTaskMgrJobParams *params, int *jobID);
    // A queued job is dropped (its callback gets 1007); a running job is
    // marked cancelled and told so. Unknown ids are ignored.
    int cancelJob(int jobID);
    // cancelJob, then waits until the job has ended and its callback returned.
    int cancelAndBlock(int jobID);
    // Jobs queued or running, not counting one whose callback is running.
    int runningJobs() const;
    // Blocks until every job has ended and its callback has returned.
    void waitForIdle();

    void setProggressWidget(IZNBackgroundTaskProgressWidget *widget);
    void setOverlayWidget(IZNBackgroundTaskProgressWidget *widget);
    IZNBackgroundTaskProgressWidget *progressWidget() const;

    void stopTimers();
    // Drops the queued jobs, cancels the running ones and waits for them.
    int shutdown();
    bool isShutdown() const;

private:
    struct Entry {
        int id = 0;
        IZNBackgroundTaskMgrImplementation *job = nullptr;
        ZNBackgroundTaskMgrJobParams *params = nullptr;
        bool running = false;
    };

    void scheduleLocked();
    void runEntry(Entry entry);
    void finish(const Entry &entry, int result);
    void endJob(const Entry &entry, int result);
    bool clientMayStartLocked(int clientID) const;

    mutable QMutex mMutex;
    QWaitCondition mChanged;
    std::unique_ptr<QThreadPool> mPool;
    int mThreads = 1;
    int mLogLevel = 0;
    bool mInitialized = false;
    bool mShutdown = false;
    bool mTimersStopped = false;
    int mNextClientID = 1;
    int mNextJobID = 1;
    std::deque<Entry> mEntries;   // queued and running, in queue order
    std::set<int> mFinishing;     // ended, callback not yet returned
    std::map<int, ZNBackgroundTaskMgrClientConfig> mClientConfigs;
    std::map<int, int> mRunningPerClient;
    IZNBackgroundTaskProgressWidget *mProgressWidget = nullptr;
    IZNBackgroundTaskProgressWidget *mOverlayWidget = nullptr;
};
