#include "platform/qtcore/services/explore/ZNExploreCatalog.h"

#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/explore/ZNExploreDatabase.h"
#include "platform/qtcore/services/types/ZNExploreAlbum.h"
#include "platform/qtcore/services/types/ZNExploreFolder.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExploreStack.h"
#include "platform/qtcore/services/types/ZNExploreVersion.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <QtCore/QUuid>

using Statement = ZNExploreDatabase::Statement;
using Transaction = ZNExploreDatabase::Transaction;

namespace {

constexpr qint64 kFlagCatalogRoot = 0x1;

char letterForType(int type)
{
    switch (type) {
    case kZNExploreItemFolder: return 'F';
    case kZNExploreItemPhoto: return 'P';
    case kZNExploreItemAlbum: return 'A';
    case kZNExploreItemFile: return 'L';
    case kZNExploreItemCatalog: return 'C';
    case kZNExploreItemVersion: return 'V';
    case kZNExploreItemVideo: return 'M';
    case kZNExploreItemSmartAlbum: return 'S';
    case kZNExploreItemStack: return 'K';
    default: return 0;
    }
}

int typeForLetter(char letter)
{
    switch (letter) {
    case 'F': return kZNExploreItemFolder;
    case 'P': return kZNExploreItemPhoto;
    case 'A': return kZNExploreItemAlbum;
    case 'L': return kZNExploreItemFile;
    case 'C': return kZNExploreItemCatalog;
    case 'V': return kZNExploreItemVersion;
    case 'M': return kZNExploreItemVideo;
    case 'S': return kZNExploreItemSmartAlbum;
    case 'K': return kZNExploreItemStack;
    default: return kZNExploreItemUnknown;
    }
}

bool isFileType(int type)
{
    return type == kZNExploreItemFolder || type == kZNExploreItemPhoto || type == kZNExploreItemFile
        || type == kZNExploreItemVideo;
}

bool isMemberContainer(int type)
{
    return type == kZNExploreItemAlbum || type == kZNExploreItemSmartAlbum || type == kZNExploreItemStack;
}

QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QDateTime fromMs(const Statement &s, int column)
{
    // In UTC: local time would consult the time-zone files on every read.
    return s.isNull(column) ? QDateTime() : QDateTime::fromMSecsSinceEpoch(s.int64(column), Qt::UTC);
}

QByteArray compactJson(const QJsonObject &object)
{
    return object.isEmpty() ? QByteArray() : QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject parseJson(const QByteArray &text)
{
    return text.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(text).object();
}

// Bounds of the paths below a folder: every such path P has lower < P <
// upper in SQLite's byte order ("/" and "0" are neighbours in ASCII).
void descendantRange(const QString &folder, QString &lower, QString &upper)
{
    lower = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    upper = lower;
    upper[upper.size() - 1] = QLatin1Char('0');
}

// SQLite's substr counts characters (code points), QString counts UTF-16
// units.
qint64 codePoints(const QString &text)
{
    return text.toUcs4().size();
}

QString itemName(const ZNQtPath &path)
{
    const QString name = path.fileName();
    return name.isEmpty() ? path.path() : name;
}

const char *const kSelectItem =
    "SELECT i.id, i.type, i.guid, i.parent_id, p.type, i.path, i.name, i.catalog_id, i.flags, i.file_size,"
    " i.file_modified, i.metadata_state, i.metadata, i.attributes, i.created, i.modified, p.guid"
    " FROM items i LEFT JOIN items p ON p.id = i.parent_id WHERE i.id = ?1";

} // namespace

struct ZNExploreCatalog::Row {
    qint64 id = 0;
    int type = 0;
    QString guid;
    qint64 parentId = 0;
    int parentType = 0;
    QString path;
    QString name;
    qint64 catalogId = 0;
    qint64 flags = 0;
    qint64 fileSize = -1;
    QDateTime fileModified;
    int metadataState = 0;
    QByteArray metadata;
    QByteArray attributes;
    QDateTime created;
    QDateTime modified;
    QString parentGuid;
};

ZNExploreCatalog::ZNExploreCatalog(ZNExploreDatabase &db) : mDb(db) {}

ZNExploreKey ZNExploreCatalog::makeKey(int itemType, qint64 id)
{
    const char letter = letterForType(itemType);
    if (!letter || id <= 0)
        return ZNExploreKey();
    return ZNExploreKey(QByteArray(1, letter) + ':' + QByteArray::number(id));
}

qint64 ZNExploreCatalog::idFromKey(const ZNExploreKey &key, int *type)
{
    if (type)
        *type = kZNExploreItemUnknown;
    const QByteArray &text = key.value();
    if (key.keyOrigin() != ZNExploreKey::kKeyOriginLocal || text.size() < 3 || text[1] != ':')
        return 0;
    const int itemType = typeForLetter(text[0]);
    bool ok = false;
    const qint64 id = text.mid(2).toLongLong(&ok);
    if (!itemType || !ok || id <= 0)
        return 0;
    if (type)
        *type = itemType;
    return id;
}

int ZNExploreCatalog::typeFromKey(const ZNExploreKey &key)
{
    int type = 0;
    idFromKey(key, &type);
    return type;
}

int ZNExploreCatalog::itemTypeForFile(const ZNQtPath &path)
{
    static const QSet<QString> photos = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif"),
        QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("webp"), QStringLiteral("jxl"),
        QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("psd"), QStringLiteral("psb"),
        QStringLiteral("znphoto")};
    if (path.isVideo())
        return kZNExploreItemVideo;
    if (path.isRawPhoto() || path.isDNG() || photos.contains(path.suffix().toLower()))
        return kZNExploreItemPhoto;
    return kZNExploreItemUnknown;
}

ZNExploreServiceChange ZNExploreCatalog::change(int kind, int type, qint64 id, const QString &guid,
                                                const QString &path, const QString &context, uint32_t flags) const
{
    ZNExploreServiceChange c;
    c.kind = kind;
    c.itemType = type;
    c.key = makeKey(type, id);
    c.guid = guid;
    c.changeFlags = flags;
    c.context = context;
    if (!path.isEmpty())
        c.path = ZNQtPath(path, type == kZNExploreItemFolder);
    return c;
}

