#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"
#include "platform/qtcore/services/IZNBackgroundTaskProgressWidget.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgrJobParams.h"

#include <QtCore/QThread>

#include <algorithm>
#include <exception>

#include <pthread.h>

struct ZNBackgroundTaskMgr::Entry {
    enum class State { Queued, Running, Dropped, Completing };

    int id = 0;
    IZNBackgroundTaskMgrImplementation *job = nullptr;
    ZNBackgroundTaskMgrJobParams *params = nullptr;
    int client = 0;
    bool limited = false;    // the client had a limit when the job started
    // Changed under the lock, except when a job of an unlimited client
    // ends: the worker then needs no lock before the callback.
    std::atomic<State> state{State::Queued};
    std::atomic<std::thread::id> thread;  // the thread running the job, then its callback
    bool cancelRequested = false;
};

namespace {

void nameThread(const char *name)
{
    pthread_setname_np(pthread_self(), name);
}

} // namespace

ZNBackgroundTaskMgr::ZNBackgroundTaskMgr()
    : mThreads(std::max(1, QThread::idealThreadCount()))
{
}

ZNBackgroundTaskMgr::~ZNBackgroundTaskMgr()
{
    shutdown();
    ZNReplaceReference(mProgressWidget, nullptr);
    ZNReplaceReference(mOverlayWidget, nullptr);
}

void ZNBackgroundTaskMgr::setThreads(int threads)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mThreads = std::max(1, threads);
    if (mInitialized && !mShutdown)
        startThreadsLocked();
}

int ZNBackgroundTaskMgr::threads() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mThreads;
}

int ZNBackgroundTaskMgr::loadConfig(ZNConfig *config)
{
    if (!config) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    const int level = config->valueInt(QStringLiteral("background_task_mgr"), QStringLiteral("log_level"), 0);
    std::lock_guard<std::mutex> lock(mMutex);
    mLogLevel = level;
    return 0;
}

int ZNBackgroundTaskMgr::initialize()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mShutdown) {
        ZNLogEvent(1003, __FILE__, __LINE__);
        return 1003;
    }
    if (!mInitialized)
        ZNLogUTF8("ZNBackgroundTaskMgr: %d worker threads\n", mThreads);
    mInitialized = true;
    startThreadsLocked();
    return 0;
}

void ZNBackgroundTaskMgr::startThreadsLocked()
{
    while (int(mWorkers.size()) < mThreads)
        mWorkers.emplace_back([this] {
            nameThread("ZNBackgroundTask");
            workerLoop();
        });
    if (!mCompleter.joinable())
        mCompleter = std::thread([this] {
            nameThread("ZNBackgroundDone");
            completionLoop();
        });
}

int ZNBackgroundTaskMgr::makeClientID()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mNextClientID++;
}

int ZNBackgroundTaskMgr::makeClientID(int *outClientID)
{
    if (!outClientID)
        return 1026;
    *outClientID = makeClientID();
    return 0;
}

void ZNBackgroundTaskMgr::setClientConfig(int clientID, const ZNBackgroundTaskMgrClientConfig &config)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mClientConfigs[clientID] = config;
    }
    // A raised limit may let a waiting job start.
    mWork.notify_all();
}

int ZNBackgroundTaskMgr::addJob(IZNBackgroundTaskMgrImplementation *job, ZNBackgroundTaskMgrJobParams *params, int *jobID)
{
    if (jobID)
        *jobID = 0;
    if (!job || !params) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    bool wake = false;
    auto entry = std::make_shared<Entry>();
    entry->job = job;
    entry->params = params;
    entry->client = params->clientID;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mInitialized || mShutdown) {
            ZNLogEvent(1003, __FILE__, __LINE__);
            return 1003;
        }
        job->AddRef();
        params->AddRef();
        entry->id = mNextJobID++;
        job->mJobID = entry->id;
        mEntries.emplace(entry->id, entry);
        mQueue.push_back(entry);
        mActive.fetch_add(1);
        if (jobID)
            *jobID = entry->id;
        if (mLogLevel > 0)
            ZNLogUTF8("ZNBackgroundTaskMgr: queued job %d \"%s\" (%s)\n", entry->id, qPrintable(params->title),
                      qPrintable(params->category));
        wake = claimIdleWorkerLocked();
    }
    if (wake)
        mWork.notify_one();
    return 0;
}

