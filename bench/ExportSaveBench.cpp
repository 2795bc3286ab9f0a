// The export runner's save stage for one 24-megapixel photo as the render
// leaves it (16 bits per channel) to JPEG quality 90: metadata record,
// export data, options, encode into the temporary folder and the move into
// place (no catalog is running, so registering the file is left out and
// the stage ends with 1063 once the file is in place). Set against
// `cjpeg -quality 90` on the same pixels (an 8-bit PPM; package
// libjpeg-turbo-progs), in the same run, at most 1.3x. The tool's time is
// the run on the photo minus the run on a tiny file, which removes
// starting the process.

#include "bench/BenchDocSupport.h"
#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportRunner.h"
#include "platform/core/ZNImage.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatType.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const QString kCameraJpeg = QStringLiteral(HD_TESTDATA_DIR "/photos/canon_eos_1300d_iso400_underexposed.jpg");

using bench::Clock;
using bench::haveTool;
using bench::quote;
using bench::runTool;
using bench::seconds;

struct Fixture {
    QString folder = QDir::tempPath() + QStringLiteral("/hd-export-save-bench");
    ZNDocRef doc = nullptr;   // 6000 x 4000, 16 bits

    QString path(const char *name) const { return folder + QLatin1Char('/') + QLatin1String(name); }

    Fixture()
    {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + QStringLiteral("/out"));
        ZNImageRef big = bench::photoAt(kCameraJpeg, 6000, 4000);
        if (!big)
            return;
        ZNImageRef wide = nullptr;
        ZNImageConvertToDepth(big, 16, &wide);
        doc = bench::docOf(wide);
        bench::writePpm(big, path("photo.ppm"));
        ZNImageRelease(wide);
        ZNImageRelease(big);
        ZNImageRef tiny = bench::tinyImage();
        bench::writePpm(tiny, path("tiny.ppm"));
        ZNImageRelease(tiny);
    }
    ~Fixture()
    {
        if (doc)
            ZNDocRelease(doc);
        QDir(folder).removeRecursively();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_SaveStageAgainstCjpeg(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.doc || !haveTool("cjpeg")) {
        state.SkipWithError("no test photo or no cjpeg (package libjpeg-turbo-progs)");
        return;
    }
    auto params = std::make_shared<ELExportParams2>();
    params->fileType = ELExportParams2::kFileTypeJPEG;
    params->quality = 90;
    params->threads = QThread::idealThreadCount();
    params->collisionAction = 2;   // replace the last iteration's file
    const auto session = std::make_shared<ELExportSession>(std::make_shared<ELExportRunnerCache>(), nullptr, nullptr,
                                                           params, 1, nullptr, 0);
    auto photo = std::make_shared<ELExportPhoto>();
    auto *location = new ZNPhotoLocation(ZNQtPath(kCameraJpeg));
    photo->setPhotoLocation(location);
    location->release();
    const auto metadata = [] {
        auto *props = new ZNExploreMetadataProperties;
        props->setKeywords({QStringLiteral("bench")});
        props->setMake(QStringLiteral("Canon"));
        return props;
    };

    int code = 0;
    bench::pairWithTool(
        state,
        [&] {
            auto result = std::make_shared<ELExportResult>();
            result->folder = ZNQtPath(f.path("out"), true);
            result->fileName = QStringLiteral("ours.jpg");
            ZNExploreMetadataProperties *props = metadata();
            result->setMetadata(props);
            props->Release();
            result->setOutput(f.doc, QString());
            const auto start = Clock::now();
            code = ELExportRunner::save(session, photo, result);
            const double elapsed = seconds(start);
            // 1063: written and moved; only the catalog was missing.
            return code == 1063 && QFile::exists(f.path("out/ours.jpg")) ? elapsed : -1.0;
        },
        [&] {
            return runTool("cjpeg -quality 90 -outfile " + quote(f.path("theirs.jpg")) + " " + quote(f.path("photo.ppm")))
                   - runTool("cjpeg -quality 90 -outfile " + quote(f.path("tiny.jpg")) + " " + quote(f.path("tiny.ppm")));
        });
    if (code != 1063)
        std::fprintf(stderr, "save stage failed with %d\n", code);
}
BENCHMARK(BM_SaveStageAgainstCjpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The image writer alone on the same document, for where the stage's time
// goes.
void BM_WriterAloneAgainstCjpeg(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.doc || !haveTool("cjpeg")) {
        state.SkipWithError("no test photo or no cjpeg (package libjpeg-turbo-progs)");
        return;
    }
    bench::pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            const int code = bench::save(f.doc, f.path("writer.jpg"), kZNImageFormatTypeJPEG, 90,
                                         QThread::idealThreadCount());
            return code == 0 ? seconds(start) : -1.0;
        },
        [&] {
            return runTool("cjpeg -quality 90 -outfile " + quote(f.path("theirs.jpg")) + " " + quote(f.path("photo.ppm")))
                   - runTool("cjpeg -quality 90 -outfile " + quote(f.path("tiny.jpg")) + " " + quote(f.path("tiny.ppm")));
        });
}
BENCHMARK(BM_WriterAloneAgainstCjpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runPairedMain(argc, argv, {
        {"BM_SaveStageAgainstCjpeg", "save stage of a 24 MP 16-bit photo to JPEG Q90 against cjpeg -quality 90", 1.3},
        {"BM_WriterAloneAgainstCjpeg", "(for reference) the image writer alone on the same document", 1.3},
    });
}