int ZNExploreCatalog::databaseGuid(QString &guid)
{
    QMutexLocker lock(&mDb.mutex());
    {
        Statement select(mDb, "SELECT value FROM meta WHERE name = 'guid'");
        if (select.next()) {
            guid = select.text(0);
            return 0;
        }
        if (select.failed())
            return mDb.errorCode();
    }
    guid = newGuid();
    Statement insert(mDb, "INSERT INTO meta(name, value) VALUES('guid', ?1)");
    return insert.bind(1, guid).run();
}

bool ZNExploreCatalog::readRow(qint64 id, Row &row)
{
    Statement s(mDb, kSelectItem);
    s.bind(1, id);
    if (!s.next())
        return false;
    row.id = s.int64(0);
    row.type = s.integer(1);
    row.guid = s.text(2);
    row.parentId = s.isNull(3) ? 0 : s.int64(3);
    row.parentType = s.isNull(4) ? 0 : s.integer(4);
    row.path = s.text(5);
    row.name = s.text(6);
    row.catalogId = s.isNull(7) ? 0 : s.int64(7);
    row.flags = s.int64(8);
    row.fileSize = s.int64(9);
    row.fileModified = fromMs(s, 10);
    row.metadataState = s.integer(11);
    row.metadata = s.bytes(12);
    row.attributes = s.bytes(13);
    row.created = fromMs(s, 14);
    row.modified = fromMs(s, 15);
    row.parentGuid = s.text(16);
    return true;
}

qint64 ZNExploreCatalog::idForPath(const QString &path, int *type)
{
    Statement s(mDb, "SELECT id, type FROM items WHERE path = ?1 AND type IN (1, 2, 4, 7)");
    s.bind(1, path);
    if (!s.next())
        return 0;
    if (type)
        *type = s.integer(1);
    return s.int64(0);
}

int ZNExploreCatalog::keyForPath(const ZNQtPath &path, ZNExploreKey &key)
{
    QMutexLocker lock(&mDb.mutex());
    int type = 0;
    const qint64 id = idForPath(path.path(), &type);
    key = makeKey(type, id);
    return 0;
}

int ZNExploreCatalog::pathForKey(const ZNExploreKey &key, ZNQtPath &path, int *itemType)
{
    const qint64 id = idFromKey(key);
    QMutexLocker lock(&mDb.mutex());
    Statement s(mDb, "SELECT path, type FROM items WHERE id = ?1");
    s.bind(1, id);
    if (!s.next())
        return s.failed() ? mDb.errorCode() : ZNExploreResult::kMissingItem;
    const int type = s.integer(1);
    path = ZNQtPath(s.text(0), type == kZNExploreItemFolder);
    if (itemType)
        *itemType = type;
    return 0;
}

int ZNExploreCatalog::guidForKey(const ZNExploreKey &key, QString &guid)
{
    const qint64 id = idFromKey(key);
    QMutexLocker lock(&mDb.mutex());
    Statement s(mDb, "SELECT guid FROM items WHERE id = ?1");
    s.bind(1, id);
    guid = s.next() ? s.text(0) : QString();
    return s.failed() ? mDb.errorCode() : 0;
}

int ZNExploreCatalog::keyForGuid(const QString &guid, ZNExploreKey &key)
{
    QMutexLocker lock(&mDb.mutex());
    Statement s(mDb, "SELECT id, type FROM items WHERE guid = ?1");
    s.bind(1, guid);
    key = s.next() ? makeKey(s.integer(1), s.int64(0)) : ZNExploreKey();
    return s.failed() ? mDb.errorCode() : 0;
}

bool ZNExploreCatalog::exists(const ZNExploreKey &key)
{
    int type = 0;
    const qint64 id = idFromKey(key, &type);
    if (!id)
        return false;
    QMutexLocker lock(&mDb.mutex());
    Statement s(mDb, "SELECT type FROM items WHERE id = ?1");
    s.bind(1, id);
    return s.next() && s.integer(0) == type;
}

int ZNExploreCatalog::parentKey(const ZNExploreKey &key, ZNExploreKey &parent)
{
    parent.clear();
    const qint64 id = idFromKey(key);
    QMutexLocker lock(&mDb.mutex());
    Row row;
    if (!readRow(id, row))
        return ZNExploreResult::kMissingItem;
    parent = makeKey(row.parentType, row.parentId);
    return 0;
}

int ZNExploreCatalog::children(const ZNExploreKey &key, QList<ZNExploreKey> &keys)
{
    keys.clear();
    int type = 0;
    const qint64 id = idFromKey(key, &type);
    QMutexLocker lock(&mDb.mutex());
    if (!id)
        return ZNExploreResult::kMissingItem;
    if (isMemberContainer(type)) {
        Statement s(mDb, "SELECT m.item_id, i.type FROM members m JOIN items i ON i.id = m.item_id"
                         " WHERE m.container_id = ?1 ORDER BY m.position");
        s.bind(1, id);
        while (s.next())
            keys.append(makeKey(s.integer(1), s.int64(0)));
        return s.failed() ? mDb.errorCode() : 0;
    }
    if (type == kZNExploreItemCatalog) {
        Statement s(mDb, "SELECT id FROM items WHERE catalog_id = ?1 AND type = 1 AND (flags & 1) != 0");
        s.bind(1, id);
        while (s.next())
            keys.append(makeKey(kZNExploreItemFolder, s.int64(0)));
        return s.failed() ? mDb.errorCode() : 0;
    }
    if (type != kZNExploreItemFolder && type != kZNExploreItemPhoto)
        return ZNExploreResult::kNotSupported;
    Statement s(mDb, "SELECT id, type FROM items WHERE parent_id = ?1 ORDER BY id");
    s.bind(1, id);
    while (s.next())
        keys.append(makeKey(s.integer(1), s.int64(0)));
    return s.failed() ? mDb.errorCode() : 0;
}

