#include "platform/qtcore/services/ZNNDSidecarFile.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/ZNNDPhotoMetadataTools.h"
#include "platform/qtcore/services/ZNNDPlistFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QVariantList>

#include <limits>
#include <mutex>


namespace {

constexpr const char *kSource = "ZNNDSidecarFile";

const QString kFormatKey = QStringLiteral("Format");
const QString kPhotosKey = QStringLiteral("Photos");
const QString kGuidKey = QStringLiteral("GUID");
const QString kModifiedKey = QStringLiteral("Modified");
const QString kSettingsKey = QStringLiteral("Settings");
const QString kMetadataKey = QStringLiteral("Metadata");

// A photo entry is named by a file name of the sidecar's folder; anything
// that could lead elsewhere when joined to the folder is refused.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// ---------------------------------------------------------------------------
// Reading

struct Refusal {
    QString why;
};

int refuse(Refusal *refusal, const QString &why)
{
    if (refusal)
        refusal->why = why;
    return 1001;
}

int parseEntry(const QString &name, const QVariant &value, ZNNDSidecarEntry &entry, Refusal *refusal)
{
    if (!isPlainFileName(name))
        return refuse(refusal, QStringLiteral("the photo name \"%1\" is no plain file name").arg(name));
    if (value.typeId() != QMetaType::QVariantMap)
        return refuse(refusal, QStringLiteral("the entry of %1 is no dictionary").arg(name));
    const QVariantMap map = value.toMap();

    const QVariant guid = map.value(kGuidKey);
    if (guid.typeId() != QMetaType::QString)
        return refuse(refusal, QStringLiteral("the GUID of %1 is missing or no string").arg(name));
    entry.guid = guid.toString();

    if (map.contains(kModifiedKey)) {
        const QVariant modified = map.value(kModifiedKey);
        if (modified.typeId() != QMetaType::QDateTime || !modified.toDateTime().isValid())
            return refuse(refusal, QStringLiteral("the modification of %1 is no date").arg(name));
        entry.modified = modified.toDateTime().toUTC();
    }

    if (map.contains(kSettingsKey)) {
        const QVariant settings = map.value(kSettingsKey);
        if (settings.typeId() != QMetaType::QVariantMap)
            return refuse(refusal, QStringLiteral("the settings of %1 are no dictionary").arg(name));
        const QVariantMap byKey = settings.toMap();
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
            if (it.key().isEmpty())
                return refuse(refusal, QStringLiteral("a settings key of %1 is empty").arg(name));
            if (it.value().typeId() != QMetaType::QVariantMap)
                return refuse(refusal, QStringLiteral("the settings %1 of %2 are no dictionary").arg(it.key(), name));
            entry.settings.insert(it.key().toUtf8(), it.value().toMap());
        }
    }

    if (map.contains(kMetadataKey)) {
        const QVariant metadata = map.value(kMetadataKey);
        if (metadata.typeId() != QMetaType::QVariantMap)
            return refuse(refusal, QStringLiteral("the metadata of %1 are no dictionary").arg(name));
        entry.metadata = metadata.toMap();
        if (!ZNNDPhotoMetadataTools::isValidMetadata(entry.metadata))
            return refuse(refusal, QStringLiteral("the metadata of %1 hold a value of the wrong type").arg(name));
    }
    return 0;
}

int parseContents(const QByteArray &bytes, ZNNDSidecarContents &out, Refusal *refusal)
{
    out = ZNNDSidecarContents();
    if (bytes.size() > ZNNDSidecarFile::kMaxSize)
        return refuse(refusal, QStringLiteral("larger than %1 bytes").arg(ZNNDSidecarFile::kMaxSize));
    const QVariant root = ZNCFVariantFromPropertyListBytes(bytes);
    if (root.typeId() != QMetaType::QVariantMap)
        return refuse(refusal, QStringLiteral("no property list holding a dictionary"));
    const QVariantMap map = root.toMap();

    // Integers read back as qlonglong; a real or a string is not a format.
    const QVariant format = map.value(kFormatKey);
    if (format.typeId() != QMetaType::LongLong)
        return refuse(refusal, QStringLiteral("the format is missing or no integer"));
    if (format.toLongLong() < 1 || format.toLongLong() > ZNNDSidecarFile::kFormatVersion)
        // A newer format may hold what this version cannot keep when it
        // rewrites the file, so it is not read at all.
        return refuse(refusal, QStringLiteral("format %1 is not one this version reads").arg(format.toLongLong()));

    const QVariant photos = map.value(kPhotosKey);
    if (photos.typeId() != QMetaType::QVariantMap)
        return refuse(refusal, QStringLiteral("the photos are missing or no dictionary"));
    ZNNDSidecarContents contents;
    const QVariantMap byName = photos.toMap();
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        ZNNDSidecarEntry entry;
        const int result = parseEntry(it.key(), it.value(), entry, refusal);
        if (result != 0)
            return result;
        contents.photos.insert(it.key(), entry);
    }
    out = contents;
    return 0;
}

