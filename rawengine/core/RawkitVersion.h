#pragma once

#include "rawengine/core/RawkitExport.h"

extern "C" {
// Version of the engine's C interface; the program refuses an engine whose
// interface version it does not know.
RAWKIT_EXPORT int RawkitGetInterfaceVersion(void);
}
