#pragma once

// The raw engine's initialisation and its process-wide switches.
//
// RawkitInit runs once per process before every other entry point: it
// loads the camera support files and the lens database (the folder
// "lensdb" beside the camera properties file). The switches are plain
// process-wide values that any thread may set at any time; work started
// after a change sees it.

#include "platform/corefoundation/CFBase.h"
#include "rawengine/core/RawkitExport.h"

class ZNRawLensSupport;

extern "C" {

// Loads the camera list, the camera properties and the ISO
// data (file URLs, in this order), then the lens database beside
// the camera data, and marks the engine initialised. Under the init
// mutex; once initialised, later calls return 0 and change nothing.
// 1034 when a URL names no file-system path and 1003 when the camera files
// fail to load (both logged; the engine stays uninitialised, so a later
// call may try again). A lens database that fails to load does not stop
// initialisation: its code (1034 or 1003) is returned, and the engine is
// initialised all the same.
RAWKIT_EXPORT int RawkitInit(CFURLRef cameraList, CFURLRef cameraSpecs, CFURLRef isoSpecs);
RAWKIT_EXPORT bool RawkitIsInitialized(void);
// The folder that holds the camera specs file, as a native path in
// UTF-8; empty before a successful RawkitInit. Owned by the engine.
RAWKIT_EXPORT const char *RawkitGetSupportFolder(void);

// Loads the "lensdb" sub-folder of folder into the lens database, under
// the init mutex. Lens entries handed out before stay valid. 0; 1034 when
// the folder has no path; 1003 when the lens folder cannot be read (the
// previous lens data is kept).
RAWKIT_EXPORT int RawkitReloadLensModels(CFURLRef folder);

// Always 440.
RAWKIT_EXPORT int RawkitGetVersion(void);

// While true, the decode and proxy entry points neither match a reference
// rendering nor apply a given calibration record. False until set.
RAWKIT_EXPORT void RawkitDisableMatchReference(bool disabled);
RAWKIT_EXPORT bool RawkitIsMatchReferenceDisabled(void);

// Logging of the lens-correction parameters.
RAWKIT_EXPORT void RawkitSetLensCorrectionLogging(bool enabled);
RAWKIT_EXPORT bool RawkitGetLensCorrectionLogging(void);

// Enables the engine's timers (marks and reports).
RAWKIT_EXPORT void RawkitSetLogPeformance(bool enabled);
RAWKIT_EXPORT bool RawkitGetLogPerformance(void);

// Stores in *outTable a new mutable dictionary: camera name -> dictionary
// with the integers "x" and "y" (the default crop size in pixels). The
// caller releases it. 0, or 1026 without outTable.
RAWKIT_EXPORT int RawkitCreateDefaultCropSizeTable(CFMutableDictionaryRef *outTable);

// The engine's debug stream (znrawDebug) is silent while this is off.
RAWKIT_EXPORT void setZNRawDebug(bool enabled);
RAWKIT_EXPORT bool getZNRawDebug(void);
}

// The one lens database of the process, made by the first lens load; null
// before it. It lives until the process ends.
RAWKIT_EXPORT ZNRawLensSupport *RawkitLensSupport();
