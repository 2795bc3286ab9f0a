// Opening photos in the edit module, from PCPlugin::loadDoc to what the
// user sees, set against `vipsthumbnail --size 800` of the same 18 MP
// camera JPEG in the same run:
//  - a photo the editor has not seen: loadDoc until the main view has
//    shown its first render of the quick preview (at most 1.0 times);
//  - switching back to a photo the detail-view cache holds (A on show,
//    then B, then A again): loadDoc(A) until the main view has shown its
//    first render of A (at most 0.2 times);
//  - stepping through 20 photos, each opened and waited for: the peak
//    resident memory of the process, reported next to what the detail-view
//    cache believes it holds (no target).
// The module runs as the edit tests run it: a small main window with a
// real view, view controller, filmstrip and task manager, the settings
// service and the catalog started in a temporary folder, photos handed
// over by their catalog keys. Photos are copies in a temporary folder
// (the editor writes settings beside them); every cold open gets a copy of
// its own, so that no cache knows it. Between timed runs the loads the
// module queued are waited for, outside the time. The tool's time is its
// run minus the median of the same command's runs on a tiny file, which
// removes starting the process; each pair is timed in turns. A missing
// photo or tool skips its comparison with a message.

#include "bench/BenchSupport.h"
#include "platform/testing/PrivateHome.h"
#include "bench/PairReporter.h"
#include "browse/views/BRDetailViewCache.h"
#include "browse/views/ELImageDataProvider.h"
#include "edit/module/PCPlugin.h"
#include "edit/tests/PCEditServicesFixture.h"
#include "edit/tests/PCModuleFixture.h"

#include "platform/core/ZNImage.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/tyl/ELPluginDeactivateInfo.h"
#include "platform/tyl/TYLRunInfo.h"
#include "platform/tyl/TYLRunInfoPhoto.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::haveTool;
using bench::quote;
using bench::runTool;
using bench::seconds;

const QString kTestData = QStringLiteral(HD_TESTDATA_DIR "/photos/");
// The 18 MP photo (5184 x 3456), the small one the module starts on, and a
// tiny one for the tool's start-up.
const QString kLargeJpeg = kTestData + QStringLiteral("canon_eos_1300d_iso400_underexposed.jpg");
const QString kSmallJpeg = kTestData + QStringLiteral("olympus_pen_e-p3_iso1600.jpg");
const QString kTinyJpeg = kTestData + QStringLiteral("th.jpg");
// The real photographs of the test data, each stepped through twice.
const QStringList kStepPhotos = {
    QStringLiteral("canon_eos_1300d_iso400_underexposed.jpg"),
    QStringLiteral("apple_iphone6_gps.jpg"),
    QStringLiteral("jolla_phone_iso320.jpg"),
    QStringLiteral("canon_powershot_sx60hs_iso800_night_orient6.jpg"),
    QStringLiteral("apple_iphonexr_iso400_gps_orient6.heic"),
    QStringLiteral("apple_iphone11promax_gps.heic"),
    QStringLiteral("olympus_pen_e-p3_iso1600.jpg"),
    QStringLiteral("apple_iphone4_iso500_gps.jpg"),
    QStringLiteral("kodak_kodim23_parrots.png"),
    QStringLiteral("libvips_sample_16bit.tif"),
};
constexpr int kStepCount = 20;
// The budget the main window gives the detail-view cache in the edit tests.
constexpr int64_t kCacheBudgetBytes = int64_t(2048) << 20;
// Long enough for a full load of the 18 MP photo on a loaded machine.
constexpr int kLoadTimeoutMs = 60000;

