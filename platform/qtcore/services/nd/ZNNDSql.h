#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

struct sqlite3;
struct sqlite3_stmt;

// What the settings store and its preset tables read and write the same way.
namespace ZNNDSql {

// The store's error for an SQLite result code: a damaged database is told
// apart so that it can be moved aside and started afresh.
int errorFor(int sqliteCode);
// The same for the last error of a connection.
int lastError(sqlite3 *db);

// Id lists (plug-in ids, category memberships) kept as a JSON array of
// strings, so that they stay readable in the database.
QByteArray listToJson(const QList<QByteArray> &list);
QList<QByteArray> listFromJson(const QByteArray &json);

// A column of the current row; a NULL reads as a null string or array.
QString columnText(sqlite3_stmt *stmt, int column);
QByteArray columnBytes(sqlite3_stmt *stmt, int column);

} // namespace ZNNDSql
