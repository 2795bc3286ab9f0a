#pragma once

// Cloud sync of the catalog, the photo settings and the extras. One shared
// service exists between startup and shutdown.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/core/ZNProgressRef.h"

#include <QtCore/QMutex>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class IZNCloudConnectControlCenter;
class IZNCloudConnectExtras;
class IZNToolsForFilterFactory;
class ZNBackgroundTaskMgr;
class ZNCloudConnectConfig;
class ZNExploreService;
class ZNNDService;

class ZNCloudConnect {
public:
    // Makes the reduced copy of a photo that is uploaded: key, option,
    // progress, out data (one reference for the caller).
    using ProxyCreator = std::function<int(const ZNExploreKey &key, int option, ZNProgressRef progress, CFDataRef *out)>;
    using DataMigration = std::function<int()>;

    // The change context of the sync service's own catalog changes.
    static const char *const kContext;
    static const char *const kMarketingName;
    // The folder name of the service's data store in the per-user data folder.
    static QString getDatastoreName();

    static int startup(ZNExploreService *exploreService, ZNNDService *ndService);
    static ZNCloudConnect *sharedInstance();
    // Ends the shared service; sharedInstance() is null afterwards.
    int shutdown();
    void hintShutdown();
    bool isShutdownHinted() const;

    // Keeps references on the configuration and the interfaces.
    int initialize(ZNBackgroundTaskMgr *taskMgr, ZNCloudConnectConfig *config);
    bool isInitialized() const;
    void setExtrasInterface(IZNCloudConnectExtras *extras);
    // The display that receives the service's status and messages; null
    // unregisters it. The service holds a reference while it is set.
    void setControlCenter(IZNCloudConnectControlCenter *controlCenter);
    IZNCloudConnectControlCenter *controlCenter() const;
    void setToolsForFilterFactory(IZNToolsForFilterFactory *factory);
    void setProxyCreator(ProxyCreator creator);
    void setDataMigrationFunction(DataMigration migration);

    void setBlockAI(bool block);
    void setSyncPresets(bool sync);
    void setSyncExtras(bool sync);
    void setAutoDownloadExtras(bool download);
    bool blockAI() const;
    bool syncPresets() const;
    bool syncExtras() const;
    bool autoDownloadExtras() const;

    // Queues the object for synchronisation.
    int syncObjectAsync(const QString &guid, int priority);
    QList<QPair<QString, int>> queuedObjects() const;

private:
    ZNCloudConnect() = default;
    ~ZNCloudConnect();

    mutable QMutex mMutex;
    bool mInitialized = false;
    bool mShutdownHinted = false;
    bool mBlockAI = false;
    bool mSyncPresets = false;
    bool mSyncExtras = false;
    bool mAutoDownloadExtras = false;
    ZNBackgroundTaskMgr *mTaskMgr = nullptr;
    ZNCloudConnectConfig *mConfig = nullptr;
    IZNCloudConnectExtras *mExtras = nullptr;
    IZNCloudConnectControlCenter *mControlCenter = nullptr;
    IZNToolsForFilterFactory *mToolsFactory = nullptr;
    ProxyCreator mProxyCreator;
    DataMigration mDataMigration;
    QList<QPair<QString, int>> mQueued;
};