// The edit module in a small main window, active on a small photo, with
// the services it opens photos through.
class Session
{
public:
    Session()
    {
        if (!mServices.started() || !mPhotos.isValid())
            return;
        mHost.window.show();
        QObject::connect(mHost.controller, &ZNCoreViewController::imageShown, mHost.controller,
                         [this] { mLastShown = mHost.controller->dataProvider(); });
        if (mModule.startup(&mHost, nullptr) != 0)
            return;
        mStarted = true;
        BRDetailViewCache::sharedInstance()->setMemoryLimit(kCacheBudgetBytes);
        BRDetailViewCache::sharedInstance()->clear();
        const QString first = copy(kSmallJpeg, QStringLiteral("start.jpg"));
        ZNPhotoLocation *start = first.isEmpty() ? nullptr : location(first);
        if (!start)
            return;
        TYLRunInfoPhoto photo;
        photo.setLocation(start);
        mRun.addPhoto(photo);
        mActive = mModule.activate(mRun) == 0;
        mReady = mActive && loadsEnded() && mModule.shownPhoto() == first;
    }
    ~Session()
    {
        ELPluginDeactivateInfo info;
        if (mActive)
            mModule.deactivate(mRun, info);
        if (mStarted)
            mModule.shutdown();
        // The cache is the process's; the next session's catalog reuses keys.
        for (ZNPhotoLocation *each : std::as_const(mLocations)) {
            BRDetailViewCache::sharedInstance()->remove(each->exploreKey());
            each->release();
        }
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool ready() const { return mReady; }
    PCPlugin &module() { return mModule; }
    ZNCoreViewController *view() const { return mHost.controller; }

    // A copy of source under name in the session's folder; empty on failure.
    QString copy(const QString &source, const QString &name)
    {
        const QString path = mPhotos.filePath(name);
        return QFile::copy(source, path) ? path : QString();
    }
    // The photo as the filmstrip hands it over (the session keeps the
    // reference); null when the catalog cannot take it.
    ZNPhotoLocation *location(const QString &path)
    {
        ZNPhotoLocation *made = PCEditServices::catalogLocation(path);
        if (made)
            mLocations.append(made);
        return made;
    }

    // loadDoc as a filmstrip selection makes it, timed until the main view
    // has shown its first render of what the module put there. The seconds
    // (the provider that render came from in shown), or -1 when loadDoc
    // failed or nothing was shown in time.
    double loadUntilShown(ZNPhotoLocation *photo, ZNCoreViewDataProvider **shown = nullptr)
    {
        ZNCoreViewController *controller = view();
        const int before = controller->shownRenderCount();
        QEventLoop loop;
        std::optional<Clock::time_point> shownAt;
        ZNCoreViewDataProvider *provider = nullptr;
        QObject::connect(controller, &ZNCoreViewController::imageShown, &loop, [&] {
            if (!shownAt) {
                shownAt = Clock::now();
                provider = controller->dataProvider();
            }
            loop.quit();
        });
        QTimer::singleShot(kLoadTimeoutMs, &loop, &QEventLoop::quit);

        const auto start = Clock::now();
        if (mModule.loadDoc(photo, mRun, false, false) != 0)
            return -1;
        // A result the view already holds for an earlier provider is dropped
        // by setDataProvider, so the next render shown is the new one's.
        if (controller->shownRenderCount() == before)
            loop.exec();
        if (!shownAt)
            return -1;
        if (shown)
            *shown = provider;
        return std::chrono::duration<double>(*shownAt - start).count();
    }

    // The loads the module queued have ended and their messages arrived.
    bool loadsEnded()
    {
        return hdWaitFor([&] { return mModule.pendingLoadCount() == 0; }, kLoadTimeoutMs);
    }
    // The loaded document of path is on show, the view has shown a render
    // of it and has none in flight.
    bool onShow(const QString &path)
    {
        if (!loadsEnded() || mModule.shownPhoto() != path || !mModule.docCtrlr())
            return false;
        ZNCoreViewDataProvider *doc = mModule.docCtrlr();
        return view()->dataProvider() == doc &&
               hdWaitFor([&] { return mLastShown == doc && !view()->isRendering(); }, kLoadTimeoutMs);
    }

private:
    PCEditServices mServices{PCEditServices::kWithCatalog};
    QTemporaryDir mPhotos;
    PCTestHostConfig mConfig;
    PCTestHost mHost;
    PCPlugin mModule{&mConfig};
    TYLRunInfo mRun;
    QList<ZNPhotoLocation *> mLocations;
    // The provider of the last render the view showed (compared, never
    // dereferenced).
    const ZNCoreViewDataProvider *mLastShown = nullptr;
    bool mStarted = false;
    bool mActive = false;
    bool mReady = false;
};

// vipsthumbnail's net time for the 800-pixel thumbnail of the 18 MP photo:
// its run less the median of the same command's runs on the tiny file so
// far. One start-up slower than the whole run (the machine busy for a
// moment) would make the time negative; the pair is then run again, up to
// three times. -1 when the tool failed.
class VipsThumbnail
{
public:
    explicit VipsThumbnail(const QString &outFolder)
        : mCommand("VIPS_CONCURRENCY=1 vipsthumbnail --size 800 -o " +
                   quote(QDir(outFolder).filePath(QStringLiteral("thumb.jpg"))) + " ")
    {
    }
    double operator()()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const double full = runTool(mCommand + quote(kLargeJpeg));
            const double startup = runTool(mCommand + quote(kTinyJpeg));
            if (full < 0 || startup < 0)
                return -1;
            mStartups.push_back(startup);
            std::vector<double> sorted = mStartups;
            std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
            const double net = full - sorted[sorted.size() / 2];
            if (net > 0)
                return net;
        }
        std::fprintf(stderr, "vipsthumbnail: no run longer than its start-up\n");
        return -1;
    }