// The file's bytes; a link, a pipe or an oversized file is refused with
// the reason for the log.
int readBounded(const QString &path, QByteArray &out, Refusal *refusal)
{
    switch (ZNNDPlistFile::readBounded(path, ZNNDSidecarFile::kMaxSize, out)) {
    case ZNNDPlistFile::ReadResult::Ok:
        return 0;
    case ZNNDPlistFile::ReadResult::Missing:
        return 1059;
    case ZNNDPlistFile::ReadResult::CannotRead:
        return 1003;
    case ZNNDPlistFile::ReadResult::SymLink:
        return refuse(refusal, QStringLiteral("a symbolic link"));
    case ZNNDPlistFile::ReadResult::NotPlainFile:
        return refuse(refusal, QStringLiteral("not a plain file"));
    case ZNNDPlistFile::ReadResult::TooLarge:
        break;
    }
    return refuse(refusal, QStringLiteral("larger than %1 bytes").arg(ZNNDSidecarFile::kMaxSize));
}

int readFile(const ZNQtPath &path, ZNNDSidecarContents &out)
{
    out = ZNNDSidecarContents();
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1005);
    Refusal refusal;
    QByteArray bytes;
    int result = readBounded(path.path(), bytes, &refusal);
    if (result == 1059)
        return result;   // no sidecar yet: the usual case, not worth a log line
    if (result == 0)
        result = parseContents(bytes, out, &refusal);
    if (result == 1001)
        ZNLogWithParams(1, kSource, result, "the sidecar %s is refused: %s", qUtf8Printable(path.path()),
                        qUtf8Printable(refusal.why));
    return ZN_LOG_FAILURE(result);
}

// ---------------------------------------------------------------------------
// Writing

// Whether the property-list layer can carry the value whole; its converter
// would otherwise leave out what it cannot carry without saying so.
bool representable(const QVariant &value, int depth)
{
    if (depth > 64)
        return false;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return value.toULongLong() <= qulonglong(std::numeric_limits<qlonglong>::max());
    case QMetaType::QDateTime:
        return value.toDateTime().isValid();
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant &v : value.toList())
            if (!representable(v, depth + 1))
                return false;
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!representable(it.value(), depth + 1))
                return false;
        return true;
    }
    default:
        return false;
    }
}

QByteArray serializeContents(const ZNNDSidecarContents &contents, QString *why)
{
    QVariantMap photos;
    for (auto it = contents.photos.cbegin(); it != contents.photos.cend(); ++it) {
        const ZNNDSidecarEntry &entry = it.value();
        if (!isPlainFileName(it.key())) {
            *why = QStringLiteral("the photo name \"%1\" is no plain file name").arg(it.key());
            return {};
        }
        QVariantMap settings;
        for (auto s = entry.settings.cbegin(); s != entry.settings.cend(); ++s) {
            if (s.key().isEmpty()) {
                *why = QStringLiteral("an empty settings key for %1").arg(it.key());
                return {};
            }
            settings.insert(QString::fromUtf8(s.key()), s.value());
        }
        if (!ZNNDPhotoMetadataTools::isValidMetadata(entry.metadata)) {
            *why = QStringLiteral("the metadata of %1 hold a value of the wrong type").arg(it.key());
            return {};
        }
        QVariantMap map;
        map.insert(kGuidKey, entry.guid.isNull() ? QString(QLatin1String("")) : entry.guid);
        if (entry.modified.isValid())
            map.insert(kModifiedKey, entry.modified.toUTC());
        map.insert(kSettingsKey, settings);
        map.insert(kMetadataKey, entry.metadata);
        if (!representable(map, 0)) {
            *why = QStringLiteral("the entry of %1 holds a value a property list cannot hold").arg(it.key());
            return {};
        }
        photos.insert(it.key(), map);
    }
    QVariantMap root;
    root.insert(kFormatKey, ZNNDSidecarFile::kFormatVersion);
    root.insert(kPhotosKey, photos);
    const QByteArray bytes = ZNCFPropertyListBytesFromVariant(root);
    if (bytes.isEmpty())
        *why = QStringLiteral("a string holds a character XML cannot carry");
    return bytes;
}

