#include "platform/qtcore/services/ZNImageCacheCollection.h"

#include "platform/core/ZNLog.h"
#include "platform/document/ZNDocImageReader.h"
#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>

#include <sqlite3.h>

#include <cstring>

namespace {

// Writes between two prunings of the oldest entries.
constexpr int kPruneEvery = 64;

constexpr const char *kSchema =
    "CREATE TABLE IF NOT EXISTS images ("
    " kind INTEGER NOT NULL,"
    " key TEXT NOT NULL,"
    " format TEXT NOT NULL,"
    " data BLOB NOT NULL,"
    " stored INTEGER NOT NULL,"  // ms since the epoch, for pruning the oldest
    " PRIMARY KEY (kind, key))";

// Several writers (threads, collections, processes) wait for each other
// this long before a write gives up.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kJpegQuality = 90;

bool isDamage(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// Serialises the replacement of damaged files between the collections of
// this process, so that two of them finding the same damage replace it
// once.
QMutex gRecoveryMutex;

bool isHealthy(const QString &path)
{
    if (!QFile::exists(path))
        return true;
    sqlite3 *db = nullptr;
    bool healthy = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW) {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            healthy = text && std::strcmp(text, "ok") == 0;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return healthy;
}

// The cache can always be rebuilt, so a damaged file is not repaired: it
// is kept beside the new one (for a bug report) and replaced.
void moveAside(const QString &path)
{
    QMutexLocker lock(&gRecoveryMutex);
    // Another collection on the same file may have replaced it already.
    if (isHealthy(path))
        return;
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        QFile::remove(path);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    ZNLogUTF8("ZNImageCacheCollection: the damaged database \"%s\" was moved aside; a new one is made\n",
              path.toUtf8().constData());
}

struct Statement {
    Statement(sqlite3 *db, const char *sql) { rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    sqlite3_stmt *stmt = nullptr;
    int rc = SQLITE_OK;
};

int bindKey(sqlite3_stmt *stmt, int kind, const QByteArray &key)
{
    int rc = sqlite3_bind_int(stmt, 1, kind);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(stmt, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    return rc;
}

} // namespace

ZNImageCacheCollection *ZNImageCacheCollection::createFastCacheCollection(const ZNImageCacheParams *params, int kind)
{
    const QString path = params ? params->databasePath().path() : QString();
    return new ZNImageCacheCollection(path, kind);
}

QString ZNImageCacheCollection::makeCacheKey(const QString &path, const QSize &size)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return QString();
    return info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|')
           + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|')
           + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

ZNImageCacheCollection::ZNImageCacheCollection(const QString &databasePath, int kind)
    : mDatabasePath(databasePath), mKind(kind)
{
}

ZNImageCacheCollection::~ZNImageCacheCollection()
{
    QMutexLocker lock(&mMutex);
    closeLocked();
}

int ZNImageCacheCollection::openLocked() const
{
    if (mDb)
        return 0;
    if (mDatabasePath.isEmpty())
        return ZNExploreResult::kCannotOpen;
    QDir().mkpath(QFileInfo(mDatabasePath).absolutePath());
    const QByteArray name = QFile::encodeName(mDatabasePath);
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3 *db = nullptr;
        int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            // WAL lets readers go on while another connection writes.
            // While another connection sets a new database up, switching
            // the journal mode can be refused at once rather than after the
            // busy timeout; such a refusal is waited out like any other.
            QElapsedTimer waited;
            waited.start();
            do {
                rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
                if (rc == SQLITE_OK)
                    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
                if (rc == SQLITE_OK)
                    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                QThread::msleep(5);
            } while (waited.elapsed() < kBusyTimeoutMs);
        }
        if (rc == SQLITE_OK) {
            mDb = db;
            return 0;
        }
        const QByteArray message = db ? QByteArray(sqlite3_errmsg(db)) : QByteArray("out of memory");
        sqlite3_close_v2(db);
        if (attempt == 0 && isDamage(rc)) {
            moveAside(mDatabasePath);
            continue;
        }
        ZNLogUTF8("ZNImageCacheCollection: cannot open \"%s\": %s\n", mDatabasePath.toUtf8().constData(),
                  message.constData());
        break;
    }
    return ZNExploreResult::kCannotOpen;
}

void ZNImageCacheCollection::closeLocked() const
{
    if (mDb)
        sqlite3_close_v2(mDb);
    mDb = nullptr;
}

// Returns 0, 1002 when the database cannot be opened, or the SQLite code of
// the failed step.
template <typename Step>
int ZNImageCacheCollection::withDatabase(Step step) const
{
    int rc = SQLITE_CORRUPT;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (openLocked() != 0)
            return ZNExploreResult::kCannotOpen;
        rc = step(mDb);
        if (!isDamage(rc))
            return rc == SQLITE_OK ? 0 : rc;
        closeLocked();
        moveAside(mDatabasePath);
    }
    return rc;
}

