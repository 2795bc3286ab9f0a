#include "export/manager/ELExportForegroundThread.h"

#include "export/manager/ELExportJobData.h"
#include "export/manager/ELExportMgr.h"
#include "export/runner/ELExportRunner.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

const char *const ELExportForegroundThread::kLogSource = "Source/Common/Plugin/ELExportForegroundThread";

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

QString two(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

ELExportForegroundThread::ELExportForegroundThread()
{
    setObjectName(QStringLiteral("ELExportForegroundThread"));
}

ELExportForegroundThread::~ELExportForegroundThread()
{
    wait();
}

int ELExportForegroundThread::execute(std::shared_ptr<ELExportJobData> job)
{
    if (!job) {
        result = 1005;
        ZNLogEvent(result, kLogSource, __LINE__);
        return result;
    }
    QTimer timer;
    timer.setInterval(250);
    connect(&timer, &QTimer::timeout, this, [this] { updateProgress(mElapsed.elapsed()); });
    jobData = job;

    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    progress->setTitle(tr("Starting Export"));
    mProgressId = progress->beginProgress(ZNWidgetsActiveMainWindow(), 0);
    progress->setCancelEnabled(true);
    progress->beginStage(0, QString(), job->presetCount() * job->photoCount() + 1);

    ELExportRunner::prepare(mLoop, job, progress->progressRecord(), nullptr, ELExportMgr::exportRunMode());

    mElapsed.start();
    timer.start();
    start();
    progress->runProgress(mProgressId);
    progress->endProgress(mProgressId);
    timer.stop();
    wait();

    // The loop returns 1007 for every cancel it saw; a cancel that came
    // after the loop's last look still counts when photos failed.
    if (result == 0 && errorCount > 0 && ZNProgressGetCancel(mLoop.progress()))
        result = 1007;
    return result;
}

void ELExportForegroundThread::run()
{
    const int code = mLoop.run();
    errorCount = mLoop.failedCount;
    exportedCount = mLoop.exportedCount;
    logPath = mLoop.logPath;
    writtenPaths = mLoop.collectResults();
    VemoProgressMgr::sharedInstance()->endProgress(mProgressId);
    // The loop's code reaches the caller: a cancel or a full disk must not
    // look like a finished export.
    result = code;
}

QString ELExportForegroundThread::elapsedText(qint64 e)
{
    if (e < 36000000)
        return QStringLiteral("%1:%2").arg(two(e / 60000), two((e / 1000) % 60));
    return QStringLiteral("%1:%2:%3").arg(two(e / 3600000), two((e / 60000) % 60), two((e / 1000) % 60));
}

void ELExportForegroundThread::updateProgress(qint64 elapsedMs)
{
    int done = 0;
    QString status;
    QString remaining;
    mLoop.progressInfo(done, status, remaining);
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    progress->setTitle(tr("Exporting %1 %2").arg(elapsedText(elapsedMs), remaining));
    progress->updateStageAndName(done, status);
}
