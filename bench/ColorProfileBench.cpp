// Converting a camera-sized 16-bit photo from the working space (ProPhoto
// primaries, gamma 2.2) to sRGB, as every export does, against libvips's
// icc_transform of the same pixels between the same two profiles. The
// conversion is meant to be no slower than vips; the ratio (our time /
// vips's, from the paired benchmark) is printed after the table.
//
// How vips is timed. vips is a separate program, so its process start,
// library set-up, file loading and saving would all count against it if it
// were timed from outside. Instead:
//  - the pixels go to vips once, before timing, as its own uncompressed
//    format (.v), which it maps into memory rather than decoding;
//  - each run uses vips's --vips-progress report, whose "done in" figure is
//    the time of computing the output image and writing it to disk: process
//    start, option parsing and opening the files are outside it;
//  - what remains of the file I/O (reading the mapped input, writing the
//    output) is measured by a `vips copy` of the same input to the same kind
//    of output, run alternately with the transform, and subtracted.
// What is left is the transform's compute time on vips's thread pool (one
// thread per processor by default, as ours). Building the Little CMS
// transform (a few milliseconds) stays inside vips's figure, while ours is
// cached after the first iteration; both use relative colorimetric with
// black-point compensation. The temporary files live in /dev/shm when it
// exists so that disk speed adds as little noise as possible.
//
// After the ratio comes the largest difference between the two results: 0
// means both ran the same Little CMS pipeline; vips always takes the
// engine's optimised (precalculated) pipeline, so a difference tells that
// ours computes the transform another way, and the time is then the price
// of that.

#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr double kTargetRatio = 1.0;
const ZNRect kRect{0, 0, kWidth, kHeight};

// The 24-megapixel 16-bit RGB source, made once: gradients over the whole
// range with noise on top, so that no part of the work sees flat data.
ZNImageRef sourceImage()
{
    static ZNImageRef image = bench::noisyGradientImage(kWidth, kHeight, 16, 7);
    return image;
}

// Our result, kept for comparing with vips's.
ZNImageRef targetImage()
{
    static ZNImageRef image = [] {
        ZNImageRef made = nullptr;
        ZNImageCreateWithParams2(kRect, 16, 3, kZNImageModelRGB, &made);
        return made;
    }();
    return image;
}

struct Profiles {
    ZNColorProfileRef workingSpace = ZNColorProfileCreateStandard(kZNColorProfileStandardProPhoto22);
    ZNColorProfileRef sRGB = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
};
const Profiles &profiles()
{
    static const Profiles p;
    return p;
}

