#pragma once

// What the program calls on the raw engine while it starts: loading the
// camera support files, the engine's switches, and the default crop sizes
// of the cameras it knows. Every switch is process-wide and may be set from
// any thread.

#include "platform/corefoundation/CFBase.h"
#include "rawengine/core/RawkitExport.h"

extern "C" {

// Loads the camera list, the camera specs and the ISO specs
// (file URLs, in this order) and marks the engine initialised. Runs once per
// process: later calls return 0 and do nothing. 1034 when a URL names no
// file-system path, 1003 when a file cannot be read; the error is logged.
RAWKIT_EXPORT int RawkitInit(CFURLRef cameraList, CFURLRef cameraSpecs, CFURLRef isoSpecs);
RAWKIT_EXPORT bool RawkitIsInitialized(void);
// The folder that holds the camera specs file, as a native path in
// UTF-8; empty before a successful RawkitInit. Owned by the engine.
RAWKIT_EXPORT const char *RawkitGetSupportFolder(void);

// Non-zero turns matching raw photos to the camera's reference rendering
// (the base correction) off. 0 until set.
RAWKIT_EXPORT void RawkitDisableMatchReference(int disable);
RAWKIT_EXPORT int RawkitIsMatchReferenceDisabled(void);

// Stores in *outTable a new mutable dictionary: camera name -> dictionary
// with the integers "x" and "y" (the default crop size in pixels). The
// caller releases it. 0, or 1026 without outTable.
RAWKIT_EXPORT int RawkitCreateDefaultCropSizeTable(CFMutableDictionaryRef *outTable);

// Logging of the lens-correction lookups; non-zero switches it on.
RAWKIT_EXPORT void RawkitSetLensCorrectionLogging(int enabled);
RAWKIT_EXPORT int RawkitIsLensCorrectionLoggingEnabled(void);

// The engine's debug output.
RAWKIT_EXPORT void setZNRawDebug(bool enabled);
RAWKIT_EXPORT bool getZNRawDebug(void);
}
