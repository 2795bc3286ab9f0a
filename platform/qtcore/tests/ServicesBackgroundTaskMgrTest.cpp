#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgrJobParams.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace {

// What the jobs of one test saw: how many ran at once, and each job's end.
struct Journal {
    QMutex mutex;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::atomic<int> runs{0};
    std::map<int, int> results;   // job id -> result handed to the callback
    std::map<int, int> errorCounts;
    std::atomic<bool> runningJobsWasZeroAtLastCallback{false};

    void finished(int jobID, int result, int errors)
    {
        QMutexLocker lock(&mutex);
        results[jobID] = result;
        errorCounts[jobID] = errors;
    }
    int resultOf(int jobID)
    {
        QMutexLocker lock(&mutex);
        const auto it = results.find(jobID);
        return it == results.end() ? -1 : it->second;
    }
};

// A job that waits on a gate (when given one) and returns a fixed result.
class GateJob : public IZNBackgroundTaskMgrImplementation {
public:
    GateJob(Journal &journal, int result, QSemaphore *gate = nullptr, bool reportError = false)
        : mJournal(journal), mResult(result), mGate(gate), mReportError(reportError) {}

    int run() override
    {
        ++mJournal.runs;
        const int now = ++mJournal.running;
        int seen = mJournal.maxRunning.load();
        while (now > seen && !mJournal.maxRunning.compare_exchange_weak(seen, now)) {}
        if (mGate) {
            // Wait for the gate, or give up when cancelled.
            while (!mGate->tryAcquire(1, 5)) {
                if (isCanceled()) {
                    --mJournal.running;
                    return 1007;
                }
            }
        }
        if (mReportError)
            addError(ZNBackgroundTaskProgressError(QStringLiteral("could not read"), 1059, 2));
        --mJournal.running;
        return mResult;
    }
    void cancel() override { ++cancelCalls; }

    std::atomic<int> cancelCalls{0};

private:
    Journal &mJournal;
    int mResult;
    QSemaphore *mGate;
    bool mReportError;
};

ZNBackgroundTaskMgrJobParams *makeParams(Journal &journal, ZNBackgroundTaskMgr *mgr, int clientID = 0)
{
    auto *params = new ZNBackgroundTaskMgrJobParams;
    params->clientID = clientID;
    params->title = QStringLiteral("test job");
    params->setCallback([&journal, mgr](IZNBackgroundTaskMgrImplementation *job, int result,
                                        const QList<ZNBackgroundTaskProgressError> &errors) {
        journal.runningJobsWasZeroAtLastCallback = mgr->runningJobs() == 0;
        journal.finished(job->jobID(), result, int(errors.size()));
    });
    return params;
}

// Adds a job and drops the caller's references, as the application does.
int addJob(ZNBackgroundTaskMgr *mgr, IZNBackgroundTaskMgrImplementation *job, ZNBackgroundTaskMgrJobParams *params)
{
    int id = 0;
    EXPECT_EQ(mgr->addJob(job, params, &id), 0);
    params->Release();
    return id;
}

class ServicesBackgroundTaskMgr : public ::testing::Test {
protected:
    void SetUp() override
    {
        mgr = new ZNBackgroundTaskMgr;
        mgr->setThreads(4);
        ASSERT_EQ(mgr->initialize(), 0);
    }
    void TearDown() override
    {
        mgr->shutdown();
        mgr->Release();
    }

    ZNBackgroundTaskMgr *mgr = nullptr;
    Journal journal;
};

} // namespace

TEST_F(ServicesBackgroundTaskMgr, JobsRunAndReportResultAndErrors)
{
    auto *ok = new GateJob(journal, 0);
    auto *failing = new GateJob(journal, 1002, nullptr, true);
    const int okID = addJob(mgr, ok, makeParams(journal, mgr));
    const int failingID = addJob(mgr, failing, makeParams(journal, mgr));
    EXPECT_NE(okID, failingID);
    mgr->waitForIdle();

    EXPECT_EQ(journal.resultOf(okID), 0);
    EXPECT_EQ(journal.resultOf(failingID), 1002);
    EXPECT_EQ(journal.errorCounts[failingID], 1);
    EXPECT_TRUE(journal.runningJobsWasZeroAtLastCallback) << "the finished job must not count in its own callback";
    // Only the test's references are left.
    EXPECT_EQ(ok->GetRefCount(), 1);
    ok->Release();
    failing->Release();
}

