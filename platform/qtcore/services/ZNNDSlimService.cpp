#include "platform/qtcore/services/ZNNDSlimService.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/nd/ZNNDStore.h"

#include <QtCore/QDir>

ZNNDSlimService::ZNNDSlimService() = default;
ZNNDSlimService::~ZNNDSlimService() = default;

int ZNNDSlimService::open(ZNNDServiceParams *params)
{
    close();
    if (!params || params->serviceDataFolder.isEmpty())
        return ZN_LOG_FAILURE(1005);
    const QString file = QDir(QDir(params->serviceDataFolder.path()).filePath(QLatin1String(ZNNDService::kStoreFolderName)))
                             .filePath(QLatin1String(ZNNDService::kStoreFileName));
    const int result = ZNNDStore::open(file, true, mStore, nullptr);
    if (result != 0) {
        ZNLogWithParams(2, "ZNNDSlimService", result, "no settings store to read at %s", qUtf8Printable(file));
        return result;
    }
    mCurrentKey = params->photoSettingPresetTypes().value(QByteArray(ZNNDService::kZNTYLPluginIDProcess)).value(0);
    ZNLogWithParams(3, "ZNNDSlimService", 0, "reading %s", qUtf8Printable(file));
    return 0;
}

void ZNNDSlimService::close()
{
    mStore.reset();
    mCurrentKey.clear();
}

int ZNNDSlimService::getGuid(const QString &guid, ZNNDPresetWrapper *&out)
{
    out = nullptr;
    if (guid.isEmpty())
        return ZN_LOG_FAILURE(1005);
    if (!mStore)
        return ZN_LOG_FAILURE(1026);
    return ZN_LOG_FAILURE(mStore->read(guid, mCurrentKey, out));
}
