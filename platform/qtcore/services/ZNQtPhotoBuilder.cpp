#include "platform/qtcore/services/ZNQtPhotoBuilder.h"

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDocImageReader.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/qtcore/services/explore/ZNExploreMetadataReader.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

std::mutex gRendererMutex;
ZNQtPhotoBuilder::SettingsRenderer gSettingsRenderer;

ZNQtPhotoBuilder::SettingsRenderer settingsRenderer()
{
    std::lock_guard<std::mutex> lock(gRendererMutex);
    return gSettingsRenderer;
}

bool cancelled(ZNProgressRef progress)
{
    return progress && ZNProgressGetCancel(progress);
}

// The catalog's GUID of a key; empty without a catalog or when it has none.
QString catalogGuid(const ZNExploreKey &key)
{
    QString guid;
    if (ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef()) {
        catalog->guidForKey(key, guid);
        catalog->Release();
    }
    return guid;
}

// The catalog's file and GUID of a key. 1063 without a catalog.
int pathForKey(const ZNExploreKey &key, ZNQtPath &path, QString &guid)
{
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return ZN_LOG_FAILURE(1063);
    int result = catalog->makePhotoPath(key, 0, path);
    if (result == 0)
        result = catalog->guidForKey(key, guid);
    catalog->Release();
    if (result == 0 && path.isEmpty())
        result = 1016;
    return ZN_LOG_FAILURE(result);
}

} // namespace

void ZNQtPhotoBuilder::setSettingsRenderer(SettingsRenderer renderer)
{
    std::lock_guard<std::mutex> lock(gRendererMutex);
    gSettingsRenderer = std::move(renderer);
}

bool ZNQtPhotoBuilder::hasSettingsRenderer()
{
    std::lock_guard<std::mutex> lock(gRendererMutex);
    return bool(gSettingsRenderer);
}

ZNQtPhotoBuilder::ZNQtPhotoBuilder() = default;

ZNQtPhotoBuilder::~ZNQtPhotoBuilder()
{
    ZNDocRelease(document);
    ZNReplaceReference(metadataProperties, nullptr);
    ZNReplaceReference(photoSettings, nullptr);
    ZNProgressRelease(mProgress);
}

// ---------------------------------------------------------------------------
// Virtual operations

int ZNQtPhotoBuilder::makeOptions(ZNImageFormatOptionsRef *outOptions)
{
    if (!outOptions)
        return ZN_LOG_FAILURE(1005);
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetThreadCount(options, std::max(threadCount, 0));
    ZNImageFormatOptionsSetPreviewTypes(options, mPreviewTypes);
    if (mRequestedSize.isValid() && !mRequestedSize.isEmpty())
        ZNImageFormatOptionsSetRequestedPreviewSize(options, mRequestedSize.width(), mRequestedSize.height());
    if (compositeOnly && mPreviewTypes == kZNImageFormatPreviewFull)
        ZNImageFormatOptionsSetCompositeOnly(options, true);
    *outOptions = options;
    return 0;
}

int ZNQtPhotoBuilder::mergeLayers(ZNDocRef doc, ZNImageRef *outImage)
{
    if (!outImage)
        return ZN_LOG_FAILURE(1005);
    *outImage = nullptr;
    if (!doc)
        return ZN_LOG_FAILURE(1016);
    ZNImageRef image = ZNDocGetCompositeOrFirstLayerImage(doc);
    if (!image)
        image = ZNDocGetBestPreview(doc);
    if (!image)
        return ZN_LOG_FAILURE(1016);
    *outImage = ZNImageRetain(image);
    return 0;
}

int ZNQtPhotoBuilder::loadPhotoSettings(const QString &pathString, ZNNDPresetWrapper **outSettings)
{
    if (!outSettings)
        return ZN_LOG_FAILURE(1005);
    *outSettings = nullptr;
    if (pathString.isEmpty())
        return 0;
    ZNNDService *service = ZNNDService::sharedInstanceAddRef();
    if (!service)
        return 0;
    ZNNDPresetWrapper *found = nullptr;
    // Quarantined settings count as none: they once crashed the program.
    const int result = service->getSettingForPhotoCopy2(pathString, mPreferredKey, found, true, false);
    service->Release();
    if (result != 0)
        return ZN_LOG_FAILURE(result);
    if (found && !ZNNDService::hasPhotoSettings(found)) {
        found->Release();
        found = nullptr;
    }
    *outSettings = found;
    return 0;
}

