// Opening files in the main window: requests from the command line, a
// second launch and drops, and stopping the window.

#include "app/mainwindow/ELMainWindow.h"

#include "app/mainwindow/ELMainWindowUi.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELOpenInfo.h"
#include "app/startmodule/BLCtrlr.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtServer.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNShortcutManager.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/widgets/VemoApplication.h"
#include "app/widgets/ELFilmstrip.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "presets/packages/ELPresetPkgMgr.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>

namespace {

constexpr int kOpenFileRetryMs = 50;
// A drop is opened once the drag-and-drop operation has ended.
constexpr int kDeferredDropMs = 30;

bool progressRunning()
{
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    return progress && progress->progressRunning();
}

} // namespace

void ELMainWindow::shutdown()
{
    m_shuttingDown = true;
    ZNLogWithParams(2, "ELMainWindow", 0, "Photos exported: %d", mPhotosExported);
    mOpenFileTimer.stop();
    ZNShortcutManager::instance()->unregisterListener(this);
    if (mServer)
        mServer->stopListening();
    if (VemoApplication *app = VemoApplication::vemoInstance()) {
        app->setFileOpenReceiverReady(false);
        disconnect(app, &VemoApplication::fileOpen, this, &ELMainWindow::fileOpenSlot);
    }
    // The event loop has ended, so the store's deferred write will not run:
    // write the file here.
    if (ELSettings *settings = ELSettings::sharedInstance()) {
        settings->writeCachedGroup();
        settings->flush();
    }
}

void ELMainWindow::showOpenedPhotos(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // A strip with a leader lists what the leader hands it; only a strip
    // without one is given the paths.
    const bool ledStrip = mFilmstrip && mFilmstrip->leader();
    QStringList names;
    for (const QString &path : paths) {
        m_openedPhotos.append(path);
        names.append(QFileInfo(path).fileName());
        if (!ledStrip)
            mFilmstripWidget->addPhoto(path);
    }
    // A module that took the photo has drawn it already.
    if (!ELPluginMgr::sharedInstance()->activePluginHasDocument())
        showPreviewOf(paths.first());
    if (!ledStrip)
        mFilmstripWidget->selectPhoto(paths.first());
    if (m_placeholder)
        m_placeholder->setText(ELHostConfig::sharedInstance()->title() + QStringLiteral("\n\n") +
                               names.join(QLatin1Char('\n')));
}

void ELMainWindow::showPreviewOf(const QString &path)
{
    if (path.isEmpty())
        return;
    if (mViewCtrlr->showImageFile(path) == 0)
        mUi->mPreviewStackedWidget->setCurrentWidget(mUi->mPreviewPage);
}

void ELMainWindow::fileOpenSlot(QList<QString> inFileList)
{
    if (m_shuttingDown)
        return;
    if (!progressRunning() && mFinishedLaunching) {
        openFiles(inFileList);
        return;
    }
    QMutexLocker lock(&mOpenFileMutex);
    mPendingOpenFiles.append(inFileList);
    mOpenFileTimer.start();
}

void ELMainWindow::onOpenFileTimer()
{
    if (QCoreApplication::closingDown() || m_shuttingDown)
        return;
    if (progressRunning() || !mFinishedLaunching) {
        mOpenFileTimer.start(kOpenFileRetryMs);
        return;
    }
    QList<QString> pending;
    {
        QMutexLocker lock(&mOpenFileMutex);
        pending.swap(mPendingOpenFiles);
    }
    // Every request that waited opens as one, in arrival order.
    if (!pending.isEmpty())
        openFiles(pending);
}

bool ELMainWindow::activeModuleIsModal() const
{
    return ELPluginMgr::sharedInstance()->activePluginIsModal();
}

void ELMainWindow::openFiles(const QStringList &strings)
{
    m_lastOpenRequest = strings;
    ELOpenInfo info;
    info.parseArguments(strings);

    // A busy module takes presets only.
    if (activeModuleIsModal() && !info.hasOnlyModuleFilesOrPresets())
        return;

    ELHostConfig *config = ELHostConfig::sharedInstance();
    ELSettings *settings = ELSettings::sharedInstance();
    const bool singleEditMode = settings ? settings->singleEditModePreference() : true;
    if (info.targetPluginID.empty()) {
        if (!info.photos.isEmpty()) {
            info.targetPluginID = config->productPluginID.toStdString();
            if (config->isPhotoSuiteProduct() && !singleEditMode) {
                // The suite shows the first photo's folder instead.
                const QFileInfo first(info.photos.first().location()->path().path());
                info.browseFolders = {ZNQtPath(first.absolutePath(), true)};
                info.folders.clear();
                info.clearPhotos();
                info.targetPluginID = ZNNDService::kZNTYLPluginIDBrowse;
            }
            if (!config->isEffectsProduct() && !singleEditMode)
                ELPluginMgr::sharedInstance()->switchToStartModule();
        } else if (!info.folders.isEmpty() && config->hasBrowseModule) {
            info.targetPluginID = ZNNDService::kZNTYLPluginIDBrowse;
            info.browseFolders = info.folders;
            info.folders.clear();
            info.clearPhotos();
        }
    }
    // The effects edition edits one photo at a time.
    if (config->isEffectsProduct()) {
        while (info.photos.size() > 1)
            info.removePhoto(info.photos.last().location());
    }
    fileOpen(info);
}

