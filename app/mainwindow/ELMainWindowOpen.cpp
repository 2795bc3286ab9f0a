// Opening files in the main window, and stopping it.

#include "app/mainwindow/ELMainWindow.h"

#include "app/mainwindow/ELMainWindowUi.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELOpenInfo.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtServer.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNShortcutManager.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/widgets/VemoApplication.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>

void ELMainWindow::shutdown()
{
    m_shuttingDown = true;
    mOpenFileTimer.stop();
    ZNShortcutManager::instance()->unregisterListener(this);
    if (ZNQtServer *server = ZNQtServer::sharedInstance())
        server->stopListening();
    if (VemoApplication *app = VemoApplication::vemoInstance()) {
        app->setFileOpenReceiverReady(false);
        disconnect(app, &VemoApplication::fileOpen, this, &ELMainWindow::fileOpen);
    }
    // The event loop has ended, so the store's deferred write will not run:
    // write the file here.
    if (ELSettings *settings = ELSettings::sharedInstance()) {
        settings->writeCachedGroup();
        settings->flush();
    }
}

// An opened photo becomes a catalog item; its metadata is read on the
// catalog's threads and announced with a change notice.
void ELMainWindow::recordInCatalog(const ZNQtPath &path)
{
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return;
    ZNExplorePhoto *photo = nullptr;
    const int result = catalog->discoverPhoto(path, photo);
    if (result != 0)
        ZNLogEvent(result, __FILE__, __LINE__);
    if (photo)
        photo->Release();
    catalog->Release();
}

void ELMainWindow::showPreviewOf(const QString &path)
{
    if (path.isEmpty())
        return;
    if (mViewCtrlr->showImageFile(path) == 0)
        mUi->mPreviewStackedWidget->setCurrentWidget(mUi->mPreviewPage);
}

void ELMainWindow::fileOpen(const QStringList &arguments)
{
    if (m_shuttingDown)
        return;
    if (!mFinishedLaunching) {
        QMutexLocker lock(&mOpenFileMutex);
        mPendingOpenFiles.append(arguments);
        return;
    }
    openRequest(arguments);
}

void ELMainWindow::processPendingOpenFiles()
{
    QList<QStringList> pending;
    {
        QMutexLocker lock(&mOpenFileMutex);
        pending.swap(mPendingOpenFiles);
    }
    for (const QStringList &arguments : std::as_const(pending))
        openRequest(arguments);
}

void ELMainWindow::openRequest(const QStringList &arguments)
{
    m_lastOpenRequest = arguments;
    ZNLogUTF8("ELMainWindow::fileOpen() request: %s\n", arguments.join(QLatin1String(", ")).toUtf8().constData());

    ELOpenInfo info;
    info.parseArguments(arguments);
    // The request names its module by id; it is only ever looked up among
    // the loaded modules.
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    if (!info.targetPluginID.empty() && modules->hasPlugin(info.targetPluginID))
        modules->activatePlugin(info.targetPluginID);

    // The modules that edit photos come with the module issues; until then
    // an opened photo goes into the filmstrip and the preview, and is named
    // in the right panel.
    QStringList names;
    QString first;
    for (const TYLRunInfoPhoto &photo : std::as_const(info.photos)) {
        if (const ZNPhotoLocation *location = photo.location()) {
            const QString path = location->path().path();
            m_openedPhotos.append(path);
            names.append(location->name());
            recordInCatalog(location->path());
            mFilmstripWidget->addPhoto(path);
            if (first.isEmpty())
                first = path;
        }
    }
    if (!first.isEmpty()) {
        showPreviewOf(first);
        mFilmstripWidget->selectPhoto(first);
    }
    if (!names.isEmpty() && m_placeholder)
        m_placeholder->setText(ELHostConfig::sharedInstance()->title() + QStringLiteral("\n\n") + names.join(QLatin1Char('\n')));
}