private:
    std::string mCommand;
    std::vector<double> mStartups;
};

// A timed run that went wrong, told on stderr (the pair only says that a
// run failed); -1.
double failed(const char *what, const QString &path)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(QFileInfo(path).fileName()));
    return -1.0;
}

bool canCompare(benchmark::State &state)
{
    if (!QFileInfo::exists(kLargeJpeg) || !QFileInfo::exists(kSmallJpeg) || !haveTool("vipsthumbnail")) {
        state.SkipWithError("no 18 MP test photo or no vipsthumbnail (package libvips-tools)");
        return false;
    }
    return true;
}

void BM_FirstPreviewAgainstVipsthumbnail(benchmark::State &state)
{
    if (!canCompare(state))
        return;
    Session session;
    QTemporaryDir out;
    if (!session.ready() || !out.isValid()) {
        state.SkipWithError("the services or the module did not start");
        return;
    }
    int copies = 0;
    bool previewShown = true;
    int previewSide = 0;
    bench::pairWithTool(
        state,
        [&] {
            // A copy the catalog and the caches have never seen.
            const QString path =
                session.copy(kLargeJpeg, QStringLiteral("cold-%1.jpg").arg(++copies, 3, 10, QLatin1Char('0')));
            ZNPhotoLocation *photo = path.isEmpty() ? nullptr : session.location(path);
            if (!photo)
                return -1.0;
            ZNCoreViewDataProvider *shown = nullptr;
            const double taken = session.loadUntilShown(photo, &shown);
            // What was timed was the quick preview, not the loaded document.
            auto *preview = dynamic_cast<ELImageDataProvider *>(shown);
            previewShown = previewShown && preview;
            if (preview) {
                const ZNRect bounds = ZNImageGetBounds(preview->pixels());
                previewSide = std::max(bounds.width, bounds.height);
            }
            if (taken < 0)
                return failed("no preview shown", path);
            if (!session.onShow(path))
                return failed("the loaded document not on show", path);
            return taken;
        },
        VipsThumbnail(out.path()));
    if (!previewShown)
        state.SkipWithError("the first render shown was not the quick preview");
    // The longer side of the preview's pixels, to be read next to the tool's 800.
    state.counters["preview_px"] = previewSide;
}
BENCHMARK(BM_FirstPreviewAgainstVipsthumbnail)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

void BM_CachedSwitchAgainstVipsthumbnail(benchmark::State &state)
{
    if (!canCompare(state))
        return;
    Session session;
    QTemporaryDir out;
    const QString pathA = session.copy(kLargeJpeg, QStringLiteral("a.jpg"));
    const QString pathB = session.copy(kLargeJpeg, QStringLiteral("b.jpg"));
    ZNPhotoLocation *a = pathA.isEmpty() ? nullptr : session.location(pathA);
    ZNPhotoLocation *b = pathB.isEmpty() ? nullptr : session.location(pathB);
    if (!session.ready() || !out.isValid() || !a || !b || session.loadUntilShown(a) < 0 || !session.onShow(pathA)) {
        state.SkipWithError("the services or the module did not start, or the first photo did not open");
        return;
    }
    int fromCache = 0;
    int switches = 0;
    bench::pairWithTool(
        state,
        [&] {
            if (session.loadUntilShown(b) < 0 || !session.onShow(pathB))
                return failed("the other photo did not open", pathB);
            ZNCoreViewDataProvider *shown = nullptr;
            const double taken = session.loadUntilShown(a, &shown);
            if (taken < 0)
                return failed("nothing shown", pathA);
            // The cached document itself, not a quick preview of it.
            ++switches;
            if (dynamic_cast<ZNCoreStackDocCtrlr *>(shown))
                ++fromCache;
            return session.onShow(pathA) ? taken : failed("the loaded document not on show", pathA);
        },
        VipsThumbnail(out.path()));
    state.counters["from_cache"] = switches > 0 ? double(fromCache) / switches : 0;
}
BENCHMARK(BM_CachedSwitchAgainstVipsthumbnail)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS"); 0 when
// missing.
double statusMB(const char *field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;   // kB
    }
    return 0;
}

