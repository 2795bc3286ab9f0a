#pragma once

// Read-only access to a preset package: a ZIP archive. The reader takes the
// archive's central directory as the list of entries and refuses, before
// anything is extracted, archives that are damaged, that use features it
// does not read (encryption, spanning, 64-bit sizes, methods other than
// stored and deflate), or that hold an entry whose name could lead outside
// the folder it is unpacked into (absolute names, "." or ".." parts,
// back-slashes, drive letters, control characters) or that is a link.
//
// Entry names use "/" as separator; a name that ends with "/" is a folder.
// Extraction checks each entry's size and checksum and never writes more
// than the size that the directory declares.

#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <memory>

class QFile;
class QIODevice;

class ELPackageArchive
{
public:
    // Why an archive was refused (problem()).
    enum class Problem {
        None,
        Missing,      // no file at the path
        Unreadable,   // the file could not be opened or read
        NotAnArchive, // no ZIP directory found
        Damaged,      // the directory or an entry's data is inconsistent
        Unsupported,  // encrypted, spanned, 64-bit or unknown compression
        UnsafeEntry,  // problemEntry() names the entry
        NotWritten,   // an extracted file could not be written
    };

    struct Entry {
        QString name;
        bool isFolder = false;
        uint16_t method = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t localHeaderOffset = 0;
    };

    // Result codes beside 0: 1059 missing file, 1002 unreadable, 1003 not an
    // archive, damaged or unsafe, 1009 unsupported.
    static constexpr int kErrorMissing = 1059;
    static constexpr int kErrorUnreadable = 1002;
    static constexpr int kErrorInvalid = 1003;
    static constexpr int kErrorUnsupported = 1009;

    // Deeper names are refused: no package needs them and the installer
    // walks folders recursively.
    static constexpr int kMaxNameDepth = 32;

    ELPackageArchive();
    ~ELPackageArchive();
    ELPackageArchive(const ELPackageArchive &) = delete;
    ELPackageArchive &operator=(const ELPackageArchive &) = delete;

    // Reads the directory and checks every entry's name. 0 or an error code;
    // on error the entry list is empty and problem() says why.
    int open(const QString &path);
    void close();

    const QList<Entry> &entries() const { return mEntries; }
    Problem problem() const { return mProblem; }
    // The raw name of the entry that made the archive invalid (unsafe name,
    // bad data), when one did.
    QString problemEntry() const { return mProblemEntry; }

    // Writes the entry's contents to the file (created or truncated). 0, or
    // kErrorInvalid when the data is damaged (problem() Damaged),
    // kErrorUnreadable when the archive cannot be read (Unreadable) or the
    // file cannot be written (NotWritten). A failed extraction removes what
    // it wrote.
    int extract(int index, const QString &destinationPath);

    // Whether a name may be unpacked below a folder without leaving it.
    static bool isSafeEntryName(const QString &name);

private:
    int fail(Problem problem, int code, const QString &entry = QString());
    int readDirectory();
    int copyEntryData(const Entry &entry, uint64_t dataOffset, QIODevice &out);

    std::unique_ptr<QFile> mFile;
    QList<Entry> mEntries;
    Problem mProblem = Problem::None;
    QString mProblemEntry;
};
