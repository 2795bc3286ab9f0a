#include "app/mainwindow/ELMainWindow.h"

#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELOpenInfo.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/widgets/VemoApplication.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>

ELMainWindow::ELMainWindow(ZNBackgroundTaskMgr *backgroundTaskMgr, ELToolbox *toolbox, QWidget *parent)
    : QMainWindow(parent)
    , m_backgroundTaskMgr(backgroundTaskMgr)
    , m_toolbox(toolbox)
{
    setObjectName(QStringLiteral("ELMainWindow"));
}

ELMainWindow::~ELMainWindow() = default;

int ELMainWindow::initializeWindow()
{
    setWindowTitle(ELHostConfig::sharedInstance()->title());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize size = available.size() * 0.8;
        setGeometry(QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size));
    } else {
        resize(1280, 800);
    }
    return 0;
}

int ELMainWindow::appDidFinishLaunching()
{
    m_placeholder = new QLabel(ELHostConfig::sharedInstance()->title(), this);
    m_placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(m_placeholder);
    // Requests held since start-up (the command line among them) arrive
    // now, in order.
    if (VemoApplication *app = VemoApplication::vemoInstance()) {
        connect(app, &VemoApplication::fileOpen, this, &ELMainWindow::fileOpen, Qt::UniqueConnection);
        app->setFileOpenReceiverReady(true);
    }
    return 0;
}

void ELMainWindow::updatePluginsFeature()
{
    m_pluginsEnabled = ELHostConfig::sharedInstance()->pluginsEnabled;
}

void ELMainWindow::shutdown()
{
    m_shuttingDown = true;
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

void ELMainWindow::onLogoutAndQuitApp()
{
    close();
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

void ELMainWindow::fileOpen(const QStringList &arguments)
{
    if (m_shuttingDown)
        return;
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
    // an opened photo is named in the window.
    QStringList names;
    for (const TYLRunInfoPhoto &photo : std::as_const(info.photos)) {
        if (const ZNPhotoLocation *location = photo.location()) {
            m_openedPhotos.append(location->path().path());
            names.append(location->name());
            recordInCatalog(location->path());
        }
    }
    if (!names.isEmpty() && m_placeholder)
        m_placeholder->setText(ELHostConfig::sharedInstance()->title() + QStringLiteral("\n\n") + names.join(QLatin1Char('\n')));
}
