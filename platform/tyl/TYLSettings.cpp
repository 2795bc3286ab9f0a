#include "platform/tyl/TYLSettings.h"

#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

TYLSettings::TYLSettings(Format format, Scope scope, const QString &organization, const QString &application,
                         QObject *parent)
    : QSettings(format, scope, organization, application, parent)
{
}

TYLSettings::TYLSettings(const QString &organization, const QString &application, QObject *parent)
    : QSettings(QSettings::IniFormat, QSettings::UserScope, organization, application, parent)
{
}

TYLSettings::TYLSettings(const QString &fileName, QObject *parent)
    : QSettings(fileName, QSettings::IniFormat, parent)
{
}

TYLSettings::~TYLSettings() = default;

QString TYLSettings::userFilePath(const QString &organization, const QString &application)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Without an application name the organisation's own file is meant.
    if (application.isEmpty())
        return QDir(folder).filePath(organization + QStringLiteral(".ini"));
    return QDir(folder).filePath(organization + QLatin1Char('/') + application + QStringLiteral(".ini"));
}

QVariant TYLSettings::value(CFStringRef key, const QVariant &defaultValue) const
{
    return QSettings::value(ZNCFStringToQString(key), defaultValue);
}

void TYLSettings::setValue(CFStringRef key, const QVariant &value)
{
    QSettings::setValue(ZNCFStringToQString(key), value);
}

bool TYLSettings::contains(CFStringRef key) const
{
    return QSettings::contains(ZNCFStringToQString(key));
}

void TYLSettings::remove(CFStringRef key)
{
    QSettings::remove(ZNCFStringToQString(key));
}

void TYLSettings::beginGroup(CFStringRef prefix)
{
    QSettings::beginGroup(ZNCFStringToQString(prefix));
}
