#include "app/startmodule/BLCtrlr.h"

#include "app/mainwindow/ELMainWindow.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELUtils.h"
#include "app/startmodule/ZNStandaloneEditFilmstripController.h"
#include "app/startmodule/ZNStandaloneItemEditHandler.h"
#include "app/widgets/ELFilmstrip.h"
#include "batch/hdrmerge/BLHDRMgr.h"
#include "batch/hdrmerge/BRHDRBatchMgr.h"
#include "batch/hdrmerge/BRHDRMgr.h"
#include "batch/portrait/BRPortraitBatchMgr.h"
#include "browse/model/BRModelAdaptor.h"
#include "edit/standalone/ZNStandaloneEditFilmstripLeader.h"
#include "edit/standalone/ZNStandaloneEditItemController.h"
#include "files/fileops/ELFileOpItems.h"
#include "files/fileops/ELFileOpService.h"
#include "files/utils/ELFileUtils.h"
#include "platform/core/ZNFileMgr.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNImageCacheCollection.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/tyl/TYLFilmstrip.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/ZNBookmarkManager.h"
#include "platform/widgets/VemoBrowserTheme.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "services/conduit/ELConduitMgr.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>

namespace {

BLCtrlr *gReplacement = nullptr;

// The looks of the standalone filmstrip's cells.
constexpr int kStandaloneCellStyle = 7;
constexpr int kResizeCellStyle = 10;
// The sort of the HDR model until the browse settings' sort is applied.
constexpr int kHdrModelSortType = 2;

// A location for the key, or null (the failure logged unless 1007).
ZNPhotoLocation *locationForKey(const ZNExploreKey &key, bool logFailure = true)
{
    ZNPhotoLocation *location = nullptr;
    const int result = ZNPhotoLocationFactory::initialize(key, location);
    if (result != 0 && logFailure)
        ZN_LOG_FAILURE(result);
    return result == 0 ? location : nullptr;
}

bool conduitFromLightroom()
{
    ELConduitMgr *conduit = ELConduitMgr::sharedInstance();
    return conduit && conduit->isHostLightroom();
}

bool isSupportedFile(const QFileInfo &info)
{
    return info.isFile() && ELUtils::isSupportedImageExtension(info.suffix());
}

} // namespace

BLCtrlr::BLCtrlr()
    : pluginID(QString::fromLatin1(ELHostConfig::sharedInstance()->productPluginID))
    , mImageCacheParams(makeImageCacheParams())
{
}

BLCtrlr::~BLCtrlr()
{
    destroyHdrModel();
    if (mStandaloneFilmstripLeader) {
        // The window's strip may outlive this controller: it lets go of the
        // leader, and the leader of the model that goes with the list.
        TYLFilmstrip *strip = gMainWindow ? gMainWindow->filmstrip() : nullptr;
        if (auto *wrapper = gMainWindow ? gMainWindow->filmstripObject() : nullptr;
            strip && wrapper && wrapper->leader() == mStandaloneFilmstripLeader)
            strip->setLeader(nullptr);
        mStandaloneFilmstripLeader->setModel(nullptr);
        mStandaloneFilmstripLeader->Release();
    }
    delete mStandaloneItemController;
    delete mImageCacheParams;
}

BLCtrlr *BLCtrlr::sharedInstance()
{
    if (gReplacement)
        return gReplacement;
    // Lives to the end of the process, like the catalog it works with.
    static BLCtrlr *builtIn = new BLCtrlr;
    return builtIn;
}

void BLCtrlr::setSharedInstance(BLCtrlr *controller)
{
    gReplacement = controller;
}

BLCtrlr *BLCtrlr::createForTesting()
{
    return new BLCtrlr;
}

bool BLCtrlr::isHdrEdition() const
{
    return pluginID == QLatin1String(ZNNDService::kZNTYLPluginIDHDR);
}

bool BLCtrlr::isHushlineEdition() const
{
    return pluginID == QLatin1String(ZNNDService::kZNTYLPluginIDHushline);
}

bool BLCtrlr::isResizeEdition() const
{
    return pluginID == QLatin1String(ZNNDService::kZNTYLPluginIDResize);
}