// Sets the peak resident size back to the current one, so that the peak
// read afterwards is that of the work in between; false where the kernel
// does not offer it.
bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

void BM_StepThroughPhotos(benchmark::State &state)
{
    for (const QString &name : kStepPhotos) {
        if (!QFileInfo::exists(kTestData + name)) {
            state.SkipWithError("a test photo is missing");
            return;
        }
    }
    for (auto _ : state) {
        Session session;
        if (!session.ready()) {
            state.SkipWithError("the services or the module did not start");
            return;
        }
        struct Step {
            QString path;
            ZNPhotoLocation *location;
        };
        std::vector<Step> steps;
        for (int i = 0; i < kStepCount; ++i) {
            const QString name = kStepPhotos[i % kStepPhotos.size()];
            const QString path =
                session.copy(kTestData + name, QStringLiteral("%1-%2").arg(i, 2, 10, QLatin1Char('0')).arg(name));
            ZNPhotoLocation *location = path.isEmpty() ? nullptr : session.location(path);
            if (!location) {
                state.SkipWithError("a photo could not be copied or catalogued");
                return;
            }
            steps.push_back({path, location});
        }

        const double baseline = statusMB("VmRSS");
        const bool peakReset = resetPeakResident();
        const auto start = Clock::now();
        int opened = 0;
        for (const Step &step : steps) {
            if (session.loadUntilShown(step.location) >= 0 && session.onShow(step.path))
                ++opened;
        }
        state.SetIterationTime(seconds(start));

        const BRDetailViewCache::Usage usage = BRDetailViewCache::sharedInstance()->usage();
        state.counters["opened"] = opened;
        state.counters["rss_start_MB"] = baseline;
        state.counters["peak_rss_MB"] = peakReset ? statusMB("VmHWM") : 0;
        state.counters["rss_end_MB"] = statusMB("VmRSS");
        state.counters["cache_entries"] = usage.entries;
        state.counters["cache_ctrlrs"] = usage.docCtrlrs;
        state.counters["cache_est_MB"] = double(usage.units);
    }
}
BENCHMARK(BM_StepThroughPhotos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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
                                   {"BM_FirstPreviewAgainstVipsthumbnail",
                                    "loadDoc to the first shown preview of the 18 MP JPEG against vipsthumbnail "
                                    "--size 800",
                                    1.0},
                                   {"BM_CachedSwitchAgainstVipsthumbnail",
                                    "switch back through the detail-view cache to the first shown render against "
                                    "vipsthumbnail --size 800",
                                    0.2},
                               });
    const std::string step = "BM_StepThroughPhotos";
    if (reporter.counter(step, "opened") > 0)
        std::printf("%d photos stepped through (%d opened): peak resident %.0f MB (%.0f MB before, %.0f MB after); "
                    "the detail-view cache counts %.0f MB in %d entries, %d controllers live (budget %lld MB)\n",
                    kStepCount, int(reporter.counter(step, "opened")), reporter.counter(step, "peak_rss_MB"),
                    reporter.counter(step, "rss_start_MB"), reporter.counter(step, "rss_end_MB"),
                    reporter.counter(step, "cache_est_MB"), int(reporter.counter(step, "cache_entries")),
                    int(reporter.counter(step, "cache_ctrlrs")), static_cast<long long>(kCacheBudgetBytes >> 20));
    ZNPreviewSvc::shutdown();
    benchmark::Shutdown();
    return 0;
}
