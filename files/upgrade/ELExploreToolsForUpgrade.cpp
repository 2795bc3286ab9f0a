#include "files/upgrade/ELExploreToolsForUpgrade.h"

#include "platform/qtcore/services/ZNNDServiceParams.h"

ELExploreToolsForUpgrade::ELExploreToolsForUpgrade(ZNNDServiceParams *params)
{
    ZNReplaceReference(mParams, params);
}

ELExploreToolsForUpgrade::~ELExploreToolsForUpgrade()
{
    ZNReplaceReference(mParams, static_cast<ZNNDServiceParams *>(nullptr));
}
