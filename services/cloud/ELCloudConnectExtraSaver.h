#pragma once

// Stores and fetches the extras (presets, brushes, profiles) that cloud sync
// carries between computers, in the asset manager's folders. Reference
// counted; the sync service keeps a reference.

#include "platform/core/ZNProduct.h"
#include "platform/qtcore/services/IZNCloudConnectExtras.h"

class ELAssetMgr;

class ELCloudConnectExtraSaver : public IZNCloudConnectExtras
{
public:
    // Neither is owned; both live for the process. The asset manager may
    // be null (then no extras are stored).
    ELCloudConnectExtraSaver(ZNProductRef product, ELAssetMgr *assetMgr);

    ZNProductRef product() const { return mProduct; }
    ELAssetMgr *assetMgr() const { return mAssetMgr; }

private:
    ZNProductRef mProduct;
    ELAssetMgr *mAssetMgr;
};
