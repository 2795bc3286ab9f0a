#include "files/sidecar/ELSidecarUpdateDialog.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kCancelled = 1007;
constexpr qint64 kWaitMs = 100;

QMutex gStateMutex;
QPointer<ELSidecarUpdateDialog> gInstance;
std::function<bool()> gAlwaysUpdateSource;
ELSidecarUpdateDialog::Decision *gDecision = nullptr;
// Questions asked on the GUI thread come one at a time.
QMutex gAskMutex;

bool alwaysUpdateFromSidecar()
{
    std::function<bool()> source;
    {
        QMutexLocker lock(&gStateMutex);
        source = gAlwaysUpdateSource;
    }
    return source ? source() : true;
}

ELSidecarUpdateDialog::Decision *decision()
{
    QMutexLocker lock(&gStateMutex);
    return gDecision;
}

bool mayShowDialogNow()
{
    if (QApplication::activeModalWidget())
        return false;
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    return !(progress && progress->progressRunning());
}

} // namespace

ELSidecarUpdateDialog::ELSidecarUpdateDialog(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ELSidecarUpdateDialog"));
    connect(this, &ELSidecarUpdateDialog::runDialog, this, &ELSidecarUpdateDialog::onRunDialog,
            Qt::BlockingQueuedConnection);
}

ELSidecarUpdateDialog::~ELSidecarUpdateDialog()
{
    QMutexLocker lock(&gStateMutex);
    if (gInstance == this)
        gInstance = nullptr;
}

ELSidecarUpdateDialog *ELSidecarUpdateDialog::initialize(QObject *parent)
{
    auto *instance = new ELSidecarUpdateDialog(parent);
    setSharedInstance(instance);
    return instance;
}

void ELSidecarUpdateDialog::setSharedInstance(ELSidecarUpdateDialog *instance)
{
    QMutexLocker lock(&gStateMutex);
    gInstance = instance;
}

ELSidecarUpdateDialog *ELSidecarUpdateDialog::sharedInstance()
{
    QMutexLocker lock(&gStateMutex);
    return gInstance.data();
}

void ELSidecarUpdateDialog::setAlwaysUpdateFromSidecarSource(std::function<bool()> source)
{
    QMutexLocker lock(&gStateMutex);
    gAlwaysUpdateSource = std::move(source);
}

void ELSidecarUpdateDialog::setDecision(Decision *decision)
{
    QMutexLocker lock(&gStateMutex);
    gDecision = decision;
}

bool ELSidecarUpdateDialog::runOnMainThread(const QString &path, bool &useLocal, bool &updateFromSidecar)
{
    QElapsedTimer clock;
    clock.start();
    const bool alwaysUpdate = alwaysUpdateFromSidecar();
    const QString name = QFileInfo(path).completeBaseName();
    const bool onGuiThread = ZNProcessGetIsMainThread();

    if (alwaysUpdate) {
        updateFromSidecar = true;
        return true;
    }
    ELSidecarUpdateDialog *instance = sharedInstance();
    if (!instance) {
        useLocal = false;
        updateFromSidecar = false;
        return true;
    }

    if (Decision *remembered = decision()) {
        ZNExploreService *catalog = ZNExploreService::sharedInstance();
        if (!catalog)
            return true;
        ZNExploreKey folderKey;
        const int result = catalog->keyFromPath(ZNQtPath(QFileInfo(path).path(), true), folderKey);
        if (result != 0) {
            if (result != kCancelled)
                ZNLogEvent(result, __FILE__, __LINE__);
            return true;
        }
        if (folderKey.isValid() && !remembered->appliesToFolder(folderKey))
            return false;
        remembered->read(useLocal, updateFromSidecar);
        if (useLocal || updateFromSidecar)
            return true;
    }

    for (;;) {
        if (mayShowDialogNow()) {
            Params params;
            params.name = name;
            if (onGuiThread) {
                QMutexLocker lock(&gAskMutex);
                params.answered = ask(name, params.useLocal, params.updateFromSidecar, params.applyToAll);
            } else {
                emit instance->runDialog(&params);
            }
            useLocal = params.useLocal;
            updateFromSidecar = params.updateFromSidecar;
            return true;
        }
        QThread::yieldCurrentThread();
        if (clock.elapsed() >= kWaitMs)
            return false;
    }
}

void ELSidecarUpdateDialog::onRunDialog(Params *params)
{
    if (params)
        params->answered = ask(params->name, params->useLocal, params->updateFromSidecar, params->applyToAll);
}

bool ELSidecarUpdateDialog::ask(const QString &name, bool &useLocal, bool &updateFromSidecar, bool &applyToAll)
{
    if (alwaysUpdateFromSidecar()) {
        updateFromSidecar = true;
        return false;
    }
    VemoMessageBox box(name, tr("Update %1").arg(name), QMessageBox::NoButton, ZNWidgetsActiveMainWindow());
    QPushButton *fromSidecar = box.addButton(tr("Update from Sidecar"), QMessageBox::AcceptRole);
    QPushButton *keepLocal = box.addButton(tr("Use Local Settings"), QMessageBox::AcceptRole);
    auto *applyAll = new QCheckBox(tr("Apply to All"));
    applyAll->setChecked(false);
    box.setCheckBox(applyAll);
    box.setInformativeText(tr("Changes to this photos's metadata or settings have been detected in its sidecar "
                              "file. Do you want to use the settings from the sidecar or update the sidecar file "
                              "to match the local settings?"));
    box.exec();

    if (box.clickedButton() == keepLocal)
        useLocal = true;
    else if (box.clickedButton() == fromSidecar)
        updateFromSidecar = true;
    applyToAll = applyAll->isChecked();

    if (Decision *remembered = decision()) {
        if (applyToAll)
            remembered->store(useLocal, updateFromSidecar);
        else
            remembered->store(false, false);
    }
    return false;
}