bool ZNImageCacheCollection::read(const QString &cacheKey, QImage &out) const
{
    if (cacheKey.isEmpty() || !isStoring())
        return false;
    const QByteArray key = cacheKey.toUtf8();
    QByteArray blob;
    int rc;
    {
        QMutexLocker lock(&mMutex);
        rc = withDatabase([&](sqlite3 *db) {
            blob.clear();
            Statement s(db, "SELECT data FROM images WHERE kind = ?1 AND key = ?2");
            int r = s.rc == SQLITE_OK ? bindKey(s.stmt, mKind, key) : s.rc;
            if (r == SQLITE_OK) {
                r = sqlite3_step(s.stmt);
                if (r == SQLITE_ROW) {
                    blob = QByteArray(static_cast<const char *>(sqlite3_column_blob(s.stmt, 0)),
                                      sqlite3_column_bytes(s.stmt, 0));
                    r = SQLITE_OK;
                } else if (r == SQLITE_DONE) {
                    r = SQLITE_OK;
                }
            }
            return r;
        });
    }
    if (rc != 0 || blob.isEmpty())
        return false;
    // Decoding happens outside the lock: other threads may use the
    // database meanwhile.
    QImage image;
    if (ZNDocDecodeImageData(blob, QSize(), image) != 0)
        return false;  // a damaged entry: a miss, overwritten by the next write
    out = image;
    return true;
}

int ZNImageCacheCollection::write(const QString &cacheKey, const QImage &image)
{
    if (cacheKey.isEmpty() || image.isNull())
        return ZNExploreResult::kNoObject;
    if (!isStoring())
        return 0;
    QByteArray data;
    const char *format;
    if (image.hasAlphaChannel()) {
        format = "png";
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            data.clear();
    } else {
        format = "jpeg";
        ZNDocEncodeJPEG(image, kJpegQuality, data);
    }
    if (data.isEmpty())
        return ZNExploreResult::kWriteFailed;
    const QByteArray key = cacheKey.toUtf8();
    QMutexLocker lock(&mMutex);
    const int rc = withDatabase([&](sqlite3 *db) {
        Statement s(db, "INSERT OR REPLACE INTO images (kind, key, format, data, stored) VALUES (?1, ?2, ?3, ?4, ?5)");
        int r = s.rc == SQLITE_OK ? bindKey(s.stmt, mKind, key) : s.rc;
        if (r == SQLITE_OK)
            r = sqlite3_bind_text(s.stmt, 3, format, -1, SQLITE_STATIC);
        if (r == SQLITE_OK)
            r = sqlite3_bind_blob(s.stmt, 4, data.constData(), int(data.size()), SQLITE_STATIC);
        if (r == SQLITE_OK)
            r = sqlite3_bind_int64(s.stmt, 5, QDateTime::currentMSecsSinceEpoch());
        if (r == SQLITE_OK)
            r = sqlite3_step(s.stmt);
        return r == SQLITE_DONE ? SQLITE_OK : r;
    });
    if (rc == ZNExploreResult::kCannotOpen)
        return rc;
    if (rc != 0) {
        ZNLogUTF8("ZNImageCacheCollection: cannot store an image in \"%s\": %s\n", mDatabasePath.toUtf8().constData(),
                  sqlite3_errstr(rc));
        return ZNExploreResult::kWriteFailed;
    }
    // Every edited photo leaves its old entry behind: the oldest go now and
    // then, so the file stays bounded.
    if (++mWritesSincePrune >= kPruneEvery) {
        mWritesSincePrune = 0;
        pruneLocked();
    }
    return 0;
}

void ZNImageCacheCollection::pruneLocked()
{
    withDatabase([&](sqlite3 *db) {
        Statement s(db, "DELETE FROM images WHERE kind = ?1 AND rowid IN (SELECT rowid FROM images WHERE kind = ?1 "
                        "ORDER BY stored DESC LIMIT -1 OFFSET ?2)");
        int r = s.rc == SQLITE_OK ? sqlite3_bind_int(s.stmt, 1, mKind) : s.rc;
        if (r == SQLITE_OK)
            r = sqlite3_bind_int(s.stmt, 2, kMaxEntries);
        if (r == SQLITE_OK)
            r = sqlite3_step(s.stmt);
        return r == SQLITE_DONE ? SQLITE_OK : r;
    });
}

int ZNImageCacheCollection::remove(const QString &cacheKey)
{
    if (cacheKey.isEmpty())
        return ZNExploreResult::kNoObject;
    if (!isStoring())
        return 0;
    const QByteArray key = cacheKey.toUtf8();
    QMutexLocker lock(&mMutex);
    const int rc = withDatabase([&](sqlite3 *db) {
        Statement s(db, "DELETE FROM images WHERE kind = ?1 AND key = ?2");
        int r = s.rc == SQLITE_OK ? bindKey(s.stmt, mKind, key) : s.rc;
        if (r == SQLITE_OK)
            r = sqlite3_step(s.stmt);
        return r == SQLITE_DONE ? SQLITE_OK : r;
    });
    if (rc == ZNExploreResult::kCannotOpen)
        return rc;
    return rc == 0 ? 0 : ZNExploreResult::kWriteFailed;
}
