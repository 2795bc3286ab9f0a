#include "platform/qtcore/ZNQtPathUtils.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

namespace {

const char *const kMakerFolder = "Corvel";
const char *const kDefaultSystemData = "../share/hushdesk";

QMutex gMutex;
ZNQtPath gFactoryContent;

QString preferenceName(CFStringRef productName)
{
    if (!productName)
        return QString();
    ZNProductRef product = ZNProductGetProductByName(productName);
    return product ? ZNCFStringToQString(ZNProductGetPreferenceName(product)) : QString();
}

QString preferenceName(const QString &productName)
{
    if (productName.isEmpty())
        return QString();
    CFStringRef name = ZNCFStringCreateFromQString(productName);
    const QString result = preferenceName(name);
    CFRelease(name);
    return result;
}

ZNQtPath standardFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? ZNQtPath() : ZNQtPath(path, true);
}

ZNQtPath userAppDataFolder(const QString &preference, const QString &subFolder, bool create)
{
    if (preference.isEmpty())
        return ZNQtPath();
    ZNQtPath folder = ZNQtPathUtils::getUserAppDataPath().appended(preference, true);
    if (folder.isEmpty())
        return ZNQtPath();
    if (!subFolder.isEmpty())
        folder.append(subFolder, true);
    if (create && ZNQtPathUtils::createFolder(folder) != 0)
        return ZNQtPath();
    return folder;
}

ZNQtPath systemDataFolder()
{
    const ZNQtPath factory = ZNQtPathUtils::factoryContentLocation();
    if (!factory.isEmpty())
        return ZNQtPath(factory.path(), true);
    // Before the application object exists the program folder is unknown;
    // the folder of the running executable is read from the process then.
    QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (programFolder.isEmpty())
        programFolder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return ZNQtPath(programFolder + QLatin1Char('/') + QLatin1String(kDefaultSystemData), true);
}

CFURLRef toUrl(const ZNQtPath &path)
{
    return path.isEmpty() ? nullptr : path.toUrl();
}

} // namespace

void ZNQtPathUtils::setFactoryContentLocation(const ZNQtPath &location)
{
    QMutexLocker lock(&gMutex);
    gFactoryContent = location;
}

ZNQtPath ZNQtPathUtils::factoryContentLocation()
{
    QMutexLocker lock(&gMutex);
    return gFactoryContent;
}

CFURLRef ZNQtPathUtils::getUserAppDataPathForProduct(CFStringRef productName)
{
    return toUrl(userAppDataFolder(preferenceName(productName), QString(), true));
}

ZNQtPath ZNQtPathUtils::getUserAppDataPathForProduct(const QString &productName, const QString &subFolder, bool create)
{
    return userAppDataFolder(preferenceName(productName), subFolder, create);
}

CFURLRef ZNQtPathUtils::getSystemDataPathForProduct(CFStringRef productName)
{
    if (preferenceName(productName).isEmpty())
        return nullptr;
    return toUrl(systemDataFolder());
}

ZNQtPath ZNQtPathUtils::getSystemDataPathForProduct(const QString &productName)
{
    if (preferenceName(productName).isEmpty())
        return ZNQtPath();
    return systemDataFolder();
}

