// The settings service asks for a photo's sidecar from many threads at
// once. Over a catalog of 100,000 photos, 8 threads resolve every photo's
// sidecar path by GUID through the resolver; the same look-up by GUID (the
// photo's path and kind) is run through the sqlite3 shell on a copy of the
// catalog's database, one statement per photo. The resolver adds only a
// path join and a cached compare to the catalog's look-up, and is meant to
// cost at most twice the shell; the ratio (resolver time / shell time, from
// the paired benchmark) is printed after the table.

#include "bench/PairReporter.h"
#include "files/sidecar/ELNDSidecarPathResolver.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kPhotos = 100000;
constexpr int kFolders = 100;
constexpr int kThreads = 8;
constexpr double kTargetRatio = 2.0;

// The catalog, its GUIDs, and the shell's script over a copy of its
// database; made once for every benchmark.
struct Catalog {
    QTemporaryDir scratch;
    QStringList guids;
    QString databaseCopy;
    QString script;
    QString error;

    Catalog()
    {
        const QString store = scratch.filePath(QStringLiteral("store"));
        ZNExploreParams params;
        params.setValue(ZNExploreParams::kDatastoreLocation, store);
        if (ZNExploreService::initialize(params, 0, nullptr) != 0) {
            error = QStringLiteral("the catalog does not start");
            return;
        }
        ZNExploreService *catalog = ZNExploreService::sharedInstance();
        // Photos whose files are not read: only their records matter here.
        guids.reserve(kPhotos);
        for (int i = 0; i < kPhotos; ++i) {
            auto *photo = new ZNExplorePhoto;
            photo->setPath(ZNQtPath(QStringLiteral("/photos/day%1/IMG_%2.CR2").arg(i % kFolders).arg(i, 6, 10, QLatin1Char('0'))));
            if (catalog->update(photo, 0, QString()) != 0) {
                photo->Release();
                error = QStringLiteral("a photo cannot be catalogued");
                return;
            }
            guids.append(photo->guid());
            photo->Release();
        }
        // The database as a closed catalog leaves it, copied for the shell.
        ZNExploreService::shutdown();
        databaseCopy = scratch.filePath(QStringLiteral("copy.db"));
        QFile::copy(store + QLatin1Char('/') + QLatin1String(ZNExploreService::kDatabaseFileName), databaseCopy);
        if (ZNExploreService::initialize(params, 0, nullptr) != 0) {
            error = QStringLiteral("the catalog does not start again");
            return;
        }
        script = scratch.filePath(QStringLiteral("lookups.sql"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("no script");
            return;
        }
        // GUIDs are the catalog's own UUIDs, safe to quote.
        for (const QString &guid : std::as_const(guids))
            file.write("SELECT path, type FROM items WHERE guid = '" + guid.toLatin1() + "';\n");
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            error = QStringLiteral("the sqlite3 shell is not installed (package sqlite3)");
    }
    ~Catalog() { ZNExploreService::shutdown(); }
};

Catalog &catalog()
{
    static Catalog shared;
    return shared;
}

// Every photo resolved once, the GUIDs shared out among the threads. A new
// resolver each run, so every answer is news to it (the cache is filled as
// in the service's first pass).
double runResolver(int &wrong)
{
    auto *resolver = new ELNDSidecarPathResolver(ZNExploreService::sharedInstance());
    const QStringList &guids = catalog().guids;
    std::atomic<int> failures{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (qsizetype i = t; i < guids.size(); i += kThreads) {
                ZNQtPath path;
                bool changed = false;
                if (resolver->sidecarPath(guids[i], path, changed) != 0 || !changed || path.isEmpty())
                    ++failures;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    resolver->Release();
    wrong = failures.load();
    return seconds;
}

double runShell(bool &ok)
{
    QProcess shell;
    shell.setStandardInputFile(catalog().script);
    shell.setStandardOutputFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    shell.start(QStringLiteral("sqlite3"), {catalog().databaseCopy});
    ok = shell.waitForFinished(-1) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ResolverSidecarPaths(benchmark::State &state)
{
    if (!catalog().error.isEmpty()) {
        state.SkipWithError(catalog().error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        int wrong = 0;
        state.SetIterationTime(runResolver(wrong));
        if (wrong) {
            state.SkipWithError("a photo had no sidecar path");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_ResolverSidecarPaths)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ShellLookups(benchmark::State &state)
{
    if (!catalog().error.isEmpty()) {
        state.SkipWithError(catalog().error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        bool ok = false;
        state.SetIterationTime(runShell(ok));
        if (!ok) {
            state.SkipWithError("the sqlite3 shell failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_ShellLookups)->Unit(benchmark::kMillisecond)->UseManualTime();

// Both sides in every iteration, in turns, so that other load on the
// machine weighs on both alike.
void BM_ResolverAgainstShellPaired(benchmark::State &state)
{
    if (!catalog().error.isEmpty()) {
        state.SkipWithError(catalog().error.toUtf8().constData());
        return;
    }
    double resolverTotal = 0;
    double shellTotal = 0;
    bool resolverFirst = true;
    for (auto _ : state) {
        double resolver = 0;
        double shell = 0;
        int wrong = 0;
        bool ok = true;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == resolverFirst)
                resolver = runResolver(wrong);
            else
                shell = runShell(ok);
        }
        if (wrong || !ok) {
            state.SkipWithError(wrong ? "a photo had no sidecar path" : "the sqlite3 shell failed");
            break;
        }
        resolverFirst = !resolverFirst;
        resolverTotal += resolver;
        shellTotal += shell;
        state.SetIterationTime(resolver + shell);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["resolver_us_per_photo"] = resolverTotal * 1e6 / n / kPhotos;
    state.counters["shell_us_per_photo"] = shellTotal * 1e6 / n / kPhotos;
    state.counters["ratio"] = shellTotal > 0 ? resolverTotal / shellTotal : 0;
}
BENCHMARK(BM_ResolverAgainstShellPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    const double ratio = reporter.counter("BM_ResolverAgainstShellPaired", "ratio");
    if (ratio > 0) {
        std::printf("\n%d catalogued photos, %d threads: resolver %.3f us per photo, sqlite3 shell %.3f us per photo, "
                    "ratio %.2fx (target <= %.1fx: %s)\n",
                    kPhotos, kThreads, reporter.counter("BM_ResolverAgainstShellPaired", "resolver_us_per_photo"),
                    reporter.counter("BM_ResolverAgainstShellPaired", "shell_us_per_photo"), ratio, kTargetRatio,
                    ratio <= kTargetRatio ? "met" : "NOT met");
    }
    benchmark::Shutdown();
    return 0;
}
