// Synthetic Sigma X3F files of 15 MP (4736 x 3168, formats 6, 30 and 35)
// and a 50 MP Hasselblad 3FR (8176 x 6132, one strip in Hasselblad's
// lossless-JPEG coding, which LibRaw reads to the same samples as we do),
// written by the tests' encoders, decoded by our decoders at 1 and at all
// threads (MP/s). Each file is also set against LibRaw writing the same
// file's raw data unprocessed to a 16-bit TIFF (unprocessed_raw -T of
// package libraw-bin: what dcraw_emu -D -4 -T writes, an option Debian's
// dcraw_emu lacks), both working in a tmpfs folder, in turns within each
// iteration; target at most 1.0x. A file LibRaw refuses (it writes no TIFF)
// is reported as skipped: Debian's LibRaw has no X3F support.

#include "bench/PairReporter.h"
#include "bench/RawBenchSupport.h"

#include "rawengine/tests/X3fBuilder.h"

#include <map>

using namespace RawSpeed;

namespace {

constexpr double kTargetRatio = 1.0;
constexpr uint32_t kX3fW = 4736, kX3fH = 3168;
constexpr uint32_t k3frW = 8176, k3frH = 6132;

std::string tmpPath(const std::string &name) { return "/dev/shm/hushdesk-rawx3fbench-" + name; }

std::string pathOf(uint32_t format)
{
    return tmpPath(format == 0 ? "file.3fr" : "f" + std::to_string(format) + ".x3f");
}

// The file of a format (0: the 3FR), built once and kept on tmpfs.
const std::vector<uint8_t> &fileOf(uint32_t format)
{
    static std::map<uint32_t, std::vector<uint8_t>> files;
    auto it = files.find(format);
    if (it != files.end())
        return it->second;
    std::vector<uint8_t> bytes;
    if (format == 0) {
        std::vector<uint16_t> samples(size_t(k3frW) * k3frH);
        for (uint32_t y = 0; y < k3frH; ++y)
            for (uint32_t x = 0; x < k3frW; ++x)
                samples[size_t(y) * k3frW + x] = x3ftest::threefrSample(x, y);
        bytes = x3ftest::syntheticThreefr(k3frW, k3frH, samples).bytes;
    } else {
        bytes = x3ftest::syntheticX3f(format, kX3fW, kX3fH);
    }
    bench::writeFile(pathOf(format), bytes);
    return files.emplace(format, std::move(bytes)).first->second;
}

// Decoding alone (the file in memory), at state.range(1) threads (0: all).
void BM_Decode(benchmark::State &state)
{
    const uint32_t format = uint32_t(state.range(0));
    const double mp = format == 0 ? double(k3frW) * k3frH / 1e6 : double(kX3fW) * kX3fH / 1e6;
    bench::decodeRawInMemory(state, fileOf(format), mp);
}
BENCHMARK(BM_Decode)
    ->ArgsProduct({{6, 30, 35, 0}, {1, 0}})
    ->ArgNames({"format", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);

// Ours at all threads against LibRaw on the same file.
void againstLibRaw(benchmark::State &state, uint32_t format)
{
    fileOf(format);
    bench::rawAgainstLibRaw(state, pathOf(format));
}
void BM_X3f6AgainstLibRaw(benchmark::State &state) { againstLibRaw(state, 6); }
void BM_X3f30AgainstLibRaw(benchmark::State &state) { againstLibRaw(state, 30); }
void BM_X3f35AgainstLibRaw(benchmark::State &state) { againstLibRaw(state, 35); }
void BM_3frAgainstLibRaw(benchmark::State &state) { againstLibRaw(state, 0); }
BENCHMARK(BM_X3f6AgainstLibRaw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_X3f30AgainstLibRaw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_X3f35AgainstLibRaw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_3frAgainstLibRaw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runPairedMain(argc, argv,
                         {{"BM_X3f6AgainstLibRaw", "15 MP X3F format 6 vs LibRaw unprocessed to TIFF", kTargetRatio},
                          {"BM_X3f30AgainstLibRaw", "15 MP X3F format 30 vs LibRaw unprocessed to TIFF", kTargetRatio},
                          {"BM_X3f35AgainstLibRaw", "15 MP X3F format 35 vs LibRaw unprocessed to TIFF", kTargetRatio},
                          {"BM_3frAgainstLibRaw", "50 MP 3FR vs LibRaw unprocessed to TIFF", kTargetRatio}},
                         [](const PairReporter &) {
                             for (uint32_t format : {6u, 30u, 35u, 0u})
                                 bench::removeWithTiff(pathOf(format));
                         });
}
