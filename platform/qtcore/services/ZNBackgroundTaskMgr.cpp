#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"
#include "platform/qtcore/services/IZNBackgroundTaskProgressWidget.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgrJobParams.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <vector>

// Progress handles are not yet handed to the progress widgets: the jobs'
// progress reporting comes with the progress layer.

ZNBackgroundTaskMgr::ZNBackgroundTaskMgr() : mThreads(std::max(1, QThread::idealThreadCount())) {}

ZNBackgroundTaskMgr::~ZNBackgroundTaskMgr()
{
    shutdown();
    QMutexLocker lock(&mMutex);
    ZNReplaceReference(mProgressWidget, nullptr);
    ZNReplaceReference(mOverlayWidget, nullptr);
}

void ZNBackgroundTaskMgr::setThreads(int threads)
{
    QMutexLocker lock(&mMutex);
    mThreads = std::max(1, threads);
    if (mPool)
        mPool->setMaxThreadCount(mThreads);
}

int ZNBackgroundTaskMgr::threads() const
{
    QMutexLocker lock(&mMutex);
    return mThreads;
}

int ZNBackgroundTaskMgr::loadConfig(ZNConfig *config)
{
    if (!config) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    const int level = config->valueInt(QStringLiteral("background_task_mgr"), QStringLiteral("log_level"), 0);
    QMutexLocker lock(&mMutex);
    mLogLevel = level;
    return 0;
}

int ZNBackgroundTaskMgr::initialize()
{
    QMutexLocker lock(&mMutex);
    if (mShutdown) {
        ZNLogEvent(1016, __FILE__, __LINE__);
        return 1016;
    }
    if (!mPool) {
        mPool = std::make_unique<QThreadPool>();
        mPool->setMaxThreadCount(mThreads);
    }
    mInitialized = true;
    return 0;
}

int ZNBackgroundTaskMgr::makeClientID()
{
    QMutexLocker lock(&mMutex);
    return mNextClientID++;
}

void ZNBackgroundTaskMgr::setClientConfig(int clientID, const ZNBackgroundTaskMgrClientConfig &config)
{
    QMutexLocker lock(&mMutex);
    mClientConfigs[clientID] = config;
    scheduleLocked();
}

int ZNBackgroundTaskMgr::addJob(IZNBackgroundTaskMgrImplementation *job, ZNBackgroundTaskMgrJobParams *params, int *jobID)
{
    if (jobID)
        *jobID = 0;
    if (!job || !params) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    QMutexLocker lock(&mMutex);
    if (!mInitialized || mShutdown) {
        ZNLogEvent(1016, __FILE__, __LINE__);
        return 1016;
    }
    Entry entry;
    entry.id = mNextJobID++;
    job->AddRef();
    params->AddRef();
    entry.job = job;
    entry.params = params;
    job->mJobID = entry.id;
    job->mCanceled = false;
    mEntries.push_back(entry);
    if (jobID)
        *jobID = entry.id;
    if (mLogLevel > 0)
        ZNLogUTF8("ZNBackgroundTaskMgr: queued job %d \"%s\" (%s)\n", entry.id, qPrintable(params->title),
                  qPrintable(params->category));
    scheduleLocked();
    return 0;
}

bool ZNBackgroundTaskMgr::clientMayStartLocked(int clientID) const
{
    const auto config = mClientConfigs.find(clientID);
    if (config == mClientConfigs.end() || config->second.maxRunningJobs <= 0)
        return true;
    const auto running = mRunningPerClient.find(clientID);
    return running == mRunningPerClient.end() || running->second < config->second.maxRunningJobs;
}

void ZNBackgroundTaskMgr::scheduleLocked()
{
    if (!mPool || mShutdown)
        return;
    for (Entry &entry : mEntries) {
        if (entry.running || !clientMayStartLocked(entry.params->clientID))
            continue;
        entry.running = true;
        ++mRunningPerClient[entry.params->clientID];
        const Entry copy = entry;
        // The pool's own limit decides how many of the started jobs run at once.
        mPool->start([this, copy]() { runEntry(copy); });
    }
}

