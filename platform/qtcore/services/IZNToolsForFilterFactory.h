#pragma once

// Makes the tools that a catalog or cloud-sync search uses to test
// items against filters that need the application's knowledge.
// Reference counted; whoever takes one adds its own reference.

#include "platform/core/CBaseCore.h"

class IZNToolsForFilterFactory : public CBaseCore {
public:
    ~IZNToolsForFilterFactory() override = default;
};