TEST_F(ServicesBackgroundTaskMgr, ClientLimitRunsItsJobsOneAtATime)
{
    const int client = mgr->makeClientID();
    EXPECT_NE(client, mgr->makeClientID());
    mgr->setClientConfig(client, ZNBackgroundTaskMgrClientConfig{1});

    QSemaphore gate;
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        auto *job = new GateJob(journal, 0, &gate);
        ids.append(addJob(mgr, job, makeParams(journal, mgr, client)));
        job->Release();
    }
    while (journal.running.load() == 0)
        QThread::msleep(1);
    QThread::msleep(30);   // time for a wrongly started second job to show
    EXPECT_EQ(journal.running.load(), 1);
    EXPECT_EQ(mgr->runningJobs(), 3);
    gate.release(3);
    mgr->waitForIdle();
    EXPECT_EQ(journal.maxRunning.load(), 1);
    for (int id : ids)
        EXPECT_EQ(journal.resultOf(id), 0);
}

TEST_F(ServicesBackgroundTaskMgr, CancelDropsAQueuedJobAndStopsARunningOne)
{
    const int client = mgr->makeClientID();
    mgr->setClientConfig(client, ZNBackgroundTaskMgrClientConfig{1});
    QSemaphore gate;
    auto *running = new GateJob(journal, 0, &gate);
    auto *queued = new GateJob(journal, 0, &gate);
    const int runningID = addJob(mgr, running, makeParams(journal, mgr, client));
    const int queuedID = addJob(mgr, queued, makeParams(journal, mgr, client));
    while (journal.running.load() == 0)
        QThread::msleep(1);

    EXPECT_EQ(mgr->cancelJob(queuedID), 0);
    EXPECT_EQ(journal.resultOf(queuedID), 1007);
    EXPECT_TRUE(queued->isCanceled());

    EXPECT_EQ(mgr->cancelAndBlock(runningID), 0);   // returns only once the job has ended
    EXPECT_EQ(journal.resultOf(runningID), 1007);
    EXPECT_EQ(running->cancelCalls.load(), 1);
    EXPECT_EQ(journal.runs.load(), 1) << "the queued job never ran";
    EXPECT_EQ(mgr->cancelJob(runningID), 0) << "an ended job's id is ignored";
    running->Release();
    queued->Release();
}

TEST_F(ServicesBackgroundTaskMgr, ShutdownEndsEveryJobAndRefusesNewOnes)
{
    const int client = mgr->makeClientID();
    mgr->setClientConfig(client, ZNBackgroundTaskMgrClientConfig{1});
    QSemaphore gate;
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        auto *job = new GateJob(journal, 0, &gate);
        ids.append(addJob(mgr, job, makeParams(journal, mgr, client)));
        job->Release();
    }
    while (journal.running.load() == 0)
        QThread::msleep(1);

    EXPECT_EQ(mgr->shutdown(), 0);
    EXPECT_EQ(mgr->runningJobs(), 0);
    for (int id : ids)
        EXPECT_EQ(journal.resultOf(id), 1007);
    EXPECT_EQ(journal.runs.load(), 1);

    auto *late = new GateJob(journal, 0);
    auto *params = makeParams(journal, mgr);
    int id = -1;
    EXPECT_EQ(mgr->addJob(late, params, &id), 1016);
    EXPECT_EQ(id, 0);
    params->Release();
    late->Release();
}

TEST(ServicesBackgroundTaskMgrSetup, RefusesJobsBeforeInitializeAndWithoutArguments)
{
    auto *mgr = new ZNBackgroundTaskMgr;
    Journal journal;
    auto *job = new GateJob(journal, 0);
    auto *params = makeParams(journal, mgr);
    EXPECT_EQ(mgr->addJob(job, params, nullptr), 1016);
    ASSERT_EQ(mgr->initialize(), 0);
    EXPECT_EQ(mgr->addJob(nullptr, params, nullptr), 1026);
    EXPECT_EQ(mgr->addJob(job, nullptr, nullptr), 1026);
    EXPECT_EQ(job->GetRefCount(), 1);
    params->Release();
    job->Release();
    mgr->Release();
}
