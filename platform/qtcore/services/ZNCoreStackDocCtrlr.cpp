#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"

// Thin stand-in: keeps the archive without decoding it; the photo-settings
// cache holds no results yet, so there are no references to resolve or
// remove.

namespace {
constexpr int kErrMissingObject = 1006;
constexpr int kErrNoObjectGiven = 1026;
}

int ZNCoreStackDocCtrlr::loadFromArchive(const QList<QByteArray> &archiveParts)
{
    if (archiveParts.isEmpty())
        return kErrNoObjectGiven;
    mArchive = archiveParts;
    mLoaded = true;
    return 0;
}

int ZNCoreStackDocCtrlr::resolveCacheRefs(ZNPhotoSettingsCacheMgr *manager)
{
    if (!manager)
        return kErrNoObjectGiven;
    return mLoaded ? 0 : kErrMissingObject;
}

int ZNCoreStackDocCtrlr::removeCacheRefs(ZNPhotoSettingsCacheMgr *manager)
{
    if (!manager)
        return kErrNoObjectGiven;
    return mLoaded ? 0 : kErrMissingObject;
}
