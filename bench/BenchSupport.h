#pragma once

// Helpers of the benchmarks that time our code against a command-line tool:
// whether the tool is installed, one timed run of it, and the paired loop
// that runs both sides in turns.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

// Seconds since start.
inline double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether tool is on the PATH.
inline bool haveTool(const char *tool)
{
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// The seconds a shell command takes (its output dropped); -1 when it fails.
inline double runTool(const std::string &command)
{
    const auto start = Clock::now();
    if (std::system((command + " > /dev/null 2>&1").c_str()) != 0)
        return -1;
    return seconds(start);
}

// One pair per iteration: ours() and tool() each return their seconds
// (ours() a negative number, tool() zero or less when the run failed), in
// alternating order so that other load on the machine weighs on both alike.
// The counters ours_ms, tool_ms and ratio are what PairReporter reports.
template <typename Ours, typename Tool>
void pairWithTool(benchmark::State &state, Ours ours, Tool tool)
{
    double oursTotal = 0;
    double toolTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double mine = 0;
        double theirs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst)
                mine = ours();
            else
                theirs = tool();
        }
        if (mine < 0 || theirs <= 0) {
            state.SkipWithError("a run failed");
            return;
        }
        oursFirst = !oursFirst;
        oursTotal += mine;
        toolTotal += theirs;
        state.SetIterationTime(mine + theirs);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = oursTotal * 1e3 / n;
    state.counters["tool_ms"] = toolTotal * 1e3 / n;
    state.counters["ratio"] = toolTotal > 0 ? oursTotal / toolTotal : 0;
}

} // namespace bench
