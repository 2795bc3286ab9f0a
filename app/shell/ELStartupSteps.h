#pragma once

// The computations of the start-up steps that need no application object:
// reading the stored theme, sizing the image cache, and naming the
// keywording model's class-name file.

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
