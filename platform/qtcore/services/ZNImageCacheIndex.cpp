#include "platform/qtcore/services/ZNImageCacheIndex.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/ZNExploreResults.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>

#include <sqlite3.h>

#include <cstring>

namespace ZNImageCacheIndex {

namespace {

// Several writers (threads, processes) wait for each other this long.
constexpr int kBusyTimeoutMs = 5000;

// Serialises the replacement of damaged files, so that two connections
// finding the same damage replace it once.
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

} // namespace

bool isDamage(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

void moveAside(const QString &path, const char *who)
{
    QMutexLocker lock(&gRecoveryMutex);
    if (isHealthy(path))
        return;
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        QFile::remove(path);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    ZNLogUTF8("%s: the damaged index \"%s\" was moved aside; a new one is made\n", who, path.toUtf8().constData());
}

int open(const QString &path, const char *schema, const char *who, sqlite3 **outDb)
{
    *outDb = nullptr;
    if (path.isEmpty())
        return ZNExploreResult::kCannotOpen;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3 *db = nullptr;
        int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            // While another connection sets a new database up, switching the
            // journal mode can be refused at once rather than after the busy
            // timeout; such a refusal is waited out like any other.
            QElapsedTimer waited;
            waited.start();
            do {
                rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
                if (rc == SQLITE_OK)
                    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
                if (rc == SQLITE_OK)
                    rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                QThread::msleep(5);
            } while (waited.elapsed() < kBusyTimeoutMs);
        }
        if (rc == SQLITE_OK) {
            *outDb = db;
            return 0;
        }
        const QByteArray message = db ? QByteArray(sqlite3_errmsg(db)) : QByteArray("out of memory");
        sqlite3_close_v2(db);
        if (attempt == 0 && isDamage(rc)) {
            moveAside(path, who);
            continue;
        }
        ZNLogUTF8("%s: cannot open \"%s\": %s\n", who, path.toUtf8().constData(), message.constData());
        break;
    }
    return ZNExploreResult::kCannotOpen;
}

Statement::Statement(sqlite3 *db, const char *sql)
{
    rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
}

Statement::~Statement()
{
    sqlite3_finalize(stmt);
}

int Statement::bind(int index, const QByteArray &text)
{
    return sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

int Statement::bind(int index, qint64 value)
{
    return sqlite3_bind_int64(stmt, index, value);
}

QString Statement::text(int column) const
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

int purgeFiles(const QString &folder, const QStringList &files, ZNProgressRef progress,
               const std::function<void(int)> &removeRow)
{
    if (progress)
        ZNProgressDoProgressBeginStage(progress, 0, QStringLiteral("Purging"), int(files.size()));
    int result = 0;
    const QDir dir(folder);
    for (int i = 0; i < files.size(); ++i) {
        if (progress && ZNProgressGetCancel(progress)) {
            result = ZNExploreResult::kCancelled;
            break;
        }
        QFile::remove(dir.filePath(files[i]));
        removeRow(i);
        if (progress)
            ZNProgressDoProgressUpdateStage(progress, i + 1);
    }
    if (progress)
        ZNProgressDoProgressEndStage(progress);
    return result;
}

} // namespace ZNImageCacheIndex