int ZNExploreCatalog::read(const ZNExploreKey &key, bool skipMetadata, ZNExploreBaseItem *&out)
{
    out = nullptr;
    int keyType = 0;
    const qint64 id = idFromKey(key, &keyType);
    if (!id)
        return 0;
    QMutexLocker lock(&mDb.mutex());
    return readLocked(id, keyType, skipMetadata, out);
}

int ZNExploreCatalog::read(const QString &guid, bool skipMetadata, ZNExploreBaseItem *&out)
{
    out = nullptr;
    // One pass under the lock: the settings service asks by GUID from many
    // threads at once.
    QMutexLocker lock(&mDb.mutex());
    Statement s(mDb, "SELECT id, type FROM items WHERE guid = ?1");
    s.bind(1, guid);
    if (!s.next())
        return s.failed() ? mDb.errorCode() : 0;
    const qint64 id = s.int64(0);
    const int type = s.integer(1);
    s.reset();
    return readLocked(id, type, skipMetadata, out);
}

int ZNExploreCatalog::readLocked(qint64 id, int keyType, bool skipMetadata, ZNExploreBaseItem *&out)
{
    Row row;
    if (!readRow(id, row) || row.type != keyType)
        return 0;

    ZNExploreBaseItem *item = nullptr;
    switch (row.type) {
    case kZNExploreItemFolder: {
        auto *folder = new ZNExploreFolder;
        folder->mCatalog = makeKey(kZNExploreItemCatalog, row.catalogId);
        folder->mCatalogRoot = (row.flags & kFlagCatalogRoot) != 0;
        item = folder;
        break;
    }
    case kZNExploreItemPhoto:
    case kZNExploreItemVideo:
        item = new ZNExplorePhoto(row.type);
        break;
    case kZNExploreItemVersion: {
        auto *version = new ZNExploreVersion;
        version->mOriginal = row.parentGuid;
        item = version;
        break;
    }
    case kZNExploreItemAlbum:
    case kZNExploreItemSmartAlbum:
        item = new ZNExploreAlbum(row.type);
        break;
    case kZNExploreItemStack:
        item = new ZNExploreStack;
        break;
    default:
        item = new ZNExploreBaseItem(row.type);
        item->mHoldsChildren = row.type == kZNExploreItemCatalog;
        break;
    }

    item->mKey = makeKey(row.type, row.id);
    item->mGuid = row.guid;
    item->mName = row.name;
    item->mPath = ZNQtPath(row.path, row.type == kZNExploreItemFolder);
    item->mParent = makeKey(row.parentType, row.parentId);
    item->mSize = row.fileSize;
    item->mFileModified = row.fileModified;
    item->mCreated = row.created;
    item->mModified = row.modified;
    item->mMetadataState = row.metadataState;
    item->mAttributes = parseJson(row.attributes);
    if (!skipMetadata && !row.metadata.isEmpty())
        item->mMetadata = ZNExploreMetadataProperties::fromJson(parseJson(row.metadata));

    // Children and their custom order.
    if (isMemberContainer(row.type)) {
        Statement s(mDb, "SELECT m.item_id, i.type FROM members m JOIN items i ON i.id = m.item_id"
                         " WHERE m.container_id = ?1 ORDER BY m.position");
        s.bind(1, row.id);
        while (s.next())
            item->mChildren.append(makeKey(s.integer(1), s.int64(0)));
    } else if (row.type == kZNExploreItemFolder || row.type == kZNExploreItemPhoto) {
        Statement s(mDb, "SELECT id, type, child_order FROM items WHERE parent_id = ?1 ORDER BY id");
        s.bind(1, row.id);
        while (s.next()) {
            const ZNExploreKey child = makeKey(s.integer(1), s.int64(0));
            item->mChildren.append(child);
            if (!s.isNull(2))
                item->mChildOrder.insert(child, s.integer(2));
        }
    } else if (row.type == kZNExploreItemCatalog) {
        Statement s(mDb, "SELECT id FROM items WHERE catalog_id = ?1 AND type = 1 AND (flags & 1) != 0");
        s.bind(1, row.id);
        while (s.next())
            item->mChildren.append(makeKey(kZNExploreItemFolder, s.int64(0)));
    }
    out = item;
    return 0;
}

int ZNExploreCatalog::insertItem(int type, const QString &guid, qint64 parentId, const QString &path,
                                 const QString &name, qint64 catalogId, const QFileInfo *file, qint64 &id)
{
    Statement s(mDb, "INSERT INTO items(type, guid, parent_id, path, name, catalog_id, file_size, file_modified,"
                     " metadata_state, created, modified) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)");
    s.bind(1, type).bind(2, guid.isEmpty() ? newGuid() : guid);
    if (parentId)
        s.bind(3, parentId);
    s.bind(4, path).bind(5, name.isNull() ? QString(QLatin1String("")) : name);
    if (catalogId)
        s.bind(6, catalogId);
    if (file) {
        s.bind(7, file->size());
        s.bind(8, file->lastModified().toMSecsSinceEpoch());
    } else {
        s.bind(7, qint64(-1));
    }
    // Only photos have metadata to read.
    s.bind(9, (type == kZNExploreItemPhoto || type == kZNExploreItemVideo) ? 0 : 1);
    s.bind(10, nowMs());
    const int result = s.run();
    id = result == 0 ? mDb.lastInsertId() : 0;
    return result;
}

