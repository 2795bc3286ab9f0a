#include "platform/qtcore/services/ZNCloudConnect.h"

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/IZNCloudConnectControlCenter.h"
#include "platform/qtcore/services/IZNCloudConnectExtras.h"
#include "platform/qtcore/services/IZNToolsForFilterFactory.h"
#include "platform/qtcore/services/ZNCloudConnectConfig.h"

#include <QtCore/QMutexLocker>

// Thin stand-in: settings and the queue of objects to sync are kept; it
// talks to no server, so nothing is ever uploaded or downloaded and the
// data migration is never run.

namespace {

QMutex gSharedMutex;
ZNCloudConnect *gShared = nullptr;

} // namespace

const char *const ZNCloudConnect::kContext = "ZNCloudConnect";
const char *const ZNCloudConnect::kMarketingName = "Cloud Sync";

QString ZNCloudConnect::getDatastoreName()
{
    return QStringLiteral("CloudConnect");
}

int ZNCloudConnect::startup(ZNExploreService *exploreService, ZNNDService *ndService)
{
    Q_UNUSED(exploreService);
    Q_UNUSED(ndService);
    QMutexLocker lock(&gSharedMutex);
    if (!gShared)
        gShared = new ZNCloudConnect();
    return 0;
}

ZNCloudConnect *ZNCloudConnect::sharedInstance()
{
    QMutexLocker lock(&gSharedMutex);
    return gShared;
}

ZNCloudConnect::~ZNCloudConnect()
{
    ZNReplaceReference(mConfig, nullptr);
    ZNReplaceReference(mExtras, nullptr);
    ZNReplaceReference(mToolsFactory, nullptr);
    ZNReplaceReference(mControlCenter, nullptr);
}

int ZNCloudConnect::shutdown()
{
    {
        QMutexLocker lock(&gSharedMutex);
        if (gShared == this)
            gShared = nullptr;
    }
    delete this;
    return 0;
}

void ZNCloudConnect::hintShutdown()
{
    QMutexLocker lock(&mMutex);
    mShutdownHinted = true;
}

bool ZNCloudConnect::isShutdownHinted() const
{
    QMutexLocker lock(&mMutex);
    return mShutdownHinted;
}

int ZNCloudConnect::initialize(ZNBackgroundTaskMgr *taskMgr, ZNCloudConnectConfig *config)
{
    QMutexLocker lock(&mMutex);
    mTaskMgr = taskMgr;
    ZNReplaceReference(mConfig, config);
    mInitialized = true;
    return 0;
}

bool ZNCloudConnect::isInitialized() const
{
    QMutexLocker lock(&mMutex);
    return mInitialized;
}

void ZNCloudConnect::setExtrasInterface(IZNCloudConnectExtras *extras)
{
    QMutexLocker lock(&mMutex);
    ZNReplaceReference(mExtras, extras);
}

void ZNCloudConnect::setControlCenter(IZNCloudConnectControlCenter *controlCenter)
{
    IZNCloudConnectControlCenter *previous = nullptr;
    {
        QMutexLocker lock(&mMutex);
        if (controlCenter)
            controlCenter->AddRef();
        previous = mControlCenter;
        mControlCenter = controlCenter;
    }
    // Released outside the lock: the last reference may destroy a display
    // object that stops its own timers and connections.
    if (previous)
        previous->Release();
}

IZNCloudConnectControlCenter *ZNCloudConnect::controlCenter() const
{
    QMutexLocker lock(&mMutex);
    return mControlCenter;
}

void ZNCloudConnect::setToolsForFilterFactory(IZNToolsForFilterFactory *factory)
{
    QMutexLocker lock(&mMutex);
    ZNReplaceReference(mToolsFactory, factory);
}

void ZNCloudConnect::setProxyCreator(ProxyCreator creator)
{
    QMutexLocker lock(&mMutex);
    mProxyCreator = std::move(creator);
}

void ZNCloudConnect::setDataMigrationFunction(DataMigration migration)
{
    QMutexLocker lock(&mMutex);
    mDataMigration = std::move(migration);
}

void ZNCloudConnect::setBlockAI(bool block)
{
    QMutexLocker lock(&mMutex);
    mBlockAI = block;
}

void ZNCloudConnect::setSyncPresets(bool sync)
{
    QMutexLocker lock(&mMutex);
    mSyncPresets = sync;
}

void ZNCloudConnect::setSyncExtras(bool sync)
{
    QMutexLocker lock(&mMutex);
    mSyncExtras = sync;
}

void ZNCloudConnect::setAutoDownloadExtras(bool download)
{
    QMutexLocker lock(&mMutex);
    mAutoDownloadExtras = download;
}

bool ZNCloudConnect::blockAI() const
{
    QMutexLocker lock(&mMutex);
    return mBlockAI;
}

bool ZNCloudConnect::syncPresets() const
{
    QMutexLocker lock(&mMutex);
    return mSyncPresets;
}

bool ZNCloudConnect::syncExtras() const
{
    QMutexLocker lock(&mMutex);
    return mSyncExtras;
}

bool ZNCloudConnect::autoDownloadExtras() const
{
    QMutexLocker lock(&mMutex);
    return mAutoDownloadExtras;
}

int ZNCloudConnect::syncObjectAsync(const QString &guid, int priority)
{
    QMutexLocker lock(&mMutex);
    mQueued.append(qMakePair(guid, priority));
    return 0;
}

QList<QPair<QString, int>> ZNCloudConnect::queuedObjects() const
{
    QMutexLocker lock(&mMutex);
    return mQueued;
}
