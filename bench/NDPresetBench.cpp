// The settings service's presets against the sqlite3 shell on a copy of its
// store:
//   - listing one category of 10,000 presets (1 KB body each) through the
//     iterator (the shell: the same indexed query, rows to /dev/null);
//   - savePreset of a 10 KB body (the shell: the same insert of the preset
//     row and of its membership).
// The shell's start-up is measured with an empty script and taken off.

#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"

#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace bench;

constexpr int kPresets = 10000;
constexpr int kSavesPerRound = 20;
const QByteArray kCategory = "bench-category";

struct Fixture {
    QTemporaryDir dir;
    ZNNDService *service = nullptr;
    QString copy;
    QString emptyScript;
    bool ok = false;

    ZNNDServiceParams *params()
    {
        auto *params = new ZNNDServiceParams;
        params->serviceDataFolder = ZNQtPath(dir.filePath("NDService"), true);
        return params;
    }

    Fixture()
    {
        service = ZNNDService::createStandalone();
        ZNNDServiceParams *p = params();
        const bool made = service->initialize(nullptr, p) == 0;
        p->Release();
        if (!made)
            return;
        service->close();   // the rows go in through the shell, in one transaction
        const QString db = dir.filePath("NDService/Core/NDSettings.db");
        const QByteArray sql = QStringLiteral(
                         "BEGIN;"
                         "INSERT INTO categories(uuid, parent, name, type, key, usage, plugin_ids, visible, hidden,"
                         " default_preset, position) VALUES('%2', '', 'Bench', '', '', 2, '[]', 1, 0, '', 0);"
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                         " INSERT INTO presets(uuid, name, usage, factory, visible, user_hidden, plugin_ids, created,"
                         " modified, machine, author, data)"
                         " SELECT printf('P-%06d', i), printf('Preset %06d', i), 2, 0, 1, 0, '[\"com.corvel.export\"]',"
                         " 1700000000000, 1700000000000, '', '', randomblob(1024) FROM n;"
                         "INSERT INTO preset_categories(category, preset, position) SELECT '%2', uuid, 0 FROM presets;"
                         "COMMIT;")
                         .arg(kPresets - 1)
                         .arg(QString::fromLatin1(kCategory))
                         .toUtf8();
        if (!fillStoreThroughShell(dir.path(), db, sql, &copy, &emptyScript))
            return;
        service->Release();
        service = ZNNDService::createStandalone();
        p = params();
        ok = service->initialize(nullptr, p) == 0;
        p->Release();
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

void BM_ListCategoryOf10000AgainstShell(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok || !haveTool("sqlite3")) {
        state.SkipWithError("no store or no sqlite3 (package sqlite3)");
        return;
    }
    const QString query = f.dir.filePath("list.sql");
    QFile script(query);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral(
                     "SELECT p.uuid, p.name, p.usage, p.factory, p.visible, p.user_hidden, p.plugin_ids, p.created,"
                     " p.modified, p.machine, p.author, p.data,"
                     " (SELECT json_group_array(category) FROM (SELECT CAST(category AS TEXT) AS category"
                     " FROM preset_categories WHERE preset = p.uuid ORDER BY position))"
                     " FROM preset_categories m JOIN presets p ON p.uuid = m.preset"
                     " WHERE m.category = '%1' AND p.user_hidden = 0 ORDER BY p.name, p.uuid;\n")
                     .arg(QString::fromLatin1(kCategory))
                     .toUtf8());
    script.close();
    pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            ZNNDPresetIterator *it = nullptr;
            if (f.service->presetsByCategoryCopy(kCategory, false, it) != 0 || !it)
                return -1.0;
            int seen = 0;
            ZNNDPresetWrapper *preset = nullptr;
            while (it->next(preset))
                seen += preset->hasData() ? 1 : 0;
            it->Release();
            return seen == kPresets ? seconds(start) : -1.0;
        },
        [&] {
            const double full = runTool("sqlite3 " + quote(f.copy) + " < " + quote(query) + " > /dev/null");
            const double startup = runTool("sqlite3 " + quote(f.copy) + " < " + quote(f.emptyScript));
            return full - startup;
        });
}
BENCHMARK(BM_ListCategoryOf10000AgainstShell)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_SavePreset10KBAgainstShell(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok || !haveTool("sqlite3")) {
        state.SkipWithError("no store or no sqlite3 (package sqlite3)");
        return;
    }
    QByteArray body(10 * 1024, '\0');
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(QRandomGenerator::global()->bounded(256));
    const QByteArray bodyHex = body.toHex();
    int round = 0;
    pairWithTool(
        state,
        [&] {
            const auto start = Clock::now();
            for (int i = 0; i < kSavesPerRound; ++i) {
                auto *preset = new ZNNDPresetWrapper;
                preset->setName(QStringLiteral("Saved %1").arg(++round));
                preset->setUsage(kZNNDUsagePresets);
                preset->setCategoryMembership(kCategory);
                preset->setData(body);
                const int result = f.service->savePreset(preset, 0, QString());
                preset->Release();
                if (result != 0)
                    return -1.0;
            }
            return seconds(start);
        },
        [&] {
            const QString path = f.dir.filePath("save.sql");
            QFile script(path);
            script.open(QIODevice::WriteOnly);
            for (int i = 0; i < kSavesPerRound; ++i) {
                const QString uuid = QStringLiteral("S-%1").arg(++round);
                script.write(QStringLiteral("BEGIN; INSERT OR REPLACE INTO presets(uuid, name, usage, factory, visible,"
                                            " user_hidden, plugin_ids, created, modified, machine, author, data)"
                                            " VALUES('%1', 'Saved', 2, 0, 1, 0, '[]', 1700000000000, 1700000000000,"
                                            " '', '', X'")
                                 .arg(uuid)
                                 .toUtf8());
                script.write(bodyHex);
                script.write(QStringLiteral("'); INSERT OR IGNORE INTO preset_categories(category, preset, position)"
                                            " VALUES('%1', '%2', 0); COMMIT;\n")
                                 .arg(QString::fromLatin1(kCategory), uuid)
                                 .toUtf8());
            }
            script.close();
            const double full = runTool("sqlite3 " + quote(f.copy) + " < " + quote(path));
            const double startup = runTool("sqlite3 " + quote(f.copy) + " < " + quote(f.emptyScript));
            return full - startup;
        });
}
BENCHMARK(BM_SavePreset10KBAgainstShell)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    return runPairedMain(argc, argv, {
        {"BM_ListCategoryOf10000AgainstShell", "listing a category of 10,000 presets against the sqlite3 shell", 2.0},
        {"BM_SavePreset10KBAgainstShell", "20 savePreset of 10 KB against the sqlite3 shell", 2.0},
    });
}