int ZNExploreCatalog::discoverFolder(const ZNQtPath &folder, ZNExploreKey &key, bool &created, Changes &changes)
{
    key.clear();
    created = false;
    const QFileInfo info(folder.path());
    if (!info.exists())
        return ZNExploreResult::kFileNotFound;
    if (!info.isDir())
        return ZNExploreResult::kNotAPhoto;

    QMutexLocker lock(&mDb.mutex());
    // Climb to the nearest folder the catalog knows, then make the missing
    // ones from the top down.
    QList<ZNQtPath> missing;
    ZNQtPath level(folder.path(), true);
    qint64 parentId = 0;
    while (!level.isEmpty()) {
        int type = 0;
        const qint64 id = idForPath(level.path(), &type);
        if (id) {
            if (type != kZNExploreItemFolder)
                return ZNExploreResult::kNotAPhoto;
            parentId = id;
            break;
        }
        missing.prepend(level);
        if (level.path() == QLatin1String("/"))
            break;
        level = level.parent();
    }
    if (missing.isEmpty()) {
        key = makeKey(kZNExploreItemFolder, parentId);
        return 0;
    }

    qint64 catalogId = 0;
    if (parentId) {
        Statement s(mDb, "SELECT catalog_id FROM items WHERE id = ?1");
        s.bind(1, parentId);
        if (s.next() && !s.isNull(0))
            catalogId = s.int64(0);
    }
    Transaction transaction(mDb);
    if (!transaction.isActive())
        return mDb.errorCode();
    Changes made;
    for (const ZNQtPath &path : std::as_const(missing)) {
        const QString guid = newGuid();
        qint64 id = 0;
        const int result = insertItem(kZNExploreItemFolder, guid, parentId, path.path(), itemName(path), catalogId,
                                      nullptr, id);
        if (result != 0)
            return result;
        made.append(change(ZNExploreServiceChange::kAdded, kZNExploreItemFolder, id, guid, path.path(), QString()));
        parentId = id;
    }
    const int result = transaction.commit();
    if (result != 0)
        return result;
    changes.append(made);
    key = makeKey(kZNExploreItemFolder, parentId);
    created = true;
    return 0;
}

int ZNExploreCatalog::discoverFile(const ZNQtPath &file, int itemType, ZNExploreKey &key, bool &created,
                                   bool &needsMetadata, Changes &changes)
{
    key.clear();
    created = false;
    needsMetadata = false;
    const QFileInfo info(file.path());
    if (!info.exists())
        return ZNExploreResult::kFileNotFound;
    if (!info.isFile())
        return ZNExploreResult::kNotAPhoto;

    ZNExploreKey folderKey;
    bool folderCreated = false;
    int result = discoverFolder(file.parent(), folderKey, folderCreated, changes);
    if (result != 0)
        return result;

    QMutexLocker lock(&mDb.mutex());
    int existingType = 0;
    const qint64 existing = idForPath(file.path(), &existingType);
    if (existing) {
        if (existingType != itemType)
            return ZNExploreResult::kNotAPhoto;
        key = makeKey(existingType, existing);
        // A file changed since the catalog looked at it is read again.
        Statement s(mDb, "SELECT file_size, file_modified, metadata_state FROM items WHERE id = ?1");
        s.bind(1, existing);
        if (s.next()) {
            const bool changed = s.int64(0) != info.size() || s.isNull(1)
                              || s.int64(1) != info.lastModified().toMSecsSinceEpoch();
            needsMetadata = changed || s.integer(2) == ZNExploreBaseItem::kMetadataPending;
            if (changed) {
                Statement touch(mDb, "UPDATE items SET file_size = ?2, file_modified = ?3, metadata_state = 0"
                                     " WHERE id = ?1");
                touch.bind(1, existing).bind(2, info.size()).bind(3, info.lastModified().toMSecsSinceEpoch());
                touch.run();
            }
        }
        return 0;
    }

    const QString guid = newGuid();
    qint64 id = 0;
    result = insertItem(itemType, guid, idFromKey(folderKey), file.path(), itemName(file), 0, &info, id);
    if (result != 0)
        return result;
    changes.append(change(ZNExploreServiceChange::kAdded, itemType, id, guid, file.path(), QString()));
    key = makeKey(itemType, id);
    created = true;
    needsMetadata = true;
    return 0;
}

int ZNExploreCatalog::discoverContents(const ZNExploreKey &folder, bool recursive, bool refresh,
                                       QList<PendingFile> &pending, Changes &changes)
{
    int folderType = 0;
    qint64 rootId = idFromKey(folder, &folderType);
    if (folderType != kZNExploreItemFolder)
        return ZNExploreResult::kNotAPhoto;

    QMutexLocker lock(&mDb.mutex());
    Row root;
    if (!readRow(rootId, root))
        return ZNExploreResult::kMissingItem;

    Transaction transaction(mDb);
    if (!transaction.isActive())
        return mDb.errorCode();
    Changes made;
    QList<PendingFile> toRead;
    QList<QPair<qint64, QString>> folders = {{root.id, root.path}};
    while (!folders.isEmpty()) {
        const auto [folderId, folderPath] = folders.takeFirst();
        qint64 catalogId = 0;
        QHash<QString, QPair<qint64, int>> known;   // path -> id, type
        {
            Statement s(mDb, "SELECT path, id, type, metadata_state, catalog_id FROM items WHERE parent_id = ?1");
            s.bind(1, folderId);
            while (s.next()) {
                known.insert(s.text(0), {s.int64(1), s.integer(2)});
                const int type = s.integer(2);
                if ((type == kZNExploreItemPhoto || type == kZNExploreItemVideo)
                    && (refresh || s.integer(3) == ZNExploreBaseItem::kMetadataPending))
                    toRead.append(PendingFile{s.int64(1), type, s.text(0)});
            }
            Statement c(mDb, "SELECT catalog_id FROM items WHERE id = ?1");
            c.bind(1, folderId);
            if (c.next() && !c.isNull(0))
                catalogId = c.int64(0);
        }
        const QDir dir(folderPath);
        const QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot | (recursive ? QDir::Dirs : QDir::Filters());
        const QFileInfoList entries = dir.entryInfoList(filters, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const bool isDir = entry.isDir();
            const ZNQtPath path(entry.filePath(), isDir);
            const auto found = known.constFind(path.path());
            if (found != known.constEnd()) {
                if (isDir && found->second == kZNExploreItemFolder)
                    folders.append({found->first, path.path()});
                continue;
            }
            const int type = isDir ? int(kZNExploreItemFolder) : itemTypeForFile(path);
            if (!type)
                continue;
            const QString guid = newGuid();
            qint64 id = 0;
            const int result = insertItem(type, guid, folderId, path.path(), itemName(path), isDir ? catalogId : 0,
                                          isDir ? nullptr : &entry, id);
            if (result != 0)
                return result;
            made.append(change(ZNExploreServiceChange::kAdded, type, id, guid, path.path(), QString()));
            if (isDir)
                folders.append({id, path.path()});
            else
                toRead.append(PendingFile{id, type, path.path()});
        }
    }
    const int result = transaction.commit();
    if (result != 0)
        return result;
    changes.append(made);
    pending.append(toRead);
    return 0;
}

