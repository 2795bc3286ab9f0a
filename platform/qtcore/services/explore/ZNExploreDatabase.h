#pragma once

// The catalog's SQLite database: one connection, its schema and the steps
// that bring an older schema up to date, prepared statements kept for
// reuse, transactions, and the backup copy used to recover a damaged file.
//
// Values only ever reach SQL through bound parameters. The connection is
// not thread-safe on its own: callers hold mutex() around every use,
// including the lifetime of Statement and Transaction objects.

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class ZNExploreDatabase {
public:
    static const int kSchemaVersion;

    ZNExploreDatabase();
    ~ZNExploreDatabase();
    ZNExploreDatabase(const ZNExploreDatabase &) = delete;
    ZNExploreDatabase &operator=(const ZNExploreDatabase &) = delete;

    // Opens or creates the file and brings its schema to targetVersion.
    // fullCheck runs SQLite's quick integrity check as well. 0; 1002 when the
    // file cannot be opened or created; 1082 when it is damaged or not a
    // database; 1084 when a newer program made it.
    int open(const QString &file, bool fullCheck, int targetVersion = kSchemaVersion);
    void close();
    bool isOpen() const { return mDb != nullptr; }
    const QString &file() const { return mFile; }
    // The schema version the file had when opened (0 for a new file).
    int openedVersion() const { return mOpenedVersion; }

    QMutex &mutex() { return mMutex; }

    // Copies the whole database into file (replacing it). 0 or 1002.
    int backupTo(const QString &file);
    // 0 when file is a sound database of ours, else 1082.
    static int checkFile(const QString &file);

    // The result code for the last SQLite error: 1082 for a damaged file,
    // 1085 otherwise.
    int errorCode() const;
    QString errorMessage() const;
    qint64 lastInsertId() const;
    int changes() const;

    // Runs a statement that takes no parameters and returns no rows (schema
    // text, PRAGMAs). 0 or errorCode().
    int execute(const char *sql);

    // One prepared statement; reused across calls with the same text, which
    // must therefore be a string literal (its address is the cache key).
    class Statement {
    public:
        Statement(ZNExploreDatabase &db, const char *sql);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        bool isValid() const { return mStmt != nullptr; }
        // Parameters count from 1, as in the SQL text (?1, ?2, ...).
        Statement &bind(int index, qint64 value);
        Statement &bind(int index, int value) { return bind(index, qint64(value)); }
        Statement &bind(int index, double value);
        Statement &bind(int index, const QString &value);   // a null string binds NULL
        Statement &bind(int index, const QByteArray &value);
        Statement &bindNull(int index);

        // Steps once: true with a row to read, false when done or failed
        // (then failed() tells which).
        bool next();
        // Runs to the end; 0 or the database's error code.
        int run();
        bool failed() const { return mFailed; }
        void reset();

        bool isNull(int column) const;
        qint64 int64(int column) const;
        int integer(int column) const { return int(int64(column)); }
        double real(int column) const;
        QString text(int column) const;
        QByteArray bytes(int column) const;

    private:
        ZNExploreDatabase &mDb;
        sqlite3_stmt *mStmt = nullptr;
        bool mCached = false;
        bool mFailed = false;
    };

    // BEGIN IMMEDIATE on construction; rolled back on destruction unless
    // committed.
    class Transaction {
    public:
        explicit Transaction(ZNExploreDatabase &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        bool isActive() const { return mActive; }
        int commit();

    private:
        ZNExploreDatabase &mDb;
        bool mActive = false;
        bool mNested = false;
    };

private:
    struct CachedStatement {
        sqlite3_stmt *stmt = nullptr;
        bool busy = false;
    };

    int migrate(int fromVersion, int toVersion);
    void finalizeStatements();
    sqlite3_stmt *acquire(const char *sql, bool &cached);
    void releaseStatement(sqlite3_stmt *stmt, bool cached);

    QMutex mMutex;
    sqlite3 *mDb = nullptr;
    QString mFile;
    int mOpenedVersion = 0;
    int mTransactionDepth = 0;
    std::unordered_map<const char *, CachedStatement> mStatements;
};