int writeFile(const ZNQtPath &path, const ZNNDSidecarContents &contents)
{
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1005);
    // A sidecar that came with someone's photos could be a link pointing at
    // any file of the user's.
    if (!ZNNDPlistFile::isReplaceable(path.path())) {
        ZNLogWithParams(1, kSource, 1001, "the sidecar %s is no plain file and is not written",
                        qUtf8Printable(path.path()));
        return ZN_LOG_FAILURE(1001);
    }
    QString why;
    const QByteArray bytes = serializeContents(contents, &why);
    if (bytes.isEmpty()) {
        ZNLogWithParams(1, kSource, 1001, "the sidecar %s is not written: %s", qUtf8Printable(path.path()),
                        qUtf8Printable(why));
        return ZN_LOG_FAILURE(1001);
    }
    QString error;
    if (!ZNNDPlistFile::writeAtomically(path.path(), bytes, &error)) {
        ZNLogWithParams(1, kSource, 1001, "the sidecar %s cannot be written: %s", qUtf8Printable(path.path()),
                        qUtf8Printable(error));
        return ZN_LOG_FAILURE(1001);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// One lock per sidecar path, for the writers of this process. A path's lock
// lives while someone holds or waits for it, so the registry stays as small
// as the number of writes under way.

class PathLocks {
public:
    static PathLocks &instance()
    {
        // Never destroyed: writers on other threads may still run at exit.
        static PathLocks *locks = new PathLocks;
        return *locks;
    }

    struct Slot {
        std::mutex mutex;
        int users = 0;
    };

    Slot *acquire(const QString &key)
    {
        Slot *slot = nullptr;
        {
            QMutexLocker guard(&mMutex);
            Slot *&entry = mSlots[key];
            if (!entry)
                entry = new Slot;
            ++entry->users;
            slot = entry;
        }
        slot->mutex.lock();
        return slot;
    }

    void release(const QString &key, Slot *slot)
    {
        slot->mutex.unlock();
        QMutexLocker guard(&mMutex);
        if (--slot->users == 0) {
            mSlots.remove(key);
            delete slot;
        }
    }

    int count()
    {
        QMutexLocker guard(&mMutex);
        return int(mSlots.size());
    }

private:
    QMutex mMutex;
    QHash<QString, Slot *> mSlots;
};

// The same file reached through a linked folder or a relative path shares
// one lock: the key is the folder's canonical path and the file's name.
QString lockKey(const ZNQtPath &path)
{
    const QFileInfo info(path.path());
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(info.absolutePath());
    return folder + QLatin1Char('/') + info.fileName();
}

class PathLock {
public:
    explicit PathLock(const ZNQtPath &path) : mKey(lockKey(path)), mSlot(PathLocks::instance().acquire(mKey)) {}
    ~PathLock() { PathLocks::instance().release(mKey, mSlot); }
    PathLock(const PathLock &) = delete;
    PathLock &operator=(const PathLock &) = delete;

private:
    QString mKey;
    PathLocks::Slot *mSlot;
};

} // namespace

int ZNNDSidecarFile::read(const ZNQtPath &path, ZNNDSidecarContents &out)
{
    return readFile(path, out);
}

int ZNNDSidecarFile::parse(const QByteArray &bytes, ZNNDSidecarContents &out)
{
    return parseContents(bytes, out, nullptr);
}

QByteArray ZNNDSidecarFile::serialize(const ZNNDSidecarContents &contents)
{
    QString why;
    return serializeContents(contents, &why);
}

int ZNNDSidecarFile::write(const ZNQtPath &path, const ZNNDSidecarContents &contents)
{
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1005);
    PathLock lock(path);
    return writeFile(path, contents);
}

int ZNNDSidecarFile::updateEntry(const ZNQtPath &path, const QString &photoFileName, const EntryEdit &edit)
{
    if (path.isEmpty() || photoFileName.isEmpty() || !edit)
        return ZN_LOG_FAILURE(1005);
    if (!isPlainFileName(photoFileName))
        return ZN_LOG_FAILURE(1001);

    PathLock lock(path);
    ZNNDSidecarContents contents;
    const int result = readFile(path, contents);
    if (result != 0 && result != 1059)
        return result;   // a file we cannot read whole is never replaced

    ZNNDSidecarEntry entry = contents.photos.value(photoFileName);
    const QDateTime before = entry.modified;
    bool remove = false;
    edit(entry, remove);
    if (remove) {
        if (!contents.photos.remove(photoFileName))
            return 0;   // nothing to drop, nothing to write
    } else {
        if (entry.modified == before) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            entry.modified = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
        }
        contents.photos.insert(photoFileName, entry);
    }

    if (contents.photos.isEmpty()) {
        if (result == 1059)
            return 0;
        if (!QFile::remove(path.path()) && QFileInfo::exists(path.path())) {
            ZNLogWithParams(1, kSource, 1003, "the empty sidecar %s cannot be deleted", qUtf8Printable(path.path()));
            return ZN_LOG_FAILURE(1003);
        }
        return 0;
    }
    return writeFile(path, contents);
}

int ZNNDSidecarFile::heldPathCount()
{
    return PathLocks::instance().count();
}
