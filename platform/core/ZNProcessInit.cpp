#include "platform/core/ZNProcessInit.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// Nothing to prepare: the original set up process-wide exception and
// priority handling that Linux processes do not need.
int ZNProcessInit()
{
    return 0;
}

// Leaves out the vectorised image kernels' dispatch tables; the code here
// uses the compiler's own vectorisation.
int ZNAccelerateInit()
{
    return 0;
}

// Nothing to tear down; see ZNAccelerateInit.
int ZNAccelerateShutdown()
{
    return 0;
}

// Leaves out loading the system colour profiles at start; profiles are
// read when first asked for.
int ZNColorProfileInitialize(ZNProductRef)
{
    return 0;
}

// Leaves out the sanitizer report file: sanitised builds report to
// standard error.
int ZNAddressSanitizerSetupReportPath()
{
    return 0;
}

int ZNFileMgrGetFolderPathCopy(int, int kind, CFStringRef subfolder, CFURLRef *outURL)
{
    if (!outURL)
        return 1026;
    *outURL = nullptr;
    QString base;
    switch (kind) {
    case kZNFolderKindUserData: base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); break;
    case kZNFolderKindTemporary: base = QDir::tempPath(); break;
    case kZNFolderKindDocuments: base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); break;
    case kZNFolderKindPictures: base = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); break;
    case kZNFolderKindDesktop: base = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); break;
    case kZNFolderKindCache: base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation); break;
    case kZNFolderKindConfig: base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); break;
    case kZNFolderKindApplication:
        base = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
        break;
    case kZNFolderKindHome: base = QDir::homePath(); break;
    default: return 1009;
    }
    if (base.isEmpty())
        return 1002;
    QString path = base;
    const QString sub = ZNCFStringToQString(subfolder);
    if (!sub.isEmpty())
        path = QDir::cleanPath(base + QLatin1Char('/') + sub);
    CFStringRef s = ZNCFStringCreateFromQString(path);
    *outURL = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, true);
    CFRelease(s);
    return *outURL ? 0 : 1002;
}

namespace {

bool copyRecursively(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    if (info.isSymLink())
        return QFile::link(info.symLinkTarget(), to);
    if (!info.isDir())
        return QFile::copy(from, to);
    if (!QDir().mkpath(to))
        return false;
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (!copyRecursively(from + QLatin1Char('/') + e, to + QLatin1Char('/') + e))
            return false;
    return true;
}

bool removeItem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

int ZNFileMgrRecycleItemCopy(CFURLRef url, CFURLRef *outURL)
{
    if (outURL)
        *outURL = nullptr;
    CFStringRef cfPath = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
    if (!cfPath)
        return 1026;
    const QString source = QFileInfo(ZNCFStringToQString(cfPath)).absoluteFilePath();
    CFRelease(cfPath);
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists() && !sourceInfo.isSymLink())
        return 1059;

    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    const QString filesDir = dataHome + QStringLiteral("/Trash/files");
    const QString infoDir = dataHome + QStringLiteral("/Trash/info");
    if (!QDir().mkpath(filesDir) || !QDir().mkpath(infoDir))
        return 1002;

    // Claim a free name by creating its info record exclusively; the record
    // is what makes a name taken, so two processes never pick the same one.
    const QString baseName = sourceInfo.fileName();
    QString name;
    int fd = -1;
    for (int n = 1; n < 10000 && fd < 0; ++n) {
        name = n == 1 ? baseName : QStringLiteral("%1.%2").arg(baseName).arg(n);
        if (QFileInfo::exists(filesDir + QLatin1Char('/') + name))
            continue;
        const QByteArray infoPath = QFile::encodeName(infoDir + QLatin1Char('/') + name + QStringLiteral(".trashinfo"));
        fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return 1002;
    }
    if (fd < 0)
        return 1002;
    const QString infoPath = infoDir + QLatin1Char('/') + name + QStringLiteral(".trashinfo");
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(source, "/") + "\nDeletionDate="
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8()
                              + "\n";
    const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size();
    ::close(fd);
    const QString target = filesDir + QLatin1Char('/') + name;
    bool moved = written && std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
    if (!moved && written && errno == EXDEV) {
        // Another file system: copy, then remove the original.
        moved = copyRecursively(source, target) && removeItem(source);
        if (!moved)
            removeItem(target);
    }
    if (!moved) {
        QFile::remove(infoPath);
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    if (outURL) {
        CFStringRef s = ZNCFStringCreateFromQString(target);
        *outURL = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, QFileInfo(target).isDir());
        CFRelease(s);
    }
    return 0;
}

std::string ZNUtilsCFStringToStdString(CFStringRef str)
{
    return ZNCFStringToQString(str).toStdString();
}
