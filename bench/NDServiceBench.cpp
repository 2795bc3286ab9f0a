// The settings service against the sqlite3 shell on a copy of its store, in
// a store of 100,000 photos:
//   - reading one photo's settings by GUID and key, from 4 threads at once
//     (the shell: 4 processes at once, each running its share of the same
//     indexed SELECT);
//   - storing a 100 KB settings archive with its sidecar (the shell: the same
//     INSERT ... ON CONFLICT and the sidecar's bytes written with writefile).
// The shell's start-up is measured with an empty script and taken off.

#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"

#include "platform/qtcore/services/IZNNDSidecarPathResolver.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDSidecarFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <future>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr int kPhotos = 100000;
constexpr int kReadsPerRound = 4000;   // split over 4 threads
constexpr int kWritesPerRound = 20;
const QByteArray kKey = "com.bench.doc.process17";

QString guidOf(int i)
{
    return QStringLiteral("GUID-%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Photos lie in one folder, each with its own sidecar.
class BenchResolver : public IZNNDSidecarPathResolver {
public:
    explicit BenchResolver(const QString &folder) : mFolder(folder) {}
    bool isLocal(const QString &) override { return true; }
    int sidecarPath(const QString &guid, ZNQtPath &path, bool &changed) override
    {
        changed = false;
        path = ZNQtPath(QDir(mFolder).filePath(guid + QLatin1String(ZNNDService::kSidecarExtension)));
        return 0;
    }
    int guidForPath(const ZNQtPath &path, QString &guid) override
    {
        guid = path.baseName();
        return 0;
    }
    int pathForGuid(const QString &guid, ZNQtPath &path) override
    {
        path = ZNQtPath(QDir(mFolder).filePath(guid + QLatin1String(".jpg")));
        return 0;
    }

private:
    QString mFolder;
};

// A store of kPhotos photos with 1 KB of settings each, made once; the
// service and the shell's copy of its file.
struct Fixture {
    QTemporaryDir dir;
    ZNNDService *service = nullptr;
    QString db;
    QString copy;
    QString photos;
    QString emptyScript;
    bool ok = false;

    Fixture()
    {
        photos = dir.filePath("photos");
        QDir().mkpath(photos);
        auto *params = new ZNNDServiceParams;
        params->serviceDataFolder = ZNQtPath(dir.filePath("NDService"), true);
        params->setPhotoSettingPresetTypes(ZNNDService::kZNTYLPluginIDProcess, {kKey});
        auto *resolver = new BenchResolver(photos);
        params->setSidecarPathResolver(resolver);
        resolver->Release();
        service = ZNNDService::createStandalone();
        const bool made = service->initialize(nullptr, params) == 0;
        params->Release();
        if (!made)
            return;
        service->close();   // the rows go in through the shell, in one transaction
        db = dir.filePath("NDService/Core/NDSettings.db");
        const QByteArray sql = QStringLiteral(
                         "BEGIN;"
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                         " INSERT INTO photo_settings(guid, key, uuid, name, usage, factory, visible, user_hidden,"
                         " plugin_ids, categories, created, modified, machine, author, data)"
                         " SELECT printf('GUID-%06d', i), X'%2', CAST(hex(randomblob(16)) AS BLOB), '', 1, 0, 0, 0,"
                         " '[\"\"]', '[]', 1700000000000, 1700000000000, '', '', randomblob(1024) FROM n;"
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                         " INSERT INTO photos(guid, changed) SELECT printf('GUID-%06d', i), 1700000000000 FROM n;"
                         "COMMIT;")
                         .arg(kPhotos - 1)
                         .arg(QString::fromLatin1(kKey.toHex()))
                         .toUtf8();
        if (!fillStoreThroughShell(dir.path(), db, sql, &copy, &emptyScript))
            return;

        service->Release();
        service = ZNNDService::createStandalone();
        params = new ZNNDServiceParams;
        params->serviceDataFolder = ZNQtPath(dir.filePath("NDService"), true);
        params->setPhotoSettingPresetTypes(ZNNDService::kZNTYLPluginIDProcess, {kKey});
        resolver = new BenchResolver(photos);
        params->setSidecarPathResolver(resolver);
        resolver->Release();
        ok = service->initialize(nullptr, params) == 0;
        params->Release();
    }
    ~Fixture()
    {
        if (service) {
            service->close();
            service->Release();
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ReadFrom4ThreadsAgainstShell(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok || !haveTool("sqlite3")) {
        state.SkipWithError("no store or no sqlite3 (package sqlite3)");
        return;
    }
    const QString keyHex = QString::fromLatin1(kKey.toHex());
    pairWithTool(
        state,
        [&] {
            std::vector<int> picks(kReadsPerRound);
            for (int &pick : picks)
                pick = QRandomGenerator::global()->bounded(kPhotos);
            const auto start = Clock::now();
            std::vector<std::future<bool>> threads;
            for (int t = 0; t < 4; ++t) {
                threads.push_back(std::async(std::launch::async, [&, t] {
                    for (int i = t; i < kReadsPerRound; i += 4) {
                        ZNNDPresetWrapper *out = nullptr;
                        if (f.service->getSettingForPhotoCopy(guidOf(picks[i]), kKey, out) != 0 || !out)
                            return false;
                        out->Release();
                    }
                    return true;
                }));
            }
            bool good = true;
            for (auto &thread : threads)
                good = thread.get() && good;
            return good ? seconds(start) : -1.0;
        },
        [&] {
            std::string all = "(";
            for (int t = 0; t < 4; ++t) {
                const QString path = f.dir.filePath(QStringLiteral("read%1.sql").arg(t));
                QFile script(path);
                script.open(QIODevice::WriteOnly);
                for (int i = t; i < kReadsPerRound; i += 4) {
                    script.write(QStringLiteral("SELECT data FROM photo_settings WHERE guid = '%1' AND key = X'%2';\n")
                                     .arg(guidOf(QRandomGenerator::global()->bounded(kPhotos)), keyHex)
                                     .toUtf8());
                }
                all += "sqlite3 " + quote(f.copy) + " < " + quote(path) + " > /dev/null & ";
            }
            all += "wait)";
            const double full = runTool(all);
            const double startup = runTool("(for i in 1 2 3 4; do sqlite3 " + quote(f.copy) + " < "
                                           + quote(f.emptyScript) + " & done; wait)");
            return full - startup;
        });
}
BENCHMARK(BM_ReadFrom4ThreadsAgainstShell)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_Store100KBWithSidecarAgainstShell(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok || !haveTool("sqlite3")) {
        state.SkipWithError("no store or no sqlite3 (package sqlite3)");
        return;
    }
    QByteArray archive(100 * 1024, '\0');
    for (qsizetype i = 0; i < archive.size(); ++i)
        archive[i] = char(QRandomGenerator::global()->bounded(256));
    auto *settings = new ZNNDPresetWrapper;
    settings->setData(archive);
    settings->setUUID(QByteArray("BENCH"));
    // The sidecar the shell writes: the bytes our service writes for one photo.
    ZNNDSidecarContents contents;
    contents.photos["x.jpg"].guid = "x";
    contents.photos["x.jpg"].modified = QDateTime::currentDateTimeUtc();
    contents.photos["x.jpg"].settings.insert(kKey, settings->toVariantMap());
    const QByteArray sidecarHex = ZNNDSidecarFile::serialize(contents).toHex();
    const QByteArray dataHex = archive.toHex();
    const QString keyHex = QString::fromLatin1(kKey.toHex());
    const QString sidecarOut = f.dir.filePath("shell.corvel");
    int round = 0;
    pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            for (int i = 0; i < kWritesPerRound; ++i) {
                const QString guid = guidOf(QRandomGenerator::global()->bounded(kPhotos));
                if (f.service->setSettingForPhoto(guid, kKey, settings, true, true, QString()) != 0)
                    return -1.0;
            }
            return seconds(start);
        },
        [&] {
            const QString path = f.dir.filePath("write.sql");
            QFile script(path);
            script.open(QIODevice::WriteOnly);
            for (int i = 0; i < kWritesPerRound; ++i) {
                const QString guid = guidOf(QRandomGenerator::global()->bounded(kPhotos));
                script.write(QStringLiteral("INSERT INTO photo_settings(guid, key, uuid, name, usage, factory, visible,"
                                            " user_hidden, plugin_ids, categories, created, modified, machine, author,"
                                            " data) VALUES('%1', X'%2', X'42454E4348', '', 1, 0, 0, 0, '[\"\"]', '[]',"
                                            " %3, %3, '', '', X'")
                                 .arg(guid, keyHex)
                                 .arg(1700000000000LL + ++round)
                                 .toUtf8());
                script.write(dataHex);
                script.write("') ON CONFLICT(guid, key) DO UPDATE SET data = excluded.data,"
                             " modified = excluded.modified;\n");
                script.write(QByteArray("SELECT writefile(") + quote(sidecarOut).c_str() + ", X'");
                script.write(sidecarHex);
                script.write("');\n");
            }
            script.close();
            const double full = runTool("sqlite3 " + quote(f.copy) + " < " + quote(path));
            const double startup = runTool("sqlite3 " + quote(f.copy) + " < " + quote(f.emptyScript));
            return full - startup;
        });
    settings->Release();
}
BENCHMARK(BM_Store100KBWithSidecarAgainstShell)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    return runPairedMain(argc, argv, {
        {"BM_ReadFrom4ThreadsAgainstShell", "4,000 settings reads from 4 threads against the sqlite3 shell", 2.0},
        {"BM_Store100KBWithSidecarAgainstShell", "20 stores of 100 KB with sidecar against the sqlite3 shell", 2.0},
    });
}
