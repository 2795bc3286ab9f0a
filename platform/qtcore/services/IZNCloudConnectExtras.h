#pragma once

// Stores and fetches the extras (presets, profiles, brushes) that cloud
// sync carries between computers.
// Reference counted; whoever takes one adds its own reference.

#include "platform/core/CBaseCore.h"

class IZNCloudConnectExtras : public CBaseCore {
public:
    ~IZNCloudConnectExtras() override = default;
};
