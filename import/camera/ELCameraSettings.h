#pragma once

// One camera value table: which property of the camera record it
// describes (its field key, e.g. "iso_speed"), its title, the exposure
// programs in which the property may be changed, and its entries in
// display order. The tables ship as resources ":/tethr/<file>", XML
// property lists. Reference counted.

#include "platform/core/CBaseCore.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

class ELCameraSetting;

class ELCameraSettings : public CBaseCore
{
public:
    ELCameraSettings() = default;

    // Fills an empty table from the resource of that file name. 0; 1059
    // when the resource cannot be read, 1002 when it is not a property list.
    int load(const QString &fileName);

    QString fieldKey() const { return mFieldKey; }
    QString title() const { return mTitle; }
    // True when the table names no exposure programs or names this one.
    bool isEnabledInMode(int aeMode) const;
    // A new table (one reference for the caller) with the same key, title
    // and programs, holding the entries of the given values in their
    // order; values the table lacks are left out.
    ELCameraSettings *availableSubset(const QList<int> &values) const;

    int count() const { return int(mSettings.size()); }
    ELCameraSetting *settingAt(int index) const { return mSettings.at(index); }
    // The entry with that value (the later one when two share it), or null.
    ELCameraSetting *settingForValue(int value) const { return mByValue.value(value); }
    void addSetting(ELCameraSetting *setting);

protected:
    ~ELCameraSettings() override;

private:
    QString mFieldKey;
    QString mTitle;
    QSet<int> mModes;
    QList<ELCameraSetting *> mSettings; // one reference each
    QMap<int, ELCameraSetting *> mByValue;
};
