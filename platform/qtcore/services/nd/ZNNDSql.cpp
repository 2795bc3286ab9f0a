#include "platform/qtcore/services/nd/ZNNDSql.h"

#include "platform/qtcore/services/nd/ZNNDStore.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <sqlite3.h>

namespace ZNNDSql {

int errorFor(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? ZNNDStore::kErrDamaged : ZNNDStore::kErrCannotOpen;
}

int lastError(sqlite3 *db)
{
    return db ? errorFor(sqlite3_extended_errcode(db)) : ZNNDStore::kErrCannotOpen;
}

QByteArray listToJson(const QList<QByteArray> &list)
{
    QJsonArray array;
    for (const QByteArray &item : list)
        array.append(QString::fromUtf8(item));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<QByteArray> listFromJson(const QByteArray &json)
{
    QList<QByteArray> out;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array())
        out.append(value.toString().toUtf8());
    return out;
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt, column)) : QString();
}

QByteArray columnBytes(sqlite3_stmt *stmt, int column)
{
    const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt, column));
    return p ? QByteArray(p, sqlite3_column_bytes(stmt, column)) : QByteArray();
}

} // namespace ZNNDSql
