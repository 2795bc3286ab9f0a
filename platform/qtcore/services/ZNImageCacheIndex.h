#pragma once

// The SQLite side shared by the on-disk caches (ZNImageCache and the photo
// settings cache): opening an index in WAL mode with its schema, and
// replacing an index found damaged. A cache can always be rebuilt, so a
// damaged index is not repaired: it is kept beside the new one (same name
// plus ".damaged", for a bug report) and made anew, empty.

#include "platform/core/ZNProgressRef.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace ZNImageCacheIndex {

// True for the SQLite codes of a damaged database.
bool isDamage(int sqliteCode);
// Opens (making the folder and file when needed) and runs the schema; a
// damaged file is moved aside and made anew once. 0 and the connection, or
// 1002 (logged with who).
int open(const QString &path, const char *schema, const char *who, sqlite3 **outDb);
// Moves a damaged index aside unless another connection replaced it already.
void moveAside(const QString &path, const char *who);

// Removes the cache files (names inside folder) one by one as a "Purging"
// stage of progress, calling removeRow(i) after file i so the caller drops
// its index row; stops at a cancel with 1007. 0 otherwise.
int purgeFiles(const QString &folder, const QStringList &files, ZNProgressRef progress,
               const std::function<void(int)> &removeRow);

// A prepared statement that finalises itself.
struct Statement {
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    int bind(int index, const QByteArray &text);
    int bind(int index, qint64 value);
    QString text(int column) const;
    sqlite3_stmt *stmt = nullptr;
    int rc = 0;
};

} // namespace ZNImageCacheIndex
