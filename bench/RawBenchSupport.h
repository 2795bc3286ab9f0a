#pragma once

// Helpers of the raw decoder benchmarks that decode synthetic files from
// tmpfs and set them against LibRaw writing the same file's raw data
// unprocessed to a 16-bit TIFF (unprocessed_raw -T of package libraw-bin).

#include "bench/BenchSupport.h"

#include "rawengine/decoders/DecoderCommon.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace bench {

inline int allThreads()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

inline void writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Removes a benchmark's file and the TIFF LibRaw wrote beside it.
inline void removeWithTiff(const std::string &path)
{
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".tiff");
}

inline void decodeRaw(const RawSpeed::FileMap &file)
{
    RawSpeed::RawParser parser(&file);
    std::unique_ptr<RawSpeed::RawDecoder> decoder = parser.makeDecoder();
    RawSpeed::RawImage img = decoder->decodeRaw();
    benchmark::DoNotOptimize(img->getData(0, 0));
}

// Reads the file whole from tmpfs and decodes it, as the engine does; its
// seconds.
inline double readAndDecodeRaw(const std::string &path)
{
    const auto start = Clock::now();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = uint32_t(in.tellg());
    in.seekg(0);
    RawSpeed::FileMap file(size);
    in.read(reinterpret_cast<char *>(file.writableData()), std::streamsize(size));
    decodeRaw(file);
    return seconds(start);
}

// Whether LibRaw wrote the TIFF (it exits with 0 for some files it cannot
// unpack).
inline bool unprocessedRawToTiff(const std::string &path)
{
    const std::string out = path + ".tiff";
    std::filesystem::remove(out);
    const int rc = std::system(("unprocessed_raw -T " + path + " >/dev/null 2>&1").c_str());
    return rc == 0 && std::filesystem::exists(out);
}

// Decoding alone (the file in memory) at state.range(1) threads (0: all);
// counters MP/s and threads.
inline void decodeRawInMemory(benchmark::State &state, const std::vector<uint8_t> &bytes, double megapixels)
{
    RawSpeed::FileMap file(uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), file.writableData());
    const int threads = state.range(1) ? int(state.range(1)) : allThreads();
    const int saved = RawSpeed::rawDecoderThreadCount.exchange(threads);
    for (auto _ : state)
        decodeRaw(file);
    RawSpeed::rawDecoderThreadCount = saved;
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * megapixels, benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
}

// Ours at all threads, the file read included, against LibRaw on the same
// file in turns; counters ours_ms, tool_ms and ratio for PairReporter. A
// file LibRaw refuses skips the benchmark.
inline void rawAgainstLibRaw(benchmark::State &state, const std::string &path)
{
    if (!haveTool("unprocessed_raw")) {
        state.SkipWithError("unprocessed_raw (libraw-bin) missing");
        return;
    }
    if (!unprocessedRawToTiff(path)) {
        state.SkipWithError("LibRaw refused the file");
        return;
    }
    const int saved = RawSpeed::rawDecoderThreadCount.exchange(allThreads());
    double ours = 0, tool = 0;
    for (auto _ : state) {
        const double a = readAndDecodeRaw(path);
        const auto start = Clock::now();
        unprocessedRawToTiff(path);
        const double b = seconds(start);
        ours += a;
        tool += b;
        state.SetIterationTime(a + b);
    }
    RawSpeed::rawDecoderThreadCount = saved;
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["tool_ms"] = tool / n * 1000;
    state.counters["ratio"] = tool > 0 ? ours / tool : 0;
}

} // namespace bench