bool BLCtrlr::isEffectsEdition() const
{
    return pluginID == QLatin1String(ZNNDService::kZNTYLPluginIDExactoEffects);
}

bool BLCtrlr::isPortraitEdition() const
{
    return pluginID == QLatin1String(ZNNDService::kZNTYLPluginIDExactoPortrait);
}

bool BLCtrlr::isNimbraEdition() const
{
    return pluginID == QLatin1String(ZNNDService::kZNTYLPluginIDReplaceSky);
}

QWidget *BLCtrlr::dialogParent() const
{
    return host ? host->mainWindow() : nullptr;
}

// ---- Opening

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

void BLCtrlr::openFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return;
    QList<ZNPhotoLocation *> locations;
    const QStringList photos = expandFolders(paths);
    for (const QString &photoPath : photos) {
        const ZNQtPath path(photoPath, false);
        ZNExploreBaseItem *item = nullptr;
        if (catalog->discoverPhoto(path, item) != 0 || !item) {
            if (item)
                item->Release();
            continue;
        }
        ZNBookmarkManager::sharedInstance()->addEntitledPath(path);
        // Paths carry no access token here (no sandbox), so the item's
        // token is left as the catalog has it.
        if (ZNExploreMetadataProperties *metadata = item->metadataCopy())
            metadata->Release();
        else {
            auto *empty = new ZNExploreMetadataProperties;
            item->setMetadata(empty);
            empty->Release();
        }
        if (ZNPhotoLocation *location = locationForKey(item->key(), false))
            locations.append(location);
        item->Release();
    }
    catalog->Release();
    ZNLogUTF8("Start module: opened %d of %d photos\n", int(locations.size()), int(photos.size()));

    // The strip keeps what it shows when nothing could be found: a drop of
    // one unreadable file must not empty it while the editor keeps the
    // photo it has.
    if (ELHostConfig::sharedInstance()->isResizeOrHushlineProduct() && mStandaloneItemController &&
        mStandaloneFilmstripLeader && !locations.isEmpty()) {
        std::vector<ZNExploreKey> keys;
        for (ZNPhotoLocation *location : std::as_const(locations))
            keys.push_back(location->exploreKey());
        mStandaloneItemController->clearItems();
        // A list that could not be made whole is not shown: the strip would
        // be asked to select photos it does not list. (The failure is
        // logged by the list.)
        if (mStandaloneItemController->addItems(keys) == 0) {
            mStandaloneFilmstripLeader->setFilmstrip(mStandaloneItemController->resultView());
            if (TYLFilmstrip *strip = gMainWindow ? gMainWindow->filmstrip() : nullptr)
                strip->setSelection(keys.front(), std::vector<ZNExploreKey>(keys.begin() + 1, keys.end()));
        }
    }
    if (!locations.isEmpty()) {
        openLocations(locations);
        // The window names what was opened (and shows the first photo when
        // no module took it); nothing was opened in this edition before the
        // strip existed.
        const bool opened = !isHushlineEdition() || (mStandaloneItemController && mStandaloneFilmstripLeader);
        if (gMainWindow && opened) {
            QStringList paths;
            for (ZNPhotoLocation *location : std::as_const(locations))
                paths.append(location->path().toString());
            gMainWindow->showOpenedPhotos(paths);
        }
    }
    for (ZNPhotoLocation *location : std::as_const(locations))
        location->release();
}

void BLCtrlr::openInModule(ZNPhotoLocation *location, const char *moduleID, bool saveIntermediate)
{
    ZN_LOG_FAILURE(ELPluginMgr::sharedInstance()->openPhotoInModule(location, moduleID, saveIntermediate));
}

void BLCtrlr::switchWithPhotos(const QList<ZNPhotoLocation *> &locations)
{
    ELPluginSwitchInfo request(pluginID.toStdString());
    for (ZNPhotoLocation *location : locations)
        request.addPhoto(location, false, false);
    // Several photos are worked through in the filmstrip.
    if (gMainWindow)
        gMainWindow->setFilmstripExpanded(true);
    ZN_LOG_FAILURE(ELPluginMgr::sharedInstance()->switchToPlugin(request));
}

