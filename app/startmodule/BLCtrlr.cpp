#include "app/startmodule/BLCtrlr.h"

#include "app/mainwindow/ELMainWindow.h"
#include "app/modules/ELPluginMgr.h"
#include "app/modules/ELPluginSwitchInfo.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELUtils.h"
#include "app/startmodule/ZNStandaloneEditFilmstripController.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/widgets/VemoFilmstrip.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

BLCtrlr *gReplacement = nullptr;

} // namespace

BLCtrlr *BLCtrlr::sharedInstance()
{
    static BLCtrlr builtIn;
    return gReplacement ? gReplacement : &builtIn;
}

void BLCtrlr::setSharedInstance(BLCtrlr *controller)
{
    gReplacement = controller;
}

VemoFilmstripControllerFactory BLCtrlr::createStandaloneFilmstripController()
{
    return [](VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *strip) -> VemoFilmstripController * {
        return new ZNStandaloneEditFilmstripController(view, model, strip);
    };
}

QStringList BLCtrlr::expandFolders(const QStringList &paths)
{
    QStringList photos;
    for (const QString &path : paths) {
        if (!ZNQtPathUtils::isFolder(path)) {
            // A file named directly is taken whatever its extension.
            photos.append(path);
            continue;
        }
        // Only the folder's own files: no sub-folders, links or hidden files.
        const QFileInfoList entries =
            QDir(path).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &entry : entries) {
            if (ELUtils::isSupportedImageExtension(entry.suffix()))
                photos.append(entry.filePath());
        }
    }
    return photos;
}

QStringList BLCtrlr::openFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return {};
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return {};
    QStringList opened;
    QList<ZNPhotoLocation *> locations;
    const QStringList photos = expandFolders(paths);
    for (const QString &path : photos) {
        ZNExplorePhoto *photo = nullptr;
        const int result = catalog->discoverPhoto(ZNQtPath(path, false), photo);
        if (result == 0 && photo) {
            ZNPhotoLocation *location = nullptr;
            if (ZNPhotoLocationFactory::initialize(photo->key(), location) == 0 && location) {
                opened.append(path);
                locations.append(location);
            }
        }
        if (photo)
            photo->Release();
    }
    catalog->Release();
    ZNLogUTF8("Start module: opened %d of %d photos\n", int(opened.size()), int(photos.size()));
    openLocations(locations);
    if (gMainWindow) {
        // Several photos are worked through in the filmstrip.
        if (opened.size() > 1)
            gMainWindow->setFilmstripExpanded(true);
        gMainWindow->showOpenedPhotos(opened);
    }
    for (ZNPhotoLocation *location : std::as_const(locations))
        location->release();
    return opened;
}

void BLCtrlr::openLocations(const QList<ZNPhotoLocation *> &locations)
{
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->isHushlineProduct() || locations.isEmpty())
        return;
    // The noise-reduction edition edits in the edit module's noise-reduction
    // personality: one photo alone, several through the filmstrip.
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    if (locations.size() == 1) {
        modules->openPhotoInModule(locations.first(), ZNNDService::kZNTYLPluginIDHushline, false);
        return;
    }
    ELPluginSwitchInfo request(config->productPluginID.toStdString());
    for (ZNPhotoLocation *location : locations)
        request.addPhoto(location, false, false);
    modules->switchToPlugin(request);
}