// The first queued job whose client may start another one, taken off the
// queue and counted as running.
ZNBackgroundTaskMgr::EntryPtr ZNBackgroundTaskMgr::takeStartableLocked()
{
    for (auto it = mQueue.begin(); it != mQueue.end(); ++it) {
        const EntryPtr &entry = *it;
        const auto config = mClientConfigs.find(entry->client);
        if (config != mClientConfigs.end() && config->second.maxRunningJobs > 0) {
            const auto running = mRunningPerClient.find(entry->client);
            if (running != mRunningPerClient.end() && running->second >= config->second.maxRunningJobs)
                continue;
        }
        EntryPtr taken = entry;
        taken->limited = config != mClientConfigs.end() && config->second.maxRunningJobs > 0;
        mQueue.erase(it);
        taken->state = Entry::State::Running;
        taken->thread = std::this_thread::get_id();
        if (taken->limited)
            ++mRunningPerClient[taken->client];
        return taken;
    }
    return nullptr;
}

void ZNBackgroundTaskMgr::workerLoop()
{
    EntryPtr finished;
    for (;;) {
        // The next job's progress handles are made before the lock is
        // taken, and handed over under the same lock that starts the job,
        // so that a cancel either finds them or is seen here.
        ZNProgressRef stage = ZNProgressCreate();
        ZNProgressRef item = ZNProgressCreate();
        EntryPtr entry;
        bool cancelledBeforeRun = false;
        int logLevel = 0;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            if (finished) {
                forgetLocked(finished);
                finished.reset();
            }
            entry = takeStartableLocked();
            if (!entry && !mStopThreads) {
                ++mIdleWorkers;
                mWork.wait(lock, [&] {
                    entry = takeStartableLocked();
                    return entry || mStopThreads;
                });
                --mIdleWorkers;
                if (mWakesPending > 0)
                    --mWakesPending;
            }
            if (entry) {
                entry->job->takeProgress(stage, item);
                cancelledBeforeRun = entry->cancelRequested;
                logLevel = mLogLevel;
            }
        }
        if (!entry) {
            ZNProgressRelease(stage);
            ZNProgressRelease(item);
            return;
        }
        runEntry(entry, cancelledBeforeRun, logLevel);
        finished = entry;
    }
}

void ZNBackgroundTaskMgr::runEntry(const EntryPtr &entry, bool cancelledBeforeRun, int logLevel)
{
    IZNBackgroundTaskMgrImplementation *job = entry->job;
    ZNProgressSetTitle(job->stageProgress(), entry->params->title);
    if (cancelledBeforeRun) {
        ZNProgressSetCancel(job->stageProgress(), true);
        ZNProgressSetCancel(job->itemProgress(), true);
        complete(entry, 1007);
        return;
    }
    withProgressWidgets(entry, true);
    if (logLevel > 0)
        ZNLogUTF8("ZNBackgroundTaskMgr: job %d starts\n", entry->id);
    try {
        job->run();
    } catch (const std::exception &error) {
        job->addError(ZNBackgroundTaskProgressError(QString::fromUtf8(error.what()), 1001,
                                                    IZNBackgroundTaskMgrImplementation::kErrorKindJob));
    } catch (...) {
        job->addError(ZNBackgroundTaskProgressError(QStringLiteral("The job ended with an unexpected error."), 1001,
                                                    IZNBackgroundTaskMgrImplementation::kErrorKindJob));
    }
    if (logLevel > 0)
        ZNLogUTF8("ZNBackgroundTaskMgr: job %d ended\n", entry->id);
    withProgressWidgets(entry, false);
    complete(entry, 0);
}

