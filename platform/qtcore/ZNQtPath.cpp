#include "platform/qtcore/ZNQtPath.h"

#include "platform/document/ZNDocImageReader.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QStorageInfo>
#include <QtCore/QUrl>

namespace {

QString canonical(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

bool hasSuffix(const ZNQtPath &path, std::initializer_list<const char *> suffixes)
{
    const QString suffix = path.suffix();
    if (suffix.isEmpty())
        return false;
    for (const char *s : suffixes)
        if (suffix.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

const QChar ZNQtPath::kCanonicalPathSeparator = QLatin1Char('/');

ZNQtPath::ZNQtPath(const QString &path, bool isFolder)
    : mPath(canonical(path))
    , mIsFolder(isFolder)
{
}

void ZNQtPath::setPath(const QString &path, bool isFolder)
{
    mPath = canonical(path);
    mIsFolder = isFolder;
}

void ZNQtPath::clear()
{
    mPath.clear();
    mIsFolder = false;
}

bool ZNQtPath::exists() const
{
    return !mPath.isEmpty() && QFileInfo::exists(mPath);
}

QString ZNQtPath::nativePath() const
{
    return QDir::toNativeSeparators(mPath);
}

QString ZNQtPath::fileName() const
{
    if (mPath == QStringLiteral("/"))
        return QString();
    const qsizetype slash = mPath.lastIndexOf(kCanonicalPathSeparator);
    return slash < 0 ? mPath : mPath.mid(slash + 1);
}

QString ZNQtPath::baseName() const
{
    const QString name = fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

QString ZNQtPath::suffix() const
{
    const QString name = fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

ZNQtPath ZNQtPath::parent() const
{
    if (mPath.isEmpty() || mPath == QStringLiteral("/"))
        return ZNQtPath();
    const qsizetype slash = mPath.lastIndexOf(kCanonicalPathSeparator);
    if (slash < 0)
        return ZNQtPath();
    if (slash == 0)
        return ZNQtPath(QStringLiteral("/"), true);
    return ZNQtPath(mPath.left(slash), true);
}

ZNQtPath ZNQtPath::pathOnly() const
{
    return mIsFolder ? *this : parent();
}

ZNQtPath ZNQtPath::appended(const QString &component, bool isFolder) const
{
    ZNQtPath result(*this);
    result.append(component, isFolder);
    return result;
}

void ZNQtPath::append(const QString &component, bool isFolder)
{
    if (mPath.isEmpty())
        mPath = canonical(component);
    else if (!component.isEmpty())
        mPath = canonical(mPath + kCanonicalPathSeparator + component);
    mIsFolder = isFolder;
}

QStringList ZNQtPath::split() const
{
    return mPath.split(kCanonicalPathSeparator, Qt::SkipEmptyParts);
}

bool ZNQtPath::startsWith(const ZNQtPath &prefix, Qt::CaseSensitivity cs) const
{
    if (prefix.isEmpty() || !mPath.startsWith(prefix.mPath, cs))
        return false;
    return mPath.size() == prefix.mPath.size() || prefix.mPath.endsWith(kCanonicalPathSeparator)
           || mPath.at(prefix.mPath.size()) == kCanonicalPathSeparator;
}

bool ZNQtPath::contains(const QString &text, Qt::CaseSensitivity cs) const
{
    return mPath.contains(text, cs);
}

int ZNQtPath::compare(const ZNQtPath &other, Qt::CaseSensitivity cs) const
{
    return mPath.compare(other.mPath, cs);
}

int ZNQtPath::isWriteable(bool &writeable) const
{
    writeable = false;
    const QFileInfo info(mPath);
    if (mPath.isEmpty() || !info.exists())
        return 1059;
    writeable = info.isWritable();
    return 0;
}

bool ZNQtPath::isWriteable() const
{
    bool writeable = false;
    return isWriteable(writeable) == 0 && writeable;
}

int ZNQtPath::created(QDateTime &out) const
{
    const QFileInfo info(mPath);
    if (mPath.isEmpty() || !info.exists()) {
        out = QDateTime();
        return 1059;
    }
    out = info.birthTime();
    if (!out.isValid())
        out = info.metadataChangeTime();
    return 0;
}

qint64 ZNQtPath::size() const
{
    const QFileInfo info(mPath);
    return mPath.isEmpty() || !info.exists() ? -1 : info.size();
}

int ZNQtPath::remove() const
{
    const QFileInfo info(mPath);
    if (mPath.isEmpty() || (!info.exists() && !info.isSymLink()))
        return 1059;
    bool ok;
    if (info.isDir() && !info.isSymLink())
        ok = QDir(mPath).removeRecursively();
    else
        ok = QFile::remove(mPath);
    return ok ? 0 : 1002;
}

QString ZNQtPath::volume() const
{
    if (mPath.isEmpty())
        return QString();
    QFileInfo info(mPath);
    QString existing = info.absoluteFilePath();
    while (!QFileInfo::exists(existing)) {
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing)
            break;
        existing = up;
    }
    const QStorageInfo storage(existing);
    return storage.isValid() ? QDir::cleanPath(storage.rootPath()) : QString();
}

ZNQtPath ZNQtPath::fullVolume() const
{
    const QString root = volume();
    return root.isEmpty() ? ZNQtPath() : ZNQtPath(root, true);
}

bool ZNQtPath::isVolume() const
{
    return !mPath.isEmpty() && QDir::isAbsolutePath(mPath) && volume() == mPath;
}

bool ZNQtPath::isDesktopPath() const
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !mPath.isEmpty() && !desktop.isEmpty() && canonical(desktop) == mPath;
}

bool ZNQtPath::isRawPhoto() const
{
    return ZNDocIsRawExtension(suffix());
}

bool ZNQtPath::isDNG() const { return hasSuffix(*this, {"dng"}); }
bool ZNQtPath::isJPG() const { return hasSuffix(*this, {"jpg", "jpeg", "jpe"}); }
bool ZNQtPath::isTiff() const { return hasSuffix(*this, {"tif", "tiff"}); }
bool ZNQtPath::isPNG() const { return hasSuffix(*this, {"png"}); }
bool ZNQtPath::isPhotoshop() const { return hasSuffix(*this, {"psd", "psb"}); }
bool ZNQtPath::isZNPhoto() const { return hasSuffix(*this, {"znphoto"}); }
bool ZNQtPath::isCorvel() const { return hasSuffix(*this, {"corvel"}); }
bool ZNQtPath::isXMP() const { return hasSuffix(*this, {"xmp"}); }

bool ZNQtPath::isVideo() const
{
    return hasSuffix(*this, {"mp4", "m4v", "mov", "avi", "mts", "m2ts", "mkv", "wmv", "mpg", "mpeg", "3gp", "webm"});
}

QJsonObject ZNQtPath::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("path"), mPath);
    object.insert(QStringLiteral("isFolder"), mIsFolder);
    return object;
}

ZNQtPath ZNQtPath::fromJson(const QJsonObject &object)
{
    const QJsonValue path = object.value(QStringLiteral("path"));
    if (!path.isString())
        return ZNQtPath();
    return ZNQtPath(path.toString(), object.value(QStringLiteral("isFolder")).toBool());
}

CFURLRef ZNQtPath::toUrl() const
{
    if (mPath.isEmpty())
        return nullptr;
    CFStringRef text = ZNCFStringCreateFromQString(mPath);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, mIsFolder);
    CFRelease(text);
    return url;
}

ZNQtPath ZNQtPath::fromUrl(CFURLRef url)
{
    if (!url)
        return ZNQtPath();
    if (CFStringRef scheme = CFURLCopyScheme(url)) {
        const bool isFile = ZNCFStringToQString(scheme).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
        CFRelease(scheme);
        if (!isFile)
            return ZNQtPath();
    }
    CFStringRef text = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    if (!text)
        return ZNQtPath();
    ZNQtPath path(ZNCFStringToQString(text), CFURLHasDirectoryPath(url));
    CFRelease(text);
    return path;
}

QUrl ZNQtPath::makeQUrl() const
{
    return mPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(mPath);
}

size_t qHash(const ZNQtPath &path, size_t seed)
{
    return qHash(path.path().toLower(), seed);
}
