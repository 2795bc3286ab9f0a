#include "batch/hdrmerge/BLHDRMgr.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"

namespace {
constexpr int kCancelled = 1007;
}

BLHDRMgr::BLHDRMgr(BRModelAdaptor *model, QObject *parent)
    : BRHDRMgr(parent)
    , mModel(model)
{
}

BLHDRMgr::~BLHDRMgr() = default;

int BLHDRMgr::revealResult(const ZNExploreKey &key)
{
    ZNPhotoLocation *location = nullptr;
    const int result = ZNPhotoLocationFactory::initialize(key, location);
    if (result != 0) {
        if (result != kCancelled)
            ZNLogEvent(result, __FILE__, __LINE__);
        return result;
    }
    const bool isFile = location->isFile();
    location->release();
    if (isFile)
        emit successSelectKey(key);
    return 0;
}