ZNQtPath ZNQtPathUtils::getUserAppDataPath()
{
    const ZNQtPath data = standardFolder(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return ZNQtPath();
    const ZNQtPath folder = data.appended(QLatin1String(kMakerFolder), true);
    createFolder(folder);
    return folder;
}

ZNQtPath ZNQtPathUtils::getUserDocumentsPath()
{
    return standardFolder(QStandardPaths::DocumentsLocation);
}

ZNQtPath ZNQtPathUtils::getTempPath()
{
    return standardFolder(QStandardPaths::TempLocation);
}

ZNQtPath ZNQtPathUtils::picturesPath()
{
    return standardFolder(QStandardPaths::PicturesLocation);
}

ZNQtPath ZNQtPathUtils::desktopPath()
{
    return standardFolder(QStandardPaths::DesktopLocation);
}

ZNQtPath ZNQtPathUtils::homePath()
{
    return standardFolder(QStandardPaths::HomeLocation);
}

bool ZNQtPathUtils::isDesktopPath(const QString &path)
{
    return !path.isEmpty() && ZNQtPath(path) == desktopPath();
}

bool ZNQtPathUtils::isPicturesPath(const QString &path)
{
    return !path.isEmpty() && ZNQtPath(path) == picturesPath();
}

QString ZNQtPathUtils::getSystemPathDisplayString(const QString &path)
{
    if (isDesktopPath(path))
        return QStandardPaths::displayName(QStandardPaths::DesktopLocation);
    if (isPicturesPath(path))
        return QStandardPaths::displayName(QStandardPaths::PicturesLocation);
    return ZNQtPath(path).nativePath();
}

bool ZNQtPathUtils::pathExists(const ZNQtPath &path)
{
    return path.exists();
}

bool ZNQtPathUtils::pathExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool ZNQtPathUtils::isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

int ZNQtPathUtils::createFolder(const ZNQtPath &folder)
{
    if (folder.isEmpty())
        return 1026;
    return QDir().mkpath(folder.path()) ? 0 : 1002;
}

int ZNQtPathUtils::deleteItem(const ZNQtPath &path)
{
    if (path.isEmpty())
        return 1026;
    return path.remove();
}

int ZNQtPathUtils::copyFile(const ZNQtPath &source, const ZNQtPath &destination)
{
    if (source.isEmpty() || destination.isEmpty())
        return 1026;
    if (!QFileInfo(source.path()).isFile())
        return 1059;
    if (source == destination)
        return 0;
    if (QFileInfo::exists(destination.path()) && !QFile::remove(destination.path()))
        return 1002;
    return QFile::copy(source.path(), destination.path()) ? 0 : 1002;
}

int ZNQtPathUtils::moveFile(const ZNQtPath &source, const ZNQtPath &destination)
{
    if (source.isEmpty() || destination.isEmpty())
        return 1026;
    if (!source.exists())
        return 1059;
    if (source == destination)
        return 0;
    if (QFileInfo(destination.path()).isFile() && !QFile::remove(destination.path()))
        return 1002;
    // rename() works across folders of one volume; a copy does the rest.
    if (QFile::rename(source.path(), destination.path()))
        return 0;
    if (!QFileInfo(source.path()).isFile())
        return 1002;
    if (!QFile::copy(source.path(), destination.path()))
        return 1002;
    return QFile::remove(source.path()) ? 0 : 1002;
}

int ZNQtPathUtils::writeFileContents(const QByteArray &contents, const ZNQtPath &path)
{
    if (path.isEmpty())
        return 1026;
    QSaveFile file(path.path());
    if (!file.open(QIODevice::WriteOnly))
        return 1002;
    if (file.write(contents) != contents.size())
        return 1002;
    return file.commit() ? 0 : 1002;
}

int ZNQtPathUtils::readFileContentsCopy(const ZNQtPath &path, QByteArray &out)
{
    out.clear();
    if (path.isEmpty())
        return 1026;
    QFile file(path.path());
    if (!file.exists())
        return 1059;
    if (!file.open(QIODevice::ReadOnly))
        return 1002;
    out = file.readAll();
    return 0;
}

int ZNQtPathUtils::dirPathWriteable(const ZNQtPath &folder, bool &writeable)
{
    writeable = false;
    if (folder.isEmpty())
        return 1026;
    const QFileInfo info(folder.path());
    if (!info.isDir())
        return 1059;
    writeable = info.isWritable();
    return 0;
}

bool ZNQtPathUtils::dirPathWriteable(const ZNQtPath &folder)
{
    bool writeable = false;
    return dirPathWriteable(folder, writeable) == 0 && writeable;
}

ZNQtPath ZNQtPathUtils::createPathWithUniqueName(const ZNQtPath &folder, const QString &name, bool isFile)
{
    ZNQtPath candidate = folder.appended(name, !isFile);
    if (!candidate.exists())
        return candidate;
    const ZNQtPath plain(name);
    const QString suffix = isFile ? plain.suffix() : QString();
    const QString base = suffix.isEmpty() ? name : plain.baseName();
    for (int n = 1;; ++n) {
        QString unique = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!suffix.isEmpty())
            unique += QLatin1Char('.') + suffix;
        candidate = folder.appended(unique, !isFile);
        if (!candidate.exists())
            return candidate;
    }
}
