#include "export/manager/ELExportMgr.h"

#include "export/manager/ELExportForegroundThread.h"
#include "export/manager/ELExportJobData.h"
#include "export/manager/ELTaskMgrExportJob.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgrJobParams.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QPushButton>

#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QThread>

#include <algorithm>
#include <atomic>

namespace {

const QString kConfigGroup = QStringLiteral("export_mgr");
const QString kLogLevelKey = QStringLiteral("log_level");
std::atomic<int> gLogLevel{0};

} // namespace

const char *const ELExportMgr::kLogSource = "Source/Common/Plugin/ELExportMgr";

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

int logged(int code, int line)
{
    if (code != 0 && code != 1007)
        ZNLogEvent(code, ELExportMgr::kLogSource, line);
    return code;
}

} // namespace

ELExportMgr *ELExportMgr::sharedInstance()
{
    static ELExportMgr *instance = new ELExportMgr;
    return instance;
}

int ELExportMgr::setup(ZNBackgroundTaskMgr *taskManager)
{
    mTaskManager = taskManager;
    mClientId = taskManager ? taskManager->makeClientID() : 0;
    ZNConfig *config = ZNConfig::sharedInstance();
    readLogLevel(config);
    if (!mConfigCallback)
        mConfigCallback = config->registerCallback(kConfigGroup, [](ZNConfig *changed) {
            sharedInstance();
            readLogLevel(changed);
        });
    return 0;
}

int ELExportMgr::threadCountFor(const QByteArray &pluginID, int processors)
{
    if (pluginID == ZNNDService::kZNTYLPluginIDBrowse)
        return std::max(2, processors / 2);
    return std::max(1, processors / 4);
}

void ELExportMgr::onPluginSwitched(const QByteArray &pluginID)
{
    if (pluginID.isEmpty())
        return;
    const int count = threadCountFor(pluginID, QThread::idealThreadCount());
    {
        QMutexLocker locker(&mJobLock);
        mBackgroundThreadCount = count;
    }
    setJobThreadCount(count);
}

int ELExportMgr::backgroundThreadCount() const
{
    QMutexLocker locker(&mJobLock);
    return mBackgroundThreadCount;
}

void ELExportMgr::setJobThreadCount(int count)
{
    QMutexLocker locker(&mJobLock);
    for (ELTaskMgrExportJob *job : std::as_const(mJobs))
        job->setThreadCount(count);
}

int ELExportMgr::exportRunMode()
{
    return gLogLevel;
}

void ELExportMgr::setLogLevel(int level)
{
    gLogLevel = level;
}

void ELExportMgr::readLogLevel(ZNConfig *config)
{
    if (config)
        gLogLevel = config->valueInt(kConfigGroup, kLogLevelKey, 0);
}

int ELExportMgr::runForeground(const std::shared_ptr<ELExportJobData> &job, QList<ZNQtPath> *outPaths)
{
    auto *thread = new ELExportForegroundThread;
    int code = logged(thread->execute(job), __LINE__);
    if (outPaths)
        *outPaths = thread->writtenPaths;
    if (code != 1007 && thread->errorCount > 0) {
        showExportReport(thread);
        if (code == 0 && outPaths)
            code = 1001;
    }
    thread->deleteLater();
    return code;
}

void ELExportMgr::showExportReport(ELExportForegroundThread *thread)
{
    const QString text = tr("%1 Photos Exported.\n\n").arg(thread->exportedCount)
                         + tr("There were %1 errors. Press the Show Log button to see the errors.")
                               .arg(thread->errorCount);
    VemoMessageBox box(tr("Export Report"), text, QMessageBox::NoButton, ZNWidgetsActiveMainWindow());
    box.setIcon(QMessageBox::Warning);
    box.addButton(tr("Close"), QMessageBox::AcceptRole);
    QPushButton *showLog = nullptr;
    if (!thread->logPath.isEmpty())
        showLog = box.addButton(tr("Show Log"), QMessageBox::RejectRole);
    box.exec();
    if (showLog && box.clickedButton() == showLog)
        QDesktopServices::openUrl(QUrl::fromLocalFile(thread->logPath.toString()));
}

int ELExportMgr::runBackground(const std::shared_ptr<ELExportJobData> &jobData)
{
    auto *job = new ELTaskMgrExportJob(jobData);
    job->setThreadCount(backgroundThreadCount());
    if (const int code = job->validate()) {
        job->Release();
        return logged(code, __LINE__);
    }
    if (!mTaskManager) {
        job->Release();
        return logged(1003, __LINE__);
    }

    auto *params = new ZNBackgroundTaskMgrJobParams;
    params->showProgress = true;
    params->category = QStringLiteral("Export");
    params->clientID = mClientId;
    params->title = tr("Export Job %1").arg(++mJobCounter);
    job->setName(params->title);
    params->setCallback([this](IZNBackgroundTaskMgrImplementation *finished, int result,
                               const QList<ZNBackgroundTaskProgressError> &errors) {
        onJobFinished(finished, result, errors);
    });
    {
        QMutexLocker locker(&mJobLock);
        job->AddRef();
        mJobs.append(job);
    }
    const int code = mTaskManager->addJob(job, params, nullptr);
    params->Release();
    if (code != 0) {
        // Never queued: no callback will take it off the list.
        QMutexLocker locker(&mJobLock);
        if (mJobs.removeOne(job))
            job->Release();
    }
    job->Release();
    return logged(code, __LINE__);
}

void ELExportMgr::onJobFinished(IZNBackgroundTaskMgrImplementation *job, int,
                                const QList<ZNBackgroundTaskProgressError> &)
{
    QMutexLocker locker(&mJobLock);
    for (qsizetype i = mJobs.size() - 1; i >= 0; --i) {
        if (mJobs.at(i) == job) {
            mJobs.takeAt(i)->Release();
        }
    }
}

int ELExportMgr::jobCount() const
{
    QMutexLocker locker(&mJobLock);
    return int(mJobs.size());
}
