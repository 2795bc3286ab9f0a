// The start functions of the steps that bring the optional services up once
// their parameters are in place: the component manager's installation, the
// inference services, the raw engine's camera tables, the catalog's loader,
// quick masks, the factory presets and the style advisor. Each returns 0 to
// let start-up go on or the error code it has logged (never logging 1007,
// the user's cancel).

#include "app/shell/ELApplication.h"
#include "app/shell/ELStepSupport.h"

#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELStartupSteps.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNImageFormat.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNAIQuickMaskMgr.h"
#include "platform/qtcore/services/ZNComponentMgr.h"
#include "platform/qtcore/services/ZNCoreMLAuthProvider.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreMLRecommendedPresetDatabase.h"
#include "platform/qtcore/services/ZNCoreMLRemoteInferenceService.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "presets/assets/ELRecommendedPresetController.h"
#include "rawengine/core/RawkitStartup.h"

#include <memory>

namespace {

constexpr int kErrRequiredObjectMissing = 1016;
constexpr int kErrNoCatalogService = 1036;
// The assets whose choice belongs to the inference service.
constexpr int kInferenceAssetType = 13;

// Who the user is, for the remote inference server. The program has no
// signed-in account yet, so requests go without a token; the server then
// serves what it serves anonymous users.
class ELInferenceAuthProvider : public ZNCoreMLAuthProvider
{
public:
    QString accessToken() const override { return QString(); }
};

} // namespace

int ELApplication::startupComponentManager()
{
    // Held for the whole call: the installation may run for minutes.
    const std::shared_ptr<ZNComponentMgr> manager = ZNComponentMgr::instance();
    // The callbacks run on the manager's schedule and only read the shared
    // inference service.
    manager->setAssetSelector(kInferenceAssetType,
                              [](const QList<ZNComponentMgrAsset> &candidates, ZNComponentMgrAsset &chosen) {
                                  return ZNCoreMLInferenceService::sharedInstance()->selectBestComponentManagerAsset(
                                      candidates, chosen);
                              });
    manager->setAssetScopeFilter(kInferenceAssetType,
                                 [](ZNComponentMgrInstallScope scope, const QList<ZNComponentMgrAsset> &assets,
                                    QList<ZNComponentMgrAsset> &selected) {
                                     return ZNCoreMLInferenceService::sharedInstance()->filterComponentManagerAssets(
                                         scope, assets, selected);
                                 });
    // The manager reports its own failure; it is not logged twice.
    return manager->startup(m_componentProgress);
}

int ELApplication::startupInferenceService()
{
    const ELSettings *settings = ELSettings::sharedInstance();
    const QString url = settings ? settings->testInferenceUrl() : QString();
    // Remote inference is optional: its failure leaves the local service
    // to do the work and does not stop start-up.
    EL_LOGGED(ZNCoreMLRemoteInferenceService::sharedInstance()->startup(url, std::make_shared<ELInferenceAuthProvider>()));
    return EL_LOGGED(ZNCoreMLInferenceService::sharedInstance()->startup(ELHostConfig::sharedInstance()->product(), false));
}

int ELApplication::startupRawEngine()
{
    const QString product = elProductName();
    const ZNQtPath userFolder = ZNQtPathUtils::getUserAppDataPathForProduct(product, QString(), true);
    const ZNQtPath systemFolder = ZNQtPathUtils::getSystemDataPathForProduct(product);
    CFURLRef urls[3] = {};
    for (int i = 0; i < 3; ++i)
        urls[i] = ELRawConfigFilePath(QString::fromLatin1(kELRawConfigFileNames[i]), userFolder, systemFolder).toUrl();

    // A missing or unreadable file is the engine's to log; photos of
    // cameras it then does not know open with generic values, so start-up
    // goes on whatever it says.
    RawkitInit(urls[0], urls[1], urls[2]);
    EL_LOGGED(ZNImageFormatSetRawConfigFiles(urls[0], urls[1], urls[2]));
    ZNImageFormatDisableMatchReference(RawkitIsMatchReferenceDisabled() != 0);

    CFStringRef version = ZNImageFormatCreateZNRawVersion();
    ZNLog("ZNRaw: %@", version);

    CFMutableDictionaryRef cropSizes = nullptr;
    if (EL_LOGGED(RawkitCreateDefaultCropSizeTable(&cropSizes)) == 0 && cropSizes)
        EL_LOGGED(ZNImageFormatSetDefaultCropSizeTable(cropSizes));

    for (CFURLRef url : urls) {
        if (url)
            CFRelease(url);
    }
    if (cropSizes)
        CFRelease(cropSizes);
    if (version)
        CFRelease(version);
    return 0;
}

int ELApplication::startupExploreService()
{
    ZNExploreService *catalog = ZNExploreService::sharedInstance();
    if (!catalog)
        return EL_LOGGED(kErrNoCatalogService);
    EL_LOGGED(catalog->runLoaderThread());
    ELSettings *settings = ELSettings::sharedInstance();
    if (settings && settings->runExploreServiceConsistencyCheck() != 0) {
        // The check was asked for one start only; written at once so that a
        // crash later in this run does not ask for it again.
        settings->setRunExploreServiceConsistencyCheck(0);
        settings->writeCachedGroup();
    }
    return 0;
}

int ELApplication::startupAIQuickMask()
{
    return EL_LOGGED(ZNAIQuickMaskMgr::sharedInstance()->startup(m_backgroundTaskMgr, elProductName()));
}

int ELApplication::ingestPresets()
{
    ZNNDService *service = ZNNDService::sharedInstanceAddRef();
    if (!service)
        return EL_LOGGED(kErrRequiredObjectMissing);
    const ELSettings *settings = ELSettings::sharedInstance();
    int result = EL_LOGGED(service->ingestPresets(settings && settings->productIsFirstLaunch()));
    if (result == 0) {
        // A new catalog has new photo ids: sidecars read under the old ones
        // must all be read again, so the times kept for them are forgotten.
        ZNExploreService *catalog = ZNExploreService::sharedInstance();
        if (catalog && catalog->newDatabase())
            result = EL_LOGGED(service->deleteAllSidecarMetadata());
    }
    service->Release();
    return result;
}

int ELApplication::startupStyleAdvisor()
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->hasRecommendedPresets())
        return 0;
    int result = ZNCoreMLRecommendedPresetDatabase::sharedInstance()->startup(config);
    if (result == 0) {
        // The controller's start is, for now, opening its shared feature
        // database; its stop closes it.
        ELRecommendedPresetController::sharedInstance()->openFeatureDatabase();
        return 0;
    }
    return EL_LOGGED(result);
}
