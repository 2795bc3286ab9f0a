#pragma once

// A file-system path value: the path text and whether it names a folder.
//
// The text is kept in canonical form: "/" separators, no repeated or
// trailing separators (the root stays "/"), "." and ".." levels resolved
// textually. The folder flag is what the creator said, not what the disk
// says; it decides how the path becomes a URL and what pathOnly() gives.
// Equality and ordering look at the text only (case-sensitive, as the file
// system is); qHash hashes the lower-case text, which is consistent with
// that and with callers that compare ignoring case.
//
// File-kind tests (isRawPhoto, isJPG, ...) look at the extension only,
// ignoring case.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QMetaType>

class QDateTime;
class QJsonObject;
class QUrl;

class ZNQtPath
{
public:
    static const QChar kCanonicalPathSeparator;

    ZNQtPath() = default;
    explicit ZNQtPath(const QString &path, bool isFolder = false);

    const QString &path() const { return mPath; }
    QString toString() const { return mPath; }
    void setPath(const QString &path, bool isFolder = false);
    bool isFolder() const { return mIsFolder; }
    void setIsFolder(bool isFolder) { mIsFolder = isFolder; }
    bool isEmpty() const { return mPath.isEmpty(); }
    void clear();

    // Something (file or folder) exists at the path.
    bool exists() const;
    // The path in the platform's notation.
    QString nativePath() const;
    QString platformSpecificPath() const { return nativePath(); }

    // The last level ("photo.jpg"); empty for the root.
    QString fileName() const;
    QString filename() const { return fileName(); }
    // The last level without its last extension ("photo" of "photo.tar.gz"
    // is "photo.tar").
    QString baseName() const;
    // The last extension without the dot, empty when there is none.
    QString suffix() const;

    // The containing folder (a folder path); empty for the root or a
    // single relative level.
    ZNQtPath parent() const;
    // The folder part: the path itself when it is a folder, else parent().
    ZNQtPath pathOnly() const;
    // The path with one more level (a component holding separators adds
    // several). An empty path gives the component alone.
    ZNQtPath appended(const QString &component, bool isFolder) const;
    void append(const QString &component, bool isFolder);
    // The levels, without separators ("/a/b" gives "a", "b").
    QStringList split() const;

    // Level-wise prefix: "/a/b" starts with "/a" but not with "/a/b2".
    bool startsWith(const ZNQtPath &prefix, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // Plain text search in the path.
    bool contains(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // <0, 0, >0 by text.
    int compare(const ZNQtPath &other, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    // 0 with writeable set, or 1059 when nothing exists at the path. For a
    // folder: a file could be created in it; for a file: it can be written.
    int isWriteable(bool &writeable) const;
    bool isWriteable() const;
    // The creation (birth) time, or the last status change where the file
    // system keeps no birth time; 1059 when nothing exists there.
    int created(QDateTime &out) const;
    // Size in bytes, -1 when nothing exists there.
    qint64 size() const;
    // Deletes the file, or the folder with everything in it. 0, 1059 when
    // nothing is there, 1002 when it cannot be deleted.
    int remove() const;

    // The root of the mounted volume holding the path (for a path that does
    // not exist yet, that of its nearest existing ancestor), as text.
    QString volume() const;
    ZNQtPath fullVolume() const;
    bool isVolume() const;
    bool isDesktopPath() const;

    bool isRawPhoto() const;
    bool isDNG() const;
    bool isJPG() const;
    bool isTiff() const;
    bool isPNG() const;
    bool isPhotoshop() const;   // .psd, .psb
    bool isZNPhoto() const;     // our layered documents, .znphoto
    bool isCorvel() const;      // settings sidecars, .corvel
    bool isXMP() const;
    bool isVideo() const;

    // {"path": text, "isFolder": bool}.
    QJsonObject toJson() const;
    // Reads what toJson wrote; anything else gives an empty path.
    static ZNQtPath fromJson(const QJsonObject &object);
    static ZNQtPath fromJsonPayload(const QJsonObject &object) { return fromJson(object); }

    // A file URL (a directory URL for folders), created for the caller;
    // null for an empty path.
    CFURLRef toUrl() const;
    CFURLRef createCFUrl() const { return toUrl(); }
    // An empty path for null or a URL that is not a file URL.
    static ZNQtPath fromUrl(CFURLRef url);
    QUrl makeQUrl() const;

    friend bool operator==(const ZNQtPath &a, const ZNQtPath &b) { return a.mPath == b.mPath; }
    friend bool operator!=(const ZNQtPath &a, const ZNQtPath &b) { return a.mPath != b.mPath; }
    friend bool operator<(const ZNQtPath &a, const ZNQtPath &b) { return a.mPath < b.mPath; }

private:
    QString mPath;
    bool mIsFolder = false;
};

size_t qHash(const ZNQtPath &path, size_t seed = 0);

Q_DECLARE_METATYPE(ZNQtPath)
