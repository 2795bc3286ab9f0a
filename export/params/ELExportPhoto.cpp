#include "export/params/ELExportPhoto.h"

#include "export/outside/ELExportDocumentLibrary.h"
#include "export/outside/ELExportSettingsService.h"
#include "export/outside/ELExportStackModel.h"
#include "export/params/ELExportParams2.h"
#include "platform/core/ZNCoreRef.h"
#include "platform/core/ZNLog.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreItemLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "resize/pipeline/RZStackDocCtrlr.h"

namespace {

constexpr int kErrNoCatalog = 1026;

bool isEmptyRect(const ZNRect &rect)
{
    return rect.width <= 0 || rect.height <= 0;
}

// The catalog item of a key (one reference for the caller), or null.
ZNExploreBaseItem *readItem(const ZNExploreKey &key, int flags, int *result = nullptr)
{
    if (result)
        *result = 0;
    if (!key.isValid())
        return nullptr;
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog) {
        if (result)
            *result = kErrNoCatalog;
        return nullptr;
    }
    ZNExploreBaseItem *item = nullptr;
    const int code = catalog->readCopy(key, flags, item);
    catalog->Release();
    if (result)
        *result = code;
    return code == 0 ? item : nullptr;
}

} // namespace

ELExportPhoto::~ELExportPhoto()
{
    setPhotoLocation(nullptr);
    setDoc(nullptr);
    setDocCtrlr(nullptr);
    setMetadata(nullptr);
    clearPluginSettings();
}

void ELExportPhoto::setPhotoLocation(ZNPhotoLocation *location)
{
    if (location)
        location->addRef();
    if (mLocation)
        mLocation->release();
    mLocation = location;
}

void ELExportPhoto::setDoc(ZNDocRef doc)
{
    if (doc)
        ZNDocRetain(doc);
    if (mDoc)
        ZNDocRelease(mDoc);
    mDoc = doc;
}

void ELExportPhoto::setDocCtrlr(ZNCoreStackDocCtrlr *controller)
{
    if (controller)
        controller->AddRef();
    if (mDocCtrlr)
        mDocCtrlr->Release();
    mDocCtrlr = controller;
}

void ELExportPhoto::setMetadata(ZNExploreMetadataProperties *metadata)
{
    if (metadata)
        metadata->AddRef();
    if (mMetadata)
        mMetadata->Release();
    mMetadata = metadata;
}

void ELExportPhoto::setPluginSettings(const QByteArray &pluginId, CFDataRef data)
{
    for (qsizetype i = 0; i < mModuleSettings.size(); ++i) {
        if (mModuleSettings[i].first == pluginId) {
            if (mModuleSettings[i].second)
                CFRelease(mModuleSettings[i].second);
            mModuleSettings.removeAt(i);
            break;
        }
    }
    if (data)
        CFRetain(data);
    mModuleSettings.append({pluginId, data});
}

CFDataRef ELExportPhoto::pluginSettings(const QByteArray &pluginId) const
{
    for (const auto &entry : mModuleSettings) {
        if (entry.first == pluginId)
            return entry.second;
    }
    return nullptr;
}

void ELExportPhoto::clearPluginSettings()
{
    for (const auto &entry : mModuleSettings) {
        if (entry.second)
            CFRelease(entry.second);
    }
    mModuleSettings.clear();
}

bool ELExportPhoto::findSettings(const char *modulePrefix, QByteArray &pluginId, CFDataRef &data) const
{
    for (const auto &entry : mModuleSettings) {
        if (ELExportSettingsService::pluginIdMatches(entry.first, modulePrefix)) {
            pluginId = entry.first;
            data = entry.second;
            return true;
        }
    }
    return false;
}

bool ELExportPhoto::developSettings(QByteArray &pluginId, CFDataRef &data) const
{
    return findSettings(ZNNDService::kZNTYLPluginIDProcess, pluginId, data);
}

bool ELExportPhoto::resizeSettings(QByteArray &pluginId, CFDataRef &data) const
{
    return findSettings(ZNNDService::kZNTYLPluginIDResize, pluginId, data);
}

bool ELExportPhoto::hasDevelopSettings(const ELExportParams2 &preset) const
{
    if (preset.fileType == ELExportParams2::kFileTypeDNG)
        return true;
    QByteArray id;
    CFDataRef data = nullptr;
    if (developSettings(id, data))
        return true;
    return dynamic_cast<PCStackDocCtrlr *>(mDocCtrlr) != nullptr;
}

bool ELExportPhoto::isResizePhoto(const ELExportParams2 &) const
{
    QByteArray id;
    CFDataRef data = nullptr;
    if (resizeSettings(id, data))
        return true;
    return dynamic_cast<RZStackDocCtrlr *>(mDocCtrlr) != nullptr;
}

int ELExportPhoto::sourcePath(ZNQtPath &path) const
{
    path.clear();
    if (key.isValid())
        return itemPath(key, path);
    if (mLocation) {
        path = mLocation->path();
        return 0;
    }
    if (mDoc) {
        const QString docPath = ZNDocPathOfURL(ZNDocGetPath(mDoc));
        if (!docPath.isEmpty())
            path = ZNQtPath(docPath);
    }
    return 0;
}

