// Peak memory of decoding the Canon D30 CRW of the shared test data through
// the LibRaw-backed decoder (parser, camera check, decode, metadata). The
// file buffer, LibRaw's unpacked mosaic and our image should meet only
// during the copy: the added peak is reported against file + 2 x mosaic.
// Decode speed is measured end to end by the engine's decode benchmarks.

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawParser.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace RawSpeed;

namespace {

long statusKB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = field;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return 0;
}

void BM_CrwDecodePeakMemory(benchmark::State &state)
{
    std::ifstream in(std::string(HD_TESTDATA_DIR) + "/raw/canon_eos_d30.crw", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        state.SkipWithError("canon_eos_d30.crw missing");
        return;
    }
    double addedMB = 0, mosaicMB = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5"; // reset VmHWM to VmRSS
        const long base = statusKB("VmRSS:");
        {
            FileMap file(uint32_t(bytes.size()));
            std::copy(bytes.begin(), bytes.end(), file.writableData());
            RawParser parser(&file);
            auto decoder = parser.makeDecoder();
            decoder->verifySupport(nullptr);
            RawImage img = decoder->decodeImage();
            decoder->decodeMetadata(nullptr);
            mosaicMB = double(img->getUncroppedDim().area()) * 2 / 1048576.0;
            benchmark::DoNotOptimize(img->getData(0, 0));
        }
        addedMB = std::max(addedMB, double(statusKB("VmHWM:") - base) / 1024.0);
    }
    const double fileMB = double(bytes.size()) / 1048576.0;
    state.counters["file_MB"] = fileMB;
    state.counters["mosaic_MB"] = mosaicMB;
    state.counters["peak_added_MB"] = addedMB;
    state.counters["peak_vs_file+2mosaic"] = addedMB / (fileMB + 2 * mosaicMB);
}
BENCHMARK(BM_CrwDecodePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
