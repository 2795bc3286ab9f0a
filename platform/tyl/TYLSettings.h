#pragma once

// A settings store in INI form. Made with organisation and application, its
// file is <user config folder>/<organisation>/<application>.ini (on this
// system QStandardPaths::GenericConfigLocation); tests may name a file
// directly. Besides QSettings' keys (text and C strings) it takes keys as
// reference-counted strings.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QSettings>

class TYLSettings : public QSettings
{
    Q_OBJECT

public:
    TYLSettings(Format format, Scope scope, const QString &organization,
                const QString &application = QString(), QObject *parent = nullptr);
    // INI format, user scope.
    TYLSettings(const QString &organization, const QString &application, QObject *parent = nullptr);
    // An INI file at this path.
    explicit TYLSettings(const QString &fileName, QObject *parent = nullptr);
    ~TYLSettings() override;

    // Where the user-scope INI file of organisation and application lives.
    static QString userFilePath(const QString &organization, const QString &application);

    using QSettings::beginGroup;
    using QSettings::contains;
    using QSettings::remove;
    using QSettings::setValue;
    using QSettings::value;

    QVariant value(CFStringRef key, const QVariant &defaultValue = QVariant()) const;
    void setValue(CFStringRef key, const QVariant &value);
    bool contains(CFStringRef key) const;
    void remove(CFStringRef key);
    void beginGroup(CFStringRef prefix);
};
