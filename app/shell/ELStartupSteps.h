#pragma once

// The computations of the start-up steps that need no application object:
// reading the stored theme, sizing the image and preview caches, naming the
// keywording model's class-name file, and the catalog's scan interval and
// recovery question.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QString>

#include <cstdint>

struct ELApplicationTheme {
    QString theme;
    QString accent;
};

// "UserApplicationTheme" is the theme and the accent joined by "-". A value
// that does not split into exactly two parts (empty parts count) gives
// "dark" and "blue".
ELApplicationTheme ELParseApplicationTheme(const QString &stored);

// The image cache's memory limit in units of 1024 bytes. The base is
// memoryPercent of physicalBytes (all of it when memoryPercent is not above
// 0); the limit is (writeQueuePercent - 10) percent of the base. The disk
// cache's write queue takes the first 10 percent, so a queue setting of 10
// or less leaves the cache nothing: 0, never a negative number.
uint64_t ELImageCacheMemoryLimit(uint64_t physicalBytes, double memoryPercent, int writeQueuePercent);

// The language part of a BCP 47 locale name ("de-DE" gives "de"); a name
// that has no "-" after its first character is returned whole.
QString ELClassNamesLanguage(const QString &bcp47Name);
// "corvel_classes_<language>.json".
QString ELClassNamesFileName(const QString &language);

// The watched-folder scan interval in milliseconds for the stored
// "TimeBetweenPolledScans": the one-minute interval of earlier versions
// (60000) scanned too often and becomes five minutes (300000); any other
// value is used as stored.
int ELWatchedFolderScanInterval(int stored);

// Whether the catalog service may ask the user to recover a damaged
// catalog from its backup: every product but those with the numeric ids 3,
// 11 and 20.
bool ELOffersCatalogRecovery(int productID);

// The preview service's memory cache in units of 1024 bytes: the base is
// imageCachePercent of physicalBytes (all of it when that is not above 0),
// the cache previewPercent of the base, and never less than 1,200,000.
int64_t ELPreviewMemCacheSize(uint64_t physicalBytes, double imageCachePercent, int previewPercent);

// Threads the preview service may use for each of its client kinds: all
// processors but two, at least one.
int ELPreviewClientThreads(int processors);

struct ZNNDServiceMsg;

// What one message of the settings service did to the photo-settings
// cache. Messages about a complete item (state 1) that carry its settings
// archive are acted on: stored settings (203) have the cache references of
// their edit stack resolved, removed settings (208) have them removed.
enum class ELPhotoSettingsCacheAction { Ignored, Resolved, Removed, NotLoaded };
ELPhotoSettingsCacheAction ELApplyPhotoSettingsCacheMessage(const ZNNDServiceMsg &message);

// The raw engine's configuration files, in the order the engine takes them.
inline constexpr const char *kELRawConfigFileNames[3] = {"cameras.xml", "camera_spec.jsn", "iso_spec.jsn"};

// Where the raw engine's configuration file fileName is read from: a copy
// in the working folder wins (so a developer can try a changed camera list
// without touching the installation), then the copy in the per-user data
// folder, and otherwise the system data folder's path, taken whether or
// not the file is there: a missing file is the engine's to report.
ZNQtPath ELRawConfigFilePath(const QString &fileName, const ZNQtPath &userFolder, const ZNQtPath &systemFolder);
