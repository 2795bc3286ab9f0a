#include "platform/qtcore/ZNQtStringUtils.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QSet>
#include <QtCore/QUuid>

QString ZNQtStringUtils::createQStringFromCFStringRef(CFStringRef string)
{
    return ZNCFStringToQString(string);
}

CFStringRef ZNQtStringUtils::createCFStringRefFromQString(const QString &string)
{
    return ZNCFStringCreateFromQString(string);
}

QString ZNQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(CFURLRef url)
{
    return ZNQtPath::fromUrl(url).path();
}

CFURLRef ZNQtStringUtils::createFileSystemRepresentationFromQString(const QString &path, bool isDirectory)
{
    return ZNQtPath(path, isDirectory).toUrl();
}

std::string ZNQtStringUtils::createUnicodeStdString(const QString &string)
{
    return string.toStdString();
}

QString ZNQtStringUtils::createUniqueID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString ZNQtStringUtils::capitalizeString(const QString &string)
{
    QString result = string;
    bool startOfWord = true;
    for (QChar &c : result) {
        if (c.isSpace()) {
            startOfWord = true;
        } else {
            if (startOfWord)
                c = c.toUpper();
            startOfWord = false;
        }
    }
    return result;
}

QStringList ZNQtStringUtils::trimStringList(const QStringList &list, bool removeEmpty, bool removeDuplicates)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &entry : list) {
        const QString trimmed = entry.trimmed();
        if (removeEmpty && trimmed.isEmpty())
            continue;
        if (removeDuplicates) {
            if (seen.contains(trimmed))
                continue;
            seen.insert(trimmed);
        }
        result.append(trimmed);
    }
    return result;
}

void ZNQtStringUtils::ZNLogQString(const QString &text)
{
    ZNLogUTF8("%s", text.toUtf8().constData());
}
