#include "files/rename/ELRenameRules.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>

#include <cmath>

namespace {

bool readBool(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

int readInt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    const double number = std::trunc(value.toDouble());
    return (number >= -2147483648.0 && number <= 2147483647.0) ? int(number) : 0;
}

} // namespace

int ELRenameRules::fromJson(const QJsonObject &object)
{
    enabled = readBool(object, "enabled");
    expanded = readBool(object, "expanded");
    const QJsonValue text = object.value(QLatin1String("rename"));
    rename = text.isString() ? text.toString() : QString();
    capitalizeExtension = readBool(object, "capitalizeExtension");
    sequenceStart = readInt(object, "sequenceStart");
    return 0;
}

QJsonObject ELRenameRules::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("enabled"), enabled);
    object.insert(QLatin1String("expanded"), expanded);
    object.insert(QLatin1String("rename"), rename);
    object.insert(QLatin1String("capitalizeExtension"), capitalizeExtension);
    object.insert(QLatin1String("sequenceStart"), sequenceStart);
    return object;
}

int ELRenameRules::fromData(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return 1001;
    return fromJson(document.object());
}

QByteArray ELRenameRules::toData() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

ELRenameRules *ELRenameRules::clone() const
{
    auto *copy = new ELRenameRules;
    copy->enabled = enabled;
    copy->expanded = expanded;
    copy->capitalizeExtension = capitalizeExtension;
    copy->rename = rename;
    copy->sequenceStart = sequenceStart;
    return copy;
}

bool ELRenameRules::operator==(const ELRenameRules &other) const
{
    return rename == other.rename && capitalizeExtension == other.capitalizeExtension
        && sequenceStart == other.sequenceStart;
}
