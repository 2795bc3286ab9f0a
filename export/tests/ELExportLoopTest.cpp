// The export loop: results and progress of a whole job, the user log, a
// cancel, a full disk, the time texts and the zip archive finish action.

#include "export/tests/ELExportLoopSupport.h"

#include "platform/core/ZNProcess.h"

#include <QtCore/QDirIterator>

#include <zip.h>

namespace {

using namespace ELExportLoopTesting;

std::shared_ptr<ELExportAction> presetAction(int type, const QString &data1 = QString())
{
    auto action = std::make_shared<ELExportAction>();
    action->type = type;
    action->basis = ELExportAction::kPerPreset;
    action->data1 = data1;
    return action;
}

QStringList zipEntries(const QString &file)
{
    QStringList names;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    zip_discard(archive);
    names.sort();
    return names;
}

QString readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ELExportLoopTest : public LoopTest
{
};

// Three photos with two presets through the real stages: six written
// files, one result each, an outer stage of 7 steps and the user log.
TEST_F(ELExportLoopTest, EveryPhotoWithEveryPreset)
{
    auto jpeg = preset(ELExportParams2::kFileTypeJPEG);
    auto tiff = preset(ELExportParams2::kFileTypeTIFF);
    tiff->threads = 1;
    ZNProgressRef outer = ZNProgressCreate();
    ELExportLoop loop;
    ASSERT_EQ(loop.prepare(job(photos(3), {jpeg, tiff}), outer, nullptr, 0), 0);
    EXPECT_EQ(tiff->threads.load(), ZNProcessGetNumProcessors());

    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(ZNProgressGetStageCount(outer), 7);
    EXPECT_EQ(ZNProgressGetStageValue(outer), 6);
    EXPECT_EQ(loop.exportedCount, 6);
    EXPECT_EQ(loop.failedCount, 0);
    const QList<ZNQtPath> written = loop.collectResults();
    EXPECT_EQ(written.size(), 6);
    EXPECT_EQ(filesIn(QStringLiteral("out")).size(), 6);
    for (const ZNQtPath &file : written)
        EXPECT_GT(QFileInfo(file.toString()).size(), 0) << file.toString().toStdString();

    int done = 0;
    QString status, remaining;
    loop.progressText(done, status, remaining);
    EXPECT_EQ(done, 6);
    EXPECT_EQ(status, QStringLiteral("Exported 6/6 photo(s)"));
    EXPECT_EQ(remaining, QStringLiteral("(less than a minute remaining)"));

    EXPECT_EQ(loop.logPath.fileName(), QStringLiteral("ExportLog.txt"));
    const QString log = readAll(loop.logPath.toString());
    EXPECT_TRUE(log.startsWith(QStringLiteral("Starting Export "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Exporting 3 photos with 2 presets\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\nEnding Export ")));
    EXPECT_TRUE(debugHas(QStringLiteral("Export: User log at ")));
    EXPECT_TRUE(debugHas(QStringLiteral("Export ran in ")));
    QDir(loop.logPath.parent().toString()).removeRecursively();
    ZNProgressRelease(outer);
}

TEST_F(ELExportLoopTest, NoPresetsExportNothingButStillTime)
{
    ELExportLoop loop;
    ASSERT_EQ(loop.prepare(job(photos(2), {}), nullptr, nullptr, 0), 0);
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(loop.exportedCount, 0);
    EXPECT_TRUE(readAll(loop.logPath.toString()).isEmpty());
    EXPECT_TRUE(debugHas(QStringLiteral("Export ran in ")));
    QDir(loop.logPath.parent().toString()).removeRecursively();
}

// A cancel of the caller's progress during the run: 1007, no finish
// actions, nothing counted.
TEST_F(ELExportLoopTest, CancelEndsWithoutFinishActionsOrCounts)
{
    copyingWriter();
    ZNProgressRef outer = ZNProgressCreate();
    ELExportRunner::Hooks hooks = ELExportRunner::hooks();
    const auto write = hooks.save;
    hooks.save = [write, outer](const SessionPtr &s, const PhotoPtr &p, const ResultPtr &r) {
        ZNProgressSetCancel(outer, true);
        return write(s, p, r);
    };
    int reveals = 0;
    hooks.reveal = [&reveals](const QList<ZNQtPath> &) { ++reveals; };
    int counted = 0;
    hooks.exportedPhotos = [&counted](int n) { counted += n; };
    ELExportRunner::setHooks(hooks);

    auto params = preset();
    params->finishActions = {presetAction(ELExportAction::kShowInShell)};
    ELExportLoop loop;
    loop.prepare(job(photos(3), {params}), outer, nullptr, 0);
    EXPECT_EQ(loop.run(), 1007);
    EXPECT_EQ(reveals, 0);
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(loop.exportedCount + loop.failedCount, 0);
    EXPECT_TRUE(debugHas(QStringLiteral("Export: Fatal error detected. Ending export.")));
    QDir(loop.logPath.parent().toString()).removeRecursively();
    ZNProgressRelease(outer);
}

// A full disk on photo 2 of 3: the run stops, photo 3 never begins, and
// the failure is counted and returned instead of looking like success.
TEST_F(ELExportLoopTest, FullDiskStopsTheRunAndIsReported)
{
    copyingWriter({{QStringLiteral("B.jpg"), 112}});
    int reveals = 0;
    ELExportRunner::Hooks hooks = ELExportRunner::hooks();
    hooks.reveal = [&reveals](const QList<ZNQtPath> &) { ++reveals; };
    ELExportRunner::setHooks(hooks);
    auto params = preset();
    params->finishActions = {presetAction(ELExportAction::kShowInShell)};

    ELExportLoop loop;
    loop.setMaxInFlight(1);
    loop.prepare(job(photos(3), {params}), nullptr, nullptr, 0);
    EXPECT_EQ(loop.run(), 1079);
    EXPECT_EQ(loop.exportedCount, 1);
    EXPECT_EQ(loop.failedCount, 1);
    EXPECT_EQ(reveals, 0);
    EXPECT_EQ(filesIn(QStringLiteral("out")), QStringList{QStringLiteral("A.jpg")});
    EXPECT_FALSE(readAll(loop.logPath.toString()).contains(QStringLiteral("C.jpg")));
    int done = 0;
    QString status, remaining;
    loop.progressText(done, status, remaining);
    EXPECT_EQ(done, 2);
    QDir(loop.logPath.parent().toString()).removeRecursively();
}

TEST(ELExportLoopTimeText, RemainingTimes)
{
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {
        {-1, "(estimating time remaining...)"},
        {0, "(less than a minute remaining)"},
        {59, "(less than a minute remaining)"},
        {60, "(01:00 remaining)"},
        {3599, "(59:59 remaining)"},
        {3725, "(01:02:05 remaining)"},
        {36000 + 330, "(10:05:30 remaining)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ELExportLoop::remainingText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// The zip finish action: its name, its candidates, replacing an old
// archive, empty files, nothing exported, and a name that tries to leave
// the output folder.
TEST_F(ELExportLoopTest, ZipArchiveNamesAndContents)
{
    struct Case {
        const char *what;
        QString data1;
        int collisionAction;
        QStringList existing;      // archives in out before the run
        QHash<QString, int> failures;
        QString expected;          // the archive made; empty: none
    };
    const QHash<QString, int> allFail{{QStringLiteral("A.jpg"), 1085}, {QStringLiteral("B.jpg"), 1085}};
    const Case cases[] = {
        {"empty name", QString(), 0, {}, {}, QStringLiteral("Corvel-Export.zip")},
        {"name ending .zip", QStringLiteral("set.zip"), 0, {}, {}, QStringLiteral("set.zip")},
        {"name ending .zip, taken", QStringLiteral("set.zip"), 0, {QStringLiteral("set.zip")}, {},
         QStringLiteral("set.zip 1.zip")},
        {"taken twice", QString(), 0, {QStringLiteral("Corvel-Export.zip"), QStringLiteral("Corvel-Export 1.zip")},
         {}, QStringLiteral("Corvel-Export 2.zip")},
        {"replace", QStringLiteral("web"), 2, {QStringLiteral("web.zip")}, {}, QStringLiteral("web.zip")},
        {"nothing exported", QString(), 0, {}, allFail, QString()},
        {"name leaving the folder", QStringLiteral("../x"), 0, {}, {}, QStringLiteral("x.zip")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        for (const QString &name : c.existing) {
            QFile old(path(QStringLiteral("out/") + name));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old archive");
        }
        copyingWriter(c.failures);
        QString revealed;
        ELExportRunner::Hooks hooks = ELExportRunner::hooks();
        hooks.reveal = [&revealed](const QList<ZNQtPath> &paths) { revealed = paths.value(0).fileName(); };
        ELExportRunner::setHooks(hooks);

        auto params = preset();
        params->collisionAction = c.collisionAction;
        params->finishActions = {presetAction(ELExportAction::kCreateZip, c.data1)};
        ELExportLoop loop;
        loop.prepare(job(photos(2), {params}), nullptr, nullptr, 0);
        EXPECT_EQ(loop.run(), 0);

        QStringList archives = QDir(path(QStringLiteral("out"))).entryList({QStringLiteral("*.zip")}, QDir::Files);
        for (const QString &name : c.existing)
            archives.removeOne(name);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(archives.isEmpty());
            EXPECT_TRUE(revealed.isEmpty());
        } else {
            EXPECT_EQ(revealed, c.expected);
            EXPECT_EQ(zipEntries(path(QStringLiteral("out/") + c.expected)),
                      (QStringList{QStringLiteral("A.jpg"), QStringLiteral("B.jpg")}));
        }
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.zip"))));
        QDir(loop.logPath.parent().toString()).removeRecursively();
    }
}

TEST_F(ELExportLoopTest, ZipLeavesOutEmptyFiles)
{
    ELExportRunner::Hooks hooks;
    hooks.save = [](const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result) {
        ZNQtPath final;
        ELExportRunner::resolveCollision(session, photo, result, {nullptr, QString()}, final);
        QFile file(final.toString());
        file.open(QIODevice::WriteOnly);
        if (photo->fileName() == QLatin1String("A.jpg"))
            file.write("bytes");
        result->writtenPaths.append(final);
        return 0;
    };
    hooks.reveal = [](const QList<ZNQtPath> &) {};
    ELExportRunner::setHooks(hooks);
    auto params = preset();
    params->finishActions = {presetAction(ELExportAction::kCreateZip)};
    ELExportLoop loop;
    loop.prepare(job(photos(2), {params}), nullptr, nullptr, 1);
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(zipEntries(path(QStringLiteral("out/Corvel-Export.zip"))), QStringList{QStringLiteral("A.jpg")});
    EXPECT_TRUE(debugHas(QStringLiteral("has zero length. Not adding to zip.")));
    QDir(loop.logPath.parent().toString()).removeRecursively();
}

TEST_F(ELExportLoopTest, UnknownFinishActionFailsTheRun)
{
    copyingWriter();
    auto params = preset();
    params->finishActions = {presetAction(9)};
    ELExportLoop loop;
    loop.prepare(job(photos(1), {params}), nullptr, nullptr, 0);
    EXPECT_EQ(loop.run(), 1025);
    EXPECT_EQ(loop.exportedCount, 1);
    QDir(loop.logPath.parent().toString()).removeRecursively();
}

} // namespace
