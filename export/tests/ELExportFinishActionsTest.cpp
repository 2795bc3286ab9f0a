// Finish actions after each exported photo: which actions run and whose
// code counts, the command-line splitting of scripts, scripts with file
// names that hold blanks and quotation marks, approval and the time limit.

#include "export/tests/ELExportRunnerStageSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <csignal>
#include <sys/types.h>

namespace {

using namespace ELExportStageTest;

class ELExportFinishActionsTest : public StageTest
{
protected:
    // An executable shell script in the folder.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/sh\n" + body);
        out.close();
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner);
        return file;
    }
    static std::shared_ptr<ELExportAction> action(int type, int order = 0, int basis = 0, int time = 2,
                                                  const QString &data = QString())
    {
        auto made = std::make_shared<ELExportAction>();
        made->type = type;
        made->order = order;
        made->basis = basis;
        made->time = time;
        made->data1 = data;
        return made;
    }
    // A result that wrote the files given.
    static ResultPtr written(const QStringList &files)
    {
        auto result = std::make_shared<ELExportResult>();
        result->name = "photo.jpg";
        for (const QString &file : files)
            result->writtenPaths.append(ZNQtPath(file));
        return result;
    }
    static void approveAll(ELExportRunner::Hooks &hooks)
    {
        hooks.scriptApproved = [](const QString &) { return true; };
    }
};

TEST_F(ELExportFinishActionsTest, SplitCommandLine)
{
    struct Case {
        const char *what;
        QString text;
        QStringList arguments;
    };
    const QString q = QStringLiteral("\"");
    const Case cases[] = {
        {"quoted path with a blank", QStringLiteral("/bin/prog \"/out/a b.jpg\""),
         {QStringLiteral("/bin/prog"), QStringLiteral("/out/a b.jpg")}},
        {"escaped quotation marks are characters", QStringLiteral("prog \\\"a b\\\" c"),
         {QStringLiteral("prog"), q + QStringLiteral("a"), QStringLiteral("b") + q, QStringLiteral("c")}},
        {"quoted parts join their argument", QStringLiteral("prog ab\"cd ef\"gh"),
         {QStringLiteral("prog"), QStringLiteral("abcd efgh")}},
        {"an empty pair gives no argument", QStringLiteral("prog \"\" x"), {QStringLiteral("prog"), QStringLiteral("x")}},
        {"a backslash before anything else stays", QStringLiteral("C:\\Tools\\run.exe  a\\b\t"),
         {QStringLiteral("C:\\Tools\\run.exe"), QStringLiteral("a\\b")}},
        {"an unclosed quotation runs to the end", QStringLiteral("prog \"a b"), {QStringLiteral("prog"), QStringLiteral("a b")}},
        {"only blanks", QStringLiteral("  \t "), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ELExportRunner::splitCommandLine(c.text), c.arguments);
    }
}

