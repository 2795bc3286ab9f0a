#pragma once

// Readers of stored export records. Every key has a fallback ("missing")
// value that stands for an absent key and for a value of another JSON type,
// so a hand-edited or older preset never fails to read.

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <cmath>
#include <limits>

namespace ELExportJson {

inline bool readBool(const QJsonObject &object, const char *key, bool missing)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : missing;
}

inline double readDouble(const QJsonObject &object, const char *key, double missing)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : missing;
}

// Numbers truncated toward zero ("amount": 12.9 reads 12); values beyond
// the 32-bit range, and NaN, read as the missing value rather than wrap.
inline int readInt(const QJsonObject &object, const char *key, int missing)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return missing;
    const double number = std::trunc(value.toDouble());
    if (!(number >= double(std::numeric_limits<int>::min()) && number <= double(std::numeric_limits<int>::max())))
        return missing;
    return int(number);
}

inline QString readString(const QJsonObject &object, const char *key, const QString &missing = QString())
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : missing;
}

inline QByteArray readBytes(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().toUtf8() : QByteArray();
}

} // namespace ELExportJson
