#include "platform/os/ZNOSRegistry.h"

#include <QtCore/QSettings>
#include <QtCore/QString>

namespace {

struct KeyLocation {
    QSettings::Scope scope = QSettings::UserScope;
    QString organisation;
    QString application;
    QString group;
};

bool parseKey(const QString &key, KeyLocation &out)
{
    QString text = key;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;

    const QString hive = parts.takeFirst();
    if (hive.compare(QLatin1String("HKEY_CURRENT_USER"), Qt::CaseInsensitive) == 0
        || hive.compare(QLatin1String("HKCU"), Qt::CaseInsensitive) == 0)
        out.scope = QSettings::UserScope;
    else if (hive.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0
             || hive.compare(QLatin1String("HKLM"), Qt::CaseInsensitive) == 0)
        out.scope = QSettings::SystemScope;
    else
        return false;

    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty())
        return false;

    out.organisation = parts.takeFirst();
    out.application = parts.isEmpty() ? QString() : parts.takeFirst();
    out.group = parts.join(QLatin1Char('/'));
    return true;
}

} // namespace

namespace ZNOSRegistry {

std::unique_ptr<QSettings> openKey(const QString &key)
{
    KeyLocation location;
    if (!parseKey(key, location))
        return nullptr;
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, location.scope,
                                                location.organisation, location.application);
    settings->setFallbacksEnabled(false);
    if (!location.group.isEmpty())
        settings->beginGroup(location.group);
    return settings;
}

QStringList valueNames(const QString &key)
{
    const std::unique_ptr<QSettings> settings = openKey(key);
    if (!settings)
        return {};
    QStringList names = settings->childKeys();
    names.sort();
    return names;
}

QString readString(const QString &key, const QString &valueName, bool *found)
{
    if (found)
        *found = false;
    const std::unique_ptr<QSettings> settings = openKey(key);
    if (!settings || valueName.isEmpty() || !settings->contains(valueName))
        return QString();
    if (found)
        *found = true;
    return settings->value(valueName).toString();
}

bool writeString(const QString &key, const QString &valueName, const QString &value)
{
    const std::unique_ptr<QSettings> settings = openKey(key);
    if (!settings || valueName.isEmpty())
        return false;
    settings->setValue(valueName, value);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

} // namespace ZNOSRegistry
