#include "platform/qtcore/services/ZNComponentMgr.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QStringList>

// Thin stand-in: it records the configuration, selectors and filters, and
// its start-up has nothing to download (no catalogue of components exists
// yet), so it never asks a question and reports success at once.

ZNComponentMgr::ZNComponentMgr() = default;
ZNComponentMgr::~ZNComponentMgr() = default;

std::shared_ptr<ZNComponentMgr> ZNComponentMgr::instance()
{
    static std::shared_ptr<ZNComponentMgr> shared(new ZNComponentMgr());
    return shared;
}

int ZNComponentMgr::initialize(const ZNComponentMgrConfig &config)
{
    QMutexLocker lock(&mMutex);
    mConfig = config;
    mInitialized = true;
    return 0;
}

bool ZNComponentMgr::isInitialized() const
{
    QMutexLocker lock(&mMutex);
    return mInitialized;
}

ZNComponentMgrConfig ZNComponentMgr::config() const
{
    QMutexLocker lock(&mMutex);
    return mConfig;
}

QString ZNComponentMgr::productName() const
{
    QMutexLocker lock(&mMutex);
    return mConfig.productTitle;
}

void ZNComponentMgr::setAssetSelector(int assetType, AssetSelector selector)
{
    QMutexLocker lock(&mMutex);
    mSelectors[assetType] = std::move(selector);
}

void ZNComponentMgr::setAssetScopeFilter(int assetType, AssetScopeFilter filter)
{
    QMutexLocker lock(&mMutex);
    mFilters[assetType] = std::move(filter);
}

bool ZNComponentMgr::hasAssetSelector(int assetType) const
{
    QMutexLocker lock(&mMutex);
    const auto it = mSelectors.find(assetType);
    return it != mSelectors.end() && it->second;
}

bool ZNComponentMgr::hasAssetScopeFilter(int assetType) const
{
    QMutexLocker lock(&mMutex);
    const auto it = mFilters.find(assetType);
    return it != mFilters.end() && it->second;
}

int ZNComponentMgr::startup(ZNProgressRef progress)
{
    Q_UNUSED(progress);
    Q_EMIT startupSucceeded();
    return 0;
}

int ZNComponentMgr::ensureAssets(const QStringList &assets, ZNProgressRef progress)
{
    if (progress && ZNProgressGetCancel(progress))
        return 1007;
    if (!assets.isEmpty()) {
        const QByteArray names = assets.join(QStringLiteral(", ")).toUtf8();
        ZNLogWithParams(3, "ZNComponentMgr", 0, "assets in use: %s", names.constData());
    }
    if (progress && ZNProgressDoProgressUpdateStage(progress, ZNProgressGetStageCount(progress)) == 1007)
        return 1007;
    return 0;
}

int ZNComponentMgr::shutdown()
{
    QMutexLocker lock(&mMutex);
    mInitialized = false;
    return 0;
}

void ZNComponentMgr::setRestartRecommendedHandler(std::function<void()> handler)
{
    QMutexLocker lock(&mMutex);
    mRestartHandler = std::move(handler);
}

bool ZNComponentMgr::restartRecommended() const
{
    QMutexLocker lock(&mMutex);
    return mRestartRecommended;
}

void ZNComponentMgr::recommendRestart()
{
    std::function<void()> handler;
    {
        QMutexLocker lock(&mMutex);
        mRestartRecommended = true;
        handler = mRestartHandler;
    }
    if (handler)
        handler();
}

bool ZNComponentMgr::usingAlternateExtrasLocation(QString *location) const
{
    QMutexLocker lock(&mMutex);
    if (mAlternateExtrasLocation.isEmpty())
        return false;
    if (location)
        *location = mAlternateExtrasLocation;
    return true;
}

void ZNComponentMgr::setAlternateExtrasLocation(const QString &location)
{
    QMutexLocker lock(&mMutex);
    mAlternateExtrasLocation = location;
}
