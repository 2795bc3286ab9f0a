#include "rawengine/camera/FileReader.h"

#include "rawengine/decoders/RawExceptions.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RawSpeed {

namespace {

class Fd
{
public:
    explicit Fd(int fd) : mFd(fd) {}
    ~Fd()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};

} // namespace

FileReader::FileReader(const char16_t *fileName) : mFileName(fileName) {}

std::unique_ptr<FileMap> FileReader::readFile() const
{
    if (!mFileName)
        throw IOException("Could not open file.");
    const QByteArray native = QFile::encodeName(QString::fromUtf16(mFileName));
    Fd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw IOException("Could not open file.");
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw IOException("Could not open file.");
    if (st.st_size == 0)
        throw IOException("File is 0 bytes.");
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxSize)
        throw IOException("File is too large.");
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const auto size = static_cast<std::uint32_t>(st.st_size);
    auto map = std::make_unique<FileMap>(size);
    std::uint8_t *out = map->writableData();
    std::uint32_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd.get(), out + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        // A file that shrank while it was read is as unreadable as one that
        // failed: its tail would be zeros taken for data.
        if (got <= 0)
            throw IOException("Could not read file.");
        done += static_cast<std::uint32_t>(got);
    }
    return map;
}

} // namespace RawSpeed
