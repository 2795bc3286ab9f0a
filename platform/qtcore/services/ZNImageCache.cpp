#include "platform/qtcore/services/ZNImageCache.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFData.h"
#include "platform/document/ZNDocImageReader.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/qtcore/ZNQtImageUtils.h"
#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/ZNImageCacheIndex.h"
#include "platform/qtcore/services/ZNImageCacheMgr.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtCore/QSaveFile>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr const char *kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT NOT NULL,"
    " level INTEGER NOT NULL,"
    " variant INTEGER NOT NULL,"
    " settings TEXT NOT NULL DEFAULT '',"
    " profile TEXT NOT NULL DEFAULT '',"
    " file TEXT NOT NULL,"  // relative to the cache's folder
    " bytes INTEGER NOT NULL DEFAULT 0,"
    " used INTEGER NOT NULL,"  // grows with every read and write: the least recently used go first
    " refs TEXT NOT NULL DEFAULT '',"  // "|user|user|" pins; empty when none
    " PRIMARY KEY (key, level, variant));"
    "CREATE INDEX IF NOT EXISTS entries_used ON entries (used);"
    // Earlier versions kept the images inside the database.
    "DROP TABLE IF EXISTS images;";

// Pending writes may hold this much when the manager sets no limit.
constexpr qint64 kDefaultPendingBytes = 64LL << 20;

constexpr int kNotCached = ZNExploreResult::kMissingItem;
constexpr const char *kWho = "ZNImageCache";

using ZNImageCacheIndex::isDamage;
using ZNImageCacheIndex::Statement;

bool fileIdentity(const QString &path, quint64 &inode, quint64 &device)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    inode = quint64(st.st_ino);
    device = quint64(st.st_dev);
    return true;
}

QString defaultFolder(const QString &databasePath)
{
    if (databasePath.isEmpty())
        return QString();
    const QFileInfo info(databasePath);
    return info.absoluteDir().filePath(info.completeBaseName());
}

// The cache's own files are upright sRGB JPEGs and PNGs: the plain image
// reader of the document library is enough, without the display reader's
// orientation and colour work.
int decodeCached(const QByteArray &bytes, QImage &out)
{
    CFDataRef data = CFDataCreateWithBytesNoCopy(nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                 CFIndex(bytes.size()), kCFAllocatorNull);
    ZNImageRef image = nullptr;
    const int rc = ZNImageFormatCreateImageFromData2(data, kZNImageFormatTypeUnknown, nullptr, &image, nullptr);
    CFRelease(data);
    if (rc != 0)
        return rc;
    const QImage decoded = ZNQtImageUtils::createQImageFromZNImage(image);
    ZNImageRelease(image);
    if (decoded.isNull())
        return ZNExploreResult::kCorruptImage;
    out = decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return 0;
}

QStringList splitRefs(const QString &refs)
{
    return refs.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

QString joinRefs(const QStringList &users)
{
    return users.isEmpty() ? QString() : QLatin1Char('|') + users.join(QLatin1Char('|')) + QLatin1Char('|');
}

} // namespace

ZNImageCache::ZNImageCache(const QString &databasePath, const QString &folder)
    : mDatabasePath(databasePath), mFolder(folder.isEmpty() ? defaultFolder(databasePath) : folder)
{
}

ZNImageCache::~ZNImageCache()
{
    close();
}

QString ZNImageCache::folder() const
{
    QMutexLocker lock(&mDbMutex);
    return mFolder;
}

bool ZNImageCache::isWritable()
{
    QMutexLocker lock(&mDbMutex);
    return withDatabase([](sqlite3 *) { return SQLITE_OK; }) == 0;
}

bool ZNImageCache::databaseReplacedLocked() const
{
    quint64 inode = 0;
    quint64 device = 0;
    if (!fileIdentity(mDatabasePath, inode, device))
        return true;
    return inode != mDbInode || device != mDbDevice;
}

