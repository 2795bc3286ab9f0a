#include "platform/core/ZNFileMgr.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kErrNoObject = 1026;
constexpr int kErrNotMade = 1002;

// The local path of a file URL; empty for anything else.
QString localPath(CFURLRef url)
{
    if (!url)
        return QString();
    CFStringRef scheme = CFURLCopyScheme(url);
    const bool isFile = scheme && ZNCFStringToQString(scheme).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
    if (scheme)
        CFRelease(scheme);
    if (!isFile)
        return QString();
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const QString text = ZNCFStringToQString(path);
    if (path)
        CFRelease(path);
    return text;
}

} // namespace

int ZNFileMgrCreateDirectory(CFURLRef url)
{
    const QString path = localPath(url);
    if (path.isEmpty())
        return kErrNoObject;
    return QDir().mkpath(path) ? 0 : kErrNotMade;
}

int ZNFileMgrWriteFileContents(CFURLRef url, CFDataRef data)
{
    const QString path = localPath(url);
    if (path.isEmpty() || !data)
        return kErrNoObject;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return kErrNotMade;
    const QByteArray bytes = ZNCFDataToByteArray(data);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return kErrNotMade;
    }
    return file.commit() ? 0 : kErrNotMade;
}

int ZNFileMgrDeleteFile(CFURLRef url)
{
    const QString path = localPath(url);
    if (path.isEmpty())
        return kErrNoObject;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return 1059;
    if (info.isDir() && !info.isSymLink())
        return kErrNotMade;
    return QFile::remove(path) ? 0 : kErrNotMade;
}

namespace {
// The process's file-creation mask, read without setting it (umask() sets
// it for every thread at once); 022 when the kernel does not say.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(value & 0777);
            }
        }
    }
    return 022;
}
} // namespace

int ZNFileMgrCreateUniqueFileNameTemp(CFURLRef folder, CFStringRef prefix, int flags, CFURLRef *outURL)
{
    Q_UNUSED(flags);
    if (!outURL)
        return kErrNoObject;
    *outURL = nullptr;
    const QString dir = localPath(folder);
    const QString start = prefix ? ZNCFStringToQString(prefix) : QString();
    if (dir.isEmpty() || start.isEmpty() || start.contains(QLatin1Char('/')))
        return kErrNoObject;
    QByteArray pattern = QFile::encodeName(QDir(dir).filePath(start + QStringLiteral("XXXXXX")));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return kErrNotMade;
    ::close(fd);
    const QString made = QFile::decodeName(pattern);
    CFStringRef text = ZNCFStringCreateFromQString(made);
    *outURL = text ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, false) : nullptr;
    if (text)
        CFRelease(text);
    if (!*outURL) {
        QFile::remove(made);
        return kErrNotMade;
    }
    return 0;
}

int ZNFileMgrReplaceFileWithFile(CFURLRef source, CFURLRef target)
{
    const QString from = localPath(source);
    const QString to = localPath(target);
    if (from.isEmpty() || to.isEmpty())
        return kErrNoObject;
    const QFileInfo fromInfo(from);
    if (!fromInfo.exists())
        return 1059;
    if (fromInfo.absoluteDir() != QFileInfo(to).absoluteDir())
        return 1005;
    // A temporary file is made private (mkstemp); the file it becomes keeps
    // the permissions of the one it replaces, or gets those of a new file.
    const QByteArray fromName = QFile::encodeName(from);
    struct stat existing;
    const mode_t mode = ::stat(QFile::encodeName(to).constData(), &existing) == 0 ? (existing.st_mode & 07777)
                                                                                  : (0666 & ~processUmask());
    ::chmod(fromName.constData(), mode);
    return ::rename(fromName.constData(), QFile::encodeName(to).constData()) == 0 ? 0 : kErrNotMade;
}

int ZNFileMgrGetFolderPathCopy(ZNProductRef product, int kind, CFStringRef subPath, CFURLRef *outURL)
{
    if (outURL)
        *outURL = nullptr;
    if (!product || !outURL) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    switch (kind) {
    case kZNFileMgrFolderPlugins:
        return ZNProductGetSupportURLCopy(product, 1, kZNProductSupportPlugins, subPath, false, outURL);
    case kZNFileMgrFolderProxyInfo:
        return ZNProductGetSupportURLCopy(product, 1, kZNProductSupportGeneral, subPath, false, outURL);
    default:
        return 1009;
    }
}
