#pragma once

// How the image library keeps decoded tiles: the kind of tile store, the
// folder its tiles spill to, and the memory it may use, either as an
// absolute amount or as a share of physical memory. The setters apply at
// once; the getters give what was set last.

class QString;

void ZNImageSetTileStoreType(int type);
void ZNImageSetCacheFolderPath(const QString &folder);
// The absolute memory limit; the last of the two memory setters called
// decides which limit applies.
void ZNImageSetCacheMemAbsolute(double amount);
void ZNImageSetCacheMemPercent(double percent);

int ZNImageGetTileStoreType();
QString ZNImageGetCacheFolderPath();
// True when the absolute limit applies, false for the percentage.
bool ZNImageCacheMemIsAbsolute();
double ZNImageGetCacheMemAbsolute();
double ZNImageGetCacheMemPercent();
