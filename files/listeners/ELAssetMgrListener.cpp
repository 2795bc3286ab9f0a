#include "files/listeners/ELAssetMgrListener.h"

#include "platform/qtcore/services/ZNCloudConnect.h"

// Cloud sync of extras comes with the sync service's extras transfer; until
// then a change is only counted when the service runs.

int ELAssetMgrListener::assetCategoriesChanged(const QStringList &categories)
{
    ZNCloudConnect *cloud = ZNCloudConnect::sharedInstance();
    if (!cloud || !cloud->syncExtras())
        return 0;
    return int(categories.size());
}