void ELMainWindow::fileOpen(ELOpenInfo &info)
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();

    // Packages change the user's presets: unless they come with the
    // program's own command line, the user is asked first.
    if (!info.presetPackages.isEmpty()) {
        QStringList packages;
        for (const ZNQtPath &package : std::as_const(info.presetPackages))
            packages.append(package.path());
        ELPresetPkgMgr::sharedInstance()->installPresetPackages(packages, !info.firstRun);
    }

    if (config->isSingleToolProduct()) {
        // The start module opens the photos that still exist, and the
        // folders, whose photos it finds itself.
        QStringList paths;
        for (const TYLRunInfoPhoto &photo : std::as_const(info.photos)) {
            if (const ZNPhotoLocation *location = photo.location(); location && QFileInfo::exists(location->path().path()))
                paths.append(location->path().path());
        }
        for (const ZNQtPath &folder : std::as_const(info.folders))
            paths.append(folder.path());
        if (paths.isEmpty() && !info.photos.isEmpty()) {
            const QByteArray title = config->title().toUtf8();
            ZNLogWithParams(1, "ELMainWindow::fileOpen", 1059, "Could not open files for %s", title.constData());
        } else if (!paths.isEmpty()) {
            BLCtrlr::sharedInstance()->openFiles(paths);
        }
    } else {
        ELSettings *settings = ELSettings::sharedInstance();
        const bool singleEditMode = settings ? settings->singleEditModePreference() : true;
        if (!info.photos.isEmpty() && singleEditMode) {
            modules->openPhotoInModule(info.photos.first().location(), std::string(), false);
        } else if (!info.targetPluginID.empty()) {
            if (info.targetPluginID == ZNNDService::kZNTYLPluginIDEmpty) {
                if (!info.photos.isEmpty())
                    ZNLogEvent(1006, __FILE__, __LINE__);
            } else {
                ELPluginSwitchInfo request(info.targetPluginID);
                for (const ZNQtPath &folder : std::as_const(info.browseFolders))
                    request.addBrowseFolder(folder);
                for (const TYLRunInfoPhoto &photo : std::as_const(info.photos))
                    request.addPhoto(photo.location(), false, false);
                if (modules->switchToPlugin(request) != 0 && info.firstRun)
                    modules->switchToStartModule();
            }
        } else if (info.firstRun && !modules->anyModuleHasDocument() && !modules->isEditingSingleImage()) {
            modules->switchToStartModule();
        }
    }

    if (!info.moduleFiles.isEmpty())
        modules->importPresetFiles(info.moduleFiles);
}

void ELMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    // The browse module takes its own drops.
    if (modules->activePluginID() == ZNNDService::kZNTYLPluginIDBrowse)
        return;
    if (activeModuleIsModal())
        return;
    const QMimeData *data = event->mimeData();
    if (data && (data->hasFormat(QStringLiteral("text/uri-list")) || data->hasFormat(QStringLiteral("text/plain"))))
        event->acceptProposedAction();
}

void ELMainWindow::dropEvent(QDropEvent *event)
{
    const std::string active = ELPluginMgr::sharedInstance()->activePluginID();
    if (!active.empty() && active != ZNNDService::kZNTYLPluginIDExactoLayers &&
        active != ZNNDService::kZNTYLPluginIDBrowseLight)
        return;
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    QStringList paths;
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        // Network locations are not opened from a drop.
        if (path.isEmpty() || path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\")))
            continue;
        paths.append(path);
    }
    if (paths.isEmpty())
        return;
    mDroppedFiles = paths;
    QTimer::singleShot(kDeferredDropMs, this, &ELMainWindow::deferredDropEvent);
}

void ELMainWindow::deferredDropEvent()
{
    bringToFront();
    fileOpenSlot(mDroppedFiles);
}
