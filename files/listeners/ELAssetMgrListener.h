#pragma once

// Listens to the asset manager's messages about asset categories and passes
// changed extras on to the cloud-sync service. Reference counted; the asset
// manager's queue keeps a reference.

#include "platform/core/CBaseCore.h"

#include <QtCore/QStringList>

class ELAssetMgrListener : public CBaseCore
{
public:
    ELAssetMgrListener() = default;

    // The asset manager reports changed categories; returns how many were
    // handed to cloud sync (none while it does not run).
    int assetCategoriesChanged(const QStringList &categories);
};
