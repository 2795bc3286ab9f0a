#include "platform/qtcore/services/ZNCoreMLClassNames.h"

#include "platform/core/ZNLog.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonParseError>
#include <QtCore/QReadLocker>
#include <QtCore/QWriteLocker>

namespace {

QString idText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return QString();
}

QString nameText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return value.toObject().value(QStringLiteral("name")).toString();
    return QString();
}

bool parseNames(const QJsonDocument &document, QHash<QString, QString> &names)
{
    if (document.isObject()) {
        const QJsonObject object = document.object();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString name = nameText(it.value());
            if (!name.isEmpty())
                names.insert(it.key(), name);
        }
        return true;
    }
    if (document.isArray()) {
        for (const QJsonValue &entry : document.array()) {
            if (!entry.isObject())
                return false;
            const QJsonObject object = entry.toObject();
            const QString id = idText(object.value(QStringLiteral("id")));
            const QString name = object.value(QStringLiteral("name")).toString();
            if (!id.isEmpty() && !name.isEmpty())
                names.insert(id, name);
        }
        return true;
    }
    return false;
}

} // namespace

ZNCoreMLClassNames *ZNCoreMLClassNames::sharedInstance()
{
    static ZNCoreMLClassNames instance;
    return &instance;
}

int ZNCoreMLClassNames::initialize(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return 1059;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QHash<QString, QString> names;
    if (error.error != QJsonParseError::NoError || !parseNames(document, names)) {
        ZNLogUTF8("ZNCoreMLClassNames: %s is not a class-name file.\n", qPrintable(QFileInfo(path).fileName()));
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }

    QWriteLocker lock(&mLock);
    mNames = std::move(names);
    mPath = path;
    return 0;
}

QString ZNCoreMLClassNames::lookup(const QString &classID) const
{
    QReadLocker lock(&mLock);
    return mNames.value(classID);
}

int ZNCoreMLClassNames::count() const
{
    QReadLocker lock(&mLock);
    return int(mNames.size());
}

QString ZNCoreMLClassNames::path() const
{
    QReadLocker lock(&mLock);
    return mPath;
}