void BLCtrlr::openLocations(const QList<ZNPhotoLocation *> &locations)
{
    ZNPhotoLocation *single = locations.size() == 1 ? locations.first() : nullptr;
    if (isHdrEdition()) {
        if (!single) {
            runHDR(locations);
            return;
        }
        openInModule(single, ZNNDService::kZNTYLPluginIDEmpty, !conduitFromLightroom());
    } else if (isResizeEdition()) {
        if (single)
            openInModule(single, ZNNDService::kZNTYLPluginIDResize, false);
        else if (!locations.isEmpty())
            switchWithPhotos(locations);
    } else if (isEffectsEdition()) {
        if (!single)
            return;
        openInModule(single, ZNNDService::kZNTYLPluginIDExactoEffects, !conduitFromLightroom());
    } else if (isPortraitEdition()) {
        if (!single)
            return;
        openInModule(single, ZNNDService::kZNTYLPluginIDExactoPortrait, false);
    } else if (isHushlineEdition()) {
        openHushlinePhotos(locations);
    } else if (isNimbraEdition()) {
        if (!single)
            return;
        openInModule(single, ZNNDService::kZNTYLPluginIDReplaceSky, !conduitFromLightroom());
    } else {
        return;
    }
    if (single && !isHushlineEdition())
        addToRecents(single->exploreKey());
}

void BLCtrlr::openHushlinePhotos(const QList<ZNPhotoLocation *> &locations)
{
    // Photos open only once the strip that lists them exists.
    if (!mStandaloneItemController || !mStandaloneFilmstripLeader)
        return;
    if (locations.size() == 1)
        openInModule(locations.first(), ZNNDService::kZNTYLPluginIDHushline, false);
    else if (!locations.isEmpty())
        switchWithPhotos(locations);
}

void BLCtrlr::openRecentPhoto(const ZNExploreKey &key)
{
    ZNPhotoLocation *location = locationForKey(key);
    if (!location)
        return;
    openLocations({location});
    location->release();
}

QStringList BLCtrlr::choosePhotos()
{
    ELSettings *settings = ELSettings::sharedInstance();
    QString folder = settings ? settings->lastOpenFolder().toString() : QString();
    // A remembered folder that is gone (or the default pictures folder
    // never made) would land in the dialog's name field: start at home.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    if (isHdrEdition() || isHushlineEdition() || isResizeEdition()) {
        const QStringList chosen = QFileDialog::getOpenFileNames(dialogParent(), tr("Open Photos"), folder,
                                                                 ELUtils::imageFileDialogFilter());
        if (isHdrEdition() && !chosen.isEmpty() && ZNProcessGetSandboxed() && settings)
            settings->setLastOpenPath(ZNQtPath(chosen.first(), false));
        return chosen;
    }
    const QString chosen =
        QFileDialog::getOpenFileName(dialogParent(), tr("Open Photo"), folder, ELUtils::imageFileDialogFilter());
    return chosen.isEmpty() ? QStringList() : QStringList{chosen};
}

void BLCtrlr::openPhotos()
{
    openFiles(choosePhotos());
}

void BLCtrlr::openSamplePhoto()
{
    const QString sample = ELHostConfig::sharedInstance()->samplePhotoPath();
    if (!sample.isEmpty())
        openFiles({sample});
}

bool BLCtrlr::canOpenDroppedUrls(const QList<QUrl> &urls) const
{
    const bool takesSeveral = isHdrEdition() || isHushlineEdition() || isResizeEdition();
    if (urls.size() == 1) {
        const QFileInfo info(urls.first().toLocalFile());
        if (info.isFile())
            return ELUtils::isSupportedImageExtension(info.suffix());
        return info.isDir() && takesSeveral;
    }
    if (!takesSeveral || urls.size() < 2)
        return false;
    // One folder or one unsupported file spoils the whole drop.
    return std::all_of(urls.begin(), urls.end(),
                       [](const QUrl &url) { return isSupportedFile(QFileInfo(url.toLocalFile())); });
}

// ---- Recent photos

