// The export dialogs' stored choices: recent destination folders, enabled
// and last presets, the multiple-preset warning and script answers.

#include "app/settings/ELSettings.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

constexpr char kExportMRUKey[] = "ExportDlgMRUPaths";

} // namespace

std::vector<ZNQtPath> ELSettings::exportMRUPaths() const
{
    std::vector<ZNQtPath> paths;
    const QByteArray stored = QByteArray::fromBase64(value(kExportMRUKey).toByteArray());
    const QJsonArray array = QJsonDocument::fromJson(stored).object().value(QStringLiteral("paths")).toArray();
    for (const QJsonValue &entry : array) {
        const QString text = entry.toString();
        if (text.isEmpty())
            continue;
        paths.emplace_back(text, true);
        if (int(paths.size()) == kExportMRULimit)
            break;
    }
    return paths;
}

void ELSettings::addExportMRUPath(const ZNQtPath &folder)
{
    if (folder.isEmpty())
        return;
    std::vector<ZNQtPath> paths = exportMRUPaths();
    std::erase(paths, folder);
    paths.insert(paths.begin(), folder);
    if (int(paths.size()) > kExportMRULimit)
        paths.resize(kExportMRULimit);
    QJsonArray array;
    for (const ZNQtPath &path : paths)
        array.append(path.path());
    QJsonObject object;
    object.insert(QStringLiteral("paths"), array);
    setValue(kExportMRUKey, QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64());
    flush();
}

namespace {

constexpr char kEnabledPresetsKey[] = "ExportDlgEnabledPresets";
constexpr char kLastPresetKey[] = "ExportDlgLastPreset";
constexpr char kMultiplePresetWarningKey[] = "ExportShowMultiplePresetWarning";
constexpr char kScriptDecisionsGroup[] = "ExportScriptDecisions/";

// Command texts may hold any character; the key is a digest of the text.
QString scriptDecisionKey(const QString &command)
{
    return QLatin1String(kScriptDecisionsGroup)
           + QString::fromLatin1(QCryptographicHash::hash(command.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

QList<QByteArray> ELSettings::exportDlgEnabledPresets() const
{
    QList<QByteArray> ids;
    const QByteArray stored = QByteArray::fromBase64(value(kEnabledPresetsKey).toByteArray());
    const QJsonArray array = QJsonDocument::fromJson(stored).object().value(QStringLiteral("presets")).toArray();
    for (const QJsonValue &entry : array) {
        const QString id = entry.toString();
        if (!id.isEmpty())
            ids.append(id.toUtf8());
    }
    return ids;
}

void ELSettings::setExportDlgEnabledPresets(const QList<QByteArray> &ids)
{
    QJsonArray array;
    for (const QByteArray &id : ids)
        array.append(QString::fromUtf8(id));
    QJsonObject object;
    object.insert(QStringLiteral("presets"), array);
    setValue(kEnabledPresetsKey, QString::fromLatin1(QJsonDocument(object).toJson(QJsonDocument::Indented).toBase64()));
    flush();
}

QByteArray ELSettings::exportDlgLastPreset() const
{
    return value(kLastPresetKey).toString().toUtf8();
}

void ELSettings::setExportDlgLastPreset(const QByteArray &id)
{
    setValue(kLastPresetKey, QString::fromUtf8(id));
    flush();
}

bool ELSettings::exportShowMultiplePresetWarning() const
{
    return boolValue(kMultiplePresetWarningKey, true);
}

void ELSettings::setExportShowMultiplePresetWarning(bool show)
{
    setValue(kMultiplePresetWarningKey, show);
    flush();
}

int ELSettings::exportScriptDecision(const QString &command) const
{
    const QVariant stored = value(scriptDecisionKey(command));
    if (!stored.isValid())
        return -1;
    return stored.toBool() ? 1 : 0;
}

void ELSettings::setExportScriptDecision(const QString &command, bool approved)
{
    setValue(scriptDecisionKey(command), approved);
    flush();
}