// Hands the stage progress of a job that asked to be shown to the
// registered progress displays (push before run, pop after).
void ZNBackgroundTaskMgr::withProgressWidgets(const EntryPtr &entry, bool push)
{
    if (!entry->params->showProgress)
        return;
    IZNBackgroundTaskProgressWidget *widgets[2] = {};
    {
        std::lock_guard<std::mutex> lock(mMutex);
        widgets[0] = mProgressWidget;
        widgets[1] = mOverlayWidget;
        for (IZNBackgroundTaskProgressWidget *widget : widgets)
            if (widget)
                widget->AddRef();
    }
    ZNProgressRef progress = entry->job->stageProgress();
    for (IZNBackgroundTaskProgressWidget *widget : widgets) {
        if (!widget)
            continue;
        if (push)
            widget->pushProgress(progress, entry->params->modal);
        else
            widget->popProgress(progress);
        widget->Release();
    }
}

// Ends a job: it stops counting, its callback runs once on this thread,
// and the manager lets go of it. The caller forgets the entry later, under
// the lock it takes anyway for its next job (forgetLocked).
void ZNBackgroundTaskMgr::complete(const EntryPtr &entry, int status)
{
    const bool ran = entry->state.load() == Entry::State::Running;
    if (ran && entry->limited) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            const auto running = mRunningPerClient.find(entry->client);
            if (running != mRunningPerClient.end() && --running->second <= 0)
                mRunningPerClient.erase(running);
            // The client's slot is free: a job of it that waits may start.
            wake = !mQueue.empty() && claimIdleWorkerLocked();
        }
        if (wake)
            mWork.notify_one();
    }
    entry->thread = std::this_thread::get_id();
    entry->state = Entry::State::Completing;
    if (ran)
        mActive.fetch_sub(1);
    if (const auto &callback = entry->params->callback())
        callback(entry->job, status, entry->job->errors());
    entry->params->Release();
    entry->job->Release();
}

// Whether a sleeping worker is left that no one has woken yet; it counts
// as woken from now on. A worker woken once takes every job it finds before
// it sleeps again, so one wake-up serves a burst of jobs (a wake-up per job
// would cost more than a short job itself).
bool ZNBackgroundTaskMgr::claimIdleWorkerLocked()
{
    if (mIdleWorkers <= mWakesPending)
        return false;
    ++mWakesPending;
    return true;
}

void ZNBackgroundTaskMgr::forgetLocked(const EntryPtr &entry)
{
    mEntries.erase(entry->id);
    // Wake the waiters only when what they wait for came: a wake-up per
    // job would cost more than the job itself.
    if ((mIdleWaiters > 0 && mEntries.empty()) || mAwaited.count(entry->id) > 0)
        mChanged.notify_all();
}

void ZNBackgroundTaskMgr::dropLocked(const EntryPtr &entry)
{
    entry->state = Entry::State::Dropped;
    mActive.fetch_sub(1);
    mDroppedQueue.push_back(entry);
    mDropped.notify_one();
}

void ZNBackgroundTaskMgr::completionLoop()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mDropped.wait(lock, [&] { return mStopThreads || !mDroppedQueue.empty(); });
        if (mDroppedQueue.empty())
            return;
        EntryPtr entry = mDroppedQueue.front();
        mDroppedQueue.pop_front();
        lock.unlock();
        complete(entry, 1007);
        lock.lock();
        forgetLocked(entry);
    }
}

int ZNBackgroundTaskMgr::cancelJob(int jobID)
{
    IZNBackgroundTaskMgrImplementation *job = nullptr;
    ZNProgressRef progress[2] = {};
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mEntries.find(jobID);
        if (it == mEntries.end())
            return 1016;
        const EntryPtr entry = it->second;
        if (entry->state == Entry::State::Queued) {
            mQueue.erase(std::find(mQueue.begin(), mQueue.end(), entry));
            dropLocked(entry);
            return 0;
        }
        if (entry->state != Entry::State::Running || entry->cancelRequested)
            return 0;
        entry->cancelRequested = true;
        job = entry->job;
        job->AddRef();
        progress[0] = ZNProgressRetain(job->stageProgress());
        progress[1] = ZNProgressRetain(job->itemProgress());
    }
    // Outside the lock: the job's cancel and the progress callbacks may
    // call back into the manager.
    job->cancel();
    for (ZNProgressRef handle : progress) {
        ZNProgressSetCancel(handle, true);
        ZNProgressRelease(handle);
    }
    job->Release();
    return 0;
}

