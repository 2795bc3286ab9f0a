#pragma once

// A settings sidecar: the file beside a photo that carries its edit
// settings, so that the edits travel with the photo to another computer or
// catalog. One sidecar serves every photo of a folder with the same base
// name (a raw and its JPEG, and their versions), so it holds one entry per
// photo file name.
//
// The file is an XML property list:
//   <dict>
//     <key>Format</key>   <integer>1</integer>
//     <key>Photos</key>
//     <dict>
//       <key>IMG_1.CR2</key>          (photo file name, no folder)
//       <dict>
//         <key>GUID</key>     <string>…</string>
//         <key>Modified</key> <date>…</date>      (last write of this entry)
//         <key>Settings</key> <dict> settings key -> dictionary </dict>
//         <key>Metadata</key> <dict> … </dict>
//       </dict>
//     </dict>
//   </dict>
// A settings dictionary holds the fields of one stored settings record as
// the service gives them (ZNNDPresetWrapper's fields; data as <data>).
//
// Sidecars come with photos from other people, so reading is strict: a
// file larger than kMaxSize, one that is no property list, or one where any
// value has the wrong type is refused as a whole with 1001, and nothing of
// it is used.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>

struct ZNNDSidecarEntry {
    QString guid;
    QDateTime modified;                      // UTC
    QMap<QByteArray, QVariantMap> settings;  // by settings key
    QVariantMap metadata;                    // from ZNNDPhotoMetadataTools
};

struct ZNNDSidecarContents {
    QMap<QString, ZNNDSidecarEntry> photos;  // by photo file name
};

class ZNNDSidecarFile {
public:
    static constexpr qint64 kMaxSize = 64LL * 1024 * 1024;
    static constexpr int kFormatVersion = 1;

    // 0 and the contents; 1059 when the file does not exist; 1001 when it
    // is oversized, malformed or mistyped (out is then empty).
    // The sidecar itself must be a plain file: a symbolic link or a special
    // file (a pipe, a device) is refused with 1001 and not opened for
    // reading; a file that exists but cannot be opened gives 1003.
    static int read(const ZNQtPath &path, ZNNDSidecarContents &out);
    static int parse(const QByteArray &bytes, ZNNDSidecarContents &out);
    // Empty when the contents cannot be a sidecar: an empty photo name or
    // one holding a folder separator, an empty settings key, a value no
    // property list can hold (nothing is dropped silently), a string with a
    // character XML cannot carry, or metadata that
    // ZNNDPhotoMetadataTools::isValidMetadata refuses.
    static QByteArray serialize(const ZNNDSidecarContents &contents);

    // Writes the whole file atomically (a reader sees the old file or the
    // new one, never a part); the error of the write otherwise (1001 for a
    // folder that cannot be written, for contents serialize refuses, and
    // for a path that is a symbolic link, which is never written through).
    static int write(const ZNQtPath &path, const ZNNDSidecarContents &contents);

    // Reads, lets edit change one photo's entry (entry is empty when the
    // photo has none; set remove to drop it), and writes the file back; an
    // empty result deletes the file. Calls for one path are serialised in
    // the process, so two threads updating the entries of two photos of one
    // shot lose neither. A malformed sidecar is not overwritten: 1001.
    // When the edit leaves the entry's modified time as it was, it becomes
    // the current time (whole seconds, UTC: what the file keeps). 1005 for
    // an empty path, photo file name or edit; 1001 for a photo file name
    // holding a folder separator; a read error (1001, 1003) leaves the file
    // alone.
    using EntryEdit = std::function<void(ZNNDSidecarEntry &entry, bool &remove)>;
    static int updateEntry(const ZNQtPath &path, const QString &photoFileName, const EntryEdit &edit);

    // The sidecar paths whose writers currently hold or wait for the path's
    // lock; 0 when no write is under way (the locks of idle paths are
    // dropped). For tests.
    static int heldPathCount();
};