int ZNExploreCatalog::pendingFiles(int limit, QList<PendingFile> &pending)
{
    QMutexLocker lock(&mDb.mutex());
    Statement s(mDb, "SELECT id, type, path FROM items WHERE metadata_state = 0 AND type IN (2, 7) LIMIT ?1");
    s.bind(1, limit);
    while (s.next())
        pending.append(PendingFile{s.int64(0), s.integer(1), s.text(2)});
    return s.failed() ? mDb.errorCode() : 0;
}

int ZNExploreCatalog::writeKeywords(qint64 id, const QStringList &keywords)
{
    Statement clear(mDb, "DELETE FROM item_keywords WHERE item_id = ?1");
    int result = clear.bind(1, id).run();
    for (const QString &keyword : keywords) {
        if (result != 0)
            return result;
        Statement upsert(mDb, "INSERT INTO keywords(name) VALUES(?1)"
                              " ON CONFLICT(name) DO UPDATE SET name = excluded.name RETURNING id");
        upsert.bind(1, keyword);
        if (!upsert.next())
            return mDb.errorCode();
        const qint64 keywordId = upsert.int64(0);
        upsert.run();
        Statement link(mDb, "INSERT OR IGNORE INTO item_keywords(item_id, keyword_id) VALUES(?1, ?2)");
        result = link.bind(1, id).bind(2, keywordId).run();
    }
    return result;
}

int ZNExploreCatalog::writeMetadata(qint64 id, const QJsonObject &metadata, int state, bool keywordsChanged)
{
    const ZNExploreMetadataProperties props(metadata);
    Statement s(mDb, "UPDATE items SET metadata = ?2, metadata_state = ?3, rating = ?4, label = ?5, user_flag = ?6,"
                     " capture_date = ?7, modified = ?8 WHERE id = ?1");
    s.bind(1, id).bind(2, compactJson(metadata)).bind(3, state).bind(4, props.rating());
    s.bind(5, props.isSet(ZNExploreMetadataProperties::kLabel) ? props.label() : QString());
    s.bind(6, props.userFlag());
    s.bind(7, props.isSet(ZNExploreMetadataProperties::kCaptureDate)
                  ? metadata.value(QLatin1String(ZNExploreMetadataProperties::kCaptureDate)).toString()
                  : QString());
    s.bind(8, nowMs());
    int result = s.run();
    if (result == 0 && keywordsChanged)
        result = writeKeywords(id, props.keywords());
    return result;
}

int ZNExploreCatalog::storeFileMetadata(const QList<FileMetadata> &results, Changes &changes)
{
    if (results.isEmpty())
        return 0;
    QMutexLocker lock(&mDb.mutex());
    Transaction transaction(mDb);
    if (!transaction.isActive())
        return mDb.errorCode();
    Changes made;
    for (const FileMetadata &entry : results) {
        Row row;
        // The photo may have been removed while its file was read.
        if (!readRow(entry.id, row))
            continue;
        QJsonObject attributes = parseJson(row.attributes);
        const bool wasCorrupt = attributes.contains(QLatin1String("corrupt"));
        const bool corrupt = entry.result == ZNExploreResult::kCorruptImage;
        int result = 0;
        if (entry.result == 0 && entry.props) {
            QJsonObject merged = parseJson(row.metadata);
            const QJsonObject &read = entry.props->toJson();
            bool keywordsChanged = false;
            for (auto it = read.constBegin(); it != read.constEnd(); ++it) {
                if (ZNExploreMetadataProperties::isUserProperty(it.key()) && merged.contains(it.key()))
                    continue;
                keywordsChanged = keywordsChanged || it.key() == QLatin1String(ZNExploreMetadataProperties::kKeywords);
                merged.insert(it.key(), it.value());
            }
            result = writeMetadata(row.id, merged, ZNExploreBaseItem::kMetadataRead, keywordsChanged);
        } else {
            Statement s(mDb, "UPDATE items SET metadata_state = ?2 WHERE id = ?1");
            result = s.bind(1, row.id).bind(2, int(ZNExploreBaseItem::kMetadataUnreadable)).run();
        }
        if (result == 0 && corrupt != wasCorrupt) {
            if (corrupt)
                attributes.insert(QLatin1String("corrupt"), true);
            else
                attributes.remove(QLatin1String("corrupt"));
            Statement s(mDb, "UPDATE items SET attributes = ?2 WHERE id = ?1");
            result = s.bind(1, row.id).bind(2, compactJson(attributes)).run();
        }
        if (result != 0)
            return result;
        ZNExploreServiceChange c = change(ZNExploreServiceChange::kChanged, row.type, row.id, row.guid, row.path,
                                          QString(), kZNExploreChangeHintMetadata);
        c.metadataConfirmed = entry.result == 0;
        made.append(c);
    }
    const int result = transaction.commit();
    if (result == 0)
        changes.append(made);
    return result;
}

