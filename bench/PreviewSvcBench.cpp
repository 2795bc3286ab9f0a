// The preview service against outside tools, in the same run:
//  - thumbnails (160 x 120) of 200 camera JPEGs (the shared test photos,
//    repeated) on 2 worker threads, stored to a disk cache, against two
//    `vipsthumbnail` processes working on half of the files each (at most
//    1.5 times);
//  - reading a fit-size preview (1280 x 1280) from the disk cache against
//    `djpeg -scale 1/4` of the photo it was made of (at most 0.2 times).
// The tools' times are their run minus the same command on a tiny file,
// which removes starting the processes; each pair is timed in turns. A
// missing tool skips its comparison with a message.

#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"
#include "platform/qtcore/services/ZNImageCache.h"
#include "platform/qtcore/services/ZNImageCacheCollection.h"
#include "platform/qtcore/services/ZNImageCacheMgr.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

const QString kTestData = QStringLiteral(HD_TESTDATA_DIR "/photos/");
const QString kCameraJpeg = kTestData + QStringLiteral("canon_eos_1300d_iso400_underexposed.jpg");
const QString kTinyJpeg = kTestData + QStringLiteral("th.jpg");
const QStringList kCameraJpegs = {
    QStringLiteral("apple_iphone4_iso500_gps.jpg"),     QStringLiteral("apple_iphone6_gps.jpg"),
    QStringLiteral("canon_eos_1300d_iso400_underexposed.jpg"),
    QStringLiteral("canon_powershot_sx60hs_iso800_night_orient6.jpg"),
    QStringLiteral("jolla_phone_iso320.jpg"),           QStringLiteral("olympus_pen_e-p3_iso1600.jpg"),
};
constexpr int kPhotoCount = 200;
const QSize kThumbnail(160, 120);
const QSize kFit(1280, 1280);

using bench::Clock;
using bench::haveTool;
using bench::runTool;
using bench::seconds;

std::string quoted(const QString &path)
{
    return "'" + path.toStdString() + "'";
}