int ZNQtPhotoBuilder::makeParamsInternal(const ZNQtPath &path, ZNPreviewSvcParams &params)
{
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1026);
    params.path = path;
    if (params.key.isValid() == false)
        params.key = mKey;
    if (params.guid.isEmpty())
        params.guid = mGuid;
    if (!params.size.isValid() || params.size.isEmpty())
        params.size = defaultPreviewSize;
    if (params.threadCount <= 0)
        params.threadCount = threadCount;
    params.settingsUuids.clear();
    if (photoSettings && !photoSettings->uuid().isEmpty())
        params.addPhotoSettings(QString::fromUtf8(photoSettings->uuid()));
    return 0;
}

int ZNQtPhotoBuilder::createCacheCollection(const ZNExploreKey &, ZNImageCacheCollection **outCollection)
{
    if (outCollection)
        *outCollection = nullptr;
    return ZN_LOG_FAILURE(1003);
}

int ZNQtPhotoBuilder::settingsArchiveFlag(bool *outFlag)
{
    if (!outFlag)
        return ZN_LOG_FAILURE(1005);
    *outFlag = !ZNNDService::hasPhotoSettings(photoSettings);
    return 0;
}

// ---------------------------------------------------------------------------
// Loading

void ZNQtPhotoBuilder::reset(const ZNQtPath &path, const ZNExploreKey &key, const QString &guid)
{
    ZNDocRelease(document);
    document = nullptr;
    ZNReplaceReference(metadataProperties, nullptr);
    ZNReplaceReference(photoSettings, nullptr);
    migrated = false;
    implementation = kImplementationNone;
    mPath = path;
    mKey = key;
    mGuid = guid;
}

bool ZNQtPhotoBuilder::isRaw() const
{
    return mPath.isRawPhoto() || ZNDocIsRawExtension(mPath.suffix());
}

QString ZNQtPhotoBuilder::settingsId() const
{
    return mGuid.isEmpty() ? mPath.path() : mGuid;
}

int ZNQtPhotoBuilder::readDocument(ZNImageFormatOptionsRef options, ZNProgressRef progress, ZNDocRef *outDoc)
{
    *outDoc = nullptr;
    if (cancelled(progress))
        return 1007;
    int result;
    if (mPreviewTypes == kZNImageFormatPreviewFull) {
        result = ZNImageFormatCreateDocFromFile(mPath.path(), progress, options, outDoc);
    } else {
        CFURLRef url = mPath.toUrl();
        result = ZNImageFormatGetPreviews2(url, options, progress, outDoc);
        if (url)
            CFRelease(url);
    }
    if (result != 0)
        return ZN_LOG_FAILURE(result);
    if (cancelled(progress)) {
        ZNDocRelease(*outDoc);
        *outDoc = nullptr;
        return 1007;
    }
    if (!isRaw()) {
        implementation = kImplementationDocument;
    } else {
        ZNDocRawDataRef raw = nullptr;
        implementation = ZNDocGetRawData(*outDoc, &raw) == 0 && raw ? kImplementationRawProvider
                                                                    : kImplementationRawEmbedded;
    }
    return 0;
}

int ZNQtPhotoBuilder::loadDocument(int previewTypes, const QSize &requestedSize, ZNProgressRef progress)
{
    mPreviewTypes = previewTypes;
    mRequestedSize = requestedSize;
    ZNImageFormatOptionsRef options = nullptr;
    int result = makeOptions(&options);
    ZNDocRef doc = nullptr;
    if (result == 0)
        result = readDocument(options, progress, &doc);
    ZNImageFormatOptionsRelease(options);
    if (result != 0)
        return result;
    return finishLoad(doc);
}

