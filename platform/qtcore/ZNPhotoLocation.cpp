#include "platform/qtcore/ZNPhotoLocation.h"

#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

ZNPhotoLocation::ZNPhotoLocation(const ZNQtPath &path, const ZNExploreKey &key)
    : mPath(path)
    , mKey(key)
{
}

void ZNPhotoLocation::addRef()
{
    mRefs.fetch_add(1, std::memory_order_relaxed);
}

void ZNPhotoLocation::release()
{
    if (mRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int ZNPhotoLocation::refCount() const
{
    return mRefs.load(std::memory_order_relaxed);
}

bool ZNPhotoLocation::isFile() const
{
    return !mPath.isFolder() && !QFileInfo(mPath.path()).isDir();
}

void ZNPhotoLocationUtil::AddRef(ZNPhotoLocation *location)
{
    if (location)
        location->addRef();
}

void ZNPhotoLocationUtil::Release(ZNPhotoLocation *location)
{
    if (location)
        location->release();
}

namespace {
QMutex gResolverMutex;
ZNPhotoLocationFactory::KeyResolver gResolver;
}

void ZNPhotoLocationFactory::setKeyResolver(KeyResolver resolver)
{
    QMutexLocker lock(&gResolverMutex);
    gResolver = std::move(resolver);
}

int ZNPhotoLocationFactory::initialize(const ZNQtPath &path, ZNPhotoLocation *&out)
{
    out = nullptr;
    if (path.isEmpty())
        return 1026;
    if (!path.exists())
        return 1059;
    out = new ZNPhotoLocation(path);
    return 0;
}

int ZNPhotoLocationFactory::initialize(const ZNExploreKey &key, ZNPhotoLocation *&out)
{
    out = nullptr;
    if (!key.isValid())
        return 1026;
    KeyResolver resolver;
    {
        QMutexLocker lock(&gResolverMutex);
        resolver = gResolver;
    }
    if (!resolver)
        return 1016;
    ZNQtPath path;
    QString guid;
    bool isVersion = false;
    const int result = resolver(key, path, guid, isVersion);
    if (result != 0)
        return result;
    if (path.isEmpty())
        return 1016;
    out = new ZNPhotoLocation(path, key);
    out->setGuid(guid);
    out->setIsVersion(isVersion);
    return 0;
}

int ZNPhotoLocationFactory::initialize(const QList<ZNExploreKey> &keys, QList<ZNPhotoLocation *> &out)
{
    QList<ZNPhotoLocation *> made;
    for (const ZNExploreKey &key : keys) {
        ZNPhotoLocation *location = nullptr;
        const int result = initialize(key, location);
        if (result != 0) {
            for (ZNPhotoLocation *m : std::as_const(made))
                m->release();
            return result;
        }
        made.append(location);
    }
    out.append(made);
    return 0;
}
