#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The file side of the small property-list files the settings service keeps
// beside photos and presets. These files may come from someone else's
// archive or share, so reading never follows a link nor blocks on a pipe and
// never takes more than the caller's cap, and writing never goes through a
// link to whatever it points at.
namespace ZNNDPlistFile {

enum class ReadResult {
    Ok,
    Missing,      // no such file (or a folder on the way is missing)
    CannotRead,   // an I/O error
    SymLink,      // the last part of the path is a symbolic link
    NotPlainFile, // a folder, pipe, device...
    TooLarge,     // larger than the cap, before or while reading
};

// The whole file into out (left empty unless Ok). The size is checked before
// reading and again while reading, as the file may grow meanwhile.
ReadResult readBounded(const QString &path, qint64 maxSize, QByteArray &out);

// Whether path may be replaced: absent, or a regular file that is no link.
// QSaveFile would otherwise write to a link's target.
bool isReplaceable(const QString &path);

// Replaces the file with bytes in one step (write aside, then rename), so a
// reader never sees half a file. On failure error holds the reason.
bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace ZNNDPlistFile
