#pragma once

// The component manager's configuration: the product's identity and the
// folders it installs into.

#include "platform/core/ZNProduct.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QString>

struct ZNComponentMgrConfig {
    ZNProductRef product = nullptr;
    QString productTitle;
    QString release;
    QString build;
    int reserved1 = 0;
    int reserved2 = 0;
    ZNQtPath databasePath;
    ZNQtPath userDataFolder;
    ZNQtPath systemDataFolder;
    ZNQtPath userPresetsFolder;
    ZNQtPath systemPresetsFolder;
    ZNQtPath cacheFolder;
    ZNQtPath supportFolder;
    int reserved3 = 0;
};
