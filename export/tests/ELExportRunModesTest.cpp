// Running export jobs: in the foreground under the modal progress (with
// the export report when photos failed), in the background as a job of the
// task manager, and an old file kept when replacing it fails.

#include "export/tests/ELExportLoopSupport.h"

#include "export/manager/ELExportForegroundThread.h"
#include "export/manager/ELExportMgr.h"
#include "export/manager/ELTaskMgrExportJob.h"
#include "platform/core/ZNProcess.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>

namespace {

using namespace ELExportLoopTesting;

class ELExportRunModesTest : public LoopTest
{
protected:
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        LoopTest::TearDown();
    }

    // A photo file that no reader accepts.
    PhotoPtr unreadable(const QString &name)
    {
        QDir().mkpath(path(QStringLiteral("in")));
        QFile file(path(QStringLiteral("in/") + name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image at all");
        return photoAt(file.fileName());
    }

    // Records the report boxes; answers with the button named answer.
    void recordReports(const QString &answer = QStringLiteral("Close"))
    {
        VemoMessageBox::setTestResponder([this, answer](VemoMessageBoxRequest &request) {
            mReports << request;
            return request.answerFor(answer);
        });
    }

    QList<VemoMessageBoxRequest> mReports;
};

TEST(ELExportForegroundText, ElapsedTimes)
{
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {
        {0, "00:00"},
        {(59 * 60 + 59) * 1000, "59:59"},
        {(2 * 3600 + 5 * 60 + 30) * 1000, "125:30"},
        {36000000 - 1000, "599:59"},
        {(10 * 3600 + 5 * 60 + 30) * 1000, "10:05:30"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ELExportForegroundThread::elapsedText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

// Three photos with a JPEG and a TIFF preset through the real stages under
// the real progress display: six files, the log, the "Exporting" title and
// no report; then the same with one unreadable photo shows the report.
TEST_F(ELExportRunModesTest, ForegroundRunAndReport)
{
    recordReports();
    QStringList titles;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&titles] {
        const QString title = VemoProgressMgr::sharedInstance()->title();
        if (titles.isEmpty() || titles.last() != title)
            titles << title;
    });
    poll.start(50);
    // Each write takes a while, so that the 250 ms tick comes during the run.
    ELExportRunner::Hooks hooks;
    hooks.save = [](const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result) {
        QThread::msleep(120);
        return ELExportRunner::save(session, photo, result);
    };
    ELExportRunner::setHooks(hooks);

    auto presets = QList<std::shared_ptr<ELExportParams2>>{preset(ELExportParams2::kFileTypeJPEG),
                                                           preset(ELExportParams2::kFileTypeTIFF)};
    QList<ZNQtPath> written;
    EXPECT_EQ(ELExportMgr::sharedInstance()->runForeground(job(photos(3), presets), &written), 0);
    EXPECT_EQ(written.size(), 6);
    EXPECT_EQ(filesIn(QStringLiteral("out")).size(), 6);
    EXPECT_TRUE(mReports.isEmpty());
    EXPECT_TRUE(titles.contains(QStringLiteral("Starting Export")));
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(),
                            [](const QString &t) { return t.startsWith(QStringLiteral("Exporting ")); }))
        << titles.join(QLatin1Char('|')).toStdString();

    // One photo that cannot be read: two results fail.
    QDir(path(QStringLiteral("out"))).removeRecursively();
    QDir().mkpath(path(QStringLiteral("out")));
    QList<PhotoPtr> list = photos(2);
    list.insert(1, unreadable(QStringLiteral("Z.jpg")));
    ELExportForegroundThread thread;
    EXPECT_EQ(thread.execute(job(list, presets)), 0);
    EXPECT_EQ(thread.exportedCount, 4);
    EXPECT_EQ(thread.errorCount, 2);
    EXPECT_EQ(thread.logPath.fileName(), QStringLiteral("ExportLog.txt"));
    EXPECT_TRUE(QFileInfo::exists(thread.logPath.toString()));
    ELExportMgr::sharedInstance()->showExportReport(&thread);
    ASSERT_EQ(mReports.size(), 1);
    EXPECT_EQ(mReports[0].title, QStringLiteral("Export Report"));
    EXPECT_EQ(mReports[0].text, QStringLiteral("4 Photos Exported.\n\nThere were 2 errors. Press the Show Log "
                                               "button to see the errors."));
    EXPECT_EQ(mReports[0].customButtons, (QStringList{QStringLiteral("Close"), QStringLiteral("Show Log")}));

    // Without a log only "Close".
    thread.logPath = ZNQtPath();
    ELExportMgr::sharedInstance()->showExportReport(&thread);
    ASSERT_EQ(mReports.size(), 2);
    EXPECT_EQ(mReports[1].customButtons, QStringList{QStringLiteral("Close")});
}

// Export to files with one of three photos failing: 1001, the two written
// paths, and the report.
TEST_F(ELExportRunModesTest, ExportToFilesWithAFailureReturns1001)
{
    recordReports();
    copyingWriter({{QStringLiteral("B.jpg"), 1085}});
    QList<ZNQtPath> written;
    EXPECT_EQ(ELExportMgr::sharedInstance()->runForeground(job(photos(3), {preset()}), &written), 1001);
    QStringList names;
    for (const ZNQtPath &file : written)
        names << file.fileName();
    names.sort();   // recorded as the photos finish, which may overtake each other
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.jpg"), QStringLiteral("C.jpg")}));
    EXPECT_EQ(mReports.size(), 1);

    // A full disk is not a success either, with or without a path list.
    copyingWriter({{QStringLiteral("A.jpg"), 112}});
    QDir(path(QStringLiteral("out"))).removeRecursively();
    QDir().mkpath(path(QStringLiteral("out")));
    EXPECT_EQ(ELExportMgr::sharedInstance()->runForeground(job(photos(3), {preset()})), 1079);
    EXPECT_EQ(mReports.size(), 2);
}

TEST_F(ELExportRunModesTest, BackgroundJobsValidateRunAndLeaveTheList)
{
    struct Case {
        const char *what;
        std::shared_ptr<ELExportJobData> data;
        int code;
    };
    auto noList = std::make_shared<ELExportJobData>();
    noList->presets = {preset()};
    const Case cases[] = {
        {"no job", nullptr, 1026},
        {"no photo list", noList, 1026},
        {"no photos", job({}, {preset()}), 1005},
        {"no presets", job(photos(1), {}), 1005},
    };
    ELExportMgr *manager = ELExportMgr::sharedInstance();
    const int counter = manager->jobCounter();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ELTaskMgrExportJob(c.data).validate(), c.code);
        EXPECT_EQ(manager->runBackground(c.data), c.code);
    }
    EXPECT_EQ(manager->jobCounter(), counter);

    auto *tasks = new ZNBackgroundTaskMgr;
    // At log level 1 the task manager logs each queued job's name and kind.
    ZNConfig::sharedInstance()->setValueInt(QStringLiteral("background_task_mgr"), QStringLiteral("log_level"), 1);
    tasks->loadConfig(ZNConfig::sharedInstance());
    ASSERT_EQ(tasks->initialize(), 0);
    manager->setup(tasks);
    auto presets = QList<std::shared_ptr<ELExportParams2>>{preset(ELExportParams2::kFileTypeJPEG),
                                                           preset(ELExportParams2::kFileTypeTIFF)};
    auto first = job(photos(3), presets);
    EXPECT_EQ(manager->runBackground(first), 0);
    const PhotoPtr other = photoAt(copyOf(testData("photos/th.jpg"), QStringLiteral("Q.jpg")));
    EXPECT_EQ(manager->runBackground(job({other}, {preset(ELExportParams2::kFileTypePNG)})), 0);
    EXPECT_EQ(manager->jobCounter(), counter + 2);
    tasks->waitForIdle();
    EXPECT_EQ(manager->jobCount(), 0);
    EXPECT_EQ(filesIn(QStringLiteral("out")).size(), 7) << filesIn(QStringLiteral("out")).join(' ').toStdString();
    bool firstNamed = false, secondNamed = false;
    for (const QString &line : ZNLogCapture::lines()) {
        firstNamed |= line.contains(QStringLiteral("\"Export Job %1\" (Export)").arg(counter + 1));
        secondNamed |= line.contains(QStringLiteral("\"Export Job %1\" (Export)").arg(counter + 2));
    }
    EXPECT_TRUE(firstNamed);
    EXPECT_TRUE(secondNamed);
    EXPECT_EQ(first->presetAt(0)->threads.load(), ZNProcessGetNumProcessors());
    tasks->shutdown();
    manager->setup(nullptr);
    tasks->Release();
}