int ZNExploreCatalog::update(ZNExploreBaseItem *item, const QString &context, Changes &changes)
{
    if (!item)
        return ZNExploreResult::kNoObject;
    QMutexLocker lock(&mDb.mutex());
    const uint32_t dirty = item->changes();
    int type = item->type();
    qint64 id = 0;
    bool inserted = false;
    Row row;

    Transaction transaction(mDb);
    if (!transaction.isActive())
        return mDb.errorCode();

    if (item->key().isValid()) {
        int keyType = 0;
        id = idFromKey(item->key(), &keyType);
        if (!id || !readRow(id, row) || row.type != keyType || row.type != type)
            return ZNExploreResult::kMissingItem;
    } else {
        // A new item: files and folders need their place, versions their
        // photo; albums and stacks stand alone.
        qint64 parentId = 0;
        int parentType = 0;
        QString path = item->path().path();
        if (item->parent().isValid()) {
            parentId = idFromKey(item->parent(), &parentType);
            if (!parentId || !readRow(parentId, row))
                return ZNExploreResult::kBadArgument;
        }
        if (type == kZNExploreItemVersion) {
            if (parentType != kZNExploreItemPhoto)
                return ZNExploreResult::kBadArgument;
            path = row.path;
        } else if (type == kZNExploreItemCatalog || type == kZNExploreItemUnknown) {
            return ZNExploreResult::kNotSupported;
        } else if (isFileType(type)) {
            if (path.isEmpty())
                return ZNExploreResult::kNoObject;
            if (idForPath(path, nullptr))
                return ZNExploreResult::kBadArgument;
            if (!parentId && item->path().parent().isEmpty() == false) {
                const qint64 folderId = idForPath(item->path().parent().path(), &parentType);
                if (folderId && parentType == kZNExploreItemFolder)
                    parentId = folderId;
            }
        }
        const QFileInfo info(path);
        // A version is named as its photo until given a name of its own.
        QString name = item->name();
        if (name.isEmpty())
            name = type == kZNExploreItemVersion ? row.name : (path.isEmpty() ? QString() : itemName(ZNQtPath(path)));
        const int result = insertItem(type, item->guid(), parentId, path, name, 0,
                                      (isFileType(type) && info.isFile()) ? &info : nullptr, id);
        if (result != 0)
            return result;
        if (!readRow(id, row))
            return mDb.errorCode();
        inserted = true;
    }

    uint32_t hints = 0;
    int result = 0;
    if (!inserted && (dirty & ZNExploreBaseItem::kChangedName)) {
        Statement s(mDb, "UPDATE items SET name = ?2 WHERE id = ?1");
        result = s.bind(1, id).bind(2, item->name()).run();
        hints |= kZNExploreChangeHintName;
    }
    if (result == 0 && !inserted && (dirty & ZNExploreBaseItem::kChangedPath) && item->path().path() != row.path) {
        // Writing a path does not move anything on disk; it must be the path
        // of the same file (updatePath records moves).
        if (isFileType(type) && idForPath(item->path().path(), nullptr)) {
            result = ZNExploreResult::kBadArgument;
        } else {
            Statement s(mDb, "UPDATE items SET path = ?2 WHERE id = ?1");
            result = s.bind(1, id).bind(2, item->path().path()).run();
            hints |= kZNExploreChangeHintName;
        }
    }
    if (result == 0 && !inserted && (dirty & ZNExploreBaseItem::kChangedParent)) {
        int parentType = 0;
        const qint64 parentId = idFromKey(item->parent(), &parentType);
        Statement s(mDb, "UPDATE items SET parent_id = ?2 WHERE id = ?1");
        s.bind(1, id);
        if (parentId)
            s.bind(2, parentId);
        result = s.run();
    }
    if (result == 0 && (dirty & ZNExploreBaseItem::kChangedMetadata) && item->hasMetadata()) {
        ZNExploreMetadataProperties *props = item->metadataCopy();
        QJsonObject merged = parseJson(row.metadata);
        const QJsonObject &written = props->toJson();
        for (auto it = written.constBegin(); it != written.constEnd(); ++it)
            merged.insert(it.key(), it.value());
        const bool keywordsChanged = written.contains(QLatin1String(ZNExploreMetadataProperties::kKeywords));
        props->Release();
        const int state = row.metadataState;
        result = writeMetadata(id, merged, state, keywordsChanged);
        hints |= kZNExploreChangeHintMetadata;
    }
    if (result == 0 && (dirty & ZNExploreBaseItem::kChangedAttributes)) {
        QJsonObject attributes = parseJson(row.attributes);
        for (const QString &name : std::as_const(item->mRemovedAttributes))
            attributes.remove(name);
        for (auto it = item->mAttributes.constBegin(); it != item->mAttributes.constEnd(); ++it)
            attributes.insert(it.key(), it.value());
        Statement s(mDb, "UPDATE items SET attributes = ?2 WHERE id = ?1");
        result = s.bind(1, id).bind(2, compactJson(attributes)).run();
    }
    if (result == 0 && (dirty & ZNExploreBaseItem::kChangedOrder)) {
        for (auto it = item->mChangedOrder.constBegin(); result == 0 && it != item->mChangedOrder.constEnd(); ++it) {
            Statement s(mDb, "UPDATE items SET child_order = ?3 WHERE id = ?1 AND parent_id = ?2");
            s.bind(1, idFromKey(it.key())).bind(2, id);
            if (it.value() >= 0)
                s.bind(3, it.value());
            result = s.run();
        }
    }
    if (result == 0 && (dirty & ZNExploreBaseItem::kChangedMembers) && isMemberContainer(type)) {
        Statement clear(mDb, "DELETE FROM members WHERE container_id = ?1");
        result = clear.bind(1, id).run();
        int position = 0;
        for (const ZNExploreKey &member : std::as_const(item->mChildren)) {
            if (result != 0)
                break;
            const qint64 memberId = idFromKey(member);
            Row memberRow;
            if (!memberId || !readRow(memberId, memberRow)) {
                result = ZNExploreResult::kMissingItem;
                break;
            }
            Statement s(mDb, "INSERT INTO members(container_id, item_id, position) VALUES(?1, ?2, ?3)");
            result = s.bind(1, id).bind(2, memberId).bind(3, position++).run();
        }
        hints |= kZNExploreChangeHintAlbumContents;
    }
    if (result == 0 && !inserted) {
        Statement s(mDb, "UPDATE items SET modified = ?2 WHERE id = ?1");
        result = s.bind(1, id).bind(2, nowMs()).run();
    }
    if (result == 0)
        result = transaction.commit();
    if (result != 0)
        return result;

    Row stored;
    readRow(id, stored);
    if (inserted) {
        item->mKey = makeKey(type, id);
        item->mGuid = stored.guid;
        item->mParent = makeKey(stored.parentType, stored.parentId);
        item->mPath = ZNQtPath(stored.path, type == kZNExploreItemFolder);
        item->mName = stored.name;
    }
    item->clearChanges();
    changes.append(change(inserted ? ZNExploreServiceChange::kAdded : ZNExploreServiceChange::kChanged, type, id,
                          stored.guid, stored.path, context, hints));
    return 0;
}

