#pragma once

// Process-wide inference settings.

#include "platform/qtcore/services/types/ZNCoreMLDeviceID.h"

class ZNCoreMLConfigureParams {
public:
    static void setDefaultAccelerator(const ZNCoreMLDeviceID &id);
    static ZNCoreMLDeviceID defaultAccelerator();
};