// Replacing an existing file: the old one stays until the new one is in
// place, so a write that fails keeps it.
TEST_F(ELExportRunModesTest, FailedReplaceKeepsTheOldFile)
{
    QFile old(path(QStringLiteral("out/A.jpg")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the user's file");
    old.close();
    // The source is a folder: copying it over the old file fails.
    QDir().mkpath(path(QStringLiteral("in/A.jpg")));

    auto params = preset(ELExportParams2::kFileTypeOriginal);
    params->exportOriginal = true;
    params->collisionAction = 2;
    const SessionPtr s = session(params, 1);
    const PhotoPtr photo = photoAt(path(QStringLiteral("in/A.jpg")));
    auto result = std::make_shared<ELExportResult>();
    result->name = "A.jpg";
    result->folder = ZNQtPath(path(QStringLiteral("out")), true);
    result->fileName = QStringLiteral("A.jpg");
    ZNQtPath final;
    EXPECT_EQ(ELExportRunner::resolveCollision(s, photo, result, {nullptr, QString()}, final), 0);
    EXPECT_EQ(final.fileName(), QStringLiteral("A.jpg"));
    EXPECT_TRUE(userLog().startsWith(QStringLiteral("Export: Replacing existing file: file://")));
    EXPECT_NE(ELExportRunner::exportOriginal(s, photo, result), 0);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the user's file"));
}

} // namespace
