#pragma once

// Process-wide settings of the image and image-format libraries: their log
// level, the raw engine's configuration files, the default crop sizes of
// raw cameras, and the libraries' shutdown.

#include "platform/corefoundation/CFBase.h"

// 0 logs nothing; higher levels log more of the file reading and writing.
void ZNImageFormatSetLogLevel(int level);
int ZNImageFormatGetLogLevel();

// The camera list, the camera specs and the ISO specs; the
// URLs are retained. These raw configuration calls store their values for
// the raw provider (ZNImageFormatGetRawConfig in ZNImageFormatRead.h),
// which is told of each change. Returns 0, or 1026 when one is null.
int ZNImageFormatSetRawConfigFiles(CFURLRef cameraList, CFURLRef cameraSpecs, CFURLRef isoSpecs);
// Index 0, 1, 2 in the order above; owned by the library (do not release).
CFURLRef ZNImageFormatGetRawConfigFile(int index);

void ZNImageFormatDisableMatchReference(bool disable);
bool ZNImageFormatIsMatchReferenceDisabled();

// "ZNRaw <version>" with the installed raw provider's version (the
// library's own without one), one reference for the caller.
CFStringRef ZNImageFormatCreateZNRawVersion();

// Camera name -> dictionary with the integers "x" and "y"; retained.
int ZNImageFormatSetDefaultCropSizeTable(CFDictionaryRef table);
CFDictionaryRef ZNImageFormatGetDefaultCropSizeTable();

// Releases what the libraries hold (configuration URLs, tables, cached
// colour transforms). Safe to call more than once.
void ZNImageShutdown();
