#include "export/manager/ELExportMgr.h"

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
    // No background export is queued yet in this program: the jobs that
    // will be listed here take the count.
    QMutexLocker locker(&mJobLock);
    Q_UNUSED(count);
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

int ELExportMgr::exportWithDialog(const ZNExploreKey &, const QList<ZNPhotoLocation *> &photos, QWidget *, int)
{
    ZNLogWithParams(2, "ELExportMgr", 0, "export dialog not available: %d photos not exported", int(photos.size()));
    return 0;
}
