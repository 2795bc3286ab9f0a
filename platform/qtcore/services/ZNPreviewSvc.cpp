#include "platform/qtcore/services/ZNPreviewSvc.h"

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/IPreviewSvcMetadataTools.h"

#include <QtCore/QMutexLocker>

// Thin stand-in: keeps its configuration; it renders and caches no preview yet.

const char *const ZNPreviewSvc::kConfigPreviewSvc = "preview_svc";

ZNPreviewSvc *ZNPreviewSvc::instance()
{
    static ZNPreviewSvc service;
    return &service;
}

int ZNPreviewSvc::shutdown()
{
    ZNPreviewSvc *service = instance();
    QMutexLocker lock(&service->mMutex);
    service->mShutdown = true;
    ZNReplaceReference(service->mMetadataTools, nullptr);
    service->mBadFiles = nullptr;
    return 0;
}

bool ZNPreviewSvc::isShutdown() const
{
    QMutexLocker lock(&mMutex);
    return mShutdown;
}

int ZNPreviewSvc::initialize(const QString &productName, const QString &sRGBProfileName)
{
    QMutexLocker lock(&mMutex);
    mProductName = productName;
    mProfileName = sRGBProfileName;
    mInitialized = true;
    return 0;
}

bool ZNPreviewSvc::isInitialized() const
{
    QMutexLocker lock(&mMutex);
    return mInitialized;
}

void ZNPreviewSvc::setPreferredNDESettingsKey(const QByteArray &key)
{
    QMutexLocker lock(&mMutex);
    mPreferredKey = key;
}

QByteArray ZNPreviewSvc::preferredNDESettingsKey() const
{
    QMutexLocker lock(&mMutex);
    return mPreferredKey;
}

void ZNPreviewSvc::setMagicSize(const ZNSize &size)
{
    QMutexLocker lock(&mMutex);
    mMagicSize = size;
}

ZNSize ZNPreviewSvc::magicSize() const
{
    QMutexLocker lock(&mMutex);
    return mMagicSize;
}

void ZNPreviewSvc::setMetadataTools(IPreviewSvcMetadataTools *tools)
{
    QMutexLocker lock(&mMutex);
    ZNReplaceReference(mMetadataTools, tools);
}

void ZNPreviewSvc::setBadFilesProvider(IZNPreviewSvcBadFileProvider *provider)
{
    QMutexLocker lock(&mMutex);
    mBadFiles = provider;
}

IZNPreviewSvcBadFileProvider *ZNPreviewSvc::badFilesProvider() const
{
    QMutexLocker lock(&mMutex);
    return mBadFiles;
}

void ZNPreviewSvc::setExclusionList(const QList<ZNQtPath> &paths)
{
    QMutexLocker lock(&mMutex);
    mExclusions = paths;
}

QList<ZNQtPath> ZNPreviewSvc::exclusionList() const
{
    QMutexLocker lock(&mMutex);
    return mExclusions;
}

int ZNPreviewSvc::loadConfig(ZNConfig *config)
{
    if (!config) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    const int level = config->valueInt(QString::fromLatin1(kConfigPreviewSvc), QStringLiteral("log_level"), 0);
    QMutexLocker lock(&mMutex);
    mLogLevel = level;
    return 0;
}

int ZNPreviewSvc::logLevel() const
{
    QMutexLocker lock(&mMutex);
    return mLogLevel;
}

void ZNPreviewSvc::setMemCacheSize(int64_t kibibytes)
{
    QMutexLocker lock(&mMutex);
    mMemCacheSize = kibibytes;
}

int64_t ZNPreviewSvc::memCacheSize() const
{
    QMutexLocker lock(&mMutex);
    return mMemCacheSize;
}

void ZNPreviewSvc::setFSMConfig(int clientKind, int maxThreads)
{
    QMutexLocker lock(&mMutex);
    mFSMConfig.insert(clientKind, maxThreads);
}

int ZNPreviewSvc::fsmConfig(int clientKind) const
{
    QMutexLocker lock(&mMutex);
    return mFSMConfig.value(clientKind, 0);
}
