#pragma once

// A module preset handed between modules: a name and the settings it holds.
// Reference counted; a new preset is empty.

#include "platform/core/CBaseCore.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

class TYLPreset : public CBaseCore
{
public:
    TYLPreset() = default;

    bool isEmpty() const { return mSettings.isEmpty(); }
    QString name() const { return mName; }
    void setName(const QString &name) { mName = name; }
    QVariantMap settings() const { return mSettings; }
    void setSettings(const QVariantMap &settings) { mSettings = settings; }

protected:
    ~TYLPreset() override;

private:
    QString mName;
    QVariantMap mSettings;
};