// 200 files named apart (links to the test photos), so that every one is a
// photo of its own to the service.
struct PhotoFolder {
    QTemporaryDir dir;
    QStringList paths;
    PhotoFolder()
    {
        for (int i = 0; i < kPhotoCount; ++i) {
            const QString source = kTestData + kCameraJpegs[i % kCameraJpegs.size()];
            const QString link = dir.filePath(QStringLiteral("photo-%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            if (QFile::link(source, link))
                paths.append(link);
        }
    }
    bool ok() const { return paths.size() == kPhotoCount; }
};

// One pair: ours() and the tool's net time (its run less the same command
// on a tiny file), in turns.
template <typename Ours>
void pairWithTool(benchmark::State &state, Ours ours, const std::string &toolRun, const std::string &toolTiny)
{
    bench::pairWithTool(state, ours, [&] {
        // In a subshell: the thumbnail command runs two tools in the
        // background and waits for both.
        const double full = runTool("(" + toolRun + ")");
        const double startup = runTool("(" + toolTiny + ")");
        return full - startup;
    });
}

// All 200 thumbnails queued at once; done when the last callback has run
// and the disk cache has written them all.
double serviceThumbnails(const PhotoFolder &photos, int round)
{
    QTemporaryDir cacheDir;
    ZNImageCacheParams cacheParams;
    cacheParams.setDatabasePath(ZNQtPath(cacheDir.filePath(QStringLiteral("FastBrowse.db"))));
    ZNImageCacheCollection *cache = ZNImageCacheCollection::createFastCacheCollection(&cacheParams, 7);
    ZNPreviewSvc *service = ZNPreviewSvc::instance();
    QSemaphore done;
    std::atomic<int> failed{0};
    const auto start = Clock::now();
    for (int i = 0; i < photos.paths.size(); ++i) {
        ZNPreviewSvcParams params;
        params.path = ZNQtPath(photos.paths[i]);
        params.size = kThumbnail;
        params.key = ZNExploreKey(QStringLiteral("bench-%1-%2").arg(round).arg(i).toUtf8());
        params.requester = QStringLiteral("Bench");
        params.previewTypes = ZNPreviewSvcParams::kTypeThumbnail;
        params.setDiskCacheCollection(cache);
        params.setJobDoneCallback([&](ZNPreviewSvcRunnable &job) {
            if (job.error() != 0)
                ++failed;
            done.release();
        });
        if (service->queueJob(params) != 0)
            return -1;
    }
    done.acquire(int(photos.paths.size()));
    cache->flush();
    const double elapsed = seconds(start);
    cache->Release();
    ZNImageCacheMgr::shutdown();
    return failed == 0 ? elapsed : -1;
}

void BM_ThumbnailsAgainstVipsthumbnail(benchmark::State &state)
{
    static PhotoFolder photos;
    if (!photos.ok() || !haveTool("vipsthumbnail")) {
        state.SkipWithError("no test photos or no vipsthumbnail (package libvips-tools)");
        return;
    }
    ZNPreviewSvc::instance()->setThreadCount(2);
    ZNPreviewSvc::instance()->setMemCacheSize(64 * 1024);
    QTemporaryDir out;
    std::string halves[2];
    for (int i = 0; i < photos.paths.size(); ++i)
        halves[i % 2] += " " + quoted(photos.paths[i]);
    const std::string tool = "VIPS_CONCURRENCY=1 vipsthumbnail --size 160x120 -o " + quoted(out.path()) + "/%s.jpg";
    static int round = 0;
    pairWithTool(
        state, [&] { return serviceThumbnails(photos, ++round); },
        tool + halves[0] + " & " + tool + halves[1] + " & wait",
        tool + " " + quoted(kTinyJpeg) + " & " + tool + " " + quoted(kTinyJpeg) + " & wait");
}
BENCHMARK(BM_ThumbnailsAgainstVipsthumbnail)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

void BM_DiskHitAgainstDjpegQuarter(benchmark::State &state)
{
    if (!QFileInfo::exists(kCameraJpeg) || !haveTool("djpeg")) {
        state.SkipWithError("no test photo or no djpeg (package libjpeg-turbo-progs)");
        return;
    }
    QTemporaryDir cacheDir;
    ZNImageCacheParams cacheParams;
    cacheParams.setDatabasePath(ZNQtPath(cacheDir.filePath(QStringLiteral("Previews.db"))));
    ZNImageCacheCollection *cache = ZNImageCacheCollection::createFastCacheCollection(&cacheParams, 7);
    // The preview as the service makes it.
    ZNPreviewSvcParams params;
    params.path = ZNQtPath(kCameraJpeg);
    params.size = kFit;
    params.previewTypes = ZNPreviewSvcParams::kTypeFit;
    params.setDiskCacheCollection(cache);
    int result = 0;
    const QImage preview = ZNPreviewSvc::instance()->renderThumbnail(params, &result);
    const QString key = ZNImageCacheCollection::makeCacheKey(kCameraJpeg, kFit);
    cache->flush();
    if (result != 0 || preview.isNull() || !cache->entryExists(key, ZNImageCache::kLevelFit)) {
        state.SkipWithError("the preview could not be stored");
        cache->Release();
        return;
    }
    pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            QImage image;
            return cache->read(key, image, ZNImageCache::kLevelFit) && !image.isNull() ? seconds(start) : -1.0;
        },
        "djpeg -scale 1/4 -outfile /dev/null " + quoted(kCameraJpeg),
        "djpeg -scale 1/4 -outfile /dev/null " + quoted(kTinyJpeg));
    cache->Release();
}
BENCHMARK(BM_DiskHitAgainstDjpegQuarter)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char *benchmark;
        const char *what;
        double target;
    } pairs[] = {
        {"BM_ThumbnailsAgainstVipsthumbnail", "200 thumbnails on 2 threads against vipsthumbnail", 1.5},
        {"BM_DiskHitAgainstDjpegQuarter", "fit-size disk-cache hit against djpeg -scale 1/4", 0.2},
    };
    std::printf("\n");
    for (const auto &pair : pairs) {
        const double ratio = reporter.counter(pair.benchmark, "ratio");
        if (ratio > 0)
            std::printf("%s: ours %.1f ms, tool %.1f ms, ratio %.2fx (target <= %.1fx: %s)\n", pair.what,
                        reporter.counter(pair.benchmark, "ours_ms"), reporter.counter(pair.benchmark, "tool_ms"), ratio,
                        pair.target, ratio <= pair.target ? "met" : "MISSED");
    }
    ZNPreviewSvc::shutdown();
    benchmark::Shutdown();
    return 0;
}