int ZNImageCache::openLocked()
{
    if (mDb && !databaseReplacedLocked())
        return 0;
    closeLocked();
    sqlite3 *db = nullptr;
    const int rc = ZNImageCacheIndex::open(mDatabasePath, kSchema, kWho, &db);
    if (rc != 0)
        return rc;
    Statement s(db, "SELECT COALESCE(MAX(used), 0) FROM entries");
    if (s.rc == SQLITE_OK && sqlite3_step(s.stmt) == SQLITE_ROW)
        mUseCounter = std::max(mUseCounter, qint64(sqlite3_column_int64(s.stmt, 0)));
    mDb = db;
    fileIdentity(mDatabasePath, mDbInode, mDbDevice);
    return 0;
}

void ZNImageCache::closeLocked()
{
    if (mDb)
        sqlite3_close_v2(mDb);
    mDb = nullptr;
}

// 0, 1002 when the index cannot be opened, or the SQLite code of the
// failed step. A damaged index is replaced and the step tried once more.
template <typename Step>
int ZNImageCache::withDatabase(Step step)
{
    int rc = SQLITE_CORRUPT;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (openLocked() != 0)
            return ZNExploreResult::kCannotOpen;
        rc = step(mDb);
        if (!isDamage(rc))
            return rc == SQLITE_OK ? 0 : rc;
        closeLocked();
        ZNImageCacheIndex::moveAside(mDatabasePath, kWho);
    }
    return rc;
}

qint64 ZNImageCache::nextUseLocked()
{
    return ++mUseCounter;
}

QString ZNImageCache::filePathFor(const QString &key, int level, int variant, bool png) const
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(hash.left(2)) + QLatin1Char('/') + QString::fromLatin1(hash.mid(2, 2))
           + QLatin1Char('/') + QString::fromLatin1(hash) + QLatin1Char('-') + QString::number(level)
           + QLatin1Char('-') + QString::number(variant) + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

bool ZNImageCache::writeFile(const QString &path, const QByteArray &bytes)
{
    WriteHook hook;
    {
        QMutexLocker lock(&mDbMutex);
        hook = mWriteHook;
    }
    if (hook)
        return hook(path, bytes);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Through a temporary file: a reader never sees half an image.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

int ZNImageCache::readCopy(const QString &key, int level, int variant, QImage &out, Info *outInfo)
{
    if (key.isEmpty() || mDatabasePath.isEmpty())
        return key.isEmpty() ? ZNExploreResult::kNoObject : kNotCached;
    {
        // A write still waiting is the newest image of the key.
        std::lock_guard<std::mutex> lock(mQueueMutex);
        for (auto it = mPending.rbegin(); it != mPending.rend(); ++it)
            if (it->key == key && it->level == level && it->variant == variant) {
                out = it->image;
                if (outInfo)
                    *outInfo = it->info;
                return 0;
            }
    }
    const QByteArray keyText = key.toUtf8();
    QString relative;
    Info info;
    QString folder;
    {
        QMutexLocker lock(&mDbMutex);
        folder = mFolder;
        const int rc = withDatabase([&](sqlite3 *db) {
            relative.clear();
            Statement s(db, "SELECT file, settings, profile, rowid FROM entries WHERE key = ?1 AND level = ?2 "
                            "AND variant = ?3");
            int r = s.rc == SQLITE_OK ? s.bind(1, keyText) : s.rc;
            if (r == SQLITE_OK)
                r = sqlite3_bind_int(s.stmt, 2, level);
            if (r == SQLITE_OK)
                r = sqlite3_bind_int(s.stmt, 3, variant);
            if (r != SQLITE_OK)
                return r;
            r = sqlite3_step(s.stmt);
            if (r == SQLITE_DONE)
                return SQLITE_OK;
            if (r != SQLITE_ROW)
                return r;
            relative = s.text(0);
            info.settingsRef = s.text(1);
            info.profile = s.text(2);
            const sqlite3_int64 rowid = sqlite3_column_int64(s.stmt, 3);
            Statement touch(db, "UPDATE entries SET used = ?1 WHERE rowid = ?2");
            if (touch.rc == SQLITE_OK) {
                sqlite3_bind_int64(touch.stmt, 1, nextUseLocked());
                sqlite3_bind_int64(touch.stmt, 2, rowid);
                sqlite3_step(touch.stmt);  // a failed touch only ages the entry
            }
            return SQLITE_OK;
        });
        if (rc != 0 || relative.isEmpty())
            return kNotCached;
    }
    // The file is read and decoded outside the lock: other threads use the
    // index meanwhile.
    QFile file(QDir(folder).filePath(relative));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QImage image;
    if (bytes.isEmpty() || decodeCached(bytes, image) != 0) {
        // Deleted or damaged behind the index: a miss, and the row goes.
        remove(key, level, variant);
        return kNotCached;
    }
    out = image;
    if (outInfo)
        *outInfo = info;
    return 0;
}

bool ZNImageCache::entryExists(const QString &key, int level, int variant)
{
    if (key.isEmpty() || mDatabasePath.isEmpty())
        return false;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        for (const Pending &p : mPending)
            if (p.key == key && p.level == level && p.variant == variant)
                return true;
    }
    const QByteArray keyText = key.toUtf8();
    QString relative;
    QString folder;
    {
        QMutexLocker lock(&mDbMutex);
        folder = mFolder;
        const int rc = withDatabase([&](sqlite3 *db) {
            Statement s(db, "SELECT file FROM entries WHERE key = ?1 AND level = ?2 AND variant = ?3");
            int r = s.rc == SQLITE_OK ? s.bind(1, keyText) : s.rc;
            if (r == SQLITE_OK)
                r = sqlite3_bind_int(s.stmt, 2, level);
            if (r == SQLITE_OK)
                r = sqlite3_bind_int(s.stmt, 3, variant);
            if (r == SQLITE_OK && (r = sqlite3_step(s.stmt)) == SQLITE_ROW) {
                relative = s.text(0);
                r = SQLITE_OK;
            }
            return r == SQLITE_DONE ? SQLITE_OK : r;
        });
        if (rc != 0 || relative.isEmpty())
            return false;
    }
    return QFileInfo::exists(QDir(folder).filePath(relative));
}