int ZNBackgroundTaskMgr::cancelAndBlock(int jobID)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mEntries.find(jobID);
        if (it == mEntries.end())
            return 1016;
        const Entry &entry = *it->second;
        const bool ownThread = (entry.state == Entry::State::Running || entry.state == Entry::State::Completing)
            && entry.thread == std::this_thread::get_id();
        const bool behindCaller = entry.state == Entry::State::Dropped && mCompleter.get_id() == std::this_thread::get_id();
        if (ownThread || behindCaller) {
            ZNLogEvent(1003, __FILE__, __LINE__);
            return 1003;
        }
    }
    std::unique_lock<std::mutex> lock(mMutex);
    // Registered before the cancel, so that an end right after it wakes us.
    const auto awaited = mAwaited.insert(jobID);
    lock.unlock();
    cancelJob(jobID);
    lock.lock();
    mChanged.wait(lock, [&] { return mEntries.find(jobID) == mEntries.end(); });
    mAwaited.erase(awaited);
    return 0;
}

int ZNBackgroundTaskMgr::clearQueue()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const EntryPtr &entry : mQueue)
        dropLocked(entry);
    mQueue.clear();
    return 0;
}

int ZNBackgroundTaskMgr::runningJobs() const
{
    return mActive.load();
}

bool ZNBackgroundTaskMgr::onManagerThread() const
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(mMutex);
    return mCompleter.get_id() == self
        || std::any_of(mWorkers.begin(), mWorkers.end(), [&](const std::thread &t) { return t.get_id() == self; });
}

void ZNBackgroundTaskMgr::waitForIdle()
{
    if (onManagerThread()) {
        // It would wait for the job that is calling it.
        ZNLogEvent(1003, __FILE__, __LINE__);
        return;
    }
    std::unique_lock<std::mutex> lock(mMutex);
    waitForEmptyLocked(lock);
}

void ZNBackgroundTaskMgr::setProggressWidget(IZNBackgroundTaskProgressWidget *widget)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ZNReplaceReference(mProgressWidget, widget);
}

void ZNBackgroundTaskMgr::setOverlayWidget(IZNBackgroundTaskProgressWidget *widget)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ZNReplaceReference(mOverlayWidget, widget);
}

IZNBackgroundTaskProgressWidget *ZNBackgroundTaskMgr::progressWidget() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mProgressWidget;
}

IZNBackgroundTaskProgressWidget *ZNBackgroundTaskMgr::overlayWidget() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOverlayWidget;
}

void ZNBackgroundTaskMgr::stopTimers()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTimersStopped = true;
}

bool ZNBackgroundTaskMgr::timersStopped() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTimersStopped;
}

int ZNBackgroundTaskMgr::shutdown()
{
    if (onManagerThread()) {
        ZNLogEvent(1003, __FILE__, __LINE__);
        return 1003;
    }
    std::vector<int> running;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // From here on nothing new is queued or started.
        mShutdown = true;
        for (const EntryPtr &entry : mQueue)
            dropLocked(entry);
        mQueue.clear();
        for (const auto &[id, entry] : mEntries)
            if (entry->state == Entry::State::Running)
                running.push_back(id);
    }
    for (const int id : running)
        cancelJob(id);
    std::vector<std::thread> workers;
    std::thread completer;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        waitForEmptyLocked(lock);
        mStopThreads = true;
        workers.swap(mWorkers);
        completer.swap(mCompleter);
    }
    mWork.notify_all();
    mDropped.notify_all();
    for (std::thread &worker : workers)
        worker.join();
    if (completer.joinable())
        completer.join();
    return 0;
}

bool ZNBackgroundTaskMgr::isShutdown() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mShutdown;
}

