#include "platform/qtcore/services/ZNPhotoSettingsCacheMgr.h"

// Thin stand-in: keeps the callback; it caches nothing, so there is
// nothing to purge and no message reaches the callback yet.

ZNPhotoSettingsCacheMgr *ZNPhotoSettingsCacheMgr::sharedInstance()
{
    static ZNPhotoSettingsCacheMgr instance;
    return &instance;
}

int ZNPhotoSettingsCacheMgr::initialize(const QString &productName)
{
    mProductName = productName;
    mInitialized = true;
    return 0;
}

int ZNPhotoSettingsCacheMgr::shutdown()
{
    mCallback = nullptr;
    mInitialized = false;
    return 0;
}

void ZNPhotoSettingsCacheMgr::setCB(Callback callback)
{
    mCallback = std::move(callback);
}

int ZNPhotoSettingsCacheMgr::purge()
{
    return 0;
}
