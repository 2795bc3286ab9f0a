#pragma once

// A console reporter for benchmarks that set our code against an outside
// implementation in the same run: it prints the usual table and keeps each
// benchmark's counters, so that main() can print the ratio afterwards.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

// The console table; keeps the counters of every benchmark (the median
// over repetitions when there are several) for the summary at the end.
class PairReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, as the library's own reporter does.
    PairReporter()
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                mCounters[run.run_name.function_name] = run.counters;
        }
    }

    // Counter name of benchmark; 0 when it did not run.
    double counter(const std::string &benchmark, const std::string &name) const
    {
        const auto it = mCounters.find(benchmark);
        if (it == mCounters.end())
            return 0;
        const auto c = it->second.find(name);
        return c == it->second.end() ? 0 : c->second.value;
    }

private:
    std::map<std::string, benchmark::UserCounters> mCounters;
};

// The start of a comparing benchmark's main(): runs the benchmarks the
// command line selects through reporter. False when the command line holds
// an argument the library does not know (main() then returns 1).
inline bool runPairedBenchmarks(int *argc, char **argv, PairReporter &reporter)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}

// A benchmark made with pairWithTool (counters ours_ms, tool_ms, ratio),
// what it compares and the highest ratio it may reach.
struct PairTarget {
    const char *benchmark;
    const char *what;
    double target;
};

// One line a pair that ran: both times, the ratio and whether it met its
// target.
inline void printPairTargets(const PairReporter &reporter, std::initializer_list<PairTarget> pairs)
{
    std::printf("\n");
    for (const PairTarget &pair : pairs) {
        const double ratio = reporter.counter(pair.benchmark, "ratio");
        if (ratio > 0)
            std::printf("%s: ours %.1f ms, tool %.1f ms, ratio %.2fx (target <= %.1fx: %s)\n", pair.what,
                        reporter.counter(pair.benchmark, "ours_ms"), reporter.counter(pair.benchmark, "tool_ms"), ratio,
                        pair.target, ratio <= pair.target ? "met" : "MISSED");
    }
}

// The whole main() of a comparing benchmark: runs the benchmarks the
// command line selects, prints a line a pair, then calls after (lines of
// its own from the counters, clean-up). 1 for an argument the library does
// not know.
inline int runPairedMain(int argc, char **argv, std::initializer_list<PairTarget> pairs,
                         const std::function<void(const PairReporter &)> &after = {})
{
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    printPairTargets(reporter, pairs);
    if (after)
        after(reporter);
    benchmark::Shutdown();
    return 0;
}
