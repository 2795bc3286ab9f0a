#include "platform/qtcore/services/ZNCoreMLClassModel.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

ZNCoreMLClassModel *ZNCoreMLClassModel::sharedInstance()
{
    static ZNCoreMLClassModel instance;
    return &instance;
}

int ZNCoreMLClassModel::initialize(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return 1059;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 1002;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject() || !doc.object().value(QStringLiteral("classes")).isArray())
        return 1002;
    QHash<QString, QString> parents;
    for (const QJsonValue &entry : doc.object().value(QStringLiteral("classes")).toArray()) {
        const QJsonObject o = entry.toObject();
        const QJsonValue id = o.value(QStringLiteral("id"));
        const QString key = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
        if (key.isEmpty())
            return 1002;
        const QJsonValue parent = o.value(QStringLiteral("parent"));
        parents.insert(key, parent.isDouble() ? QString::number(parent.toInteger()) : parent.toString());
    }
    mParents = parents;
    mPath = path;
    return 0;
}
