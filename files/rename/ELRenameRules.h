#pragma once

// How files are named: whether renaming is on, the naming template (tokens
// in braces, see ELRenameEngine), the case of the extension and the first
// sequence number. Import, export and tethering embed it in their own JSON
// documents; it can also be kept as a named preset (presetUUID and
// presetName), which neither the JSON nor a clone carries.
//
// Reference counted: created with one reference, released by its owner.

#include "platform/core/CBaseCore.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

class ELRenameRules : public CBaseCore
{
public:
    ELRenameRules() = default;

    // Set by the editors when the template, the extension case or the
    // enabled state changes; nothing here reads or clears it.
    bool changed = false;
    bool enabled = false;
    bool expanded = false;   // the editing pane was open; no effect on naming
    bool capitalizeExtension = false;
    QString rename;          // the naming template
    int sequenceStart = 1;
    QByteArray presetUUID;
    QString presetName;

    // Reads the five stored keys; a missing or mistyped one gives false,
    // empty or 0 (so a stored record without "sequenceStart" starts at 0).
    // Always 0.
    int fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    // 1001 for bytes that are not a JSON object, with the rules unchanged.
    int fromData(const QByteArray &bytes);
    QByteArray toData() const;

    // A new record (one reference, the caller's) with the stored fields;
    // not changed, no preset.
    ELRenameRules *clone() const;

    // The same naming: template, extension case and first number.
    bool operator==(const ELRenameRules &other) const;

protected:
    ~ELRenameRules() override = default;
};
