#pragma once

// The services an opened photo goes through, started in a temporary folder
// for the scope's life: the settings service (photos load through the photo
// builder, which asks it for stored settings) and, when asked, the catalog
// with sidecars written beside the photos as the program does (saving
// settings registers the photo there).

#include "files/sidecar/ELNDSidecarPathResolver.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QTemporaryDir>

class PCEditServices
{
public:
    enum Catalog { kWithoutCatalog, kWithCatalog };

    explicit PCEditServices(Catalog catalog = kWithoutCatalog)
    {
        auto *params = new ZNNDServiceParams;
        params->serviceDataFolder = ZNQtPath(mDir.filePath(QStringLiteral("nd")), true);
        ZNExploreService *explore = nullptr;
        if (catalog == kWithCatalog) {
            ZNExploreParams exploreParams;
            exploreParams.setValue(ZNExploreParams::kDatastoreLocation, mDir.filePath(QStringLiteral("store")));
            mCatalogStarted = ZNExploreService::initialize(exploreParams, 0, nullptr) == 0;
            explore = ZNExploreService::sharedInstance();
            params->writeSidecars = true;
            auto *resolver = new ELNDSidecarPathResolver(explore);
            params->setSidecarPathResolver(resolver);
            resolver->Release();
            params->setPhotoSettingPresetTypes(ZNNDService::kZNTYLPluginIDProcess,
                                               {QByteArray(ZNNDService::kZNTYLPluginIDProcess) + "14"});
        }
        mService = ZNNDService::sharedInstanceAddRef();
        if (mService)
            mStarted = mService->initialize(explore, params) == 0;
        params->Release();
    }
    ~PCEditServices()
    {
        if (mService)
            mService->Release();
        ZNNDService::shutdown();
        ZNNDService::resetForTesting();
        if (mCatalogStarted)
            ZNExploreService::shutdown();
    }
    PCEditServices(const PCEditServices &) = delete;
    PCEditServices &operator=(const PCEditServices &) = delete;

    bool started() const { return mStarted && (mService != nullptr); }

    // The photo at path as the program hands it to the editor: discovered
    // into the catalog (with its metadata when it can be read), located by
    // its catalog key. One
    // reference for the caller; null when the catalog cannot take it.
    static ZNPhotoLocation *catalogLocation(const QString &path)
    {
        ZNExploreService *catalog = ZNExploreService::sharedInstance();
        ZNExplorePhoto *record = nullptr;
        if (!catalog)
            return nullptr;
        // A file whose metadata cannot be read is catalogued all the same,
        // as the program's start module does.
        if (catalog->discoverPhotoAndMetadata(ZNQtPath(path), record) != 0 || !record) {
            if (record)
                record->Release();
            record = nullptr;
            if (catalog->discoverPhoto(ZNQtPath(path), record) != 0 || !record)
                return nullptr;
        }
        auto *location = new ZNPhotoLocation(ZNQtPath(path), record->key());
        location->setGuid(record->guid());
        record->Release();
        return location;
    }
    ZNNDService *settings() const { return mService; }

private:
    QTemporaryDir mDir;
    ZNNDService *mService = nullptr;
    bool mStarted = false;
    bool mCatalogStarted = false;
};
