#pragma once

// A preset file: presets (and the categories they belong to) passed between
// computers and people. An XML property list, as the settings sidecars are:
//   <dict>
//     <key>Format</key>     <integer>1</integer>
//     <key>Presets</key>
//     <array>
//       <dict> the fields of one preset, under ZNNDPresetWrapper's keys
//              (toVariantMap; the body as <data>) </dict>
//       …
//     </array>
//     <key>Categories</key>   (optional)
//     <array>
//       <dict> the fields of one category (ZNNDPresetCategory::toVariantMap),
//              parents before their children </dict>
//     </array>
//   </dict>
// Files come from other people, so reading is strict: a file larger than
// kMaxSize, no property list, a newer format, more than kMaxPresets presets
// or kMaxCategories categories, a body larger than kMaxDataSize, or any value
// of the wrong type refuses the whole file with 1001. Times are kept in whole
// seconds (as property-list dates are). Only a regular file is
// read (a symbolic link or a special file is refused, 1001).

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNNDPresetCategory.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

struct ZNNDPresetFileContents {
    QList<ZNNDPresetWrapper *> presets;     // one reference each
    QList<ZNNDPresetCategory *> categories; // one reference each
    ZNNDPresetFileContents() = default;
    ~ZNNDPresetFileContents() { clear(); }
    ZNNDPresetFileContents(const ZNNDPresetFileContents &) = delete;
    ZNNDPresetFileContents &operator=(const ZNNDPresetFileContents &) = delete;
    void clear();
};

class ZNNDPresetFile {
public:
    static constexpr qint64 kMaxSize = 16LL * 1024 * 1024;
    static constexpr int kMaxPresets = 4096;
    static constexpr int kMaxCategories = 4096;
    static constexpr qint64 kMaxDataSize = 8LL * 1024 * 1024;
    static constexpr int kFormatVersion = 1;

    // 0; 1059 missing; 1003 unreadable; 1001 refused (out then empty).
    static int read(const ZNQtPath &path, ZNNDPresetFileContents &out);
    static int parse(const QByteArray &bytes, ZNNDPresetFileContents &out);
    // Empty when the records cannot be written (a value a property list
    // cannot hold, or more than the reader takes).
    static QByteArray serialize(const QList<const ZNNDPresetWrapper *> &presets,
                                const QList<const ZNNDPresetCategory *> &categories);
    // Atomic write (QSaveFile); a symbolic link or a non-file at path is
    // not written through (1001); 1002 when the file cannot be written.
    static int write(const ZNQtPath &path, const QList<const ZNNDPresetWrapper *> &presets,
                     const QList<const ZNNDPresetCategory *> &categories);
};