int ZNImageCache::store(const Pending &p)
{
    const bool png = p.image.hasAlphaChannel();
    QByteArray bytes;
    if (png) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!p.image.save(&buffer, "PNG"))
            bytes.clear();
    } else {
        ZNDocEncodeJPEG(p.image, kJpegQuality, bytes);
    }
    if (bytes.isEmpty())
        return ZNExploreResult::kWriteFailed;
    const QString relative = filePathFor(p.key, p.level, p.variant, png);
    const QString path = QDir(folder()).filePath(relative);
    if (!writeFile(path, bytes)) {
        writeError(ZNExploreResult::kWriteFailed);
        return ZNExploreResult::kWriteFailed;
    }
    const QByteArray keyText = p.key.toUtf8();
    const QByteArray fileText = relative.toUtf8();
    int rc;
    {
        QMutexLocker lock(&mDbMutex);
        rc = withDatabase([&](sqlite3 *db) {
            // The users' pins survive a new image of the entry.
            Statement s(db, "INSERT INTO entries (key, level, variant, settings, profile, file, bytes, used) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (key, level, variant) DO UPDATE SET "
                            "settings = excluded.settings, profile = excluded.profile, file = excluded.file, "
                            "bytes = excluded.bytes, used = excluded.used");
            int r = s.rc == SQLITE_OK ? s.bind(1, keyText) : s.rc;
            if (r == SQLITE_OK)
                r = sqlite3_bind_int(s.stmt, 2, p.level);
            if (r == SQLITE_OK)
                r = sqlite3_bind_int(s.stmt, 3, p.variant);
            if (r == SQLITE_OK)
                r = s.bind(4, p.info.settingsRef.toUtf8());
            if (r == SQLITE_OK)
                r = s.bind(5, p.info.profile.toUtf8());
            if (r == SQLITE_OK)
                r = s.bind(6, fileText);
            if (r == SQLITE_OK)
                r = sqlite3_bind_int64(s.stmt, 7, bytes.size());
            if (r == SQLITE_OK)
                r = sqlite3_bind_int64(s.stmt, 8, nextUseLocked());
            if (r == SQLITE_OK)
                r = sqlite3_step(s.stmt);
            return r == SQLITE_DONE ? SQLITE_OK : r;
        });
        if (rc == 0) {
            const int every = std::clamp(mMaxEntries / 64, 1, 16);
            if (++mWritesSinceEvict >= every) {
                mWritesSinceEvict = 0;
                evictLocked();
            }
        }
    }
    if (rc == ZNExploreResult::kCannotOpen)
        return rc;
    if (rc != 0) {
        ZNLogUTF8("ZNImageCache: cannot index an image in \"%s\": %s\n", mDatabasePath.toUtf8().constData(),
                  sqlite3_errstr(rc));
        QFile::remove(path);
        writeError(ZNExploreResult::kWriteFailed);
        return ZNExploreResult::kWriteFailed;
    }
    std::lock_guard<std::mutex> lock(mErrorMutex);
    mInErrorBurst = false;
    return 0;
}

