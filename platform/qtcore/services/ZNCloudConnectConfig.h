#pragma once

// The cloud-sync configuration the application hands to the sync service
// (computer name, image size, sidecar choice). Reference counted.

#include "platform/core/CBaseCore.h"

class ZNCloudConnectConfig : public CBaseCore {
public:
    ~ZNCloudConnectConfig() override = default;
};
