#include "platform/qtcore/services/ZNNDService.h"

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/ZNExploreService.h"

#include <QtCore/QMutexLocker>

// Thin stand-in: the service's life cycle and parameters only. It stores no
// settings and reads no sidecar, so ingesting, sidecar updates and the
// quarantine of bad settings have nothing to do.

namespace {

QMutex gSharedMutex;
ZNNDService *gShared = nullptr;
bool gShutDown = false;

} // namespace

const char *const ZNNDService::kZNTYLPluginIDBrowse = "com.corvel.browse";
const char *const ZNNDService::kZNTYLPluginIDBrowseLight = "com.corvel.browselight";
const char *const ZNNDService::kZNTYLPluginIDDevelop = "com.corvel.develop";
const char *const ZNNDService::kZNTYLPluginIDEmpty = "com.corvel.empty";
const char *const ZNNDService::kZNTYLPluginIDExactoEffects = "com.corvel.effects";
const char *const ZNNDService::kZNTYLPluginIDExactoLayers = "com.corvel.layers";
const char *const ZNNDService::kZNTYLPluginIDExactoMask = "com.corvel.mask";
const char *const ZNNDService::kZNTYLPluginIDExactoPortrait = "com.corvel.portrait";
const char *const ZNNDService::kZNTYLPluginIDExactoResize = "com.corvel.exactoresize";
const char *const ZNNDService::kZNTYLPluginIDExport = "com.corvel.export";
const char *const ZNNDService::kZNTYLPluginIDHDR = "com.corvel.hdr";
const char *const ZNNDService::kZNTYLPluginIDHome = "com.corvel.home";
const char *const ZNNDService::kZNTYLPluginIDHushline = "com.corvel.hushdesk";
const char *const ZNNDService::kZNTYLPluginIDLocalAdjustments = "com.corvel.local";
const char *const ZNNDService::kZNTYLPluginIDProcess = "com.corvel.process";
const char *const ZNNDService::kZNTYLPluginIDReplaceSky = "com.corvel.sky";
const char *const ZNNDService::kZNTYLPluginIDResize = "com.corvel.resize";
const char *const ZNNDService::kZNTYLPluginIDRestore = "com.corvel.restore";
const char *const ZNNDService::kSidecarExtension = ".corvel";

ZNNDService *ZNNDService::sharedInstanceAddRef()
{
    QMutexLocker lock(&gSharedMutex);
    if (!gShared && !gShutDown)
        gShared = new ZNNDService();
    if (gShared)
        gShared->AddRef();
    return gShared;
}

int ZNNDService::shutdown()
{
    ZNNDService *service = nullptr;
    {
        QMutexLocker lock(&gSharedMutex);
        service = gShared;
        gShared = nullptr;
        gShutDown = true;
    }
    if (service)
        service->Release();
    return 0;
}

void ZNNDService::resetForTesting()
{
    QMutexLocker lock(&gSharedMutex);
    gShutDown = false;
}

ZNNDService::~ZNNDService()
{
    if (mParams)
        mParams->Release();
    if (mExploreService)
        mExploreService->Release();
}

int ZNNDService::initialize(ZNExploreService *exploreService, ZNNDServiceParams *params)
{
    QMutexLocker lock(&mMutex);
    ZNReplaceReference(mExploreService, exploreService);
    ZNReplaceReference(mParams, params);
    return 0;
}

bool ZNNDService::isInitialized() const
{
    QMutexLocker lock(&mMutex);
    return mParams != nullptr;
}

ZNNDServiceParams *ZNNDService::params() const
{
    QMutexLocker lock(&mMutex);
    return mParams;
}

int ZNNDService::ingestPresets(bool firstLaunch)
{
    Q_UNUSED(firstLaunch);
    return 0;
}

int ZNNDService::deleteAllSidecarMetadata()
{
    return 0;
}

int ZNNDService::updateFromSidecarByPhotoPath(const ZNQtPath &path, int flags)
{
    Q_UNUSED(path);
    Q_UNUSED(flags);
    return 0;
}

int ZNNDService::updateCorruptSettings(const QList<ZNNDServiceParams::BadPhotoSetting> &settings)
{
    Q_UNUSED(settings);
    return 0;
}