void ZNBackgroundTaskMgr::runEntry(Entry entry)
{
    int result = 1007;
    if (!entry.job->isCanceled()) {
        if (mLogLevel > 0)
            ZNLogUTF8("ZNBackgroundTaskMgr: job %d starts\n", entry.id);
        result = entry.job->run();
        if (mLogLevel > 0)
            ZNLogUTF8("ZNBackgroundTaskMgr: job %d ended with %d\n", entry.id, result);
    }
    finish(entry, result);
}

void ZNBackgroundTaskMgr::finish(const Entry &entry, int result)
{
    {
        QMutexLocker lock(&mMutex);
        const auto it = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry &e) { return e.id == entry.id; });
        if (it != mEntries.end()) {
            if (it->running && --mRunningPerClient[entry.params->clientID] <= 0)
                mRunningPerClient.erase(entry.params->clientID);
            mEntries.erase(it);
        }
        mFinishing.insert(entry.id);
    }
    endJob(entry, result);
}

// Runs the callback and drops the manager's references; the job counts as
// ended for waiters only afterwards.
void ZNBackgroundTaskMgr::endJob(const Entry &entry, int result)
{
    if (const auto &callback = entry.params->callback())
        callback(entry.job, result, entry.job->errors());
    entry.params->Release();
    entry.job->Release();

    QMutexLocker lock(&mMutex);
    mFinishing.erase(entry.id);
    scheduleLocked();
    mChanged.wakeAll();
}

int ZNBackgroundTaskMgr::cancelJob(int jobID)
{
    Entry dropped;
    IZNBackgroundTaskMgrImplementation *runningJob = nullptr;
    {
        QMutexLocker lock(&mMutex);
        const auto it = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry &e) { return e.id == jobID; });
        if (it == mEntries.end())
            return 0;
        if (it->job->mCanceled.exchange(true))
            return 0;
        if (it->running) {
            runningJob = it->job;
            runningJob->AddRef();
        } else {
            dropped = *it;
            mEntries.erase(it);
            mFinishing.insert(dropped.id);
        }
    }
    if (runningJob) {
        runningJob->cancel();
        runningJob->Release();
        return 0;
    }
    // Never started: it ends here, with the cancel result.
    endJob(dropped, 1007);
    return 0;
}

int ZNBackgroundTaskMgr::cancelAndBlock(int jobID)
{
    cancelJob(jobID);
    QMutexLocker lock(&mMutex);
    while (mFinishing.count(jobID)
           || std::any_of(mEntries.begin(), mEntries.end(), [&](const Entry &e) { return e.id == jobID; }))
        mChanged.wait(&mMutex);
    return 0;
}

int ZNBackgroundTaskMgr::runningJobs() const
{
    QMutexLocker lock(&mMutex);
    return int(mEntries.size());
}

void ZNBackgroundTaskMgr::waitForIdle()
{
    QMutexLocker lock(&mMutex);
    while (!mEntries.empty() || !mFinishing.empty())
        mChanged.wait(&mMutex);
}

void ZNBackgroundTaskMgr::setProggressWidget(IZNBackgroundTaskProgressWidget *widget)
{
    QMutexLocker lock(&mMutex);
    ZNReplaceReference(mProgressWidget, widget);
}

void ZNBackgroundTaskMgr::setOverlayWidget(IZNBackgroundTaskProgressWidget *widget)
{
    QMutexLocker lock(&mMutex);
    ZNReplaceReference(mOverlayWidget, widget);
}

IZNBackgroundTaskProgressWidget *ZNBackgroundTaskMgr::progressWidget() const
{
    QMutexLocker lock(&mMutex);
    return mProgressWidget;
}

void ZNBackgroundTaskMgr::stopTimers()
{
    QMutexLocker lock(&mMutex);
    mTimersStopped = true;
}

int ZNBackgroundTaskMgr::shutdown()
{
    std::vector<int> ids;
    {
        QMutexLocker lock(&mMutex);
        if (mShutdown && mEntries.empty())
            return 0;
        // From here on nothing new is queued or started.
        mShutdown = true;
        for (const Entry &entry : mEntries)
            ids.push_back(entry.id);
    }
    for (int id : ids)
        cancelJob(id);
    waitForIdle();
    if (mPool)
        mPool->waitForDone();
    return 0;
}

bool ZNBackgroundTaskMgr::isShutdown() const
{
    QMutexLocker lock(&mMutex);
    return mShutdown;
}
