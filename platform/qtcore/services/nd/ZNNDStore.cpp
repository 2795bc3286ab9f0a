#include "platform/qtcore/services/nd/ZNNDStore.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/nd/ZNNDSql.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sqlite3.h>

namespace {

// Each step brings the schema from its index to the next version. Steps
// are never edited once released: a change is a new step.
const char *const kSchemaSteps[] = {
    // 0 -> 1
    "CREATE TABLE photo_settings("
    " id INTEGER PRIMARY KEY,"
    " guid TEXT NOT NULL,"
    " key BLOB NOT NULL,"
    " uuid BLOB NOT NULL,"
    " name TEXT NOT NULL,"
    " usage INTEGER NOT NULL,"
    " factory INTEGER NOT NULL,"
    " visible INTEGER NOT NULL,"
    " user_hidden INTEGER NOT NULL,"
    " plugin_ids TEXT NOT NULL,"
    " categories TEXT NOT NULL,"
    " created INTEGER,"
    " modified INTEGER,"
    " machine TEXT NOT NULL,"
    " author TEXT NOT NULL,"
    " data BLOB,"
    " not_loadable INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(guid, key));"
    // Per photo: when its settings last changed here (whole seconds, as a
    // sidecar entry records its own time), or the time of the sidecar entry
    // they were taken from.
    "CREATE TABLE photos("
    " guid TEXT PRIMARY KEY NOT NULL,"
    " changed INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID;",
    // 1 -> 2: presets, their categories and the memberships between them
    // (a table of its own, so that listing one category is an indexed
    // query), and small values the service keeps (meta).
    "CREATE TABLE presets("
    " uuid BLOB PRIMARY KEY NOT NULL,"
    " name TEXT NOT NULL,"
    " usage INTEGER NOT NULL,"
    " factory INTEGER NOT NULL,"
    " visible INTEGER NOT NULL,"
    " user_hidden INTEGER NOT NULL,"
    " plugin_ids TEXT NOT NULL,"
    " created INTEGER,"
    " modified INTEGER,"
    " machine TEXT NOT NULL,"
    " author TEXT NOT NULL,"
    " data BLOB);"
    "CREATE INDEX presets_usage ON presets(usage, name);"
    "CREATE TABLE preset_categories("
    " category BLOB NOT NULL,"
    " preset BLOB NOT NULL,"
    " position INTEGER NOT NULL,"
    " PRIMARY KEY(category, preset)) WITHOUT ROWID;"
    "CREATE INDEX preset_categories_preset ON preset_categories(preset, position);"
    "CREATE TABLE categories("
    " uuid BLOB PRIMARY KEY NOT NULL,"
    " parent BLOB NOT NULL,"
    " name TEXT NOT NULL,"
    " type TEXT NOT NULL,"
    " key BLOB NOT NULL,"
    " usage INTEGER NOT NULL,"
    " plugin_ids TEXT NOT NULL,"
    " visible INTEGER NOT NULL,"
    " hidden INTEGER NOT NULL,"
    " default_preset BLOB NOT NULL,"
    " position INTEGER NOT NULL,"
    " preview BLOB);"
    "CREATE INDEX categories_parent ON categories(parent, position);"
    "CREATE INDEX categories_usage ON categories(usage, key);"
    "CREATE TABLE meta(name TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;",
};

const char *const kSelectColumns =
    "SELECT key, uuid, name, usage, factory, visible, user_hidden, plugin_ids, categories, created, modified,"
    " machine, author, data, not_loadable FROM photo_settings";

qint64 toMs(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

QDateTime fromMs(qint64 ms, bool isNull)
{
    return isNull ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

const int ZNNDStore::kSchemaVersion = int(sizeof(kSchemaSteps) / sizeof(kSchemaSteps[0]));

// A connection with its prepared statements, used by one thread at a time.
struct ZNNDStore::Connection {
    sqlite3 *db = nullptr;
    std::unordered_map<const char *, sqlite3_stmt *> statements;

    ~Connection()
    {
        for (auto &entry : statements)
            sqlite3_finalize(entry.second);
        if (db)
            sqlite3_close_v2(db);
    }

    int errorCode() const
    {
        return ZNNDSql::lastError(db);
    }

    int execute(const char *sql) const
    {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : errorCode();
    }
};

// A prepared statement of a connection, kept for reuse under its text's
// address (the text must be a literal); reset on destruction.
class ZNNDStore::Statement {
public:
    Statement(Connection &connection, const char *sql) : mConnection(connection)
    {
        sqlite3_stmt *&slot = connection.statements[sql];
        if (!slot && sqlite3_prepare_v3(connection.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK) {
            ZNLogWithParams(0, "ZNNDStore", connection.errorCode(), "cannot prepare: %s", sqlite3_errmsg(connection.db));
            connection.statements.erase(sql);
            slot = nullptr;
            mFailed = true;
            return;
        }
        mStmt = slot;
    }
    ~Statement()
    {
        if (mStmt) {
            sqlite3_reset(mStmt);
            sqlite3_clear_bindings(mStmt);
        }
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, qint64 value)
    {
        if (mStmt)
            sqlite3_bind_int64(mStmt, index, value);
        return *this;
    }
    Statement &bind(int index, const QString &value)
    {
        if (mStmt) {
            const QByteArray utf8 = value.toUtf8();
            sqlite3_bind_text(mStmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement &bindText(int index, const QByteArray &utf8)
    {
        if (mStmt)
            sqlite3_bind_text(mStmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Blobs are bound without a copy: the bytes outlive the step.
    Statement &bindBlob(int index, const QByteArray &bytes)
    {
        if (mStmt)
            sqlite3_bind_blob(mStmt, index, bytes.isNull() ? "" : bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        return *this;
    }
    Statement &bindNull(int index)
    {
        if (mStmt)
            sqlite3_bind_null(mStmt, index);
        return *this;
    }

    bool next()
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
    int run()
    {
        while (next()) {
        }
        return mFailed ? mConnection.errorCode() : 0;
    }
    bool failed() const { return mFailed; }
    int result() const { return mFailed ? mConnection.errorCode() : 0; }

    bool isNull(int column) const { return sqlite3_column_type(mStmt, column) == SQLITE_NULL; }
    qint64 int64(int column) const { return sqlite3_column_int64(mStmt, column); }
    QString text(int column) const { return ZNNDSql::columnText(mStmt, column); }
    QByteArray bytes(int column) const { return ZNNDSql::columnBytes(mStmt, column); }

    // The record of a row of kSelectColumns, key left out.
    ZNNDPresetWrapper *record() const
    {
        auto *record = new ZNNDPresetWrapper;
        record->setUUID(bytes(1));
        record->setName(text(2));
        record->setUsage(int(int64(3)));
        record->setFactory(int64(4) != 0);
        record->setVisibleToUser(int64(5) != 0);
        record->setUserHidden(int64(6) != 0);
        record->setPluginID(ZNNDSql::listFromJson(bytes(7)));
        record->setCategoryMemberships(ZNNDSql::listFromJson(bytes(8)));
        record->setCreated(fromMs(int64(9), isNull(9)));
        record->setModified(fromMs(int64(10), isNull(10)));
        record->setLastEditMachineUUID(text(11));
        record->setAuthor(text(12));
        record->setData(bytes(13));
        record->setNotLoadable(int64(14) != 0);
        return record;
    }

private:
    Connection &mConnection;
    sqlite3_stmt *mStmt = nullptr;
    bool mFailed = false;
};

namespace {

// Opens a connection and sets it up; the first read tells whether the file
// is a database at all.
int openConnection(const QString &file, bool readOnly, sqlite3 *&db)
{
    const QByteArray name = QFile::encodeName(file);
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int opened = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (opened != SQLITE_OK) {
        const int code = ZNNDSql::errorFor(opened);
        sqlite3_close_v2(db);
        db = nullptr;
        return code;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 10000);
    return 0;
}

int readVersion(sqlite3 *db, int &version)
{
    version = -1;
    sqlite3_stmt *stmt = nullptr;
    int code = SQLITE_OK;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int(stmt, 0);
    else
        code = sqlite3_extended_errcode(db);
    sqlite3_finalize(stmt);
    // Reading the schema finds a damaged first page that user_version alone
    // may not.
    if (version >= 0 && sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        code = sqlite3_extended_errcode(db);
        version = -1;
    }
    if (version >= 0)
        return 0;
    return ZNNDSql::errorFor(code);
}

void moveAside(const QString &file)
{
    const QString aside = file + QStringLiteral(".damaged-")
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString from = file + QLatin1String(suffix);
        if (QFile::exists(from) && !QFile::rename(from, aside + QLatin1String(suffix)))
            QFile::remove(from);
    }
    ZNLogWithParams(1, "ZNNDStore", ZNNDStore::kErrDamaged, "damaged store moved aside to %s",
                    QFile::encodeName(aside).constData());
}

} // namespace

int ZNNDStore::open(const QString &file, bool readOnly, std::shared_ptr<ZNNDStore> &out, bool *restored)
{
    out.reset();
    if (restored)
        *restored = false;
    if (readOnly && !QFileInfo::exists(file))
        return kErrCannotOpen;
    std::shared_ptr<ZNNDStore> store(new ZNNDStore);
    store->mFile = file;
    store->mReadOnly = readOnly;
    if (readOnly) {
        Connection *connection = store->reader();
        if (!connection)
            return kErrCannotOpen;
        int version = -1;
        const int result = readVersion(connection->db, version);
        if (result != 0)
            return result;
        if (version > kSchemaVersion)
            return kErrTooNew;
        out = std::move(store);
        return 0;
    }
    int result = store->openWriter();
    if (result == kErrDamaged) {
        store->mWriter.reset();
        moveAside(file);
        if (restored)
            *restored = true;
        result = store->openWriter();
    }
    if (result != 0)
        return result;
    out = std::move(store);
    return 0;
}

int ZNNDStore::openWriter()
{
    mWriter = std::make_unique<Connection>();
    int result = openConnection(mFile, false, mWriter->db);
    int version = -1;
    if (result == 0)
        result = readVersion(mWriter->db, version);
    if (result == 0 && version > kSchemaVersion)
        result = kErrTooNew;
    if (result == 0)
        result = mWriter->execute("PRAGMA journal_mode = WAL");
    if (result == 0)
        result = mWriter->execute("PRAGMA synchronous = NORMAL");
    if (result == 0 && version < kSchemaVersion) {
        result = mWriter->execute("BEGIN IMMEDIATE");
        for (int step = version; result == 0 && step < kSchemaVersion; ++step)
            result = mWriter->execute(kSchemaSteps[step]);
        if (result == 0) {
            // PRAGMA takes no bound parameters; the version is a number of ours.
            const QByteArray pragma = "PRAGMA user_version = " + QByteArray::number(kSchemaVersion);
            result = mWriter->execute(pragma.constData());
        }
        if (result == 0)
            result = mWriter->execute("COMMIT");
        else
            mWriter->execute("ROLLBACK");
    }
    if (result != 0)
        mWriter.reset();
    return result;
}

int ZNNDStore::verify(const QString &file, bool &sane)
{
    sane = false;
    if (!QFileInfo::exists(file))
        return 0;
    sqlite3 *db = nullptr;
    if (openConnection(file, true, db) != 0)
        return 0;
    int version = -1;
    if (readVersion(db, version) == 0 && version >= 1 && version <= kSchemaVersion) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            sane = text && QByteArray(text) == "ok";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return 0;
}

ZNNDStore::~ZNNDStore()
{
    {
        std::lock_guard lock(mReadersMutex);
        mReaders.clear();
    }
    if (mWriter) {
        // Leaves one file behind, as a backup expects it.
        sqlite3_wal_checkpoint_v2(mWriter->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
}

// Connections stay with their thread's id until the store closes; a thread
// that takes the id of one that ended takes its connection too.
ZNNDStore::Connection *ZNNDStore::reader()
{
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(mReadersMutex);
    auto &slot = mReaders[self];
    if (!slot) {
        auto connection = std::make_unique<Connection>();
        if (openConnection(mFile, true, connection->db) != 0) {
            mReaders.erase(self);
            return nullptr;
        }
        slot = std::move(connection);
    }
    return slot.get();
}

void ZNNDStore::releaseEntries(QList<Entry> &entries)
{
    for (Entry &entry : entries) {
        if (entry.second)
            entry.second->Release();
    }
    entries.clear();
}

int ZNNDStore::read(const QString &guid, const QByteArray &key, ZNNDPresetWrapper *&out)
{
    out = nullptr;
    Connection *connection = reader();
    if (!connection)
        return kErrCannotOpen;
    static const QByteArray sql = QByteArray(kSelectColumns) + " WHERE guid = ?1 AND key = ?2";
    Statement statement(*connection, sql.constData());
    statement.bind(1, guid).bindBlob(2, key);
    if (statement.next())
        out = statement.record();
    return statement.result();
}

int ZNNDStore::readAll(const QString &guid, QList<Entry> &out)
{
    out.clear();
    Connection *connection = reader();
    if (!connection)
        return kErrCannotOpen;
    static const QByteArray sql = QByteArray(kSelectColumns) + " WHERE guid = ?1 ORDER BY key";
    Statement statement(*connection, sql.constData());
    statement.bind(1, guid);
    while (statement.next())
        out.append({statement.bytes(0), statement.record()});
    return statement.result();
}

int ZNNDStore::keys(const QString &guid, QList<QByteArray> &out)
{
    out.clear();
    Connection *connection = reader();
    if (!connection)
        return kErrCannotOpen;
    Statement statement(*connection, "SELECT key FROM photo_settings WHERE guid = ?1 ORDER BY key");
    statement.bind(1, guid);
    while (statement.next())
        out.append(statement.bytes(0));
    return statement.result();
}

int ZNNDStore::photoChanged(const QString &guid, qint64 &changedMs)
{
    changedMs = 0;
    Connection *connection = reader();
    if (!connection)
        return kErrCannotOpen;
    Statement statement(*connection, "SELECT changed FROM photos WHERE guid = ?1");
    statement.bind(1, guid);
    if (statement.next())
        changedMs = statement.int64(0);
    return statement.result();
}

int ZNNDStore::write(const std::function<int(Connection &)> &body)
{
    if (mReadOnly)
        return kErrCannotOpen;
    std::unique_lock lock(mWriteMutex);
    mResumed.wait(lock, [this] { return !mPaused; });
    if (!mWriter)
        return kErrCannotOpen;
    Connection &connection = *mWriter;
    int result = connection.execute("BEGIN IMMEDIATE");
    if (result != 0)
        return result;
    result = body(connection);
    if (result == 0)
        result = connection.execute("COMMIT");
    if (result != 0)
        connection.execute("ROLLBACK");
    return result;
}

namespace {

// The change time only moves forward (by a second at least), so a local
// change is always newer than the sidecar entry last taken in, even one
// dated ahead of this computer's clock.
const char *const kTouchPhoto =
    "INSERT INTO photos(guid, changed) VALUES(?1, ?2)"
    " ON CONFLICT(guid) DO UPDATE SET changed = max(excluded.changed, photos.changed + 1000)";

} // namespace

int ZNNDStore::put(const QString &guid, const QByteArray &key, const ZNNDPresetWrapper &record, qint64 nowMs)
{
    const QByteArray data = record.dataBytes();
    return write([&](Connection &connection) {
        Statement statement(connection,
                            "INSERT INTO photo_settings(guid, key, uuid, name, usage, factory, visible, user_hidden,"
                            " plugin_ids, categories, created, modified, machine, author, data, not_loadable)"
                            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"
                            " ON CONFLICT(guid, key) DO UPDATE SET uuid = excluded.uuid, name = excluded.name,"
                            " usage = excluded.usage, factory = excluded.factory, visible = excluded.visible,"
                            " user_hidden = excluded.user_hidden, plugin_ids = excluded.plugin_ids,"
                            " categories = excluded.categories, created = excluded.created,"
                            " modified = excluded.modified, machine = excluded.machine, author = excluded.author,"
                            " data = excluded.data, not_loadable = excluded.not_loadable");
        const QByteArray pluginIDs = ZNNDSql::listToJson(record.pluginID());
        const QByteArray categories = ZNNDSql::listToJson(record.categoryMemberships());
        statement.bind(1, guid).bindBlob(2, key).bindBlob(3, record.uuid()).bind(4, record.name());
        statement.bind(5, qint64(record.usage())).bind(6, qint64(record.isFactory()));
        statement.bind(7, qint64(record.isVisibleToUser())).bind(8, qint64(record.isUserHidden()));
        statement.bindText(9, pluginIDs).bindText(10, categories);
        if (record.created().isValid())
            statement.bind(11, toMs(record.created()));
        else
            statement.bindNull(11);
        if (record.modified().isValid())
            statement.bind(12, toMs(record.modified()));
        else
            statement.bindNull(12);
        statement.bind(13, record.lastEditMachineUUID()).bind(14, record.author());
        statement.bindBlob(15, data).bind(16, qint64(!record.isLoadable()));
        int result = statement.run();
        if (result == 0) {
            Statement touch(connection, kTouchPhoto);
            result = touch.bind(1, guid).bind(2, nowMs).run();
        }
        return result;
    });
}

int ZNNDStore::remove(const QString &guid, const QByteArray &key, qint64 nowMs, ZNNDPresetWrapper *&removed)
{
    removed = nullptr;
    ZNNDPresetWrapper *found = nullptr;
    const int result = write([&](Connection &connection) {
        static const QByteArray sql = QByteArray(kSelectColumns) + " WHERE guid = ?1 AND key = ?2";
        {
            Statement select(connection, sql.constData());
            select.bind(1, guid).bindBlob(2, key);
            if (select.next())
                found = select.record();
            if (select.failed())
                return select.result();
        }
        if (!found)
            return 0;
        Statement statement(connection, "DELETE FROM photo_settings WHERE guid = ?1 AND key = ?2");
        int code = statement.bind(1, guid).bindBlob(2, key).run();
        if (code == 0) {
            Statement touch(connection, kTouchPhoto);
            code = touch.bind(1, guid).bind(2, nowMs).run();
        }
        return code;
    });
    if (result == 0)
        removed = found;
    else if (found)
        found->Release();
    return result;
}

int ZNNDStore::removeAll(const QString &guid, QList<Entry> &removed)
{
    removed.clear();
    QList<Entry> found;
    const int result = write([&](Connection &connection) {
        static const QByteArray sql = QByteArray(kSelectColumns) + " WHERE guid = ?1 ORDER BY key";
        {
            Statement select(connection, sql.constData());
            select.bind(1, guid);
            while (select.next())
                found.append({select.bytes(0), select.record()});
            if (select.failed())
                return select.result();
        }
        Statement statement(connection, "DELETE FROM photo_settings WHERE guid = ?1");
        int code = statement.bind(1, guid).run();
        if (code == 0) {
            Statement photo(connection, "DELETE FROM photos WHERE guid = ?1");
            code = photo.bind(1, guid).run();
        }
        return code;
    });
    if (result == 0)
        removed = found;
    else
        releaseEntries(found);
    return result;
}

int ZNNDStore::replaceAll(const QString &guid, const QList<Entry> &records, qint64 sidecarMs,
                          QList<QByteArray> &removed)
{
    removed.clear();
    QList<QByteArray> gone;
    const int result = write([&](Connection &connection) {
        {
            Statement select(connection, "SELECT key FROM photo_settings WHERE guid = ?1");
            select.bind(1, guid);
            while (select.next())
                gone.append(select.bytes(0));
            if (select.failed())
                return select.result();
        }
        {
            Statement clear(connection, "DELETE FROM photo_settings WHERE guid = ?1");
            if (const int code = clear.bind(1, guid).run())
                return code;
        }
        for (const Entry &entry : records) {
            gone.removeAll(entry.first);
            const ZNNDPresetWrapper &record = *entry.second;
            Statement statement(connection,
                                "INSERT INTO photo_settings(guid, key, uuid, name, usage, factory, visible,"
                                " user_hidden, plugin_ids, categories, created, modified, machine, author, data,"
                                " not_loadable) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14,"
                                " ?15, 0)");
            const QByteArray data = record.dataBytes();
            const QByteArray pluginIDs = ZNNDSql::listToJson(record.pluginID());
            const QByteArray categories = ZNNDSql::listToJson(record.categoryMemberships());
            statement.bind(1, guid).bindBlob(2, entry.first).bindBlob(3, record.uuid()).bind(4, record.name());
            statement.bind(5, qint64(record.usage())).bind(6, qint64(record.isFactory()));
            statement.bind(7, qint64(record.isVisibleToUser())).bind(8, qint64(record.isUserHidden()));
            statement.bindText(9, pluginIDs).bindText(10, categories);
            statement.bind(11, toMs(record.created())).bind(12, toMs(record.modified()));
            statement.bind(13, record.lastEditMachineUUID()).bind(14, record.author()).bindBlob(15, data);
            if (const int code = statement.run())
                return code;
        }
        Statement photo(connection,
                        "INSERT INTO photos(guid, changed) VALUES(?1, ?2)"
                        " ON CONFLICT(guid) DO UPDATE SET changed = excluded.changed");
        return photo.bind(1, guid).bind(2, sidecarMs).run();
    });
    if (result == 0)
        removed = gone;
    return result;
}

int ZNNDStore::quarantine(const QString &guid, int &count)
{
    count = 0;
    return write([&](Connection &connection) {
        Statement statement(connection, "UPDATE photo_settings SET not_loadable = 1 WHERE guid = ?1");
        const int code = statement.bind(1, guid).run();
        count = sqlite3_changes(connection.db);
        return code;
    });
}

int ZNNDStore::clearChangeTimes()
{
    return write([](Connection &connection) { return connection.execute("UPDATE photos SET changed = 0"); });
}

int ZNNDStore::withReader(const std::function<int(sqlite3 *)> &body)
{
    Connection *connection = reader();
    if (!connection)
        return kErrCannotOpen;
    return body(connection->db);
}

int ZNNDStore::withWriter(const std::function<int(sqlite3 *)> &body)
{
    return write([&body](Connection &connection) { return body(connection.db); });
}

int ZNNDStore::pause()
{
    if (mReadOnly)
        return 0;
    std::lock_guard lock(mWriteMutex);
    // A write in progress holds the mutex, so it has finished here.
    mPaused = true;
    if (!mWriter)
        return 0;
    const int code = sqlite3_wal_checkpoint_v2(mWriter->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (code != SQLITE_OK)
        ZNLogWithParams(1, "ZNNDStore", kErrCannotOpen, "checkpoint before pause: %s", sqlite3_errmsg(mWriter->db));
    return 0;
}

int ZNNDStore::resume()
{
    {
        std::lock_guard lock(mWriteMutex);
        mPaused = false;
    }
    mResumed.notify_all();
    return 0;
}
