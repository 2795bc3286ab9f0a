// The export writers against the command-line encoders of the same codec
// libraries, in the same run, on the same 24-megapixel photo (the shared
// 18 MP camera JPEG brought to 6000 x 4000) and the same settings: HEIC
// at quality 90 against `heif-enc -q 90` (at most 1.2x), JPEG XL at
// distance 1 and effort 7 against `cjxl -d 1 -e 7` (at most 1.2x), JPEG
// 2000 at ratio 5 on one thread against `opj_compress -r 5` (at most 1.2x),
// and the 16-bit linear DNG against `tiffcp` copying an uncompressed
// 16-bit TIFF of the same size (at most 1.5x). The tools read their input
// from files in the plainest RGB form they take (PPM, or PNG for
// heif-enc, which would take a JPEG's YCbCr as it is and skip the colour
// conversion that our RGB pixels need); their times are the run on the photo minus the run on a tiny
// file of the same kind (into a file of its own: replacing the large output
// would be counted), which removes starting the process. A tool that
// is missing skips its comparison with a message.

#include "bench/BenchDocSupport.h"
#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const QString kCameraJpeg = QStringLiteral(HD_TESTDATA_DIR "/photos/canon_eos_1300d_iso400_underexposed.jpg");

using bench::Clock;
using bench::haveTool;
using bench::quote;
using bench::runTool;
using bench::seconds;

using bench::docOf;
using bench::save;
using bench::writePpm;

// The photo at 24 MP in 8 and 16 bits, and the tools' inputs, big and tiny.
struct Fixture {
    QString folder = QDir::tempPath() + QStringLiteral("/hd-export-bench");
    ZNDocRef doc8 = nullptr;
    ZNDocRef doc16 = nullptr;

    QString path(const char *name) const { return folder + QLatin1Char('/') + QLatin1String(name); }

    Fixture()
    {
        QDir().mkpath(folder);
        ZNImageRef big = bench::photoAt(kCameraJpeg, 6000, 4000);
        if (!big)
            return;
        ZNImageRef wide = nullptr;
        ZNImageConvertToDepth(big, 16, &wide);
        doc8 = docOf(big);
        doc16 = docOf(wide);
        writePpm(big, path("photo.ppm"));
        save(doc8, path("photo.png"), kZNImageFormatTypePNG, 90, 0);
        save(doc16, path("photo16.tif"), kZNImageFormatTypeTIFF, 90, 0);
        ZNImageRelease(wide);
        ZNImageRelease(big);

        ZNImageRef tiny = bench::tinyImage();
        ZNImageRef tiny16 = nullptr;
        ZNImageConvertToDepth(tiny, 16, &tiny16);
        ZNDocRef tinyDoc = docOf(tiny);
        ZNDocRef tinyDoc16 = docOf(tiny16);
        writePpm(tiny, path("tiny.ppm"));
        save(tinyDoc, path("tiny.png"), kZNImageFormatTypePNG, 90, 0);
        save(tinyDoc16, path("tiny16.tif"), kZNImageFormatTypeTIFF, 90, 0);
        ZNDocRelease(tinyDoc);
        ZNDocRelease(tinyDoc16);
        ZNImageRelease(tiny);
        ZNImageRelease(tiny16);
    }
    ~Fixture()
    {
        ZNDocRelease(doc8);
        ZNDocRelease(doc16);
        QDir(folder).removeRecursively();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Ours against the tool's net time, in turns.
void pair(benchmark::State &state, const char *tool, const char *package, ZNDocRef doc, int type, int quality,
          int threads, const std::string &toolRun, const std::string &toolTiny)
{
    if (!doc || !haveTool(tool)) {
        state.SkipWithError((std::string("no test photo or no ") + tool + " (package " + package + ")").c_str());
        return;
    }
    const QString ours = fixture().path("ours");
    int code = 0;
    bench::pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            code = save(doc, ours, type, quality, threads);
            return code == 0 ? seconds(start) : -1.0;
        },
        [&] { return runTool(toolRun) - runTool(toolTiny); });
    if (code != 0)
        std::fprintf(stderr, "%s: our write failed with %d\n", tool, code);
}

void BM_HeicWriteAgainstHeifEnc(benchmark::State &state)
{
    const Fixture &f = fixture();
    const std::string out = quote(f.path("theirs.heic"));
    pair(state, "heif-enc", "libheif-examples", f.doc8, kZNImageFormatTypeHEIC, 90, 0,
         "heif-enc -q 90 -o " + out + " " + quote(f.path("photo.png")),
         "heif-enc -q 90 -o " + quote(f.path("tiny.heic")) + " " + quote(f.path("tiny.png")));
}
BENCHMARK(BM_HeicWriteAgainstHeifEnc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_JxlWriteAgainstCjxl(benchmark::State &state)
{
    const Fixture &f = fixture();
    const std::string out = quote(f.path("theirs.jxl"));
    pair(state, "cjxl", "libjxl-tools", f.doc8, kZNImageFormatTypeJPEGXL, 90, 0,
         "cjxl -d 1 -e 7 " + quote(f.path("photo.ppm")) + " " + out,
         "cjxl -d 1 -e 7 " + quote(f.path("tiny.ppm")) + " " + quote(f.path("tiny.jxl")));
}
BENCHMARK(BM_JxlWriteAgainstCjxl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_Jp2WriteAgainstOpjCompress(benchmark::State &state)
{
    const Fixture &f = fixture();
    const std::string out = quote(f.path("theirs.jp2"));
    // Quality 90 is ratio 5; both on one thread, six resolution levels.
    pair(state, "opj_compress", "libopenjp2-tools", f.doc8, kZNImageFormatTypeJPEG2000, 90, 1,
         "opj_compress -r 5 -n 6 -i " + quote(f.path("photo.ppm")) + " -o " + out,
         "opj_compress -r 5 -n 3 -i " + quote(f.path("tiny.ppm")) + " -o " + quote(f.path("tiny.jp2")));
}
BENCHMARK(BM_Jp2WriteAgainstOpjCompress)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_DngWriteAgainstTiffcp(benchmark::State &state)
{
    const Fixture &f = fixture();
    const std::string out = quote(f.path("theirs.tif"));
    pair(state, "tiffcp", "libtiff-tools", f.doc16, kZNImageFormatTypeDNG, 90, 0,
         "tiffcp -c none " + quote(f.path("photo16.tif")) + " " + out,
         "tiffcp -c none " + quote(f.path("tiny16.tif")) + " " + quote(f.path("tiny-copy.tif")));
}
BENCHMARK(BM_DngWriteAgainstTiffcp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return runPairedMain(argc, argv, {
        {"BM_HeicWriteAgainstHeifEnc", "24 MP HEIC write against heif-enc -q 90", 1.2},
        {"BM_JxlWriteAgainstCjxl", "24 MP JPEG XL write against cjxl -d 1 -e 7", 1.2},
        {"BM_Jp2WriteAgainstOpjCompress", "24 MP JPEG 2000 write against opj_compress -r 5", 1.2},
        {"BM_DngWriteAgainstTiffcp", "24 MP 16-bit linear DNG write against tiffcp", 1.5},
    });
}
