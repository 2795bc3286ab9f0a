#pragma once

// The settings service and the catalog, each started on a folder for a
// scope's life, for the export tests that need a real store behind them.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QString>

namespace ELExportTestScopes {

// The shared settings service on a store in a folder, for the scope's life.
class SettingsScope
{
public:
    explicit SettingsScope(const QString &folder)
    {
        auto *params = new ZNNDServiceParams;
        params->serviceDataFolder = ZNQtPath(folder, true);
        mService = ZNNDService::sharedInstanceAddRef();
        mStarted = mService && mService->initialize(nullptr, params) == 0;
        params->Release();
    }
    ~SettingsScope()
    {
        if (mService)
            mService->Release();
        ZNNDService::shutdown();
        ZNNDService::resetForTesting();
    }
    SettingsScope(const SettingsScope &) = delete;
    SettingsScope &operator=(const SettingsScope &) = delete;
    bool started() const { return mStarted; }
    ZNNDService *service() const { return mService; }

private:
    ZNNDService *mService = nullptr;
    bool mStarted = false;
};

// A catalog in a folder, for the scope's life.
class CatalogScope
{
public:
    explicit CatalogScope(const QString &folder)
    {
        ZNExploreParams params;
        params.setValue(ZNExploreParams::kDatastoreLocation, folder);
        mStarted = ZNExploreService::initialize(params, 0, nullptr) == 0;
    }
    ~CatalogScope() { ZNExploreService::shutdown(); }
    CatalogScope(const CatalogScope &) = delete;
    CatalogScope &operator=(const CatalogScope &) = delete;
    bool started() const { return mStarted; }
    // The catalog key of a file, catalogued on first use.
    static ZNExploreKey keyOf(const QString &file)
    {
        ZNExplorePhoto *record = nullptr;
        if (ZNExploreService::sharedInstance()->discoverPhotoAndMetadata(ZNQtPath(file), record) != 0 || !record)
            return ZNExploreKey();
        const ZNExploreKey key = record->key();
        record->Release();
        return key;
    }

private:
    bool mStarted = false;
};

} // namespace ELExportTestScopes