QString ELExportPhoto::fileName() const
{
    QString name = itemName(key);
    if (name.isEmpty() && mLocation) {
        const ZNExploreKey &locationKey = mLocation->exploreKey();
        name = locationKey.isValid() ? itemName(locationKey) : mLocation->path().fileName();
    }
    if (name.isEmpty() && mDocCtrlr)
        name = ZNQtPath(mDocCtrlr->docPath()).fileName();
    if (name.isEmpty() && mDoc)
        name = ZNCFStringToQString(ZNDocGetName(mDoc));
    return name;
}

int ELExportPhoto::loadMetadata()
{
    if (!key.isValid())
        return 0;
    int result = 0;
    ZNExploreBaseItem *item = readItem(key, 0, &result);
    if (result)
        return ZN_LOG_FAILURE(result);
    if (!item)
        return 0;
    ZNExploreMetadataProperties *copy = item->metadataCopy();
    item->Release();
    setMetadata(copy);
    if (copy)
        copy->Release();
    return 0;
}

bool ELExportPhoto::imageSize(ZNRect &rect) const
{
    rect = ZNRect{};
    if (mMetadata) {
        QSize size;
        {
            ZNExploreMetadataLocker lock(mMetadata);
            size = mMetadata->dimensions();
        }
        rect = ZNRect{0, 0, size.width(), size.height()};
        return true;
    }
    if (mDoc) {
        const ZNRect bounds = ZNDocGetBounds(mDoc);
        rect = ZNRect{0, 0, bounds.width, bounds.height};
        return true;
    }
    return false;
}

bool ELExportPhoto::outputSize(ZNRect &rect)
{
    rect = ZNRect{};
    if (!isEmptyRect(outputRect)) {
        rect = outputRect;
        return true;
    }
    if (!isEmptyRect(cropRect)) {
        rect = cropRect;
        return true;
    }
    ZNRect base;
    imageSize(base);

    if (mDocCtrlr) {
        rect = mDocCtrlr->filteredImageRectAt100();
        outputRect = rect;
        return true;
    }

    ZNRectF developed = ZNRectFMake(0, 0, float(base.width), float(base.height));
    QByteArray id;
    CFDataRef data = nullptr;
    const bool develop = developSettings(id, data);
    if (develop) {
        if (const int result = ELExportStackModel::availableSettingsArchive(data, ZNRectF(developed), developed)) {
            ZN_LOG_FAILURE(result);
            rect = ZNRect{};
            return false;
        }
        rect = ELExportStackModel::integerRect(developed);
        outputRect = rect;
    }
    if (resizeSettings(id, data)) {
        RZResizeSettings settings;
        if (const int result = RZStackDocCtrlr::createFromItem(data, developed, settings)) {
            ZN_LOG_FAILURE(result);
            rect = ZNRect{};
            return false;
        }
        rect = ELExportStackModel::integerRect(settings.outputRect);
        outputRect = rect;
        return true;
    }
    if (develop)
        return true;
    if (isEmptyRect(base))
        return false;
    rect = base;
    return true;
}

void ELExportPhoto::prepareRenameInfo(ELRenameEngine::RenameEngineContext &context)
{
    ZNExploreBaseItem *item = readItem(key, 0);
    context.setItem(item);
    if (item)
        item->Release();
    ZNRect size;
    outputSize(size);
    context.outputX = size.x;
    context.outputY = size.y;
    context.outputWidth = size.width;
    context.outputHeight = size.height;
}

QString ELExportPhoto::itemName(const ZNExploreKey &key)
{
    ZNExploreBaseItem *item = readItem(key, ZNExploreService::kReadSkipMetadata);
    if (!item)
        return QString();
    QString name;
    {
        ZNExploreItemLocker lock(item);
        name = item->name();
    }
    item->Release();
    return name;
}

int ELExportPhoto::itemPath(const ZNExploreKey &key, ZNQtPath &path)
{
    path.clear();
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return ZN_LOG_FAILURE(kErrNoCatalog);
    const int result = catalog->makePhotoPath(key, 64, path);
    catalog->Release();
    return ZN_LOG_FAILURE(result);
}

// --- ELExportPhotoList ---

std::shared_ptr<ELExportPhotoList> ELExportPhotoList::fromPhotos(const QList<std::shared_ptr<ELExportPhoto>> &list)
{
    auto made = std::make_shared<ELExportPhotoList>();
    made->photos = list;
    return made;
}

void ELExportPhotoList::append(const std::shared_ptr<ELExportPhoto> &photo)
{
    if (photo)
        photos.append(photo);
}

std::shared_ptr<ELExportPhoto> ELExportPhotoList::photoAt(int index) const
{
    return (index >= 0 && index < photos.size()) ? photos[index] : nullptr;
}

std::shared_ptr<ELExportPhoto> ELExportPhotoList::currentPhoto() const
{
    if (mCurrent)
        return mCurrent;
    return photos.isEmpty() ? nullptr : photos.first();
}

void ELExportPhotoList::setCurrentPhoto(const ZNExploreKey &key)
{
    for (const auto &photo : photos) {
        if (photo->key == key) {
            photo->isCurrent = true;
            mCurrent = photo;
            return;
        }
    }
}