// The file's name goes into the arguments after splitting: blanks and
// quotation marks in it neither split it nor add arguments.
TEST_F(ELExportFinishActionsTest, ScriptGetsFileNamesAsSingleArguments)
{
    const QString echo = script(QStringLiteral("echo args.sh"), "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
    ELExportRunner::Hooks hooks;
    approveAll(hooks);
    ELExportRunner::setHooks(hooks);
    const QString file = path(QStringLiteral("out/it's \"quoted\" 100% a b.jpg"));
    const ResultPtr result = written({file});
    const SessionPtr s = session(preset(), 1);
    const QString command = QStringLiteral("\"%1\" %filepath% --name=%filename% %preset%").arg(echo);
    const int code = ELExportRunner::runScript(s, nullptr, result, action(4, 0, 0, 2, command));
    EXPECT_EQ(code, 0);
    QString expected = QStringLiteral("Export Script: [%1]\n[--name=%2]\n[Test]").arg(file, QFileInfo(file).fileName());
    EXPECT_TRUE(debugHas(expected)) << ZNLogCapture::lines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(debugHas(QStringLiteral("Export: Running script: ")));
}

TEST_F(ELExportFinishActionsTest, OnlyApprovedScriptsRun)
{
    const QString marker = path(QStringLiteral("ran"));
    const QString touch = script(QStringLiteral("touch.sh"), "echo x > \"$1\"\n");
    const QString command = QStringLiteral("%1 %2").arg(touch, marker);
    struct Case {
        const char *what;
        std::function<bool(const QString &)> approved;
        bool runs;
    };
    const Case cases[] = {
        {"no approval list", nullptr, false},
        {"another command approved", [](const QString &text) { return text == QStringLiteral("other"); }, false},
        {"this command approved", [command](const QString &text) { return text == command; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(marker);
        ZNLogCapture::clear();
        ELExportRunner::Hooks hooks;
        hooks.scriptApproved = c.approved;
        ELExportRunner::setHooks(hooks);
        const ResultPtr result = written({path(QStringLiteral("out/a.jpg"))});
        EXPECT_EQ(ELExportRunner::runScript(session(preset(), 0), nullptr, result, action(4, 0, 0, 2, command)), 0);
        EXPECT_EQ(QFile::exists(marker), c.runs);
        EXPECT_EQ(debugHas(QStringLiteral("Export: Script not approved")), !c.runs);
    }
}

TEST_F(ELExportFinishActionsTest, ScriptPastTheTimeLimitIsEnded)
{
    const QString pidFile = path(QStringLiteral("pid"));
    const QString sleeper = script(QStringLiteral("sleep.sh"), "echo $$ > \"$1\"\nexec sleep 30\n");
    ELExportRunner::Hooks hooks;
    approveAll(hooks);
    hooks.scriptTimeoutMs = 300;
    ELExportRunner::setHooks(hooks);
    QElapsedTimer timer;
    timer.start();
    const ResultPtr result = written({path(QStringLiteral("out/a.jpg"))});
    EXPECT_EQ(ELExportRunner::runScript(session(preset(), 0), nullptr, result,
                                        action(4, 0, 0, 2, QStringLiteral("%1 %2").arg(sleeper, pidFile))),
              0);
    EXPECT_LT(timer.elapsed(), 10000);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(file.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);
    // Ended and reaped: no such process any more.
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST_F(ELExportFinishActionsTest, MissingOrFailingScriptsNeverFailThePhoto)
{
    ELExportRunner::Hooks hooks;
    approveAll(hooks);
    ELExportRunner::setHooks(hooks);
    const ResultPtr result = written({path(QStringLiteral("out/a.jpg"))});
    const SessionPtr s = session(preset(), 0);
    // No program at all.
    EXPECT_EQ(ELExportRunner::runScript(s, nullptr, result, action(4, 0, 0, 2, QStringLiteral("\"\""))), 1003);
    // A program that is not there: logged, and the action itself is 0.
    ZNLogCapture::clear();
    const auto missing = action(4, 0, 0, 2, QStringLiteral("\"%1\"").arg(path(QStringLiteral("no such script"))));
    EXPECT_EQ(ELExportRunner::runFinishAction(s, nullptr, result, missing), 0);
    EXPECT_TRUE(debugHas(QStringLiteral("Export: Could not launch script")));
    // An empty command line runs nothing.
    EXPECT_EQ(ELExportRunner::runScript(s, nullptr, result, action(4)), 0);
}

TEST_F(ELExportFinishActionsTest, ActionsRunInOrderAndTheLastCodeCounts)
{
    const QString first = path(QStringLiteral("out/tile C0R0.jpg"));
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = path(QStringLiteral("out/tile C1R0.jpg"));
    QFile(second).open(QIODevice::WriteOnly);
    QList<QList<ZNQtPath>> revealed;
    ELExportRunner::Hooks hooks;
    hooks.reveal = [&revealed](const QList<ZNQtPath> &paths) { revealed.append(paths); };
    ELExportRunner::setHooks(hooks);

    struct Case {
        const char *what;
        QList<std::shared_ptr<ELExportAction>> actions;
        int code;
        int reveals;
    };
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"show", {action(1)}, 0, 1},
        {"a ZIP per photo is not carried out", {action(2)}, 1025, 0},
        {"a later show replaces the ZIP's code", {action(1, 5), action(2, 1)}, 0, 1},
        {"a later ZIP replaces the show's code", {action(1, 1), action(2, 5)}, 1025, 1},
        {"per-preset and before-export actions are not run here", {action(2, 0, 1), action(2, 0, 0, 1)}, 0, 0},
        {"open in an editor nobody has opens nothing", {action(3, 0, 0, 2, QStringLiteral("Nobody 1.0"))}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        revealed.clear();
        auto params = preset();
        for (const auto &a : c.actions)
            params->addFinishAction(a);
        const ResultPtr result = written({first, second});
        EXPECT_EQ(ELExportRunner::runFinishActions(session(params, 0), nullptr, result), c.code);
        ASSERT_EQ(revealed.size(), c.reveals);
        // Tiles: only the first file is shown.
        for (const auto &paths : revealed)
            EXPECT_EQ(paths, QList<ZNQtPath>{ZNQtPath(first)});
        ASSERT_EQ(result->stepTimers.size(), 1);
        EXPECT_EQ(result->stepTimers.first().name, "Finish Actions");
    }

    // The editor hand-off reports files it could not make locations of.
    const ResultPtr gone = written({path(QStringLiteral("out/gone.jpg"))});
    EXPECT_EQ(ELExportRunner::runFinishAction(session(preset(), 0), nullptr, gone, action(3, 0, 0, 2, QStringLiteral("x"))),
              1059);
}

} // namespace
