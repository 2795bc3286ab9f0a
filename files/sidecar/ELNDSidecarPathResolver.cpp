#include "files/sidecar/ELNDSidecarPathResolver.h"

#include "files/utils/ELFileUtils.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreItemLocker.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/qtcore/services/types/ZNExploreVersion.h"

namespace {

// Failures other than a cancel are logged under the class's name.
int logged(int result, int line)
{
    return ZNLogFailure(result, "ELNDSidecarPathResolver", line);
}
#define RESOLVER_LOGGED(expr) logged((expr), __LINE__)

// Releases a catalog copy at the end of the scope.
template <typename T>
struct Copy {
    T *item = nullptr;
    ~Copy()
    {
        if (item)
            item->Release();
    }
};

// Hands the photo a catalog look-up found (read without its metadata) to
// use, under the photo's lock. keyResult is the look-up's own result; an
// invalid key is no photo.
template <typename Use>
int withPhoto(ZNExploreService *catalog, int keyResult, const ZNExploreKey &key, Use use)
{
    if (keyResult != 0 || !key.isValid())
        return RESOLVER_LOGGED(keyResult);
    Copy<ZNExplorePhoto> photo;
    if (const int result = catalog->readPhotoCopy(key, ZNExploreService::kReadSkipMetadata, photo.item))
        return RESOLVER_LOGGED(result);
    if (photo.item) {
        ZNExploreItemLocker lock(photo.item);
        use(*photo.item);
    }
    return 0;
}

} // namespace

ELNDSidecarPathResolver::ELNDSidecarPathResolver(ZNExploreService *catalog)
    : mCatalog(catalog)
{
    if (mCatalog)
        mCatalog->AddRef();
}

ELNDSidecarPathResolver::~ELNDSidecarPathResolver()
{
    if (mCatalog)
        mCatalog->Release();
}

bool ELNDSidecarPathResolver::isLocal(const QString &guid)
{
    if (!mCatalog)
        return false;
    bool local = false;
    if (RESOLVER_LOGGED(mCatalog->isLocal(guid, local)) != 0)
        return false;
    return local;
}

int ELNDSidecarPathResolver::resolve(const QString &guid, ZNQtPath &path, bool &found) const
{
    path.clear();
    found = false;
    Copy<ZNExploreBaseItem> item;
    int result = mCatalog->readCopy(guid, 0, item.item);
    if (result != 0)
        return RESOLVER_LOGGED(result);
    if (!item.item)
        return 0;
    found = true;

    switch (item.item->type()) {
    case kZNExploreItemPhoto:
    case kZNExploreItemVideo: {
        ZNExploreItemLocker lock(item.item);
        path = ELFileUtils::settingsSidecarPath(item.item->path());
        return 0;
    }
    case kZNExploreItemVersion: {
        // A version keeps its settings in the sidecar of the photo it was
        // made from, so that they travel with that file.
        QString source;
        {
            ZNExploreItemLocker lock(item.item);
            const auto *version = dynamic_cast<const ZNExploreVersion *>(item.item);
            if (!version)
                return RESOLVER_LOGGED(kNotAVersion);
            source = version->original();
        }
        if (source.isEmpty())
            return RESOLVER_LOGGED(kNoVersionSource);
        Copy<ZNExploreBaseItem> photo;
        result = mCatalog->readCopy(source, 0, photo.item);
        if (result != 0)
            return RESOLVER_LOGGED(result);
        // The source must still be a photo file of the catalog.
        if (!photo.item || !(photo.item->type() == kZNExploreItemPhoto || photo.item->type() == kZNExploreItemVideo))
            return RESOLVER_LOGGED(kVersionSourceMissing);
        ZNExploreItemLocker lock(photo.item);
        path = ELFileUtils::settingsSidecarPath(photo.item->path());
        return 0;
    }
    default:
        // Folders, albums and the like have no sidecar.
        return 0;
    }
}

int ELNDSidecarPathResolver::sidecarPath(const QString &guid, ZNQtPath &path, bool &changed)
{
    path.clear();
    changed = false;
    if (!mCatalog)
        return kNoCatalog;
    if (guid.isEmpty())
        return RESOLVER_LOGGED(kNoArgument);

    ZNQtPath cached;
    {
        std::shared_lock lock(mLock);
        cached = mCache.value(guid);
    }

    ZNQtPath resolved;
    bool found = false;
    const int result = resolve(guid, resolved, found);
    if (result != 0 || !found)
        return result;

    changed = resolved != cached;
    path = resolved;
    std::unique_lock lock(mLock);
    mCache.insert(guid, resolved);
    return 0;
}

int ELNDSidecarPathResolver::guidForPath(const ZNQtPath &path, QString &guid)
{
    guid.clear();
    if (!mCatalog)
        return kNoCatalog;
    if (path.isEmpty())
        return RESOLVER_LOGGED(kNoArgument);
    ZNExploreKey key;
    const int result = mCatalog->keyFromPath(path, key);
    return withPhoto(mCatalog, result, key, [&guid](const ZNExplorePhoto &photo) { guid = photo.guid(); });
}

int ELNDSidecarPathResolver::pathForGuid(const QString &guid, ZNQtPath &path)
{
    path.clear();
    if (!mCatalog)
        return kNoCatalog;
    if (guid.isEmpty())
        return RESOLVER_LOGGED(kNoArgument);
    ZNExploreKey key;
    const int result = mCatalog->keyForGuid(guid, key);
    return withPhoto(mCatalog, result, key, [&path](const ZNExplorePhoto &photo) { path = photo.path(); });
}
