#include "app/startmodule/BLCtrlr.h"

#include "app/mainwindow/ELMainWindow.h"
#include "app/shell/ELUtils.h"
#include "app/startmodule/ZNStandaloneEditFilmstripController.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtPathUtils.h"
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
    const QStringList photos = expandFolders(paths);
    for (const QString &path : photos) {
        ZNExplorePhoto *photo = nullptr;
        const int result = catalog->discoverPhoto(ZNQtPath(path, false), photo);
        if (result == 0 && photo)
            opened.append(path);
        if (photo)
            photo->Release();
    }
    catalog->Release();
    ZNLogUTF8("Start module: opened %d of %d photos\n", int(opened.size()), int(photos.size()));
    if (gMainWindow)
        gMainWindow->showOpenedPhotos(opened);
    return opened;
}
