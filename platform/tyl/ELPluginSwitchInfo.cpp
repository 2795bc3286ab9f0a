#include "platform/tyl/ELPluginSwitchInfo.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/tyl/TYLDocContextMap.h"
#include "platform/tyl/TYLPreset.h"

ELPluginSwitchInfo::ELPluginSwitchInfo(const std::string &pluginID)
    : mPluginID(pluginID)
{
}

ELPluginSwitchInfo::~ELPluginSwitchInfo()
{
    if (mPreset)
        mPreset->Release();
    if (mDocContextMap)
        mDocContextMap->Release();
}

void ELPluginSwitchInfo::addPhoto(ZNPhotoLocation *location, bool first, bool second)
{
    TYLRunInfoPhoto photo;
    photo.setLocation(location);
    photo.setFlags(first, second);
    mPhotos.append(photo);
}

int ELPluginSwitchInfo::addPhotosFromKeys(const QList<ZNExploreKey> &keys)
{
    if (keys.isEmpty())
        return 0;
    QList<ZNPhotoLocation *> locations;
    const int result = ZNPhotoLocationFactory::initialize(keys, locations);
    if (result == 0) {
        for (ZNPhotoLocation *location : std::as_const(locations))
            addPhoto(location, false, false);
    } else if (result != 1007) {
        ZNLogEvent(result, __FILE__, __LINE__);
    }
    for (ZNPhotoLocation *location : std::as_const(locations))
        ZNPhotoLocationUtil::Release(location);
    return result;
}

void ELPluginSwitchInfo::setPreset(TYLPreset *preset)
{
    ZNReplaceReference(mPreset, preset);
}

void ELPluginSwitchInfo::setDocContextMap(TYLDocContextMap *map)
{
    ZNReplaceReference(mDocContextMap, map);
}
