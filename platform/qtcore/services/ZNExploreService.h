#pragma once

// The catalog service: the database of folders, photos, versions and
// albums. One shared service exists between initialize and shutdown;
// sharedInstance() is null outside that time. Reference counted: callers
// that keep the service beyond a call take sharedInstanceAddRef().

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/types/ZNExploreAnalytics.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <functional>

class IZNToolsForFilterFactory;
class ZNCloudConnect;

class ZNExploreService : public CBaseCore {
public:
    using StringComparer = std::function<int(const QString &a, const QString &b)>;

    static const char *const kConfigExploreService;

    static ZNExploreService *sharedInstance();
    static ZNExploreService *sharedInstanceAddRef();
    // Opens (or creates) the catalog; needsUpgrade tells whether it was made
    // by an older version. Calling it while a service runs changes nothing.
    static int initialize(const ZNExploreParams &params, int flags, bool *needsUpgrade);
    // Closes the catalog and ends the shared service.
    static int shutdown();

    // Item types whose items are photos (photos and versions) or videos.
    static bool isPhotoAnalog(int itemType);
    static bool isVideoAnalog(int itemType);

    ~ZNExploreService() override;

    bool isShutdown() const;
    const ZNExploreParams &params() const { return mParams; }
    // True when this start created the database.
    bool newDatabase() const { return mNewDatabase; }
    QString getDatabaseGuid() const { return mDatabaseGuid; }

    int runLoaderThread();
    bool isLoaderRunning() const;
    void setStringComparer(StringComparer comparer);
    void setToolsForFilterFactory(IZNToolsForFilterFactory *factory);
    void setCloudConnect(ZNCloudConnect *cloudConnect);
    ZNCloudConnect *cloudConnect() const;

    int makeAnalytics(ZNExploreAnalytics &analytics) const;
    int prepareForShutdown();
    // The item's GUID; empty (and 0) for an unknown key.
    int guidForKey(const ZNExploreKey &key, QString &guid) const;

private:
    explicit ZNExploreService(const ZNExploreParams &params);

    mutable QMutex mMutex;
    ZNExploreParams mParams;
    QString mDatabaseGuid;
    bool mNewDatabase = true;
    bool mShutdown = false;
    bool mLoaderRunning = false;
    bool mPreparedForShutdown = false;
    StringComparer mComparer;
    IZNToolsForFilterFactory *mToolsFactory = nullptr;
    ZNCloudConnect *mCloudConnect = nullptr;
};