void ZNImageCache::evictLocked()
{
    QStringList files;
    const QString folder = mFolder;
    withDatabase([&](sqlite3 *db) {
        files.clear();
        Statement s(db, "SELECT file FROM entries WHERE refs = '' ORDER BY used DESC LIMIT -1 OFFSET ?1");
        int r = s.rc == SQLITE_OK ? sqlite3_bind_int(s.stmt, 1, mMaxEntries) : s.rc;
        while (r == SQLITE_OK && (r = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            files.append(s.text(0));
            r = SQLITE_OK;
        }
        if (r != SQLITE_DONE && r != SQLITE_OK)
            return r;
        if (files.isEmpty())
            return SQLITE_OK;
        Statement d(db, "DELETE FROM entries WHERE rowid IN (SELECT rowid FROM entries WHERE refs = '' "
                        "ORDER BY used DESC LIMIT -1 OFFSET ?1)");
        r = d.rc == SQLITE_OK ? sqlite3_bind_int(d.stmt, 1, mMaxEntries) : d.rc;
        if (r == SQLITE_OK)
            r = sqlite3_step(d.stmt);
        return r == SQLITE_DONE ? SQLITE_OK : r;
    });
    for (const QString &file : std::as_const(files))
        QFile::remove(QDir(folder).filePath(file));
}

int ZNImageCache::write(const QString &key, int level, int variant, const QImage &image, const Info &info)
{
    if (key.isEmpty() || image.isNull())
        return ZNExploreResult::kNoObject;
    if (mDatabasePath.isEmpty())
        return 0;
    {
        // This image is newer than any still waiting for the entry; one
        // being written now is let finish first, so it cannot land after.
        std::unique_lock<std::mutex> lock(mQueueMutex);
        auto same = [&](const Pending &p) { return p.key == key && p.level == level && p.variant == variant; };
        mQueueChanged.wait(lock, [&] { return !mWriting || mPending.empty() || !same(mPending.front()); });
        for (auto it = mPending.begin(); it != mPending.end();) {
            if (same(*it) && !(mWriting && it == mPending.begin())) {
                mPendingBytes -= it->bytes;
                it = mPending.erase(it);
            } else {
                ++it;
            }
        }
    }
    return store(Pending{key, level, variant, image, info, image.sizeInBytes()});
}

int ZNImageCache::scheduleWrite(const QString &key, int level, int variant, const QImage &image, const Info &info)
{
    if (key.isEmpty() || image.isNull())
        return ZNExploreResult::kNoObject;
    if (mDatabasePath.isEmpty())
        return 0;
    const uint64_t limitKiB = ZNImageCacheMgr::sharedInstance()->memoryLimit();
    const qint64 limit = limitKiB ? qint64(limitKiB) * 1024 : kDefaultPendingBytes;
    std::lock_guard<std::mutex> lock(mQueueMutex);
    if (!mWriter.joinable()) {
        mStopWriter = false;
        mWriter = std::thread([this] { writerLoop(); });
    }
    const qint64 bytes = image.sizeInBytes();
    // A worker never waits for the disk: past the limit the oldest waiting
    // write goes, it is the least likely to be looked at again soon.
    // The one being written is on its way already; dropping it saves
    // nothing.
    const size_t firstWaiting = mWriting ? 1 : 0;
    while (mPending.size() > firstWaiting && mPendingBytes + bytes > limit) {
        mPendingBytes -= mPending[firstWaiting].bytes;
        mPending.erase(mPending.begin() + qsizetype(firstWaiting));
        ++mDropped;
    }
    mPending.push_back(Pending{key, level, variant, image, info, bytes});
    mPendingBytes += bytes;
    mQueueChanged.notify_all();
    return 0;
}

void ZNImageCache::writerLoop()
{
    std::unique_lock<std::mutex> lock(mQueueMutex);
    for (;;) {
        mQueueChanged.wait(lock, [this] { return mStopWriter || !mPending.empty(); });
        if (mPending.empty())
            break;  // stopping, and everything is written
        // The entry stays visible to readers until it is in the index.
        const Pending next = mPending.front();
        mWriting = true;
        lock.unlock();
        store(next);
        lock.lock();
        mWriting = false;
        if (!mPending.empty() && mPending.front().key == next.key && mPending.front().level == next.level
            && mPending.front().variant == next.variant && mPending.front().image.cacheKey() == next.image.cacheKey()) {
            mPendingBytes -= mPending.front().bytes;
            mPending.pop_front();
        }
        mQueueChanged.notify_all();
    }
}

void ZNImageCache::flush()
{
    std::unique_lock<std::mutex> lock(mQueueMutex);
    if (!mWriter.joinable())
        return;
    mQueueChanged.wait(lock, [this] { return mPending.empty() && !mWriting; });
}

int ZNImageCache::droppedWrites() const
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mDropped;
}

