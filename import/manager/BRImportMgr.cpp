#include "import/manager/BRImportMgr.h"

#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtWidgets/QPushButton>

namespace {

BRImportMgr *gInstance = nullptr;

std::function<void()> &showLogFunction()
{
    static std::function<void()> function;
    return function;
}

} // namespace

int BRImportMgr::create(ZNBackgroundTaskMgr *taskManager)
{
    destroy();
    gInstance = new BRImportMgr(taskManager);
    return 0;
}

BRImportMgr *BRImportMgr::instance()
{
    return gInstance;
}

void BRImportMgr::destroy()
{
    delete gInstance;
}

void BRImportMgr::setShowLogFunction(std::function<void()> showLog)
{
    showLogFunction() = std::move(showLog);
}

BRImportMgr::BRImportMgr(ZNBackgroundTaskMgr *taskManager)
    : mTaskManager(taskManager)
{
    qRegisterMetaType<std::vector<ZNExploreKey>>();
    if (mTaskManager) {
        mTaskManager->AddRef();
        mClientId = mTaskManager->makeClientID();
        ZNBackgroundTaskMgrClientConfig config;
        config.maxRunningJobs = 1;
        mTaskManager->setClientConfig(mClientId, config);
    }
    // Jobs report from the task manager's threads; the box opens on the
    // GUI thread.
    connect(this, &BRImportMgr::fatalError, this, &BRImportMgr::onImportFatalError, Qt::QueuedConnection);
}

BRImportMgr::~BRImportMgr()
{
    if (mTaskManager)
        mTaskManager->Release();
    if (gInstance == this)
        gInstance = nullptr;
}

void BRImportMgr::onImportFatalError(QString message)
{
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    if (!progress)
        return;
    if (progress->progressRunning()) {
        emit fatalError(message);
        return;
    }
    VemoMessageBox box(tr("Import Error"), message, QMessageBox::NoButton, ZNWidgetsActiveMainWindow());
    box.setIcon(QMessageBox::Warning);
    box.addButton(tr("OK"), QMessageBox::AcceptRole);
    QPushButton *showLog = box.addButton(tr("Show Log"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == showLog && showLogFunction())
        showLogFunction()();
}
