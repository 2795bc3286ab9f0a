// The CinemaDNG of the shared test data (two 12-bit lossless-JPEG tiles)
// decoded to its stage-2 image by the DNG decoder, set against LibRaw's
// LibRaw writing the same file's raw mosaic unprocessed to a 16-bit TIFF
// (unprocessed_raw -T of package libraw-bin: what dcraw_emu -D -4 -T writes,
// an option Debian's dcraw_emu lacks), both working in a tmpfs folder, in
// turns within each iteration. Target: at most 1.0x.
// A second benchmark reports the lossless-JPEG decoder's own speed (MP/s)
// on the file's tiles.

#include "bench/PairReporter.h"

#include "rawengine/decoders/DngDecoder.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/LJpegDecompressor.h"
#include "rawengine/decoders/TiffParser.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace RawSpeed;

namespace {

constexpr double kTargetRatio = 1.0;
const std::string kSource = std::string(HD_TESTDATA_DIR) + "/raw/blackmagic_pocket_cinema_camera_cfa.dng";
const std::string kTmp = "/dev/shm/hushdesk-rawdngbench.dng";

std::vector<char> readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads the file and decodes it, as the engine does.
double runOurs()
{
    const auto start = std::chrono::steady_clock::now();
    const std::vector<char> bytes = readAll(kTmp);
    FileMap file(uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), file.writableData());
    TiffParser parser(&file);
    std::unique_ptr<RawDecoder> decoder = parser.makeDecoder();
    RawImage img = decoder->decodeRaw();
    benchmark::DoNotOptimize(img->getData(0, 0));
    return seconds(start);
}

double runTool()
{
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(("unprocessed_raw -T " + kTmp + " >/dev/null 2>&1").c_str());
    benchmark::DoNotOptimize(rc);
    return seconds(start);
}

bool prepare(benchmark::State &state)
{
    if (!std::filesystem::exists(kSource)) {
        state.SkipWithError("test data missing");
        return false;
    }
    std::filesystem::copy_file(kSource, kTmp, std::filesystem::copy_options::overwrite_existing);
    return true;
}

void BM_CinemaDngAgainstLibRaw(benchmark::State &state)
{
    if (!prepare(state))
        return;
    if (std::system("command -v unprocessed_raw >/dev/null 2>&1") != 0) {
        state.SkipWithError("unprocessed_raw (libraw-bin) missing");
        return;
    }
    double ours = 0, tool = 0;
    for (auto _ : state) {
        const double a = runOurs();
        const double b = runTool();
        ours += a;
        tool += b;
        state.SetIterationTime(a + b);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["tool_ms"] = tool / n * 1000;
    state.counters["ratio"] = tool > 0 ? ours / tool : 0;
    std::filesystem::remove(kTmp + ".tiff");
}
BENCHMARK(BM_CinemaDngAgainstLibRaw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_LosslessJpegTiles(benchmark::State &state)
{
    if (!prepare(state))
        return;
    const std::vector<char> bytes = readAll(kTmp);
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
    // The file's two tiles (offsets and sizes from its IFD).
    const struct {
        uint32_t offset, size;
    } tiles[2] = {{9216, 988196}, {997412, 979014}};
    std::vector<uint16_t> out(size_t(976) * 1112);
    for (auto _ : state)
        for (const auto &t : tiles) {
            LJpegDecompressor dec(data + t.offset, t.size);
            dec.decode(out.data(), 976, 976, 1112);
            benchmark::DoNotOptimize(out.data());
        }
    state.counters["MP/s"] =
        benchmark::Counter(double(state.iterations()) * 1952 * 1112 / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LosslessJpegTiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    std::filesystem::remove(kTmp);
    std::filesystem::remove(kTmp + ".tiff");
    printPairTargets(reporter, {{"BM_CinemaDngAgainstLibRaw", "CinemaDNG to stage 2 vs LibRaw's unprocessed mosaic to TIFF",
                                 kTargetRatio}});
    return 0;
}
