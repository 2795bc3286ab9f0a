// The export loop on 20 photos of 24 megapixels with two presets (JPEG
// quality 90 and 16-bit TIFF): loading, rendering, converting and writing
// through the runner's stages on the loop's pools, with the catalog and
// the settings service running. Set against a sequential loop of libvips
// doing the same conversions (`vips copy` to JPEG Q90 and `vips
// colourspace ... rgb16` to TIFF; package libvips-tools), in the same run,
// at most 1.2x. The loop's peak memory above its start is reported in
// documents of the photo's size (24 MP, 16 bits per channel): it should
// stay within about four.

#include "bench/BenchDocSupport.h"
#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"
#include "export/manager/ELExportJobData.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportLoop.h"
#include "platform/core/ZNImage.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatType.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const QString kCameraJpeg = QStringLiteral(HD_TESTDATA_DIR "/photos/canon_eos_1300d_iso400_underexposed.jpg");
constexpr int kPhotos = 20;
constexpr double kDocBytes = 6000.0 * 4000.0 * 3 * 2;

using bench::Clock;
using bench::haveTool;
using bench::quote;
using bench::runTool;
using bench::seconds;

// Resident peak of the process in bytes (VmHWM), after resetting it.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
double residentKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field)));
    }
    return 0;
}

struct Fixture {
    QString folder = QDir::tempPath() + QStringLiteral("/hd-export-loop-bench");
    bool ready = false;
    ZNNDService *settings = nullptr;

    QString path(const QString &name) const { return folder + QLatin1Char('/') + name; }

    Fixture()
    {
        QDir(folder).removeRecursively();
        QDir().mkpath(path(QStringLiteral("in")));
        ZNDocRef photo = nullptr;
        if (ZNImageFormatCreateDocFromFile(kCameraJpeg, nullptr, nullptr, &photo) != 0)
            return;
        ZNImageRef big = ZNImageFormatCreateThumbnailFromImage(ZNDocGetCompositeOrFirstLayerImage(photo), 6000, 4000);
        ZNDocRelease(photo);
        ZNDocRef doc = bench::docOf(big);
        ZNImageRelease(big);
        const QString first = path(QStringLiteral("in/photo00.jpg"));
        ready = bench::save(doc, first, kZNImageFormatTypeJPEG, 92) == 0;
        ZNDocRelease(doc);
        for (int i = 1; ready && i < kPhotos; ++i)
            ready = QFile::copy(first, path(QStringLiteral("in/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        ZNExploreParams params;
        params.setValue(ZNExploreParams::kDatastoreLocation, path(QStringLiteral("catalog")));
        ready = ready && ZNExploreService::initialize(params, 0, nullptr) == 0;
        // The photo builder reads develop settings through the settings
        // service, as in the application.
        auto *settingsParams = new ZNNDServiceParams;
        settingsParams->serviceDataFolder = ZNQtPath(path(QStringLiteral("nd")), true);
        settings = ZNNDService::sharedInstanceAddRef();
        ready = ready && settings && settings->initialize(nullptr, settingsParams) == 0;
        settingsParams->Release();
    }
    ~Fixture()
    {
        if (settings)
            settings->Release();
        ZNNDService::shutdown();
        ZNExploreService::shutdown();
        QDir(folder).removeRecursively();
    }

    QStringList inputs() const
    {
        QStringList files;
        for (int i = 0; i < kPhotos; ++i)
            files << path(QStringLiteral("in/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        return files;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

std::shared_ptr<ELExportParams2> preset(const QString &folder, int fileType)
{
    auto params = std::make_shared<ELExportParams2>();
    params->dest = ELExportParams2::kDestFolder;
    params->destFolder = ZNQtPath(folder, true);
    params->fileType = fileType;
    params->quality = 90;
    params->saveTo16Bit = true;
    params->collisionAction = 2;
    return params;
}

void BM_ExportLoopAgainstVips(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready || !haveTool("vips")) {
        state.SkipWithError("no test photo, no catalog or no vips (package libvips-tools)");
        return;
    }
    double peakDocs = 0;
    bench::pairWithTool(
        state,
        [&] {
            const QString out = f.path(QStringLiteral("ours"));
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            auto job = std::make_shared<ELExportJobData>();
            QList<std::shared_ptr<ELExportPhoto>> photos;
            for (const QString &file : f.inputs()) {
                auto photo = std::make_shared<ELExportPhoto>();
                auto *location = new ZNPhotoLocation(ZNQtPath(file));
                photo->setPhotoLocation(location);
                location->release();
                photos << photo;
            }
            job->photoList = ELExportPhotoList::fromPhotos(photos);
            job->presets = {preset(out, ELExportParams2::kFileTypeJPEG), preset(out, ELExportParams2::kFileTypeTIFF)};
            const double before = residentKb("VmRSS:");
            resetPeak();
            const auto start = Clock::now();
            ELExportLoop loop;
            loop.prepare(job, nullptr, nullptr, 0);
            const int code = loop.run();
            const double elapsed = seconds(start);
            peakDocs = std::max(peakDocs, (residentKb("VmHWM:") - before) * 1024.0 / kDocBytes);
            QDir(loop.logPath.parent().toString()).removeRecursively();
            if (code != 0 || loop.exportedCount != 2 * kPhotos) {
                std::fprintf(stderr, "export loop: code %d, %d exported, %d failed\n", code, loop.exportedCount,
                             loop.failedCount);
                return -1.0;
            }
            return elapsed;
        },
        [&] {
            const QString out = f.path(QStringLiteral("theirs"));
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            const auto start = Clock::now();
            for (const QString &file : f.inputs()) {
                const QString base = out + QLatin1Char('/') + QFileInfo(file).completeBaseName();
                if (runTool("vips copy " + quote(file) + " " + quote(base + QStringLiteral(".jpg[Q=90]"))) < 0
                    || runTool("vips colourspace " + quote(file) + " " + quote(base + QStringLiteral(".tif"))
                               + " rgb16") < 0)
                    return 0.0;
            }
            return seconds(start);
        });
    state.counters["peak_docs"] = peakDocs;
}
BENCHMARK(BM_ExportLoopAgainstVips)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runPairedMain(argc, argv,
                         {{"BM_ExportLoopAgainstVips",
                           "export loop, 20 photos of 24 MP to JPEG Q90 and 16-bit TIFF, against sequential vips", 1.2}},
                         [](const PairReporter &reporter) {
                             std::printf("peak memory of the loop: %.1f documents of 24 MP at 16 bits (target about 4)\n",
                                         reporter.counter("BM_ExportLoopAgainstVips", "peak_docs"));
                         });
}
