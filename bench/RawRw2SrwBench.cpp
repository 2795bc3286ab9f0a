// Synthetic 24 MP Panasonic (RW2) and Samsung (SRW) files of every coding,
// made by the tests' encoders, decoded at 1 and at all threads (MP/s), and
// set against LibRaw writing the same file's raw mosaic unprocessed to a
// 16-bit TIFF (unprocessed_raw -T of package libraw-bin: what dcraw_emu
// -D -4 -T writes, an option Debian's dcraw_emu lacks) where LibRaw reads
// the file. Target: at most 1.0x LibRaw's time. The files live on tmpfs
// while the benchmark runs. LibRaw reads the SRW strip and line-table
// files; it refuses the synthetic RW2 files and the 32772 and 32773 SRW
// files (their pairs are skipped and say so).

#include "bench/PairReporter.h"
#include "bench/RawBenchSupport.h"

#include "rawengine/tests/PanaSamsungEncoders.h"

#include <map>

using namespace RawSpeed;
using namespace codingtest;

namespace {

constexpr double kTargetRatio = 1.0;
constexpr uint32_t kWidth = 6016, kHeight = 4000;

struct Coding {
    const char *name;
    bool rw2;
    Rw2Coding rw2Coding;
    SrwCoding srwCoding;
};

const Coding kCodings[] = {
    {"rw2-classic", true, Rw2Coding::Classic, {}},       {"rw2-packed12", true, Rw2Coding::Packed12, {}},
    {"rw2-packed14", true, Rw2Coding::Packed14, {}},     {"rw2-format6-12", true, Rw2Coding::Format6_12, {}},
    {"rw2-format6-14", true, Rw2Coding::Format6_14, {}}, {"rw2-format8", true, Rw2Coding::Format8, {}},
    {"srw-uncompressed", false, {}, SrwCoding::Uncompressed12Msb},
    {"srw-32770", false, {}, SrwCoding::Lines32770},     {"srw-32772", false, {}, SrwCoding::Coded32772},
    {"srw-32773", false, {}, SrwCoding::Motion32773},
};
constexpr int kCodingCount = int(sizeof(kCodings) / sizeof(kCodings[0]));

std::string pathOf(int coding)
{
    return std::string("/dev/shm/hushdesk-rawrw2srwbench-") + kCodings[coding].name +
           (kCodings[coding].rw2 ? ".rw2" : ".srw");
}

// The file of a coding, built once and kept on tmpfs.
const std::vector<uint8_t> &fileOf(int coding)
{
    static std::map<int, std::vector<uint8_t>> files;
    if (auto it = files.find(coding); it != files.end())
        return it->second;
    static const Pixels pattern = testPattern(kWidth, kHeight);
    std::vector<uint8_t> bytes;
    const Coding &c = kCodings[coding];
    if (c.rw2) {
        Rw2Spec s;
        s.coding = c.rw2Coding;
        s.pixels = pattern;
        bytes = buildRw2(s).bytes;
    } else {
        SrwSpec s;
        s.coding = c.srwCoding;
        s.pixels = pattern;
        bytes = buildSrw(s);
    }
    bench::writeFile(pathOf(coding), bytes);
    return files.emplace(coding, std::move(bytes)).first->second;
}

// Decoding alone (the file in memory), at state.range(1) threads (0: all).
// Only the classic and format-6 codings use threads.
void BM_Decode(benchmark::State &state)
{
    const int coding = int(state.range(0));
    bench::decodeRawInMemory(state, fileOf(coding), double(kWidth) * kHeight / 1e6);
    state.SetLabel(kCodings[coding].name);
}
BENCHMARK(BM_Decode)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kCodingCount - 1, 1), {1, 0}})
    ->ArgNames({"coding", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// Ours at all threads, file read included, against LibRaw on the same
// file.
void againstLibRaw(benchmark::State &state, int coding)
{
    fileOf(coding);
    bench::rawAgainstLibRaw(state, pathOf(coding));
}
} // namespace

int main(int argc, char **argv)
{
    // One comparing benchmark per coding, so that each keeps its counters.
    std::vector<std::string> names;
    for (int c = 0; c < kCodingCount; ++c) {
        names.push_back(std::string("BM_AgainstLibRaw_") + kCodings[c].name);
        benchmark::RegisterBenchmark(names.back().c_str(), [c](benchmark::State &st) { againstLibRaw(st, c); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    for (int c = 0; c < kCodingCount; ++c)
        bench::removeWithTiff(pathOf(c));
    for (int c = 0; c < kCodingCount; ++c) {
        const std::string what = std::string("24 MP ") + kCodings[c].name + " vs LibRaw's unprocessed mosaic to TIFF";
        printPairTargets(reporter, {{names[size_t(c)].c_str(), what.c_str(), kTargetRatio}});
        if (reporter.counter(names[size_t(c)], "ratio") <= 0)
            std::printf("24 MP %s: LibRaw refused the file (or the comparison did not run)\n", kCodings[c].name);
    }
    return 0;
}
