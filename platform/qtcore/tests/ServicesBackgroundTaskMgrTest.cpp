#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"
#include "platform/qtcore/services/IZNBackgroundTaskProgressWidget.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgrJobParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A gate that jobs wait at until the test opens it (or they are cancelled).
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    // False when the job was cancelled first.
    bool pass(const IZNBackgroundTaskMgrImplementation *job)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mOpen) {
            if (job->isCanceled())
                return false;
            mChanged.wait_for(lock, std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = false;
};

// What the jobs of one test did and how they ended.
struct Journal {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, std::vector<int>> statuses;   // job id -> statuses its callbacks got
    std::map<int, int> errorKinds;              // job id -> kind of its first error
    std::map<int, std::thread::id> callbackThreads;
    std::map<int, int> runningJobsInCallback;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::vector<int> startOrder;

    void started(int id)
    {
        const int now = ++running;
        int seen = maxRunning.load();
        while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
        }
        std::lock_guard<std::mutex> lock(mutex);
        startOrder.push_back(id);
        changed.notify_all();
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        statuses.clear();
        errorKinds.clear();
        callbackThreads.clear();
        runningJobsInCallback.clear();
        startOrder.clear();
        running = 0;
        maxRunning = 0;
    }
    void waitForStart(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return int(startOrder.size()) >= count; });
    }
};

class TestJob : public IZNBackgroundTaskMgrImplementation {
public:
    explicit TestJob(Journal &journal, Gate *gate = nullptr)
        : mJournal(journal)
        , mGate(gate)
    {
    }

    void run() override
    {
        ran = true;
        sawTitle = ZNProgressGetTitle(stageProgress());
        sawProgress = stageProgress() && itemProgress();
        mJournal.started(jobID());
        if (throwInRun)
            throw std::runtime_error("broken input");
        if (onRun)
            onRun(this);
        if (mGate)
            passedGate = mGate->pass(this);
        --mJournal.running;
    }
    void cancel() override { ++cancelCalls; }

    std::function<void(TestJob *)> onRun;
    bool throwInRun = false;
    std::atomic<bool> ran{false};
    std::atomic<bool> passedGate{false};
    std::atomic<int> cancelCalls{0};
    bool sawProgress = false;
    QString sawTitle;

private:
    Journal &mJournal;
    Gate *mGate;
};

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
        for (TestJob *job : jobs)
            job->Release();
    }

    TestJob *newJob(Gate *gate = nullptr)
    {
        jobs.push_back(new TestJob(journal, gate));
        return jobs.back();
    }

    // Adds the job as the application does: the manager keeps its own
    // references, the caller drops the parameters'.
    int add(TestJob *job, int client = 0, bool showProgress = false,
            std::function<void(IZNBackgroundTaskMgrImplementation *)> inCallback = {})
    {
        auto *params = new ZNBackgroundTaskMgrJobParams;
        params->clientID = client;
        params->title = QStringLiteral("job for the test");
        params->showProgress = showProgress;
        params->setCallback([this, inCallback](IZNBackgroundTaskMgrImplementation *finished, int status,
                                               const QList<ZNBackgroundTaskProgressError> &errors) {
            const int running = mgr->runningJobs();
            if (inCallback)
                inCallback(finished);
            std::lock_guard<std::mutex> lock(journal.mutex);
            journal.statuses[finished->jobID()].push_back(status);
            if (!errors.isEmpty())
                journal.errorKinds[finished->jobID()] = errors.first().kind;
            journal.callbackThreads[finished->jobID()] = std::this_thread::get_id();
            journal.runningJobsInCallback[finished->jobID()] = running;
        });
        int id = 0;
        EXPECT_EQ(mgr->addJob(job, params, &id), 0);
        params->Release();
        return id;
    }

    std::vector<int> statusesOf(int id)
    {
        std::lock_guard<std::mutex> lock(journal.mutex);
        return journal.statuses[id];
    }

    ZNBackgroundTaskMgr *mgr = nullptr;
    Journal journal;
    std::vector<TestJob *> jobs;
};

} // namespace