void BM_ZNColorProfileConvertProfile2(benchmark::State &state)
{
    const Profiles &p = profiles();
    for (auto _ : state) {
        const int rc = ZNColorProfileConvertProfile2(p.workingSpace, p.sRGB, sourceImage(), targetImage(), kRect, 0,
                                                     kZNColorProfileIntentDefault);
        if (rc != 0) {
            state.SkipWithError(("ZNColorProfileConvertProfile2 failed: " + std::to_string(rc)).c_str());
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_ZNColorProfileConvertProfile2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// --- vips -------------------------------------------------------------------

std::string quoted(const std::filesystem::path &path) { return "'" + path.string() + "'"; }

bool writeFile(const std::filesystem::path &path, const void *bytes, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char *>(bytes), std::streamsize(size));
    return bool(out);
}

bool writeProfile(ZNColorProfileRef profile, const std::filesystem::path &path)
{
    CFDataRef icc = ZNColorProfileCopyICCData(profile);
    if (!icc)
        return false;
    const bool ok = writeFile(path, CFDataGetBytePtr(icc), size_t(CFDataGetLength(icc)));
    CFRelease(icc);
    return ok;
}

// The work folder with the two profiles and the source pixels in vips's own
// format; empty when it could not be made.
class VipsFiles
{
public:
    VipsFiles()
    {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "hd-colorbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        mDir = pattern;
        if (!writeProfile(profiles().workingSpace, mDir / "pp22.icc") || !writeProfile(profiles().sRGB, mDir / "srgb.icc"))
            return;
        // 16-bit binary PPM (big-endian samples), turned into a .v by vips.
        const std::filesystem::path ppm = mDir / "in.ppm";
        {
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << kWidth << ' ' << kHeight << "\n65535\n";
            std::vector<uint16_t> row(size_t(kWidth) * 3);
            std::vector<unsigned char> bytes(row.size() * 2);
            for (int32_t y = 0; y < kHeight; ++y) {
                ZNImageRead2(sourceImage(), ZNRect{0, y, kWidth, 1}, 0, -1, row.data(), -1, 0);
                for (size_t i = 0; i < row.size(); ++i) {
                    bytes[2 * i] = static_cast<unsigned char>(row[i] >> 8);
                    bytes[2 * i + 1] = static_cast<unsigned char>(row[i] & 0xFF);
                }
                out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
            }
            if (!out)
                return;
        }
        const std::string convert = "vips copy " + quoted(ppm) + " " + quoted(input()) + " >/dev/null 2>&1";
        if (std::system(convert.c_str()) != 0)
            return;
        std::filesystem::remove(ppm);
        mReady = true;
    }
    ~VipsFiles()
    {
        std::error_code ignored;
        if (!mDir.empty())
            std::filesystem::remove_all(mDir, ignored);
    }

    bool ready() const { return mReady; }
    std::filesystem::path input() const { return mDir / "in.v"; }
    std::filesystem::path output() const { return mDir / "out.v"; }
    std::filesystem::path log() const { return mDir / "vips.log"; }
    std::string transformCommand() const
    {
        return "vips icc_transform " + quoted(input()) + " " + quoted(output()) + " " + quoted(mDir / "srgb.icc")
            + " --input-profile " + quoted(mDir / "pp22.icc")
            + " --intent relative --black-point-compensation --depth 16";
    }
    std::string copyCommand() const { return "vips copy " + quoted(input()) + " " + quoted(output()); }

private:
    std::filesystem::path mDir;
    bool mReady = false;
};

VipsFiles &vipsFiles()
{
    static VipsFiles files;
    return files;
}

// Runs a vips command with its progress report and gives the "done in"
// seconds it prints; negative when the command fails or prints none.
double vipsComputeSeconds(const std::string &command)
{
    VipsFiles &files = vipsFiles();
    std::error_code ignored;
    std::filesystem::remove(files.output(), ignored);
    const std::string line = command + " --vips-progress >" + quoted(files.log()) + " 2>&1";
    if (std::system(line.c_str()) != 0)
        return -1;
    std::ifstream in(files.log(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.rfind("done in ");
    if (at == std::string::npos)
        return -1;
    return std::strtod(text.c_str() + at + 8, nullptr);
}

// vips against our conversion, measured in the same iterations (in a
// rotating order) so that both see the same machine: other work on it moves
// separate figures by more than the difference between them. The row's time
// is vips's (I/O subtracted); the ratio printed at the end comes from here.
void BM_AgainstVipsIccTransform(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    VipsFiles &files = vipsFiles();
    if (!files.ready()) {
        state.SkipWithError("could not prepare the vips input");
        return;
    }
    const Profiles &p = profiles();
    double oursTotal = 0;
    double transformTotal = 0;
    double copyTotal = 0;
    double netTotal = 0;
    int turn = 0;
    for (auto _ : state) {
        double ours = -1;
        double copy = -1;
        double transform = -1;
        for (int step = 0; step < 3; ++step) {
            switch ((turn + step) % 3) {
            case 0: {
                const auto start = Clock::now();
                if (ZNColorProfileConvertProfile2(p.workingSpace, p.sRGB, sourceImage(), targetImage(), kRect, 0,
                                                  kZNColorProfileIntentDefault)
                    == 0)
                    ours = std::chrono::duration<double>(Clock::now() - start).count();
                break;
            }
            case 1: copy = vipsComputeSeconds(files.copyCommand()); break;
            default: transform = vipsComputeSeconds(files.transformCommand()); break;
            }
        }
        ++turn;
        if (ours < 0 || copy < 0 || transform < 0) {
            state.SkipWithError(ours < 0 ? "ZNColorProfileConvertProfile2 failed" : "vips failed");
            break;
        }
        const double net = std::max(transform - copy, 1e-6);
        oursTotal += ours;
        transformTotal += transform;
        copyTotal += copy;
        netTotal += net;
        state.SetIterationTime(net);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = oursTotal * 1e3 / n;
    state.counters["vips_ms"] = netTotal * 1e3 / n;
    state.counters["vips_run_ms"] = transformTotal * 1e3 / n;
    state.counters["vips_copy_ms"] = copyTotal * 1e3 / n;
    state.counters["ratio"] = netTotal > 0 ? oursTotal / netTotal : 0;
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// The largest difference between our result and vips's (its output is a .v
// file: a 64-byte header, then the samples in this machine's byte order);
// negative when vips's result cannot be had.
int largestDifferenceFromVips()
{
    if (!vipsFiles().ready() || vipsComputeSeconds(vipsFiles().transformCommand()) < 0)
        return -1;
    std::ifstream in(vipsFiles().output(), std::ios::binary);
    if (!in)
        return -1;
    in.seekg(64);
    std::vector<uint16_t> theirs(size_t(kWidth) * kHeight * 3);
    in.read(reinterpret_cast<char *>(theirs.data()), std::streamsize(theirs.size() * 2));
    if (!in)
        return -1;
    std::vector<uint16_t> ours(theirs.size());
    ZNImageRead2(targetImage(), kRect, 0, -1, ours.data(), -1, 0);
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
    return worst;
}
} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (ZNColorProfileInitialize(nullptr) != 0) {
        std::fprintf(stderr, "colour profiles could not be set up\n");
        return 1;
    }
    const bool haveVips = std::system("command -v vips >/dev/null 2>&1") == 0;
    if (haveVips) {
        benchmark::RegisterBenchmark("BM_AgainstVipsIccTransform", BM_AgainstVipsIccTransform)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(9);
    }

    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const char *const pair = "BM_AgainstVipsIccTransform";
    const double ratio = reporter.counter(pair, "ratio");
    if (!haveVips) {
        std::printf("\nvips is not installed: the comparison with vips icc_transform is skipped.\n");
    } else if (ratio > 0) {
        std::printf("\n%dx%d 16-bit RGB, pp22 -> sRGB, all threads: ZNColorProfileConvertProfile2 %.2f ms, "
                    "vips icc_transform %.2f ms (I/O subtracted), ratio %.3fx (target <= %.1fx: %s)\n",
                    kWidth, kHeight, reporter.counter(pair, "ours_ms"), reporter.counter(pair, "vips_ms"), ratio,
                    kTargetRatio, ratio <= kTargetRatio ? "met" : "MISSED");
        const int worst = largestDifferenceFromVips();
        if (worst >= 0)
            std::printf("largest difference from vips's result: %d of 65535\n", worst);
    }
    benchmark::Shutdown();
    ZNImageRelease(sourceImage());
    ZNImageRelease(targetImage());
    ZNColorProfileRelease(profiles().workingSpace);
    ZNColorProfileRelease(profiles().sRGB);
    return 0;
}
