#include "batch/photobuilder/ELPhotoBuilder.h"

#include "browse/utils/BRUtils.h"
#include "platform/core/ZNCoreRef.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNImageCacheCollection.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/tyl/TYLImageProvider.h"
#include "services/migration/ELLrMigration.h"
#include "services/migration/ELLrMigrationCacheMgr.h"

#include <mutex>

namespace {

std::mutex gSourceMutex;
ELPhotoBuilder::ImageProviderSource gProviderSource;

bool looksLikePath(const QString &text)
{
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'));
}

int readCatalogItem(const QString &pathString, ZNExploreBaseItem *&outItem)
{
    outItem = nullptr;
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return 1063;
    const int result = looksLikePath(pathString)
                           ? catalog->readCopy(ZNQtPath(pathString), ZNExploreService::kReadSkipMetadata, outItem)
                           : catalog->readCopy(pathString, ZNExploreService::kReadSkipMetadata, outItem);
    catalog->Release();
    return result;
}

// Turns the controller's broadcasting off for a migration and back to what
// it was on every way out, failures included: a controller left silent
// would never again tell the editor of a change.
class SilentDocCtrlr {
public:
    explicit SilentDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr)
        : mDocCtrlr(docCtrlr), mWas(docCtrlr ? docCtrlr->broadcastMessages() : true)
    {
        if (mDocCtrlr)
            mDocCtrlr->setBroadcastMessages(false);
    }
    ~SilentDocCtrlr()
    {
        if (mDocCtrlr)
            mDocCtrlr->setBroadcastMessages(mWas);
    }
    SilentDocCtrlr(const SilentDocCtrlr &) = delete;
    SilentDocCtrlr &operator=(const SilentDocCtrlr &) = delete;

private:
    ZNCoreStackDocCtrlr *mDocCtrlr;
    bool mWas;
};

} // namespace

void ELPhotoBuilder::setImageProviderSource(ImageProviderSource source)
{
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gProviderSource = std::move(source);
}

int ELPhotoBuilder::hostLoadRawRefImage(const ZNExploreKey &key, int maxSide, int previewTypes, ZNImageRef *outImage)
{
    if (!outImage)
        return ZN_LOG_FAILURE(1005);
    *outImage = nullptr;
    ImageProviderSource source;
    {
        std::lock_guard<std::mutex> lock(gSourceMutex);
        source = gProviderSource;
    }
    // The provider is held while it answers, even if the window lets go of
    // it meanwhile.
    const std::shared_ptr<TYLImageProvider> provider = source ? source() : nullptr;
    if (!provider)
        return ZN_LOG_FAILURE(1016);
    return ZN_LOG_FAILURE(provider->requestImage(key, maxSide, previewTypes, outImage));
}

ELPhotoBuilder::ELPhotoBuilder()
    : catalogReader(readCatalogItem), migrationFactory([] { return std::make_unique<ELLrMigration>(); })
{
    if (ZNNDService *service = ZNNDService::sharedInstanceAddRef()) {
        setPrefferedSettingsKey(service->currentSettingsKey());
        service->Release();
    }
    rawRefImageLoader = &ELPhotoBuilder::hostLoadRawRefImage;
}

ELPhotoBuilder::~ELPhotoBuilder()
{
    setDocCtrlr(nullptr);
}

void ELPhotoBuilder::setDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr)
{
    if (docCtrlr)
        docCtrlr->AddRef();
    if (mDocCtrlr)
        mDocCtrlr->Release();
    mDocCtrlr = docCtrlr;
}

int ELPhotoBuilder::loadPhotoSettings(const QString &pathString, ZNNDPresetWrapper **outSettings)
{
    if (!outSettings)
        return ZN_LOG_FAILURE(1005);
    *outSettings = nullptr;
    const int result = ZNQtPhotoBuilder::loadPhotoSettings(pathString, outSettings);
    if (result != 0)
        return result;   // logged where it arose
    if (!migrateFlag || *outSettings)
        return 0;
    return migrateLightroomSettings(pathString, outSettings);
}

int ELPhotoBuilder::migrateLightroomSettings(const QString &pathString, ZNNDPresetWrapper **outSettings)
{
    *outSettings = nullptr;
    // Without a migration cache nothing can be migrated, and the catalog is
    // not needed: a photo the catalog does not know still loads.
    ELLrMigrationCacheMgr *cache = ELLrMigrationCacheMgr::sharedInstance();
    if (!cache)
        return 0;

    ZNExploreBaseItem *found = nullptr;
    int result = catalogReader ? catalogReader(pathString, found) : 1063;
    ZNCoreRef<ZNExploreBaseItem> item = ZNCoreRef<ZNExploreBaseItem>::adopt(found);
    if (result != 0)
        return ZN_LOG_FAILURE(result);
    if (!item)
        return ZN_LOG_FAILURE(1016);

    const bool version = item->type() == kZNExploreItemVersion;
    if (ZNExploreService::isPhotoAnalog(item.get())) {
        if (!dynamic_cast<ZNExplorePhoto *>(item.get()))
            return ZN_LOG_FAILURE(1076);
        // A photo whose file is unknown has nothing to match in the cache.
        if (item->path().isEmpty() && !version)
            return 0;
    }
    const bool known = version ? cache->containsPathString(pathString) : cache->containsPath(item->path());
    if (!known)
        return 0;

    std::unique_ptr<ELLrMigration> migration = migrationFactory ? migrationFactory() : nullptr;
    if (!migration)
        return ZN_LOG_FAILURE(1002);
    const ZNConfig *config = ZNConfig::sharedInstance();
    const bool log = config && config->valueBool(QStringLiteral("browse"), QStringLiteral("log_lrMatch"), false);
    migration->setDocCtrlr(mDocCtrlr);
    {
        SilentDocCtrlr silent(mDocCtrlr);
        result = migration->migratePhoto(item->path(), threadCount, log, progress(), pathString);
    }
    if (result != 0)
        return ZN_LOG_FAILURE(result);
    if (ZNNDPresetWrapper *settings = migration->settings()) {
        settings->AddRef();
        *outSettings = settings;
        migrated = true;
    }
    return 0;
}

int ELPhotoBuilder::makeParamsInternal(const ZNQtPath &path, ZNPreviewSvcParams &params)
{
    int result = ZNQtPhotoBuilder::makeParamsInternal(path, params);
    if (result != 0 || !photoSettings)
        return result;
    bool asShot = true;
    result = BRUtils::readSettingsArchiveFlag(photoSettings->data(), &asShot);
    if (result != 0)
        return result;   // logged where it arose
    if (asShot)
        params.renderFlags |= kRenderFlagAsShot;
    else
        params.renderFlags &= ~kRenderFlagAsShot;
    return 0;
}

int ELPhotoBuilder::createCacheCollection(const ZNExploreKey &, ZNImageCacheCollection **outCollection)
{
    // The browse module's controller would make it, and asking for the
    // module would create one; this edition has no browse module.
    if (outCollection)
        *outCollection = nullptr;
    return ZN_LOG_FAILURE(1003);
}

int ELPhotoBuilder::settingsArchiveFlag(bool *outFlag)
{
    if (!outFlag)
        return ZN_LOG_FAILURE(1005);
    *outFlag = true;
    if (!photoSettings)
        return 0;
    return BRUtils::readSettingsArchiveFlag(photoSettings->data(), outFlag);
}
