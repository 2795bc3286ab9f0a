#include "services/cloud/ELCloudConnectConfig.h"

#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNCloudConnect.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace {
constexpr int kErrNotMade = 1002;
constexpr int kErrNoObjectGiven = 1026;
QMutex gMutex;
ELCloudConnectConfig *gShared = nullptr;
}

int ELCloudConnectConfig::create(const QString &productName, bool writeSidecars)
{
    if (productName.isEmpty())
        return kErrNoObjectGiven;
    const ZNQtPath folder = ZNQtPathUtils::getUserAppDataPathForProduct(productName, ZNCloudConnect::getDatastoreName(), true);
    if (folder.isEmpty() || !ZNQtPathUtils::isFolder(folder.path()))
        return kErrNotMade;
    auto *config = new ELCloudConnectConfig;
    config->mProductName = productName;
    config->mDataFolder = folder;
    config->mWriteSidecars = writeSidecars;
    QMutexLocker lock(&gMutex);
    if (gShared)
        gShared->Release();
    gShared = config;
    return 0;
}

ELCloudConnectConfig *ELCloudConnectConfig::sharedInstance()
{
    QMutexLocker lock(&gMutex);
    return gShared;
}

void ELCloudConnectConfig::release()
{
    QMutexLocker lock(&gMutex);
    if (gShared)
        gShared->Release();
    gShared = nullptr;
}
