// The document exporter end to end (build from an unedited 24-megapixel
// 16-bit single-layer stack document, output profile, write, catalog
// update skipped without a catalog) against command-line tools writing
// the same pixels, in the same run: JPEG quality 90 against
// `vips copy in out.jpg[Q=90]` (at most 1.5x), and a 16-bit LZW TIFF
// against `tiffcp -c lzw` (at most 1.5x). The tools read an uncompressed
// file of the photo (PPM for vips, 16-bit TIFF for tiffcp); their times
// are the run on the photo minus the run on a tiny file of the same kind,
// which removes starting the process. A missing tool skips its comparison.

#include "bench/BenchDocSupport.h"
#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"
#include "export/document/ZNCoreDocExportParams.h"
#include "export/document/ZNCoreDocExporter.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatType.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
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

using bench::save;
using bench::writePpm;

// The photo at 6000 x 4000 as a one-layer stack document of 16-bit pixels,
// and the tools' inputs, big and tiny.
struct Fixture {
    QString folder = QDir::tempPath() + QStringLiteral("/hd-doc-export-bench");
    ZNRef<PCStackDocCtrlr> doc;

    QString path(const char *name) const { return folder + QLatin1Char('/') + QLatin1String(name); }

    Fixture()
    {
        QDir().mkpath(folder);
        PCModel::registerClasses();
        ZNCorePixelCreator::sharedInstance()->startup();
        ZNImageRef big = bench::photoAt(kCameraJpeg, 6000, 4000);
        if (!big)
            return;
        ZNImageRef wide = nullptr;
        ZNImageConvertToDepth(big, 16, &wide);
        doc = ZNRef<PCStackDocCtrlr>(new PCStackDocCtrlr);
        if (doc->setLayerPixels(0, wide, 1) != 0)
            doc = {};
        writePpm(big, path("photo.ppm"));
        save(wide, path("photo16.tif"), kZNImageFormatTypeTIFF);
        ZNImageRelease(wide);
        ZNImageRelease(big);

        ZNImageRef tiny = bench::tinyImage();
        ZNImageRef tiny16 = nullptr;
        ZNImageConvertToDepth(tiny, 16, &tiny16);
        writePpm(tiny, path("tiny.ppm"));
        save(tiny16, path("tiny16.tif"), kZNImageFormatTypeTIFF);
        ZNImageRelease(tiny);
        ZNImageRelease(tiny16);
    }
    ~Fixture() { QDir(folder).removeRecursively(); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// One export through the exporter against the tool's net time, in turns.
void pair(benchmark::State &state, const char *tool, const char *package, int fileType, int compressType,
          const char *name, const std::string &toolRun, const std::string &toolTiny)
{
    Fixture &f = fixture();
    if (!f.doc || !haveTool(tool)) {
        state.SkipWithError((std::string("no test photo or no ") + tool + " (package " + package + ")").c_str());
        return;
    }
    int code = 0;
    bench::pairWithTool(
        state,
        [&] {
            ZNCoreDocExportParams params;
            params.fileType = fileType;
            params.jpegQuality = 90;
            params.compressType = compressType;
            params.path = ZNQtPath(f.path(name));
            const auto start = Clock::now();
            const ZNRef<ZNCoreDocExporter> exporter(new ZNCoreDocExporter);
            code = exporter->exportDoc(f.doc.get(), &params, nullptr);
            return code == 0 ? seconds(start) : -1.0;
        },
        [&] { return runTool(toolRun) - runTool(toolTiny); });
    if (code != 0)
        std::fprintf(stderr, "%s: our export failed with %d\n", tool, code);
}

void BM_JpegExportAgainstVips(benchmark::State &state)
{
    const Fixture &f = fixture();
    pair(state, "vips", "libvips-tools", kZNImageFormatTypeJPEG, 0, "ours.jpg",
         "vips copy " + quote(f.path("photo.ppm")) + " " + quote(f.path("theirs.jpg") + "[Q=90]"),
         "vips copy " + quote(f.path("tiny.ppm")) + " " + quote(f.path("tiny.jpg") + "[Q=90]"));
}
BENCHMARK(BM_JpegExportAgainstVips)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_TiffExportAgainstTiffcp(benchmark::State &state)
{
    const Fixture &f = fixture();
    pair(state, "tiffcp", "libtiff-tools", kZNImageFormatTypeTIFF, kZNImageFormatCompressLZW, "ours.tif",
         "tiffcp -c lzw " + quote(f.path("photo16.tif")) + " " + quote(f.path("theirs.tif")),
         "tiffcp -c lzw " + quote(f.path("tiny16.tif")) + " " + quote(f.path("tiny-copy.tif")));
}
BENCHMARK(BM_TiffExportAgainstTiffcp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runPairedMain(argc, argv, {
        {"BM_JpegExportAgainstVips", "24 MP 16-bit stack document exported to JPEG Q90 against vips copy", 1.5},
        {"BM_TiffExportAgainstTiffcp", "24 MP 16-bit stack document exported to 16-bit LZW TIFF against tiffcp", 1.5},
    });
}
