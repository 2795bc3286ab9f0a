// The export dialogs' recent destination folders.

#include "app/settings/ELSettings.h"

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
