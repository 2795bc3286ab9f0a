#include "services/cloud/ELCloudConnectExtraSaver.h"

// The sync service does not transfer extras yet, so nothing asks the saver
// to store or fetch one; it only names where they would go.

ELCloudConnectExtraSaver::ELCloudConnectExtraSaver(ZNProductRef product, ELAssetMgr *assetMgr)
    : mProduct(product)
    , mAssetMgr(assetMgr)
{
}