// Every added job ends exactly once, with the status its fate gives, on a
// thread of the manager; a job no longer counts when its callback runs.
TEST_F(ServicesBackgroundTaskMgr, EachJobEndsOnceWithItsStatus)
{
    enum class Fate { Ran, CancelledQueued, CancelledRunning, Cleared, ShutDownQueued };
    const struct {
        const char *what;
        Fate fate;
        int status;
        bool runs;
    } cases[] = {
        {"ran", Fate::Ran, 0, true},
        {"cancelled while queued", Fate::CancelledQueued, 1007, false},
        {"cancelled while running", Fate::CancelledRunning, 0, true},
        {"cleared from the queue", Fate::Cleared, 1007, false},
        {"queued at shutdown", Fate::ShutDownQueued, 1007, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        jobs.clear();
        journal.reset();
        SetUp();
        // One client slot, taken by a blocker, keeps the job queued.
        const int client = mgr->makeClientID();
        mgr->setClientConfig(client, ZNBackgroundTaskMgrClientConfig{1});
        Gate blockerGate;
        Gate jobGate;
        TestJob *blocker = newJob(&blockerGate);
        TestJob *job = newJob(&jobGate);
        const int blockerID = add(blocker, client);
        journal.waitForStart(1);
        const int id = add(job, client);
        EXPECT_GT(id, blockerID);
        switch (c.fate) {
        case Fate::Ran:
            jobGate.open();
            blockerGate.open();
            break;
        case Fate::CancelledQueued:
            EXPECT_EQ(mgr->cancelJob(id), 0);
            blockerGate.open();
            break;
        case Fate::CancelledRunning:
            blockerGate.open();
            journal.waitForStart(2);
            EXPECT_EQ(mgr->cancelAndBlock(id), 0);
            EXPECT_EQ(job->cancelCalls.load(), 1);
            EXPECT_FALSE(job->passedGate.load());
            EXPECT_TRUE(ZNProgressGetCancel(job->itemProgress()));
            break;
        case Fate::Cleared:
            EXPECT_EQ(mgr->clearQueue(), 0);
            blockerGate.open();
            break;
        case Fate::ShutDownQueued:
            // The running blocker is cancelled by the shutdown too.
            EXPECT_EQ(mgr->shutdown(), 0);
            break;
        }
        mgr->waitForIdle();
        EXPECT_EQ(statusesOf(id), std::vector<int>{c.status});
        EXPECT_EQ(statusesOf(blockerID).size(), 1u);
        EXPECT_EQ(job->ran.load(), c.runs);
        std::lock_guard<std::mutex> lock(journal.mutex);
        EXPECT_NE(journal.callbackThreads[id], std::this_thread::get_id());
        // Whichever ended last saw nothing left.
        EXPECT_TRUE(journal.runningJobsInCallback[id] == 0 || journal.runningJobsInCallback[blockerID] == 0);
        EXPECT_EQ(job->GetRefCount(), 1) << "only the test's reference is left";
    }
}

// A client allowed one job at a time runs its jobs one after the other,
// in order, while another client's job runs beside them.
TEST_F(ServicesBackgroundTaskMgr, ClientLimitRunsItsJobsOneAfterTheOther)
{
    const int editor = mgr->makeClientID();
    const int batch = mgr->makeClientID();
    EXPECT_NE(editor, batch);
    mgr->setClientConfig(editor, ZNBackgroundTaskMgrClientConfig{1});
    Gate first;
    Gate other;
    const int firstLoad = add(newJob(&first), editor);
    const int secondLoad = add(newJob(), editor);
    const int otherJob = add(newJob(&other), batch);
    journal.waitForStart(2);
    {
        // The two start on two workers at once, in either order; the
        // editor's second load is not among them.
        std::lock_guard<std::mutex> lock(journal.mutex);
        std::vector<int> started = journal.startOrder;
        std::sort(started.begin(), started.end());
        EXPECT_EQ(started, (std::vector<int>{firstLoad, otherJob}));
    }
    EXPECT_EQ(mgr->runningJobs(), 3);
    first.open();
    journal.waitForStart(3);
    other.open();
    mgr->waitForIdle();
    std::lock_guard<std::mutex> lock(journal.mutex);
    EXPECT_EQ(journal.startOrder.back(), secondLoad);
}

// The job finds its progress handles before it runs; shown jobs are pushed
// to every registered display and popped after.
TEST_F(ServicesBackgroundTaskMgr, ProgressHandlesAndDisplays)
{
    class Display : public IZNBackgroundTaskProgressWidget {
    public:
        void pushProgress(ZNProgressRef progress, bool) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            shown.push_back(progress);
            ++pushes;
        }
        void popProgress(ZNProgressRef progress) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            shown.erase(std::remove(shown.begin(), shown.end(), progress), shown.end());
            ++pops;
        }
        std::mutex mutex;
        std::vector<ZNProgressRef> shown;
        int pushes = 0;
        int pops = 0;
    };
    auto *bar = new Display;
    auto *overlay = new Display;
    mgr->setProggressWidget(bar);
    mgr->setOverlayWidget(overlay);
    Gate gate;
    TestJob *shownJob = newJob(&gate);
    add(shownJob, 0, true);
    add(newJob(), 0, false);
    journal.waitForStart(2);
    {
        std::lock_guard<std::mutex> lock(overlay->mutex);
        EXPECT_EQ(overlay->shown, std::vector<ZNProgressRef>{shownJob->stageProgress()});
    }
    gate.open();
    mgr->waitForIdle();
    EXPECT_TRUE(shownJob->sawProgress);
    EXPECT_EQ(shownJob->sawTitle, QStringLiteral("job for the test"));
    for (Display *display : {bar, overlay}) {
        EXPECT_EQ(display->pushes, 1);
        EXPECT_EQ(display->pops, 1);
        EXPECT_TRUE(display->shown.empty());
    }
    mgr->setProggressWidget(nullptr);
    mgr->setOverlayWidget(nullptr);
    bar->Release();
    overlay->Release();
}