int ZNQtPhotoBuilder::finishLoad(ZNDocRef doc)
{
    document = doc;
    if (loadMetadata) {
        auto *props = new ZNExploreMetadataProperties;
        bool filled = false;
        if (mKey.isValid()) {
            // The catalog's record carries what the user set too (rating,
            // keywords), not only what the camera wrote.
            if (ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef()) {
                ZNExploreBaseItem *item = nullptr;
                if (catalog->readCopy(mKey, 0, item) == 0 && item) {
                    if (ZNExploreMetadataProperties *copy = item->metadataCopy()) {
                        props->Release();
                        props = copy;
                        filled = true;
                    }
                    item->Release();
                }
                catalog->Release();
            }
        }
        if (!filled && ZNDocGetMetaData(doc))
            filled = ZNExploreMetadataReader::fromMetaData(ZNDocGetMetaData(doc), *props) == 0;
        if (filled)
            ZNReplaceReference(metadataProperties, props);
        props->Release();
    }
    return reloadSettings();
}

int ZNQtPhotoBuilder::load(const ZNQtPath &path, const ZNExploreKey &key)
{
    QString guid;
    ZNQtPath file = path;
    if (file.isEmpty() && key.isValid()) {
        if (const int result = pathForKey(key, file, guid))
            return result;
    } else if (key.isValid()) {
        guid = catalogGuid(key);
    }
    reset(file, key, guid);
    if (file.isEmpty())
        return ZN_LOG_FAILURE(1026);
    return loadDocument(kZNImageFormatPreviewFull, QSize(), mProgress);
}

int ZNQtPhotoBuilder::loadFromInfo(ZNPhotoLocation *location)
{
    if (!location)
        return ZN_LOG_FAILURE(1005);
    if (location->path().isEmpty())
        return load(ZNQtPath(), location->exploreKey());
    reset(location->path(), location->exploreKey(), location->guid());
    return loadDocument(kZNImageFormatPreviewFull, QSize(), mProgress);
}

int ZNQtPhotoBuilder::loadPreviews(const ZNExploreKey &key, const QSize &size, ZNDocRef *outDoc,
                                   ZNProgressRef progress, int flags)
{
    if (!outDoc)
        return ZN_LOG_FAILURE(1005);
    *outDoc = nullptr;
    if (!key.isValid())
        return ZN_LOG_FAILURE(1026);
    ZNQtPath file;
    QString guid;
    if (const int result = pathForKey(key, file, guid))
        return result;
    return loadPreviews(file, key, guid, size, outDoc, progress, flags);
}

int ZNQtPhotoBuilder::loadPreviews(const ZNQtPath &path, const ZNExploreKey &key, const QString &photoGuid,
                                   const QSize &size, ZNDocRef *outDoc, ZNProgressRef progress, int flags)
{
    if (!outDoc)
        return ZN_LOG_FAILURE(1005);
    *outDoc = nullptr;
    QString guid = photoGuid;
    if (guid.isEmpty() && key.isValid())
        guid = catalogGuid(key);
    reset(path, key, guid);
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1026);
    // A raw is shown through its camera's picture; other files are scaled
    // while they are decoded.
    const int result =
        loadDocument(kZNImageFormatPreviewBest | flags | (isRaw() ? kZNImageFormatPreviewEmbedded : 0),
                     size.isValid() && !size.isEmpty() ? size : defaultPreviewSize, progress ? progress : mProgress);
    if (result == 0)
        *outDoc = ZNDocRetain(document);
    return result;
}

int ZNQtPhotoBuilder::loadWithCloudConnect(const ZNExploreKey &key, const ZNExploreKey &cloudKey)
{
    // Without a cloud connection the local original is all there is.
    Q_UNUSED(cloudKey);
    return load(ZNQtPath(), key);
}

// ---------------------------------------------------------------------------
// Rendering