void BLCtrlr::addToRecents(const ZNExploreKey &key)
{
    if (isHdrEdition() && ZNProcessGetSandboxed()) {
        ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
        ZNQtPath path;
        const bool resolved = catalog && catalog->pathFromKey(key, path) == 0;
        if (catalog)
            catalog->Release();
        if (!resolved || path.isEmpty() || path.isZNPhoto())
            return;
    }
    if (isHushlineEdition() || conduitFromLightroom())
        return;
    ELSettings *settings = ELSettings::sharedInstance();
    if (!settings)
        return;
    settings->addRecentItem(key);
    emit updateRecentFileSignal(key);
    if (ZNPhotoLocation *location = locationForKey(key)) {
        settings->setLastQuickExportDir(QFileInfo(location->path().toString()).absolutePath());
        location->release();
    }
}

std::vector<ZNExploreKey> BLCtrlr::validRecentPhotos()
{
    ELSettings *settings = ELSettings::sharedInstance();
    if (!settings)
        return {};
    std::vector<ZNExploreKey> kept;
    for (const ZNExploreKey &key : settings->recentPhotos()) {
        ZNPhotoLocation *location = locationForKey(key);
        if (!location)
            continue;
        if (QFileInfo::exists(location->path().toString()))
            kept.push_back(key);
        location->release();
    }
    settings->setRecentPhotos(kept);
    return kept;
}

bool BLCtrlr::hasRecentPhotos()
{
    return !validRecentPhotos().empty();
}

bool BLCtrlr::deleteRecentPhoto(const ZNExploreKey &key)
{
    ZNPhotoLocation *location = nullptr;
    const int made = ZNPhotoLocationFactory::initialize(key, location);
    if (made != 0 || !location) {
        ZN_LOG_FAILURE(made);
        return false;
    }
    if (QFileInfo::exists(location->path().toString())) {
        ELFileOpItemGroups *groups = ELFileUtils::buildFileOpItemGroups({location}, ZNQtPath(), 0);
        int result = 0;
        if (groups) {
            result = ELFileOpService::sharedInstance()->deleteItems(groups, dialogParent());
            groups->Release();
        }
        if (result != 0) {
            ZN_LOG_FAILURE(result);
            location->release();
            return false;
        }
    }
    location->release();
    ELSettings *settings = ELSettings::sharedInstance();
    if (settings) {
        std::vector<ZNExploreKey> recent = settings->recentPhotos();
        std::erase_if(recent, [&](const ZNExploreKey &entry) { return entry.compare(key); });
        settings->setRecentPhotos(recent);
    }
    return true;
}

void BLCtrlr::showPhotoLocation(const ZNExploreKey &key)
{
    ZNPhotoLocation *location = locationForKey(key, false);
    if (!location)
        return;
    if (!location->path().isEmpty())
        ELUtils::revealInFileManager({location->path().toString()});
    location->release();
}

// ---- HDR and batch

BRModelAdaptor *BLCtrlr::createHdrModel()
{
    if (gMainWindow)
        displayProfileName = gMainWindow->displayProfileName();
    destroyHdrModel();
    mHdrModel = new BRModelAdaptor;
    mHdrModel->setIsBrowser(true);
    mHdrModel->setSortType(kHdrModelSortType);
    BRModelAdaptor::applyLogConfig(mHdrModel, ZNConfig::sharedInstance());
    mHdrModel->setPreviewKeyLookup(false);
    if (ELSettings *settings = ELSettings::sharedInstance()) {
        ZNExploreSortParams sort;
        sort.sortType = settings->browseSortType();
        sort.ascending = settings->browseSortAscending();
        sort.foldersLast = !settings->browseSortSubfolderAtTheTop();
        mHdrModel->setSortParams(sort);
    }
    BRModelAdaptor::setImageCacheParams(mHdrModel, mImageCacheParams);
    mHdrModel->activate();
    return mHdrModel;
}

void BLCtrlr::destroyHdrModel()
{
    if (!mHdrModel)
        return;
    mHdrModel->deactivate();
    BRModelAdaptor::shutdown(mHdrModel);
    delete mHdrModel;
    mHdrModel = nullptr;
}

