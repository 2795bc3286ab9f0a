#include "platform/qtcore/services/explore/ZNExploreDatabase.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNExploreResults.h"

#include <QtCore/QFile>

#include <sqlite3.h>

namespace {

// Each step brings the schema from its index to the next version; a new
// file runs them all. Steps are never edited once released: a change to
// the schema is a new step.
const char *const kSchemaSteps[] = {
    // 0 -> 1: items, looked up by id, GUID, path and parent.
    "CREATE TABLE meta(name TEXT PRIMARY KEY NOT NULL, value TEXT);"
    "CREATE TABLE items("
    " id INTEGER PRIMARY KEY,"
    " type INTEGER NOT NULL,"
    " guid TEXT NOT NULL UNIQUE,"
    " parent_id INTEGER,"
    " path TEXT,"
    " name TEXT NOT NULL DEFAULT '',"
    " catalog_id INTEGER,"
    " flags INTEGER NOT NULL DEFAULT 0,"
    " file_size INTEGER NOT NULL DEFAULT -1,"
    " file_modified INTEGER,"
    " metadata_state INTEGER NOT NULL DEFAULT 0,"
    " metadata TEXT,"
    " attributes TEXT,"
    " child_order INTEGER,"
    " created INTEGER NOT NULL,"
    " modified INTEGER NOT NULL);"
    // Files and folders have one item per path; versions share their
    // photo's path.
    "CREATE UNIQUE INDEX items_path ON items(path) WHERE type IN (1, 2, 4, 7);"
    "CREATE INDEX items_parent ON items(parent_id);"
    "CREATE INDEX items_pending ON items(metadata_state) WHERE metadata_state = 0;",

    // 1 -> 2: search columns, keywords, album and stack members. The search
    // columns and keywords of photos already catalogued come from their
    // stored metadata.
    "ALTER TABLE items ADD COLUMN rating INTEGER NOT NULL DEFAULT -1;"
    "ALTER TABLE items ADD COLUMN label TEXT;"
    "ALTER TABLE items ADD COLUMN user_flag INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE items ADD COLUMN capture_date TEXT;"
    "CREATE INDEX items_rating ON items(rating);"
    "CREATE INDEX items_capture ON items(capture_date);"
    "CREATE TABLE keywords(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE item_keywords("
    " item_id INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,"
    " keyword_id INTEGER NOT NULL REFERENCES keywords(id) ON DELETE CASCADE,"
    " PRIMARY KEY(item_id, keyword_id)) WITHOUT ROWID;"
    "CREATE INDEX item_keywords_keyword ON item_keywords(keyword_id);"
    "CREATE TABLE members("
    " container_id INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,"
    " item_id INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL,"
    " PRIMARY KEY(container_id, item_id)) WITHOUT ROWID;"
    "CREATE INDEX members_item ON members(item_id);"
    "UPDATE items SET"
    " rating = coalesce(json_extract(metadata, '$.rating'), -1),"
    " label = json_extract(metadata, '$.label'),"
    " user_flag = coalesce(json_extract(metadata, '$.userFlag'), 0),"
    " capture_date = json_extract(metadata, '$.captureDate')"
    " WHERE metadata IS NOT NULL AND json_valid(metadata);"
    "INSERT OR IGNORE INTO keywords(name)"
    " SELECT DISTINCT k.value FROM items, json_each(items.metadata, '$.keywords') AS k"
    " WHERE items.metadata IS NOT NULL AND json_valid(items.metadata);"
    "INSERT OR IGNORE INTO item_keywords(item_id, keyword_id)"
    " SELECT items.id, keywords.id FROM items, json_each(items.metadata, '$.keywords') AS k"
    " JOIN keywords ON keywords.name = k.value"
    " WHERE items.metadata IS NOT NULL AND json_valid(items.metadata);",
};

bool isDamage(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

const int ZNExploreDatabase::kSchemaVersion = int(sizeof(kSchemaSteps) / sizeof(kSchemaSteps[0]));

ZNExploreDatabase::ZNExploreDatabase() = default;

ZNExploreDatabase::~ZNExploreDatabase()
{
    close();
}

int ZNExploreDatabase::open(const QString &file, bool fullCheck, int targetVersion)
{
    close();
    mFile = file;
    const QByteArray name = QFile::encodeName(file);
    const int opened = sqlite3_open_v2(name.constData(), &mDb,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        const int code = isDamage(opened) ? ZNExploreResult::kCatalogDamaged : ZNExploreResult::kCannotOpen;
        close();
        return code;
    }
    sqlite3_extended_result_codes(mDb, 1);
    sqlite3_busy_timeout(mDb, 5000);

    // The first read of the file tells whether it is a database at all.
    int version = -1;
    {
        Statement statement(*this, "PRAGMA user_version");
        if (statement.next())
            version = statement.integer(0);
    }
    if (version < 0) {
        const int code = sqlite3_errcode(mDb);
        const int result = isDamage(code) ? ZNExploreResult::kCatalogDamaged : ZNExploreResult::kCannotOpen;
        close();
        return result;
    }
    if (version > kSchemaVersion) {
        close();
        return ZNExploreResult::kCatalogTooNew;
    }
    if (fullCheck) {
        Statement check(*this, "PRAGMA quick_check");
        const bool sound = check.next() && check.text(0) == QLatin1String("ok");
        if (!sound) {
            close();
            return ZNExploreResult::kCatalogDamaged;
        }
    }

    // The program is the catalog's only user (one instance runs at a time):
    // holding the file lock for the whole session spares two system calls
    // per statement.
    int result = execute("PRAGMA locking_mode = EXCLUSIVE");
    if (result == 0)
        result = execute("PRAGMA journal_mode = WAL");
    if (result == 0)
        result = execute("PRAGMA synchronous = NORMAL");
    if (result == 0)
        result = execute("PRAGMA foreign_keys = ON");
    if (result == 0 && version < targetVersion)
        result = migrate(version, targetVersion);
    if (result != 0) {
        close();
        return result == ZNExploreResult::kCatalogDamaged ? result : ZNExploreResult::kCannotOpen;
    }
    mOpenedVersion = version;
    return 0;
}

int ZNExploreDatabase::migrate(int fromVersion, int toVersion)
{
    Transaction transaction(*this);
    if (!transaction.isActive())
        return errorCode();
    for (int step = fromVersion; step < toVersion; ++step) {
        const int result = execute(kSchemaSteps[step]);
        if (result != 0) {
            ZNLogWithParams(0, "ZNExploreDatabase", result, "schema step %d failed: %s", step + 1,
                            errorMessage().toUtf8().constData());
            return result;
        }
    }
    // PRAGMA takes no bound parameters; the version is a number we made.
    const QByteArray pragma = "PRAGMA user_version = " + QByteArray::number(toVersion);
    const int result = sqlite3_exec(mDb, pragma.constData(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : errorCode();
    if (result != 0)
        return result;
    return transaction.commit();
}

void ZNExploreDatabase::finalizeStatements()
{
    for (auto &entry : mStatements)
        sqlite3_finalize(entry.second.stmt);
    mStatements.clear();
}

void ZNExploreDatabase::close()
{
    finalizeStatements();
    mTransactionDepth = 0;
    if (mDb) {
        sqlite3_close_v2(mDb);
        mDb = nullptr;
    }
    mOpenedVersion = 0;
}

int ZNExploreDatabase::backupTo(const QString &file)
{
    if (!mDb)
        return ZNExploreResult::kCannotOpen;
    sqlite3 *target = nullptr;
    const QByteArray name = QFile::encodeName(file);
    if (sqlite3_open_v2(name.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(target);
        return ZNExploreResult::kCannotOpen;
    }
    int result = ZNExploreResult::kCannotOpen;
    if (sqlite3_backup *backup = sqlite3_backup_init(target, "main", mDb, "main")) {
        const int stepped = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (stepped == SQLITE_DONE)
            result = 0;
    }
    sqlite3_close_v2(target);
    return result;
}

int ZNExploreDatabase::checkFile(const QString &file)
{
    if (!QFile::exists(file))
        return ZNExploreResult::kCatalogDamaged;
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(file);
    bool sound = false;
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(stmt, 0);
            sound = text && QByteArray(reinterpret_cast<const char *>(text)) == "ok";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return sound ? 0 : ZNExploreResult::kCatalogDamaged;
}

int ZNExploreDatabase::errorCode() const
{
    if (!mDb)
        return ZNExploreResult::kCannotOpen;
    return isDamage(sqlite3_extended_errcode(mDb)) ? ZNExploreResult::kCatalogDamaged : ZNExploreResult::kWriteFailed;
}

QString ZNExploreDatabase::errorMessage() const
{
    return mDb ? QString::fromUtf8(sqlite3_errmsg(mDb)) : QStringLiteral("not open");
}

qint64 ZNExploreDatabase::lastInsertId() const
{
    return mDb ? sqlite3_last_insert_rowid(mDb) : 0;
}

int ZNExploreDatabase::changes() const
{
    return mDb ? sqlite3_changes(mDb) : 0;
}

int ZNExploreDatabase::execute(const char *sql)
{
    if (!mDb)
        return ZNExploreResult::kCannotOpen;
    return sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : errorCode();
}

sqlite3_stmt *ZNExploreDatabase::acquire(const char *sql, bool &cached)
{
    cached = false;
    if (!mDb)
        return nullptr;
    CachedStatement &entry = mStatements[sql];
    if (!entry.stmt) {
        if (sqlite3_prepare_v3(mDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &entry.stmt, nullptr) != SQLITE_OK) {
            ZNLogWithParams(0, "ZNExploreDatabase", errorCode(), "cannot prepare: %s", sqlite3_errmsg(mDb));
            mStatements.erase(sql);
            return nullptr;
        }
    }
    if (!entry.busy) {
        entry.busy = true;
        cached = true;
        return entry.stmt;
    }
    // The same text is already running further up the stack: use a
    // statement of its own.
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return nullptr;
    return stmt;
}

void ZNExploreDatabase::releaseStatement(sqlite3_stmt *stmt, bool cached)
{
    if (!stmt)
        return;
    if (!cached) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (auto &entry : mStatements) {
        if (entry.second.stmt == stmt) {
            entry.second.busy = false;
            break;
        }
    }
}

ZNExploreDatabase::Statement::Statement(ZNExploreDatabase &db, const char *sql) : mDb(db)
{
    mStmt = db.acquire(sql, mCached);
    mFailed = mStmt == nullptr;
}

ZNExploreDatabase::Statement::~Statement()
{
    mDb.releaseStatement(mStmt, mCached);
}

ZNExploreDatabase::Statement &ZNExploreDatabase::Statement::bind(int index, qint64 value)
{
    if (mStmt)
        sqlite3_bind_int64(mStmt, index, value);
    return *this;
}

ZNExploreDatabase::Statement &ZNExploreDatabase::Statement::bind(int index, double value)
{
    if (mStmt)
        sqlite3_bind_double(mStmt, index, value);
    return *this;
}

ZNExploreDatabase::Statement &ZNExploreDatabase::Statement::bind(int index, const QString &value)
{
    if (!mStmt)
        return *this;
    if (value.isNull())
        return bindNull(index);
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(mStmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

ZNExploreDatabase::Statement &ZNExploreDatabase::Statement::bind(int index, const QByteArray &value)
{
    if (!mStmt)
        return *this;
    if (value.isNull())
        return bindNull(index);
    sqlite3_bind_text(mStmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
}

ZNExploreDatabase::Statement &ZNExploreDatabase::Statement::bindNull(int index)
{
    if (mStmt)
        sqlite3_bind_null(mStmt, index);
    return *this;
}

bool ZNExploreDatabase::Statement::next()
{
    if (!mStmt || mFailed)
        return false;
    const int stepped = sqlite3_step(mStmt);
    if (stepped == SQLITE_ROW)
        return true;
    if (stepped != SQLITE_DONE)
        mFailed = true;
    return false;
}

int ZNExploreDatabase::Statement::run()
{
    while (next()) {
    }
    return mFailed ? mDb.errorCode() : 0;
}

void ZNExploreDatabase::Statement::reset()
{
    if (mStmt)
        sqlite3_reset(mStmt);
    mFailed = mStmt == nullptr;
}

bool ZNExploreDatabase::Statement::isNull(int column) const
{
    return sqlite3_column_type(mStmt, column) == SQLITE_NULL;
}

qint64 ZNExploreDatabase::Statement::int64(int column) const
{
    return sqlite3_column_int64(mStmt, column);
}

double ZNExploreDatabase::Statement::real(int column) const
{
    return sqlite3_column_double(mStmt, column);
}

QString ZNExploreDatabase::Statement::text(int column) const
{
    const unsigned char *data = sqlite3_column_text(mStmt, column);
    if (!data)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(data), sqlite3_column_bytes(mStmt, column));
}

QByteArray ZNExploreDatabase::Statement::bytes(int column) const
{
    const unsigned char *data = sqlite3_column_text(mStmt, column);
    if (!data)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(data), sqlite3_column_bytes(mStmt, column));
}

ZNExploreDatabase::Transaction::Transaction(ZNExploreDatabase &db) : mDb(db)
{
    // An inner transaction is a savepoint of the outer one, so an operation
    // that writes through others still commits or rolls back as one.
    mNested = db.mTransactionDepth > 0;
    mActive = db.execute(mNested ? "SAVEPOINT zn_inner" : "BEGIN IMMEDIATE") == 0;
    if (mActive)
        ++db.mTransactionDepth;
}

ZNExploreDatabase::Transaction::~Transaction()
{
    if (!mActive)
        return;
    if (mNested)
        mDb.execute("ROLLBACK TO zn_inner; RELEASE zn_inner");
    else
        mDb.execute("ROLLBACK");
    --mDb.mTransactionDepth;
}

int ZNExploreDatabase::Transaction::commit()
{
    if (!mActive)
        return mDb.errorCode();
    const int result = mDb.execute(mNested ? "RELEASE zn_inner" : "COMMIT");
    if (result == 0) {
        mActive = false;
        --mDb.mTransactionDepth;
    }
    return result;
}
