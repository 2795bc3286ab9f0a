// The background task manager's cost per job: 100,000 trivial jobs on four
// workers, each added, run and ended with its completion callback, against
// Qt's thread pool starting the same work on four threads, in the same
// run. The manager does more per job (progress handles, per-client limits,
// a callback, cancel bookkeeping) and is meant to cost at most twice the
// pool; the ratio (manager time / pool time, from the paired benchmark) is
// printed after the table.

#include "bench/PairReporter.h"
#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgrJobParams.h"

#include <QtCore/QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kJobs = 100000;
constexpr int kWorkers = 4;
constexpr double kTargetRatio = 2.0;

std::atomic<int64_t> gWork{0};

// The work both sides do per job.
void trivialWork()
{
    gWork.fetch_add(1, std::memory_order_relaxed);
}

class TrivialJob : public IZNBackgroundTaskMgrImplementation {
public:
    void run() override { trivialWork(); }
};

double runManager(ZNBackgroundTaskMgr *mgr, ZNBackgroundTaskMgrJobParams *params)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kJobs; ++i) {
        auto *job = new TrivialJob;
        mgr->addJob(job, params, nullptr);
        job->Release();
    }
    mgr->waitForIdle();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double runPool(QThreadPool *pool)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kJobs; ++i)
        pool->start(trivialWork);
    pool->waitForDone();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Sides {
    ZNBackgroundTaskMgr *mgr = new ZNBackgroundTaskMgr;
    ZNBackgroundTaskMgrJobParams *params = new ZNBackgroundTaskMgrJobParams;
    QThreadPool pool;
    std::atomic<int64_t> callbacks{0};

    Sides()
    {
        mgr->setThreads(kWorkers);
        mgr->initialize();
        params->title = QStringLiteral("trivial");
        params->setCallback([this](IZNBackgroundTaskMgrImplementation *, int,
                                   const QList<ZNBackgroundTaskProgressError> &) { ++callbacks; });
        pool.setMaxThreadCount(kWorkers);
    }
    ~Sides()
    {
        mgr->shutdown();
        mgr->Release();
        params->Release();
    }
};

void BM_TaskManagerJobs(benchmark::State &state)
{
    Sides sides;
    for (auto _ : state)
        state.SetIterationTime(runManager(sides.mgr, sides.params));
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_TaskManagerJobs)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ThreadPoolJobs(benchmark::State &state)
{
    Sides sides;
    for (auto _ : state)
        state.SetIterationTime(runPool(&sides.pool));
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_ThreadPoolJobs)->Unit(benchmark::kMillisecond)->UseManualTime();

// Both sides in every iteration, in turns, so that other load on the
// machine weighs on both alike.
void BM_ManagerAgainstPoolPaired(benchmark::State &state)
{
    Sides sides;
    double managerTotal = 0;
    double poolTotal = 0;
    bool managerFirst = true;
    for (auto _ : state) {
        double manager = 0;
        double pool = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == managerFirst)
                manager = runManager(sides.mgr, sides.params);
            else
                pool = runPool(&sides.pool);
        }
        managerFirst = !managerFirst;
        managerTotal += manager;
        poolTotal += pool;
        state.SetIterationTime(manager + pool);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["manager_us_per_job"] = managerTotal * 1e6 / n / kJobs;
    state.counters["pool_us_per_job"] = poolTotal * 1e6 / n / kJobs;
    state.counters["ratio"] = poolTotal > 0 ? managerTotal / poolTotal : 0;
    if (sides.callbacks.load() != int64_t(state.iterations()) * kJobs)
        state.SkipWithError("a job ended without its callback");
}
BENCHMARK(BM_ManagerAgainstPoolPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    const double ratio = reporter.counter("BM_ManagerAgainstPoolPaired", "ratio");
    if (ratio > 0) {
        std::printf("\n%d trivial jobs on %d workers: task manager %.3f us per job, QThreadPool %.3f us per job, "
                    "ratio %.2fx (target <= %.1fx: %s)\n",
                    kJobs, kWorkers, reporter.counter("BM_ManagerAgainstPoolPaired", "manager_us_per_job"),
                    reporter.counter("BM_ManagerAgainstPoolPaired", "pool_us_per_job"), ratio, kTargetRatio,
                    ratio <= kTargetRatio ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
