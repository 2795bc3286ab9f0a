#include "platform/core/ZNFileMgrTransfer.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kErrBadURL = 1026;
constexpr int kErrMissing = 1059;
constexpr int kErrDiskFull = 112;
constexpr int kErrNotWritable = 1001;
constexpr int kErrFailed = 1002;

QByteArray localPath(CFURLRef url)
{
    if (!url)
        return QByteArray();
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    if (!path)
        return QByteArray();
    const QString text = ZNCFStringToQString(path);
    CFRelease(path);
    return QFile::encodeName(text);
}

// Copies every byte of the open source into a new temporary file beside
// target and renames it over target. errno-based code on failure.
int copyThroughTemporary(int in, const QByteArray &target, mode_t mode)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    QByteArray pattern = folder + "/.transfer-XXXXXX";
    const int out = mkstemp(pattern.data());
    if (out < 0)
        return ZNFileMgrErrorFromErrno(errno);
    int code = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            code = ZNFileMgrErrorFromErrno(errno);
            break;
        }
        for (ssize_t done = 0; done < got && code == 0;) {
            const ssize_t put = write(out, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno != EINTR)
                    code = ZNFileMgrErrorFromErrno(errno);
                continue;
            }
            done += put;
        }
        if (code != 0)
            break;
    }
    if (code == 0 && fchmod(out, mode & 07777) != 0)
        code = ZNFileMgrErrorFromErrno(errno);
    // A full disk can show only when the data reach it.
    if (code == 0 && fsync(out) != 0)
        code = ZNFileMgrErrorFromErrno(errno);
    if (close(out) != 0 && code == 0)
        code = ZNFileMgrErrorFromErrno(errno);
    if (code == 0 && rename(pattern.constData(), target.constData()) != 0)
        code = ZNFileMgrErrorFromErrno(errno);
    if (code != 0)
        unlink(pattern.constData());
    return code;
}

int copyFile(const QByteArray &source, const QByteArray &target)
{
    const int in = open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno == ENOENT ? kErrMissing : ZNFileMgrErrorFromErrno(errno);
    struct stat info {};
    int code = fstat(in, &info) == 0 ? 0 : ZNFileMgrErrorFromErrno(errno);
    if (code == 0 && !S_ISREG(info.st_mode))
        code = kErrFailed;
    if (code == 0)
        code = copyThroughTemporary(in, target, info.st_mode);
    close(in);
    return code;
}

} // namespace

int ZNFileMgrErrorFromErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return kErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
        return kErrNotWritable;
    default:
        return kErrFailed;
    }
}

int ZNFileMgrMoveFile(CFURLRef source, CFURLRef target)
{
    const QByteArray from = localPath(source), to = localPath(target);
    if (from.isEmpty() || to.isEmpty())
        return kErrBadURL;
    if (rename(from.constData(), to.constData()) == 0)
        return 0;
    if (errno == ENOENT && access(from.constData(), F_OK) != 0)
        return kErrMissing;
    if (errno != EXDEV)
        return ZNFileMgrErrorFromErrno(errno);
    if (const int code = copyFile(from, to))
        return code;
    unlink(from.constData());
    return 0;
}

int ZNFileMgrCopyFile(CFURLRef source, CFURLRef target)
{
    const QByteArray from = localPath(source), to = localPath(target);
    if (from.isEmpty() || to.isEmpty())
        return kErrBadURL;
    return copyFile(from, to);
}