void ZNImageCache::stopWriter()
{
    std::thread writer;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mStopWriter = true;
        mQueueChanged.notify_all();
        writer = std::move(mWriter);
    }
    if (writer.joinable())
        writer.join();
}

void ZNImageCache::close()
{
    stopWriter();
    QMutexLocker lock(&mDbMutex);
    closeLocked();
}

int ZNImageCache::remove(const QString &key, int level, int variant)
{
    if (key.isEmpty())
        return ZNExploreResult::kNoObject;
    if (mDatabasePath.isEmpty())
        return 0;
    auto matches = [&](int l, int v) { return (level < 0 || l == level) && (variant < 0 || v == variant); };
    {
        std::unique_lock<std::mutex> lock(mQueueMutex);
        // An image of the key being written now would land after the
        // removal: it is waited for.
        mQueueChanged.wait(lock, [&] {
            return !mWriting || mPending.empty() || mPending.front().key != key
                   || !matches(mPending.front().level, mPending.front().variant);
        });
        for (auto it = mPending.begin(); it != mPending.end();) {
            if (it->key == key && matches(it->level, it->variant) && !(mWriting && it == mPending.begin())) {
                mPendingBytes -= it->bytes;
                it = mPending.erase(it);
            } else {
                ++it;
            }
        }
    }
    const QByteArray keyText = key.toUtf8();
    QStringList files;
    QString folder;
    int rc;
    {
        QMutexLocker lock(&mDbMutex);
        folder = mFolder;
        rc = withDatabase([&](sqlite3 *db) {
            files.clear();
            Statement s(db, "SELECT file FROM entries WHERE key = ?1 AND (?2 < 0 OR level = ?2) "
                            "AND (?3 < 0 OR variant = ?3)");
            int r = s.rc == SQLITE_OK ? s.bind(1, keyText) : s.rc;
            if (r == SQLITE_OK)
                r = sqlite3_bind_int(s.stmt, 2, level);
            if (r == SQLITE_OK)
                r = sqlite3_bind_int(s.stmt, 3, variant);
            while (r == SQLITE_OK && (r = sqlite3_step(s.stmt)) == SQLITE_ROW) {
                files.append(s.text(0));
                r = SQLITE_OK;
            }
            if (r != SQLITE_DONE)
                return r;
            Statement d(db, "DELETE FROM entries WHERE key = ?1 AND (?2 < 0 OR level = ?2) "
                            "AND (?3 < 0 OR variant = ?3)");
            r = d.rc == SQLITE_OK ? d.bind(1, keyText) : d.rc;
            if (r == SQLITE_OK)
                r = sqlite3_bind_int(d.stmt, 2, level);
            if (r == SQLITE_OK)
                r = sqlite3_bind_int(d.stmt, 3, variant);
            if (r == SQLITE_OK)
                r = sqlite3_step(d.stmt);
            return r == SQLITE_DONE ? SQLITE_OK : r;
        });
    }
    for (const QString &file : std::as_const(files))
        QFile::remove(QDir(folder).filePath(file));
    if (rc == ZNExploreResult::kCannotOpen)
        return rc;
    return rc == 0 ? 0 : ZNExploreResult::kWriteFailed;
}

