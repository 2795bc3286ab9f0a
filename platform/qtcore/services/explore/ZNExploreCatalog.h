#pragma once

// The catalog's items in its database: keys and look-ups, reading items
// into copies, discovering folders and files, storing changed copies,
// moving and removing items, and merging metadata read from files. Every
// operation takes the database lock for its whole length and runs its
// writes in one transaction; the changes it made are appended to a list
// that the service then announces.
//
// Keys are the item type's letter and the item's row id ("P:17"); a row id
// never changes and is never reused, so a key stays valid as long as its
// item exists, through renames and moves.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/qtcore/services/types/ZNExploreServiceChange.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QFileInfo;
class ZNExploreBaseItem;
class ZNExploreDatabase;
class ZNExploreMetadataProperties;

class ZNExploreCatalog {
public:
    using Changes = QList<ZNExploreServiceChange>;

    // A photo whose metadata is still to be read from its file.
    struct PendingFile {
        qint64 id = 0;
        int type = 0;
        QString path;
    };

    // What reading a file's metadata gave (see storeFileMetadata).
    struct FileMetadata {
        qint64 id = 0;
        int result = 0;                          // the reader's result code
        ZNExploreMetadataProperties *props = nullptr;   // owned by the caller
    };

    explicit ZNExploreCatalog(ZNExploreDatabase &db);

    static ZNExploreKey makeKey(int itemType, qint64 id);
    // The row id of a key of this catalog, 0 for anything else; type gets
    // the key's item type.
    static qint64 idFromKey(const ZNExploreKey &key, int *type = nullptr);
    static int typeFromKey(const ZNExploreKey &key);
    // The item type a file gets from its name: photo, video, or 0 for a
    // file the catalog does not keep.
    static int itemTypeForFile(const ZNQtPath &path);

    // The database's own GUID, made on first use.
    int databaseGuid(QString &guid);

    int keyForPath(const ZNQtPath &path, ZNExploreKey &key);
    int pathForKey(const ZNExploreKey &key, ZNQtPath &path, int *itemType);
    int guidForKey(const ZNExploreKey &key, QString &guid);
    int keyForGuid(const QString &guid, ZNExploreKey &key);
    bool exists(const ZNExploreKey &key);
    int parentKey(const ZNExploreKey &key, ZNExploreKey &parent);
    int children(const ZNExploreKey &key, QList<ZNExploreKey> &keys);

    // A new copy of the item with one reference, or null (and 0) when the
    // catalog has none. skipMetadata leaves the copy without metadata.
    int read(const ZNExploreKey &key, bool skipMetadata, ZNExploreBaseItem *&out);
    int read(const QString &guid, bool skipMetadata, ZNExploreBaseItem *&out);

    // Finds or makes the folder item of an existing folder and of every
    // folder above it.
    int discoverFolder(const ZNQtPath &folder, ZNExploreKey &key, bool &created, Changes &changes);
    // Finds or makes the item of an existing file of the given item type.
    // needsMetadata tells that the file's metadata is to be read: the item
    // is new, or the file changed since its metadata was read.
    int discoverFile(const ZNQtPath &file, int itemType, ZNExploreKey &key, bool &created, bool &needsMetadata,
                     Changes &changes);
    // Makes items for the folder's files (and, when recursive, its folders
    // and theirs) that the catalog lacks, in one transaction. pending gets
    // every photo under it whose metadata is still to be read (refresh:
    // every photo).
    int discoverContents(const ZNExploreKey &folder, bool recursive, bool refresh, QList<PendingFile> &pending,
                         Changes &changes);
    // Photos whose metadata is still to be read, at most limit of them.
    int pendingFiles(int limit, QList<PendingFile> &pending);

    // Stores the changed parts of item (a new item when it has no key yet).
    int update(ZNExploreBaseItem *item, const QString &context, Changes &changes);
    // Removes the item; a folder with everything under it, a photo with its
    // versions. Files on disk are not touched.
    int remove(const ZNExploreKey &key, const QString &context, Changes &changes);
    // Records that the file or folder at source is now at destination; the
    // items keep their keys. A stale item at destination is removed first.
    int updatePath(const ZNQtPath &source, const ZNQtPath &destination, const QString &context, Changes &changes);
    // Merges what was read from files into the stored metadata: the file's
    // values replace the stored ones, except user properties the catalog
    // already holds. A result other than 0 marks the photo unreadable (and
    // corrupt for 1068).
    int storeFileMetadata(const QList<FileMetadata> &results, Changes &changes);

    int itemsWithKeyword(const QString &keyword, QList<ZNExploreKey> &keys);

    // Makes the folder (discovered when needed) the root of a new catalog,
    // or answers the catalog it is already the root of.
    int addCatalog(const ZNQtPath &folder, ZNExploreKey &catalogKey, Changes &changes);
    int removeCatalog(const ZNExploreKey &catalogKey, Changes &changes);
    int isFolderCataloged(const ZNExploreKey &folder, bool &cataloged);
    int rootCatalogedFolders(QList<ZNExploreKey> &folders);
    int counts(int &rootFolders, int &catalogedFolders, int &photos);

private:
    struct Row;
    bool readRow(qint64 id, Row &row);
    // read() once the database lock is held.
    int readLocked(qint64 id, int keyType, bool skipMetadata, ZNExploreBaseItem *&out);
    qint64 idForPath(const QString &path, int *type);
    int insertItem(int type, const QString &guid, qint64 parentId, const QString &path, const QString &name,
                   qint64 catalogId, const QFileInfo *file, qint64 &id);
    int writeMetadata(qint64 id, const QJsonObject &metadata, int state, bool keywordsChanged);
    int writeKeywords(qint64 id, const QStringList &keywords);
    int removeIds(const QList<qint64> &ids, const QString &context, Changes &changes);
    void collectForRemoval(qint64 id, int type, const QString &path, QList<qint64> &ids);
    ZNExploreServiceChange change(int kind, int type, qint64 id, const QString &guid, const QString &path,
                                  const QString &context, uint32_t flags = 0) const;

    ZNExploreDatabase &mDb;
};
