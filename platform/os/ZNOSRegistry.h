#pragma once

// Reading the per-user and machine-wide "registry" through Qt's native
// settings format. A key is written the Windows way, for example
// "HKEY_CURRENT_USER\Software\Corvel\Hushdesk.exe"; "\" and "/" both
// separate levels and the hive names are matched ignoring case (the short
// forms HKCU and HKLM are accepted too).
//
// Mapping onto QSettings (native format):
//   HKEY_CURRENT_USER  -> QSettings::UserScope
//   HKEY_LOCAL_MACHINE -> QSettings::SystemScope
//   the levels after the hive, less a leading "Software": organisation, then
//   application, then any deeper levels as a settings group.
// So the example above is organisation "Corvel", application "Hushdesk.exe".
// Fall-backs are off: a per-user key never shows machine-wide values, the
// same as two registry hives that know nothing of each other.
//
// Every function is reentrant; a missing key or value is not an error.

#include <QtCore/QStringList>

#include <memory>

class QSettings;
class QString;

namespace ZNOSRegistry {

// Opens the key as native settings positioned at its group; null when the
// key names no known hive or no organisation.
std::unique_ptr<QSettings> openKey(const QString &key);

// The value names directly under the key (no sub-keys), sorted; empty for a
// missing or malformed key.
QStringList valueNames(const QString &key);

// The value as text; *found (when given) tells whether it existed. A
// missing value gives an empty string.
QString readString(const QString &key, const QString &valueName, bool *found = nullptr);

// Writes a text value (used by installers and tests); false when the key is
// malformed or the store cannot be written.
bool writeString(const QString &key, const QString &valueName, const QString &value);

} // namespace ZNOSRegistry
