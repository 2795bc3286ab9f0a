#include "services/publish/BRPublishController.h"

#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtCore/QMutex>

#include <atomic>

namespace {
QMutex gSharedMutex;
std::atomic<BRPublishController *> gShared{nullptr};
} // namespace

BRPublishController *BRPublishController::sharedInstance()
{
    if (BRPublishController *controller = gShared.load())
        return controller;
    QMutexLocker locker(&gSharedMutex);
    if (!gShared.load())
        gShared = new BRPublishController;
    return gShared.load();
}

int BRPublishController::init()
{
    sharedInstance();
    return 0;
}

BRPublishController::BRPublishController()
{
    static const int registered = qRegisterMetaType<QList<ZNBackgroundTaskProgressError>>(
        "QList<ZNBackgroundTaskProgressError>");
    Q_UNUSED(registered);
    connect(this, &BRPublishController::publishErrors, this, &BRPublishController::onPublishErrors,
            Qt::QueuedConnection);
}

QString BRPublishController::errorText(const QList<ZNBackgroundTaskProgressError> &errors)
{
    if (errors.size() == 1)
        return tr("Error publishing: %1 (Code: %2)").arg(errors.first().message).arg(errors.first().code);
    return tr("There were %1 errors publishing.").arg(errors.size());
}

void BRPublishController::onPublishErrors(QList<ZNBackgroundTaskProgressError> errors)
{
    VemoMessageBox::warning(ZNWidgetsActiveMainWindow(), tr("Publish Error"), errorText(errors), QMessageBox::Ok);
}