void BLCtrlr::runHDR(const QList<ZNPhotoLocation *> &locations)
{
    BLHDRMgr manager(createHdrModel());
    connect(&manager, &BLHDRMgr::successSelectKey, this, [this](const ZNExploreKey &key) {
        addToRecents(key);
        mTemporaryFileKey = ZNExploreKey();
        if (conduitFromLightroom())
            mTemporaryFileKey = key;
    });
    std::vector<ZNExploreKey> keys;
    for (ZNPhotoLocation *location : locations)
        keys.push_back(location->exploreKey());
    manager.setItems(keys);
    manager.createHdr(dialogParent(), nullptr);
    destroyHdrModel();
}

int BLCtrlr::runHDRConduit(const QList<ZNQtPath> &paths,
                           std::function<int(const QString &, const ZNExploreKey &)> callback)
{
    BLHDRMgr manager(createHdrModel());
    manager.setItemsFromPaths(paths);
    const int result = manager.createHdr(dialogParent(), [callback](const QString &id, const ZNExploreKey &key) {
        if (callback)
            callback(id, key);
    });
    destroyHdrModel();
    return result;
}

void BLCtrlr::deleteTemporaryLightroomFile()
{
    if (!mTemporaryFileKey.isValid())
        return;
    ZNPhotoLocation *location = locationForKey(mTemporaryFileKey);
    if (!location)
        return;
    const QString photo = location->path().toString();
    const QString sidecar = ELFileUtils::settingsSidecarPath(location->path()).toString();
    struct Target {
        QString path;
        const char *deleteFailed;
        const char *notFound;
    };
    const Target targets[] = {
        {photo, "deleteTemporaryLightroomFile - Could not delete znphoto file: %s",
         "deleteTemporaryLightroomFile - Could not find znphoto file: %s"},
        {sidecar, "deleteTemporaryLightroomFile - Could not delete sidecar file: %s",
         "deleteTemporaryLightroomFile - Could not find sidecar file: %s"},
    };
    for (const Target &target : targets) {
        const QByteArray utf8 = target.path.toUtf8();
        if (!QFileInfo::exists(target.path)) {
            ZNLogWithParams(0, "BLCtrlr", ZNExploreResult::kFileNotFound, target.notFound, utf8.constData());
            ZN_LOG_EVENT(ZNExploreResult::kFileNotFound);
            continue;
        }
        CFURLRef url = ZNQtPath(target.path, false).toUrl();
        const int result = ZNFileMgrDeleteFile(url);
        if (url)
            CFRelease(url);
        if (result != 0) {
            ZNLogWithParams(0, "BLCtrlr", result, target.deleteFailed, utf8.constData());
            ZN_LOG_FAILURE(result);
        }
    }
    location->release();
}

void BLCtrlr::addOutputsToRecents(const QList<ZNQtPath> &paths)
{
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return;
    for (const ZNQtPath &path : paths) {
        ZNExploreBaseItem *item = nullptr;
        if (catalog->discoverPhoto(path, item) == 0 && item && item->key().isValid())
            addToRecents(item->key());
        if (item)
            item->Release();
    }
    catalog->Release();
}

void BLCtrlr::batchHdr()
{
    BRHDRBatchMgr manager;
    manager.host = host;
    manager.run();
    addOutputsToRecents(manager.outputPaths);
}

void BLCtrlr::batchPortrait()
{
    BRPortraitBatchMgr manager;
    manager.run();
    addOutputsToRecents(manager.outputPaths);
}

// ---- Standalone editing

void BLCtrlr::createStandaloneEditControllers()
{
    if (mStandaloneItemController)
        return;
    // The list's previews are cached under the controller's parameters
    // (made once, at construction).
    mStandaloneItemController = new ZNStandaloneEditItemController(mImageCacheParams);
    auto *handler = new ZNStandaloneItemEditHandler;
    mStandaloneFilmstripLeader = new ZNStandaloneEditFilmstripLeader(handler);
    handler->Release();
    mStandaloneFilmstripLeader->setModel(mStandaloneItemController->model());
    mStandaloneFilmstripLeader->setOpenHandler(
        [](const ZNExploreKey &key) { return ELPluginMgr::sharedInstance()->openPhotoInActivePlugin(key); });

    TYLFilmstrip *strip = gMainWindow ? gMainWindow->filmstrip() : nullptr;
    if (!strip)
        return;
    VemoBrowserTheme *theme = VemoBrowserTheme::createDefaultTheme();
    theme->setCellStyle(ELHostConfig::sharedInstance()->isResizeProduct() ? kResizeCellStyle : kStandaloneCellStyle);
    strip->setCellStyle(theme);
    theme->Release();
    strip->setLeader(mStandaloneFilmstripLeader);
}