TEST_F(ServicesBackgroundTaskMgr, FailuresAndMisuse)
{
    // An exception escaping run is the job's failure, not the process's.
    TestJob *throwing = newJob();
    throwing->throwInRun = true;
    const int throwingID = add(throwing);
    // Blocking on oneself, from run or from the callback, would never end.
    std::atomic<int> fromRun{-1};
    std::atomic<int> fromCallback{-1};
    TestJob *selfBlocking = newJob();
    selfBlocking->onRun = [&](TestJob *job) { fromRun = mgr->cancelAndBlock(job->jobID()); };
    add(selfBlocking, 0, false,
        [&](IZNBackgroundTaskMgrImplementation *job) { fromCallback = mgr->cancelAndBlock(job->jobID()); });
    mgr->waitForIdle();
    EXPECT_EQ(statusesOf(throwingID), std::vector<int>{0});
    {
        std::lock_guard<std::mutex> lock(journal.mutex);
        EXPECT_EQ(journal.errorKinds[throwingID], IZNBackgroundTaskMgrImplementation::kErrorKindJob);
    }
    EXPECT_EQ(fromRun.load(), 1003);
    EXPECT_EQ(fromCallback.load(), 1003);

    // Unknown ids and missing arguments.
    EXPECT_EQ(mgr->cancelJob(9999), 1016);
    EXPECT_EQ(mgr->cancelAndBlock(9999), 1016);
    TestJob *job = newJob();
    auto *params = new ZNBackgroundTaskMgrJobParams;
    int id = -1;
    EXPECT_EQ(mgr->addJob(nullptr, params, &id), 1026);
    EXPECT_EQ(mgr->addJob(job, nullptr, &id), 1026);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(mgr->runningJobs(), 0);

    // After shutdown (which may come twice) nothing is taken.
    EXPECT_EQ(mgr->shutdown(), 0);
    EXPECT_EQ(mgr->shutdown(), 0);
    EXPECT_EQ(mgr->addJob(job, params, &id), 1003);
    EXPECT_EQ(job->GetRefCount(), 1);
    EXPECT_EQ(params->GetRefCount(), 1);
    params->Release();

    // Nor before initialize.
    auto *fresh = new ZNBackgroundTaskMgr;
    params = new ZNBackgroundTaskMgrJobParams;
    EXPECT_EQ(fresh->addJob(job, params, &id), 1003);
    params->Release();
    fresh->Release();
}
