#include "platform/qtcore/services/ZNNDPlistFile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ZNNDPlistFile {

ReadResult readBounded(const QString &path, qint64 maxSize, QByteArray &out)
{
    out.clear();
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return ReadResult::Missing;
        return error == ELOOP ? ReadResult::SymLink : ReadResult::CannotRead;
    }
    struct stat st {};
    ReadResult result = ReadResult::Ok;
    if (::fstat(fd, &st) != 0)
        result = ReadResult::CannotRead;
    else if (!S_ISREG(st.st_mode))
        result = ReadResult::NotPlainFile;
    else if (st.st_size > maxSize)
        result = ReadResult::TooLarge;
    if (result == ReadResult::Ok) {
        // One byte more than the size told: reaching it means the file grew.
        out.resize(qsizetype(st.st_size) + 1);
        qsizetype done = 0;
        for (;;) {
            if (done == out.size()) {
                if (done > maxSize) {
                    result = ReadResult::TooLarge;
                    break;
                }
                out.resize(qMin<qsizetype>(out.size() * 2, maxSize + 1));
            }
            const ssize_t n = ::read(fd, out.data() + done, size_t(out.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = ReadResult::CannotRead;
                break;
            }
            if (n == 0)
                break;
            done += qsizetype(n);
        }
        out.resize(result == ReadResult::Ok ? done : 0);
    }
    ::close(fd);
    return result;
#else
    const QFileInfo info(path);
    if (info.isSymLink())
        return ReadResult::SymLink;
    if (!info.exists())
        return ReadResult::Missing;
    if (!info.isFile())
        return ReadResult::NotPlainFile;
    if (info.size() > maxSize)
        return ReadResult::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::CannotRead;
    out = file.read(maxSize + 1);
    if (out.size() > maxSize) {
        out.clear();
        return ReadResult::TooLarge;
    }
    return ReadResult::Ok;
#endif
}

bool isReplaceable(const QString &path)
{
    const QFileInfo info(path);
    return !info.isSymLink() && (!info.exists() || info.isFile());
}

bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace ZNNDPlistFile
