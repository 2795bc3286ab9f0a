#pragma once

// Helpers of the benchmarks that time our code against a command-line tool:
// whether the tool is installed, one timed run of it, the paired loop that
// runs both sides in turns, and the synthetic photo both sides work on.

#include "platform/core/ZNImage.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// A path for the shell, in single quotes (bench folders hold no quotes).
inline std::string quote(const QString &path)
{
    return "'" + path.toStdString() + "'";
}

// Fills a settings store that the service made (and closed) through the
// sqlite3 shell in one script, then keeps a copy of it (outCopy) for the
// shell's side of the pairs and an empty script (outEmptyScript) that times
// the shell's own start-up. False when the shell failed.
inline bool fillStoreThroughShell(const QString &folder, const QString &db, const QByteArray &sql, QString *outCopy,
                                  QString *outEmptyScript)
{
    const QString fill = QDir(folder).filePath(QStringLiteral("fill.sql"));
    QFile script(fill);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(sql);
    script.close();
    if (runTool("sqlite3 " + quote(db) + " < " + quote(fill)) < 0)
        return false;
    *outCopy = QDir(folder).filePath(QStringLiteral("copy.db"));
    QFile::copy(db, *outCopy);
    *outEmptyScript = QDir(folder).filePath(QStringLiteral("empty.sql"));
    QFile(*outEmptyScript).open(QIODevice::WriteOnly);
    return true;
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

// A new RGB image (one reference) of depth 8 or 16: gradients over the
// whole range across, down and diagonally, with noise on top, so that no
// side of a comparison works on flat or repeating data.
inline ZNImageRef noisyGradientImage(int32_t width, int32_t height, int depth, uint32_t seed)
{
    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(ZNRect{0, 0, width, height}, depth, 3, kZNImageModelRGB, &image) != 0)
        return nullptr;
    const bool wide = depth == 16;
    const int top = wide ? 65535 : 255;
    const int spread = wide ? 512 : 8;
    const int shift = wide ? 22 : 28;
    auto sample = [top](int64_t v) { return std::clamp(int(v), 0, top); };
    std::vector<uint16_t> row16(wide ? size_t(width) * 3 : 0);
    std::vector<uint8_t> row8(wide ? 0 : size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> shift) - spread;
            const int values[3] = {sample(int64_t(x) * top / width + noise), sample(int64_t(y) * top / height + noise),
                                   sample(int64_t(x + y) * 37 % (top + 1) + noise)};
            for (int c = 0; c < 3; ++c) {
                if (wide)
                    row16[size_t(x) * 3 + c] = uint16_t(values[c]);
                else
                    row8[size_t(x) * 3 + c] = uint8_t(values[c]);
            }
        }
        ZNImageWrite2(image, ZNRect{0, y, width, 1}, 0, -1, wide ? static_cast<void *>(row16.data()) : row8.data(), -1,
                      0);
    }
    return image;
}

} // namespace bench