void ZNExploreCatalog::collectForRemoval(qint64 id, int type, const QString &path, QList<qint64> &ids)
{
    ids.append(id);
    if (type == kZNExploreItemFolder) {
        QString lower, upper;
        descendantRange(path, lower, upper);
        Statement s(mDb, "SELECT id FROM items WHERE path > ?1 AND path < ?2 AND type IN (1, 2, 4, 7)");
        s.bind(1, lower).bind(2, upper);
        while (s.next())
            ids.append(s.int64(0));
        Statement v(mDb, "SELECT id FROM items WHERE type = 6 AND parent_id IN"
                         " (SELECT id FROM items WHERE path > ?1 AND path < ?2 AND type = 2)");
        v.bind(1, lower).bind(2, upper);
        while (v.next())
            ids.append(v.int64(0));
    } else if (type == kZNExploreItemPhoto) {
        Statement v(mDb, "SELECT id FROM items WHERE type = 6 AND parent_id = ?1");
        v.bind(1, id);
        while (v.next())
            ids.append(v.int64(0));
    }
}

int ZNExploreCatalog::removeIds(const QList<qint64> &ids, const QString &context, Changes &changes)
{
    // Children first, so that no row is left pointing at a removed parent.
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        Row row;
        if (!readRow(ids[i], row))
            continue;
        Statement s(mDb, "DELETE FROM items WHERE id = ?1");
        const int result = s.bind(1, ids[i]).run();
        if (result != 0)
            return result;
        if (row.type == kZNExploreItemFolder && (row.flags & kFlagCatalogRoot) && row.catalogId) {
            Statement c(mDb, "DELETE FROM items WHERE id = ?1 AND type = 5");
            c.bind(1, row.catalogId).run();
        }
        changes.append(change(ZNExploreServiceChange::kRemoved, row.type, row.id, row.guid, row.path, context));
    }
    return 0;
}

int ZNExploreCatalog::remove(const ZNExploreKey &key, const QString &context, Changes &changes)
{
    int type = 0;
    const qint64 id = idFromKey(key, &type);
    QMutexLocker lock(&mDb.mutex());
    Row row;
    if (!id || !readRow(id, row) || row.type != type)
        return ZNExploreResult::kMissingItem;
    Transaction transaction(mDb);
    if (!transaction.isActive())
        return mDb.errorCode();
    QList<qint64> ids;
    collectForRemoval(id, type, row.path, ids);
    Changes made;
    int result = removeIds(ids, context, made);
    if (result == 0)
        result = transaction.commit();
    if (result == 0)
        changes.append(made);
    return result;
}

int ZNExploreCatalog::updatePath(const ZNQtPath &source, const ZNQtPath &destination, const QString &context,
                                 Changes &changes)
{
    if (source.isEmpty() || destination.isEmpty())
        return ZNExploreResult::kNoObject;
    const QFileInfo info(destination.path());
    if (!info.exists())
        return ZNExploreResult::kFileNotFound;
    // The folder that receives the item must be known first.
    ZNExploreKey parentKey;
    bool parentCreated = false;
    int result = discoverFolder(destination.parent(), parentKey, parentCreated, changes);
    if (result != 0)
        return result;

    QMutexLocker lock(&mDb.mutex());
    int type = 0;
    const qint64 id = idForPath(source.path(), &type);
    if (!id)
        return ZNExploreResult::kMissingItem;
    if ((type == kZNExploreItemFolder) != info.isDir())
        return ZNExploreResult::kBadArgument;
    Row row;
    readRow(id, row);
    const QString from = row.path;
    const QString to = ZNQtPath(destination.path(), info.isDir()).path();
    if (from == to)
        return 0;

    Transaction transaction(mDb);
    if (!transaction.isActive())
        return mDb.errorCode();
    Changes made;
    // Whatever the catalog still holds at the destination is stale.
    int staleType = 0;
    if (const qint64 stale = idForPath(to, &staleType)) {
        QList<qint64> ids;
        collectForRemoval(stale, staleType, to, ids);
        result = removeIds(ids, context, made);
    }

    QList<qint64> moved;
    QString lower, upper;
    if (result == 0 && type == kZNExploreItemFolder) {
        descendantRange(from, lower, upper);
        Statement s(mDb, "SELECT id FROM items WHERE path > ?1 AND path < ?2 AND type IN (1, 2, 4, 7)");
        s.bind(1, lower).bind(2, upper);
        while (s.next())
            moved.append(s.int64(0));
        // Versions first: they are found through their photos' old paths.
        const QString prefix = to + QLatin1Char('/');
        const qint64 tail = codePoints(lower) + 1;
        Statement v(mDb, "UPDATE items SET path = ?1 || substr(path, ?2) WHERE type = 6 AND parent_id IN"
                         " (SELECT id FROM items WHERE path > ?3 AND path < ?4 AND type = 2)");
        result = v.bind(1, prefix).bind(2, tail).bind(3, lower).bind(4, upper).run();
        if (result == 0) {
            Statement f(mDb, "UPDATE items SET path = ?1 || substr(path, ?2)"
                             " WHERE path > ?3 AND path < ?4 AND type IN (1, 2, 4, 7)");
            result = f.bind(1, prefix).bind(2, tail).bind(3, lower).bind(4, upper).run();
        }
    } else if (result == 0 && type == kZNExploreItemPhoto) {
        Statement v(mDb, "UPDATE items SET path = ?2 WHERE type = 6 AND parent_id = ?1");
        result = v.bind(1, id).bind(2, to).run();
    }
    if (result == 0) {
        Statement s(mDb, "UPDATE items SET path = ?2, name = ?3, parent_id = ?4, modified = ?5 WHERE id = ?1");
        s.bind(1, id).bind(2, to).bind(3, itemName(ZNQtPath(to))).bind(4, idFromKey(parentKey)).bind(5, nowMs());
        result = s.run();
    }
    if (result == 0)
        result = transaction.commit();
    if (result != 0)
        return result;

    changes.append(made);
    ZNExploreServiceChange c = change(ZNExploreServiceChange::kChanged, type, id, row.guid, to, context,
                                      kZNExploreChangeHintName);
    c.previousKey = c.key;
    changes.append(c);
    for (const qint64 childId : std::as_const(moved)) {
        Row child;
        if (readRow(childId, child)) {
            ZNExploreServiceChange cc = change(ZNExploreServiceChange::kChanged, child.type, child.id, child.guid,
                                               child.path, context, kZNExploreChangeHintName);
            cc.previousKey = cc.key;
            changes.append(cc);
        }
    }
    return 0;
}