int ZNQtPhotoBuilder::render(ZNImageRef *outImage, ZNColorProfileRef *outProfile)
{
    if (!outImage)
        return ZN_LOG_FAILURE(1005);
    *outImage = nullptr;
    if (outProfile)
        *outProfile = nullptr;
    if (!document)
        return ZN_LOG_FAILURE(1016);
    if (cancelled(mProgress))
        return 1007;

    ZNImageRef image = nullptr;
    ZNColorProfileRef profile = nullptr;
    int result = 0;
    const SettingsRenderer renderer = settingsRenderer();
    if (ZNNDService::hasPhotoSettings(photoSettings) && renderer) {
        RenderRequest request;
        request.doc = document;
        request.settings = photoSettings->data();
        request.threadCount = threadCount;
        request.output16Bit = output16Bit;
        request.applyLensCorrection = applyLensCorrection;
        request.progress = mProgress;
        result = renderer(request, &image, &profile);
        if (result != 0) {
            ZNImageRelease(image);
            ZNColorProfileRelease(profile);
            return ZN_LOG_FAILURE(result);
        }
    } else {
        if (ZNNDService::hasPhotoSettings(photoSettings)) {
            static std::once_flag told;
            std::call_once(told, [] {
                ZNLog("ZNQtPhotoBuilder: no settings renderer is installed; photos render as read, without "
                      "their settings\n");
            });
        }
        result = mergeLayers(document, &image);
        if (result != 0)
            return result;
        if (ZNColorProfileRef own = ZNDocGetColorProfile(document))
            profile = ZNColorProfileRetain(own);
    }
    if (!output16Bit && ZNImageGetDepth(image) > 8) {
        ZNImageRef eight = nullptr;
        result = ZNImageConvertToDepth(image, 8, &eight);
        ZNImageRelease(image);
        if (result != 0) {
            ZNColorProfileRelease(profile);
            return ZN_LOG_FAILURE(result);
        }
        image = eight;
    }
    *outImage = image;
    if (outProfile)
        *outProfile = profile;
    else
        ZNColorProfileRelease(profile);
    return 0;
}

int ZNQtPhotoBuilder::render(ZNDocRef *outDoc)
{
    if (!outDoc)
        return ZN_LOG_FAILURE(1005);
    *outDoc = nullptr;
    ZNImageRef image = nullptr;
    ZNColorProfileRef profile = nullptr;
    if (const int result = render(&image, &profile))
        return result;
    const ZNRect bounds = ZNImageGetBounds(image);
    ZNDocRef doc = ZNDocCreateWithParams(bounds, ZNImageGetColorSpaceType(image), ZNImageGetDepth(image),
                                         ZNImageGetNumPlanes(image), ZNDocGetDensityUnit(document),
                                         ZNDocGetDensityX(document), ZNDocGetDensityY(document));
    int result = doc ? 0 : 1025;
    ZNLayerRef layer = nullptr;
    if (result == 0) {
        layer = ZNLayerCreateWithParams(ZNDocGetName(document), ZNImageGetColorSpaceType(image),
                                        ZNImageGetDepth(image), bounds, ZNImageGetTransparency(image) ? 1 : 0, 0);
        result = layer ? ZNLayerSetImage(layer, image) : 1025;
    }
    if (result == 0)
        result = ZNDocAddLayer(doc, layer, -1, 0);
    if (result == 0)
        result = ZNDocSetCompositeImage(doc, image);
    if (result == 0) {
        ZNDocSetColorProfile(doc, profile);
        ZNDocSetMetaData(doc, ZNDocGetMetaData(document));
        ZNDocSetPath(doc, ZNDocGetPath(document));
        ZNDocSetName(doc, ZNDocGetName(document));
    }
    ZNLayerRelease(layer);
    ZNImageRelease(image);
    ZNColorProfileRelease(profile);
    if (result != 0) {
        ZNDocRelease(doc);
        return ZN_LOG_FAILURE(result);
    }
    *outDoc = doc;
    return 0;
}

// ---------------------------------------------------------------------------
// Preview-service parameters

int ZNQtPhotoBuilder::makeParams(const ZNExploreKey &key, ZNPreviewSvcParams **outParams)
{
    if (!outParams)
        return ZN_LOG_FAILURE(1005);
    *outParams = nullptr;
    if (!key.isValid())
        return ZN_LOG_FAILURE(1026);
    ZNQtPath file;
    QString guid;
    if (const int result = pathForKey(key, file, guid))
        return result;
    if (mPath != file || mKey != key) {
        // The key's own photo and settings, not those loaded before.
        reset(file, key, guid);
        if (const int result = reloadSettings())
            return result;
    }
    return makeParams(file, true, outParams);
}

