// Opening a photo in the editor and storing its edit settings, set against
// the outside tools on the same 18 MP camera JPEG, in the same run:
//  - the stack document builder's load of the photo into a new document
//    controller against `djpeg` decoding it (at most 1.5 times);
//  - saveNDE of the loaded document (settings stored through the catalog
//    and the settings service, sidecar and preview-cache pixels included)
//    against `vipsthumbnail` making a preview of the same size from the
//    file (at most 1.0 times).
// The photo is copied into a temporary folder first: the settings save
// writes a sidecar beside it. The services run in that folder too, with a
// private HOME. The tools' times are their run minus the same command on a
// tiny file, which removes starting the process; each pair is timed in
// turns. A missing photo or tool skips its comparison with a message.

#include "bench/BenchSupport.h"
#include "platform/testing/PrivateHome.h"
#include "bench/PairReporter.h"
#include "edit/loading/ELStackDocBuilder.h"
#include "edit/save/ZNCoreStackDocSave.h"
#include "edit/tests/PCEditServicesFixture.h"

#include "platform/core/ZNImage.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"
#include "platform/tyl/TYLHost.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using bench::Clock;
using bench::haveTool;
using bench::runTool;
using bench::seconds;

const QString kTestData = QStringLiteral(HD_TESTDATA_DIR "/photos/");
// The 18 MP photo (5184 x 3456) and a tiny one for the tools' start-up.
const QString kPhotoName = QStringLiteral("canon_eos_1300d_iso400_underexposed.jpg");
const QString kTinyJpeg = kTestData + QStringLiteral("th.jpg");

std::string quoted(const QString &path)
{
    return "'" + path.toStdString() + "'";
}

// The photo's copy in a folder of its own, the services started beside it.
struct Workspace {
    QTemporaryDir dir;
    QString photo;
    std::unique_ptr<PCEditServices> services;

    explicit Workspace(PCEditServices::Catalog catalog)
    {
        const QString source = kTestData + kPhotoName;
        if (!dir.isValid() || !QFileInfo::exists(source))
            return;
        const QString copy = dir.filePath(kPhotoName);
        if (!QFile::copy(source, copy))
            return;
        services = std::make_unique<PCEditServices>(catalog);
        if (services->started())
            photo = copy;
    }
    bool ok() const { return !photo.isEmpty(); }
};

// The editor's load: the builder as the document loader sets it up, the
// photo loaded, then made into a new controller.
int loadController(const QString &path, ZNRef<PCStackDocCtrlr> *out)
{
    ELStackDocBuilder builder;
    builder.optionA = true;
    builder.optionC = true;
    ZNPhotoLocation *location = new ZNPhotoLocation(ZNQtPath(path));
    int result = builder.loadDoc(location, nullptr, 1);
    location->release();
    if (result != 0)
        return result;
    PCStackDocCtrlr *made = nullptr;
    result = builder.createDocCtrlr(&made);
    if (result != 0)
        return result;
    if (out)
        *out = ZNRef<PCStackDocCtrlr>(made);
    else
        made->Release();
    return 0;
}

// One pair: ours() and the tool's net time (its run less the same command
// on the tiny file), in turns.
template <typename Ours>
void pairWithTool(benchmark::State &state, Ours ours, const std::string &toolRun, const std::string &toolTiny)
{
    bench::pairWithTool(state, ours, [&] {
        const double full = runTool(toolRun);
        const double startup = runTool(toolTiny);
        return full < 0 || startup < 0 ? -1.0 : full - startup;
    });
}

void BM_LoadDocAgainstDjpeg(benchmark::State &state)
{
    if (!QFileInfo::exists(kTestData + kPhotoName) || !haveTool("djpeg")) {
        state.SkipWithError("no 18 MP test photo or no djpeg (package libjpeg-turbo-progs)");
        return;
    }
    Workspace space(PCEditServices::kWithoutCatalog);
    if (!space.ok()) {
        state.SkipWithError("the photo could not be copied or the settings service did not start");
        return;
    }
    pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            ZNRef<PCStackDocCtrlr> doc;
            if (loadController(space.photo, &doc) != 0 || !doc || !doc->imageLoaded())
                return -1.0;
            return seconds(start);
        },
        "djpeg -outfile /dev/null " + quoted(space.photo), "djpeg -outfile /dev/null " + quoted(kTinyJpeg));
}
BENCHMARK(BM_LoadDocAgainstDjpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_SaveNDEAgainstVipsthumbnail(benchmark::State &state)
{
    if (!QFileInfo::exists(kTestData + kPhotoName) || !haveTool("vipsthumbnail")) {
        state.SkipWithError("no 18 MP test photo or no vipsthumbnail (package libvips-tools)");
        return;
    }
    Workspace space(PCEditServices::kWithCatalog);
    ZNRef<PCStackDocCtrlr> doc;
    if (!space.ok() || loadController(space.photo, &doc) != 0 || !doc) {
        state.SkipWithError("the catalog or settings service did not start, or the photo did not load");
        return;
    }
    TYLHost host;
    // A first save registers the photo with the catalog and tells the size
    // of the preview-cache pixels, which the tool is asked to make.
    int width = 0, height = 0;
    {
        ZNCoreStackDocSave first;
        ZNImageRef pixels = nullptr;
        if (first.saveNDE(&host, doc.get(), false) != 0 || first.createCachePixels(&pixels) != 0 || !pixels) {
            state.SkipWithError("the first settings save failed");
            return;
        }
        const ZNRect bounds = ZNImageGetBounds(pixels);
        width = bounds.width;
        height = bounds.height;
        ZNImageRelease(pixels);
    }
    const QString preview = space.dir.filePath(QStringLiteral("preview.jpg"));
    const std::string tool = "VIPS_CONCURRENCY=1 vipsthumbnail --size " + std::to_string(width) + "x" +
                             std::to_string(height) + " -o " + quoted(preview) + " ";
    pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            ZNCoreStackDocSave saver;
            return saver.saveNDE(&host, doc.get(), false) == 0 ? seconds(start) : -1.0;
        },
        tool + quoted(space.photo), tool + quoted(kTinyJpeg));
    state.counters["preview_w"] = width;
    state.counters["preview_h"] = height;
}
BENCHMARK(BM_SaveNDEAgainstVipsthumbnail)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    // The services write their settings, caches and logs under HOME: a
    // private one keeps the user's untouched.
    QTemporaryDir scratch;
    hdUsePrivateHome(scratch);
    QApplication app(argc, argv);

    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    printPairTargets(reporter, {
                                   {"BM_LoadDocAgainstDjpeg", "18 MP JPEG loaded into a document controller against djpeg",
                                    1.5},
                                   {"BM_SaveNDEAgainstVipsthumbnail",
                                    "settings save of the 18 MP photo against vipsthumbnail at the cache size", 1.0},
                               });
    ZNPreviewSvc::shutdown();
    benchmark::Shutdown();
    return 0;
}