int ZNExploreCatalog::itemsWithKeyword(const QString &keyword, QList<ZNExploreKey> &keys)
{
    keys.clear();
    QMutexLocker lock(&mDb.mutex());
    Statement s(mDb, "SELECT i.id, i.type FROM keywords k JOIN item_keywords ik ON ik.keyword_id = k.id"
                     " JOIN items i ON i.id = ik.item_id WHERE k.name = ?1 ORDER BY i.id");
    s.bind(1, keyword);
    while (s.next())
        keys.append(makeKey(s.integer(1), s.int64(0)));
    return s.failed() ? mDb.errorCode() : 0;
}

int ZNExploreCatalog::addCatalog(const ZNQtPath &folder, ZNExploreKey &catalogKey, Changes &changes)
{
    catalogKey.clear();
    ZNExploreKey folderKey;
    bool created = false;
    int result = discoverFolder(folder, folderKey, created, changes);
    if (result != 0)
        return result;
    QMutexLocker lock(&mDb.mutex());
    Row row;
    const qint64 folderId = idFromKey(folderKey);
    if (!readRow(folderId, row))
        return ZNExploreResult::kMissingItem;
    if ((row.flags & kFlagCatalogRoot) && row.catalogId) {
        catalogKey = makeKey(kZNExploreItemCatalog, row.catalogId);
        return 0;
    }
    Transaction transaction(mDb);
    if (!transaction.isActive())
        return mDb.errorCode();
    const QString guid = newGuid();
    qint64 catalogId = 0;
    result = insertItem(kZNExploreItemCatalog, guid, 0, QString(), itemName(row.path.isEmpty() ? folder : ZNQtPath(row.path)),
                        0, nullptr, catalogId);
    QString lower, upper;
    descendantRange(row.path, lower, upper);
    if (result == 0) {
        Statement s(mDb, "UPDATE items SET catalog_id = ?2, flags = flags | 1 WHERE id = ?1");
        result = s.bind(1, folderId).bind(2, catalogId).run();
    }
    if (result == 0) {
        // Folders already catalogued below join the new catalog unless they
        // are roots of their own.
        Statement s(mDb, "UPDATE items SET catalog_id = ?1 WHERE path > ?2 AND path < ?3 AND type = 1"
                         " AND (flags & 1) = 0");
        result = s.bind(1, catalogId).bind(2, lower).bind(3, upper).run();
    }
    if (result == 0)
        result = transaction.commit();
    if (result != 0)
        return result;
    changes.append(change(ZNExploreServiceChange::kAdded, kZNExploreItemCatalog, catalogId, guid, QString(), QString()));
    changes.append(change(ZNExploreServiceChange::kChanged, kZNExploreItemFolder, folderId, row.guid, row.path,
                          QString()));
    catalogKey = makeKey(kZNExploreItemCatalog, catalogId);
    return 0;
}

int ZNExploreCatalog::removeCatalog(const ZNExploreKey &catalogKey, Changes &changes)
{
    int type = 0;
    const qint64 id = idFromKey(catalogKey, &type);
    if (type != kZNExploreItemCatalog)
        return ZNExploreResult::kNotSupported;
    QMutexLocker lock(&mDb.mutex());
    Row row;
    if (!readRow(id, row))
        return ZNExploreResult::kMissingItem;
    Transaction transaction(mDb);
    if (!transaction.isActive())
        return mDb.errorCode();
    Statement s(mDb, "UPDATE items SET catalog_id = NULL, flags = flags & ~1 WHERE catalog_id = ?1");
    int result = s.bind(1, id).run();
    if (result == 0) {
        Statement d(mDb, "DELETE FROM items WHERE id = ?1");
        result = d.bind(1, id).run();
    }
    if (result == 0)
        result = transaction.commit();
    if (result == 0)
        changes.append(change(ZNExploreServiceChange::kRemoved, type, id, row.guid, QString(), QString()));
    return result;
}

int ZNExploreCatalog::isFolderCataloged(const ZNExploreKey &folder, bool &cataloged)
{
    cataloged = false;
    const qint64 id = idFromKey(folder);
    QMutexLocker lock(&mDb.mutex());
    Row row;
    if (!id || !readRow(id, row))
        return ZNExploreResult::kMissingItem;
    cataloged = row.catalogId != 0;
    return 0;
}

int ZNExploreCatalog::rootCatalogedFolders(QList<ZNExploreKey> &folders)
{
    folders.clear();
    QMutexLocker lock(&mDb.mutex());
    Statement s(mDb, "SELECT id FROM items WHERE type = 1 AND (flags & 1) != 0 ORDER BY path");
    while (s.next())
        folders.append(makeKey(kZNExploreItemFolder, s.int64(0)));
    return s.failed() ? mDb.errorCode() : 0;
}

int ZNExploreCatalog::counts(int &rootFolders, int &catalogedFolders, int &photos)
{
    QMutexLocker lock(&mDb.mutex());
    Statement s(mDb, "SELECT (SELECT count(*) FROM items WHERE type = 1 AND (flags & 1) != 0),"
                     " (SELECT count(*) FROM items WHERE type = 1 AND catalog_id IS NOT NULL),"
                     " (SELECT count(*) FROM items WHERE type = 2)");
    if (!s.next())
        return mDb.errorCode();
    rootFolders = s.integer(0);
    catalogedFolders = s.integer(1);
    photos = s.integer(2);
    return 0;
}