int ZNImageCache::editUserRefs(const QString &key, const char *select, const std::function<void(QStringList &)> &edit,
                               bool missingIsError)
{
    flush();
    const QByteArray keyText = key.toUtf8();
    QMutexLocker lock(&mDbMutex);
    const int rc = withDatabase([&](sqlite3 *db) {
        Statement s(db, select);
        int r = s.rc == SQLITE_OK ? s.bind(1, keyText) : s.rc;
        QList<QPair<sqlite3_int64, QString>> rows;
        while (r == SQLITE_OK && (r = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            rows.append({sqlite3_column_int64(s.stmt, 0), s.text(1)});
            r = SQLITE_OK;
        }
        if (r != SQLITE_DONE)
            return r;
        if (rows.isEmpty() && missingIsError)
            return SQLITE_NOTFOUND;
        for (const auto &row : std::as_const(rows)) {
            QStringList users = splitRefs(row.second);
            const QStringList before = users;
            edit(users);
            if (users == before)
                continue;
            Statement u(db, "UPDATE entries SET refs = ?1 WHERE rowid = ?2");
            r = u.rc == SQLITE_OK ? u.bind(1, joinRefs(users).toUtf8()) : u.rc;
            if (r == SQLITE_OK)
                r = sqlite3_bind_int64(u.stmt, 2, row.first);
            if (r == SQLITE_OK && (r = sqlite3_step(u.stmt)) != SQLITE_DONE)
                return r;
        }
        return SQLITE_OK;
    });
    if (rc == SQLITE_NOTFOUND)
        return kNotCached;
    if (rc == ZNExploreResult::kCannotOpen)
        return rc;
    return rc == 0 ? 0 : ZNExploreResult::kWriteFailed;
}

int ZNImageCache::addUserRef(const QString &key, const QString &userId)
{
    if (key.isEmpty() || userId.isEmpty() || userId.contains(QLatin1Char('|')) || userId == QLatin1String("*"))
        return ZNExploreResult::kBadArgument;
    return editUserRefs(key, "SELECT rowid, refs FROM entries WHERE key = ?1", [&](QStringList &users) {
        if (!users.contains(userId))
            users.append(userId);
    }, true);
}

int ZNImageCache::removeUserRefs(const QString &key, const QString &userId)
{
    if (key.isEmpty() || userId.isEmpty())
        return ZNExploreResult::kBadArgument;
    return editUserRefs(key, "SELECT rowid, refs FROM entries WHERE key = ?1 AND refs != ''", [&](QStringList &users) {
        if (userId == QLatin1String("*"))
            users.clear();
        else
            users.removeAll(userId);
    }, false);
}

int ZNImageCache::purge(ZNProgressRef progress)
{
    flush();
    QMutexLocker lock(&mDbMutex);
    QList<QPair<sqlite3_int64, QString>> rows;
    int rc = withDatabase([&](sqlite3 *db) {
        rows.clear();
        Statement s(db, "SELECT rowid, file FROM entries");
        int r = s.rc;
        while (r == SQLITE_OK && (r = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            rows.append({sqlite3_column_int64(s.stmt, 0), s.text(1)});
            r = SQLITE_OK;
        }
        return r == SQLITE_DONE ? SQLITE_OK : r;
    });
    if (rc != 0)
        return rc == ZNExploreResult::kCannotOpen ? rc : ZNExploreResult::kWriteFailed;
    QStringList files;
    for (const auto &row : std::as_const(rows))
        files.append(row.second);
    sqlite3_exec(mDb, "BEGIN", nullptr, nullptr, nullptr);
    Statement d(mDb, "DELETE FROM entries WHERE rowid = ?1");
    int result = ZNImageCacheIndex::purgeFiles(mFolder, files, progress, [&](int i) {
        sqlite3_reset(d.stmt);
        sqlite3_bind_int64(d.stmt, 1, rows[i].first);
        sqlite3_step(d.stmt);
    });
    if (sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK && result == 0)
        result = ZNExploreResult::kWriteFailed;
    return result;
}

int ZNImageCache::moveLocation(const QString &databasePath, const QString &folder, ZNProgressRef progress)
{
    if (databasePath.isEmpty())
        return ZNExploreResult::kNoObject;
    stopWriter();
    QMutexLocker lock(&mDbMutex);
    const QString newFolder = folder.isEmpty() ? defaultFolder(databasePath) : folder;
    if (!QDir().mkpath(newFolder) || !QDir().mkpath(QFileInfo(databasePath).absolutePath()))
        return ZNExploreResult::kCannotOpen;
    QStringList files;
    withDatabase([&](sqlite3 *db) {
        files.clear();
        Statement s(db, "SELECT file FROM entries");
        int r = s.rc;
        while (r == SQLITE_OK && (r = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            files.append(s.text(0));
            r = SQLITE_OK;
        }
        return r == SQLITE_DONE ? SQLITE_OK : r;
    });
    if (mDb)
        sqlite3_exec(mDb, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    closeLocked();
    if (progress)
        ZNProgressDoProgressBeginStage(progress, 0, QStringLiteral("Moving"), int(files.size()) + 1);
    // The index first: without it the images are of no use.
    QFile::remove(databasePath);
    if (!QFile::rename(mDatabasePath, databasePath)) {
        if (!QFile::copy(mDatabasePath, databasePath))
            return ZNExploreResult::kCannotOpen;
        QFile::remove(mDatabasePath);
    }
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(mDatabasePath + QLatin1String(suffix));
    int result = 0;
    const QString oldFolder = mFolder;
    for (int i = 0; i < files.size(); ++i) {
        const QString from = QDir(oldFolder).filePath(files[i]);
        const QString to = QDir(newFolder).filePath(files[i]);
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::remove(to);
        if (!QFile::rename(from, to) && QFile::copy(from, to))
            QFile::remove(from);
        if (progress) {
            ZNProgressDoProgressUpdateStage(progress, i + 1);
            // A cancel leaves the rest behind: those entries read as misses.
            if (ZNProgressGetCancel(progress)) {
                result = ZNExploreResult::kCancelled;
                break;
            }
        }
    }
    if (result == 0 && oldFolder != newFolder)
        QDir(oldFolder).removeRecursively();
    mDatabasePath = databasePath;
    mFolder = newFolder;
    if (progress)
        ZNProgressDoProgressEndStage(progress);
    return result;
}

void ZNImageCache::setMaxEntries(int maxEntries)
{
    QMutexLocker lock(&mDbMutex);
    mMaxEntries = std::max(1, maxEntries);
    evictLocked();
}

int ZNImageCache::entryCount()
{
    flush();
    int count = 0;
    QMutexLocker lock(&mDbMutex);
    withDatabase([&](sqlite3 *db) {
        Statement s(db, "SELECT COUNT(*) FROM entries");
        int r = s.rc == SQLITE_OK ? sqlite3_step(s.stmt) : s.rc;
        if (r == SQLITE_ROW)
            count = sqlite3_column_int(s.stmt, 0);
        return r == SQLITE_ROW ? SQLITE_OK : r;
    });
    return count;
}

void ZNImageCache::setWriteHook(WriteHook hook)
{
    QMutexLocker lock(&mDbMutex);
    mWriteHook = std::move(hook);
}

void ZNImageCache::setWriteErrorHandler(WriteErrorHandler handler)
{
    std::lock_guard<std::mutex> lock(mErrorMutex);
    mErrorHandler = std::move(handler);
}

void ZNImageCache::writeError(int code)
{
    WriteErrorHandler handler;
    {
        std::lock_guard<std::mutex> lock(mErrorMutex);
        if (mInErrorBurst)
            return;
        mInErrorBurst = true;
        handler = mErrorHandler;
    }
    ZNLogUTF8("ZNImageCache: cannot write to \"%s\" (%d); images stay in memory until writes succeed again\n",
              mDatabasePath.toUtf8().constData(), code);
    if (handler)
        handler(code);
}