int ZNQtPhotoBuilder::makeParams(const ZNQtPath &path, bool forPreview, ZNPreviewSvcParams **outParams)
{
    if (!outParams)
        return ZN_LOG_FAILURE(1005);
    *outParams = nullptr;
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1026);
    if (mPath != path) {
        // Another photo than the loaded one: its own settings, found by its
        // path.
        reset(path, ZNExploreKey(), QString());
        if (const int result = reloadSettings())
            return result;
    }
    auto *params = new ZNPreviewSvcParams;
    params->key = mKey;
    params->guid = mGuid;
    const bool raw = isRaw();
    params->previewTypes = forPreview ? (raw ? ZNPreviewSvcParams::kTypeFast : ZNPreviewSvcParams::kTypeFit)
                                      : ZNPreviewSvcParams::kTypeAccurate;
    const int result = makeParamsInternal(path, *params);
    if (result != 0) {
        delete params;
        return result;
    }
    *outParams = params;
    return 0;
}

int ZNQtPhotoBuilder::reloadSettings()
{
    ZNNDPresetWrapper *settings = nullptr;
    const int result = loadPhotoSettings(settingsId(), &settings);
    ZNReplaceReference(photoSettings, settings);
    if (settings)
        settings->Release();
    return result;
}

// ---------------------------------------------------------------------------
// State

void ZNQtPhotoBuilder::setDoc(ZNDocRef doc)
{
    if (doc)
        ZNDocRetain(doc);
    ZNDocRelease(document);
    document = doc;
}

void ZNQtPhotoBuilder::setPhotoSettings(ZNNDPresetWrapper *settings)
{
    ZNReplaceReference(photoSettings, settings);
}

void ZNQtPhotoBuilder::setProgress(ZNProgressRef progress)
{
    ZNReplaceHandle(mProgress, progress, ZNProgressRetain, ZNProgressRelease);
}

int ZNQtPhotoBuilder::nonDestructiveSettingsExist(const ZNQtPath &path, bool *outExists)
{
    if (!outExists)
        return ZN_LOG_FAILURE(1005);
    *outExists = false;
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1026);
    ZNNDPresetWrapper *settings = nullptr;
    // The base lookup: stored settings only, whatever a subclass would
    // migrate.
    const int result = ZNQtPhotoBuilder::loadPhotoSettings(path.path(), &settings);
    *outExists = settings != nullptr;
    if (settings)
        settings->Release();
    return result;
}

int ZNQtPhotoBuilder::loadRawRefImage(const ZNQtPath &path, int maxSide, ZNImageRef *outImage)
{
    if (!outImage)
        return ZN_LOG_FAILURE(1005);
    *outImage = nullptr;
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1026);
    CFURLRef url = path.toUrl();
    ZNDocRef doc = nullptr;
    int result = ZNImageFormatGetPreviews(url, kZNImageFormatPreviewEmbeddedOnly, std::max(maxSide, 0), nullptr, &doc);
    if (url)
        CFRelease(url);
    if (result == 0) {
        ZNImageRef best = ZNDocGetBestPreview(doc);
        if (best)
            *outImage = ZNImageRetain(best);
        else
            result = 1016;
    }
    ZNDocRelease(doc);
    return ZN_LOG_FAILURE(result);
}

int ZNQtPhotoBuilder::rawRefImage(int maxSide, ZNImageRef *outImage)
{
    if (!outImage)
        return ZN_LOG_FAILURE(1005);
    *outImage = nullptr;
    if (rawRefImageLoader && mKey.isValid()) {
        const int result = rawRefImageLoader(mKey, maxSide, kZNImageFormatPreviewEmbeddedOnly, outImage);
        if (result == 0 && *outImage)
            return 0;
        if (result == 1007)
            return result;
        // The host could not give it: the file still has its own.
        ZNImageRelease(*outImage);
        *outImage = nullptr;
    }
    return loadRawRefImage(mPath, maxSide, outImage);
}
