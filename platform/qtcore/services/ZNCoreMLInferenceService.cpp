#include "platform/qtcore/services/ZNCoreMLInferenceService.h"

#include "platform/core/ZNLog.h"

// Thin stand-in: start-up state only, no model runs; it takes the first
// candidate asset and lets every asset through the scope filter.

ZNCoreMLInferenceService *ZNCoreMLInferenceService::sharedInstance()
{
    static ZNCoreMLInferenceService instance;
    return &instance;
}

int ZNCoreMLInferenceService::initialize(ZNProductRef product, int flags)
{
    Q_UNUSED(flags);
    mProduct = product;
    mInitialized = true;
    return 0;
}

int ZNCoreMLInferenceService::startup(ZNProductRef product, bool preloadModels)
{
    Q_UNUSED(preloadModels);
    mProduct = product;
    mStarted = true;
    return 0;
}

int ZNCoreMLInferenceService::shutdown()
{
    mStarted = false;
    mInitialized = false;
    return 0;
}

int ZNCoreMLInferenceService::selectBestComponentManagerAsset(const QList<ZNComponentMgrAsset> &candidates,
                                                              ZNComponentMgrAsset &chosen) const
{
    if (candidates.isEmpty()) {
        ZNLogEvent(1006, __FILE__, __LINE__);
        return 1006;
    }
    chosen = candidates.first();
    return 0;
}

int ZNCoreMLInferenceService::filterComponentManagerAssets(ZNComponentMgrInstallScope scope,
                                                           const QList<ZNComponentMgrAsset> &assets,
                                                           QList<ZNComponentMgrAsset> &selected) const
{
    Q_UNUSED(scope);
    selected = assets;
    return 0;
}
