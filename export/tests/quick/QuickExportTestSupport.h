#pragma once

// The application's shared settings store in the test's private home: the
// host configuration it is made for is loaded first.

#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"

inline ELSettings *quickExportTestSettings()
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->loaded && config->load() != 0)
        return nullptr;
    return ELSettings::sharedInstance();
}
