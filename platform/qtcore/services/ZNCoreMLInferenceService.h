#pragma once

// The local machine-learning inference service: runs the product's models
// on the chosen accelerator, and chooses which model assets the component
// manager installs.

#include "platform/core/ZNProduct.h"
#include "platform/qtcore/services/ZNComponentMgrAsset.h"
#include "platform/qtcore/services/ZNComponentMgrRequests.h"

#include <QtCore/QList>

class ZNCoreMLInferenceService {
public:
    static ZNCoreMLInferenceService *sharedInstance();

    int initialize(ZNProductRef product, int flags);
    bool isInitialized() const { return mInitialized; }
    int startup(ZNProductRef product, bool preloadModels);
    bool isStarted() const { return mStarted; }
    int shutdown();
    ZNProductRef product() const { return mProduct; }

    // Component-manager callbacks for the inference assets (type 13).
    // Without candidates there is nothing to choose: 1006.
    int selectBestComponentManagerAsset(const QList<ZNComponentMgrAsset> &candidates, ZNComponentMgrAsset &chosen) const;
    int filterComponentManagerAssets(ZNComponentMgrInstallScope scope, const QList<ZNComponentMgrAsset> &assets,
                                     QList<ZNComponentMgrAsset> &selected) const;

private:
    ZNCoreMLInferenceService() = default;
    bool mInitialized = false;
    bool mStarted = false;
    ZNProductRef mProduct = nullptr;
};
