#pragma once

// A zip archive being written. Entries are added by name; a file entry is
// read from its file while the archive is closed (streamed, never held in
// memory whole), so the file must stay in place until closeArchive.
//
// Results: 0; 1003 when the archive cannot be opened, an entry cannot be
// added or the archive cannot be written; 1005 for calls out of order
// (adding without an open archive) or an empty entry name.

#include <QtCore/QByteArray>
#include <QtCore/QString>

struct zip;

class ZNZipArchive
{
public:
    ZNZipArchive() = default;
    ~ZNZipArchive();   // an archive still open is discarded, not written
    ZNZipArchive(const ZNZipArchive &) = delete;
    ZNZipArchive &operator=(const ZNZipArchive &) = delete;

    // create: a new, empty archive; a file already at the path stays as it
    // is until closeArchive renames the new archive over it. Otherwise an
    // existing archive is opened to add to.
    int openArchive(const QString &path, bool create);
    // Adds the bytes under the name.
    int addToArchive(const QString &name, const QByteArray &bytes);
    // Adds the file's content under the name, read when the archive is
    // written.
    int addFileToArchive(const QString &name, const QString &filePath);
    // Writes the archive. Nothing is left under the path when writing fails.
    int closeArchive();
    bool isOpen() const { return mArchive != nullptr; }

private:
    zip *mArchive = nullptr;
};
