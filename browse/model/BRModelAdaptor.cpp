#include "browse/model/BRModelAdaptor.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNImageCacheCollection.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>

namespace {

// Holds one catalog reference for a scope.
struct CatalogRef {
    ZNExploreService *service = ZNExploreService::sharedInstanceAddRef();
    ~CatalogRef()
    {
        if (service)
            service->Release();
    }
};

} // namespace

BRModelAdaptor::BRModelAdaptor(QObject *parent)
    : QObject(parent)
{
}

BRModelAdaptor::~BRModelAdaptor()
{
    if (mCache)
        mCache->Release();
}

void BRModelAdaptor::applyLogConfig(BRModelAdaptor *adaptor, const ZNConfig *config)
{
    if (!adaptor)
        return;
    const bool on = config && config->valueBool(QStringLiteral("browse"), QStringLiteral("browse_model_logging"), false);
    adaptor->mLogLevel = on ? 3 : 0;
}

void BRModelAdaptor::setImageCacheParams(BRModelAdaptor *adaptor, const ZNImageCacheParams *params)
{
    if (!adaptor)
        return;
    QMutexLocker lock(&adaptor->mCacheMutex);
    adaptor->mCacheParams.reset(params ? new ZNImageCacheParams(*params) : nullptr);
    if (adaptor->mCache)
        adaptor->mCache->Release();
    adaptor->mCache = nullptr;
}

void BRModelAdaptor::activate()
{
    if (!mShutdown)
        mActive = true;
}

void BRModelAdaptor::deactivate()
{
    mActive = false;
}

void BRModelAdaptor::shutdown(BRModelAdaptor *adaptor)
{
    if (!adaptor)
        return;
    adaptor->mActive = false;
    adaptor->mShutdown = true;
}

int BRModelAdaptor::makeSerial(BRModelAdaptor *adaptor, const QString &key)
{
    if (!adaptor)
        return 0;
    QMutexLocker lock(&adaptor->mSerialMutex);
    return ++adaptor->mSerials[key];
}

int BRModelAdaptor::getTypeByID(const ZNExploreKey &key) const
{
    if (!key.isValid())
        return -1;
    if (key.isContainer())
        return kItemTypeFolder;
    CatalogRef catalog;
    if (!catalog.service)
        return -1;
    ZNQtPath path;
    int type = -1;
    if (catalog.service->pathFromKey(key, path, &type) != 0)
        return -1;
    return type;
}

ZNQtPath BRModelAdaptor::getObjectPathByID(const ZNExploreKey &key) const
{
    ZNQtPath path;
    CatalogRef catalog;
    if (key.isValid() && catalog.service)
        catalog.service->pathFromKey(key, path);
    return path;
}

QString BRModelAdaptor::labelForItem(const ZNExploreKey &key, int) const
{
    const ZNQtPath path = getObjectPathByID(key);
    return path.isEmpty() ? QString() : QFileInfo(path.toString()).fileName();
}

bool BRModelAdaptor::isContainer(const ZNExploreKey &key) const
{
    return key.isValid() && key.isContainer();
}

ZNImageCacheCollection *BRModelAdaptor::createCacheCollection(const ZNExploreKey &, ZNExploreBaseItem *) const
{
    QMutexLocker lock(&mCacheMutex);
    if (!mCache)
        mCache = ZNImageCacheCollection::createFastCacheCollection(mCacheParams.get(), kFastCacheKind);
    mCache->AddRef();
    return mCache;
}

QImage BRModelAdaptor::cachedPreviewForItem(const ZNExploreKey &key, const QSize &size, ZNRenderContext *, bool, int,
                                            bool *outValid, int *outSerial, int *outExtra) const
{
    if (outValid)
        *outValid = true;
    if (outSerial)
        *outSerial = 0;
    if (outExtra)
        *outExtra = 0;
    if (mShutdown || !key.isValid())
        return QImage();
    CatalogRef catalog;
    if (!catalog.service)
        return QImage();
    ZNExplorePhoto *photo = nullptr;
    if (catalog.service->readPhotoCopy(key, photo) != 0 || !photo)
        return QImage();
    QImage image;
    if (photo->corrupt()) {
        if (outValid)
            *outValid = false;
    } else if (ZNImageCacheCollection *cache = createCacheCollection(key, photo)) {
        cache->read(ZNImageCacheCollection::makeCacheKey(photo->path().toString(), size), image);
        cache->Release();
    }
    photo->Release();
    return image;
}