VemoFilmstripControllerFactory BLCtrlr::createStandaloneFilmstripController()
{
    return [](VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *strip) -> VemoFilmstripController * {
        return new ZNStandaloneEditFilmstripController(view, model, strip);
    };
}

BRModelAdaptor *BLCtrlr::standaloneEditModel() const
{
    return mStandaloneItemController ? mStandaloneItemController->model() : nullptr;
}

void BLCtrlr::refreshStandaloneItem(const ZNExploreKey &key)
{
    if (mStandaloneFilmstripLeader)
        mStandaloneFilmstripLeader->refreshViews(key);
}

// ---- Preview cache services

QString BLCtrlr::productCacheFolder()
{
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    const struct {
        bool (ELHostConfig::*test)() const;
        const char *folder;
    } folders[] = {
        {&ELHostConfig::isEffectsProduct, "EffectsSaImageCache"},
        {&ELHostConfig::isHdrProduct, "HdrSaImageCache"},
        {&ELHostConfig::isPortraitProduct, "PortraitSaImageCache"},
        {&ELHostConfig::isHushlineProduct, "HushlineSaImageCache"},
        {&ELHostConfig::isSkyProduct, "NimbraSaImageCache"},
        {&ELHostConfig::isResizeProduct, "ResizeSaImageCache"},
    };
    for (const auto &entry : folders)
        if ((config->*entry.test)())
            return QString::fromLatin1(entry.folder);
    return QString();
}

ZNImageCacheParams *BLCtrlr::makeImageCacheParams()
{
    const QString diskCache = ELUtils::diskCacheLocation(gMainWindow).toString();
    const QString product = productCacheFolder();
    const QString productFolder = product.isEmpty() ? diskCache : QDir(diskCache).filePath(product);
    const QString cacheFolder = QDir(productFolder).filePath(QStringLiteral("FastBrowse"));
    if (!QFileInfo(cacheFolder).isDir()) {
        const int result = ZNQtPathUtils::createFolder(ZNQtPath(cacheFolder, true));
        if (result != 0 || !QFileInfo(cacheFolder).isDir()) {
            ZN_LOG_FAILURE(result != 0 ? result : int(ZNExploreResult::kCannotOpen));
            return nullptr;
        }
    }
    auto *params = new ZNImageCacheParams;
    params->setCacheFolder(ZNQtPath(cacheFolder, true));
    params->setDatabasePath(ZNQtPath(QDir(productFolder).filePath(QStringLiteral("FastBrowse.db")), false));
    return params;
}

ZNImageCacheCollection *BLCtrlr::fastCacheCollection() const
{
    return ZNImageCacheCollection::createFastCacheCollection(mImageCacheParams, BRModelAdaptor::kFastCacheKind);
}

int BLCtrlr::makeSerial(const QString &key) const
{
    return mHdrModel ? BRModelAdaptor::makeSerial(mHdrModel, key) : 0;
}

QSet<QString> BLCtrlr::displayProfileNames() const
{
    return displayProfileName.isEmpty() ? QSet<QString>() : QSet<QString>{displayProfileName};
}

void BLCtrlr::onPreviewUpdated(ZNPreviewSvcEntry *entry)
{
    if (!entry || !entry->exploreKey().isValid())
        return;
    const ZNExploreKey key = entry->exploreKey();
    emit updateRecentFileSignal(key);
    if (mStandaloneFilmstripLeader)
        mStandaloneFilmstripLeader->refreshPhoto(key);
    emit updateRecentFileLaterSignal(key);
}

void BLCtrlr::closeMainWindow()
{
    if (gMainWindow)
        gMainWindow->close();
}
