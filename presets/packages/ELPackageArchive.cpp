#include "presets/packages/ELPackageArchive.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>
#include <QtCore/QtEndian>

#include <zlib.h>

#include <algorithm>

namespace {

constexpr uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr int kEndOfDirectorySize = 22;
constexpr int kDirectoryEntrySize = 46;
constexpr int kLocalHeaderSize = 30;
constexpr int kMaxCommentSize = 0xffff;
constexpr int kChunkSize = 64 * 1024;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8Names = 0x0800;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
constexpr int kHostUnix = 3;
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixTypeLink = 0120000;

uint16_t u16(const char *p)
{
    return qFromLittleEndian<uint16_t>(p);
}

uint32_t u32(const char *p)
{
    return qFromLittleEndian<uint32_t>(p);
}

// Names written without the UTF-8 flag are UTF-8 in practice when they
// decode as such; anything else is read byte for byte.
QString decodeName(const QByteArray &bytes, bool utf8Flag)
{
    if (utf8Flag)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = decoder.decode(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : name;
}

bool isDriveName(const QString &part)
{
    return part.size() == 2 && part.at(1) == QLatin1Char(':') && part.at(0).isLetter();
}

} // namespace

ELPackageArchive::ELPackageArchive() = default;

ELPackageArchive::~ELPackageArchive() = default;

bool ELPackageArchive::isSafeEntryName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\'))
            return false;
    }
    QStringList parts = name.split(QLatin1Char('/'));
    if (name.endsWith(QLatin1Char('/')))
        parts.removeLast();
    if (parts.size() > kMaxNameDepth)
        return false;
    // An empty first part is an absolute name; an empty inner part, "." or
    // ".." would let the path be read as something other than its folders.
    for (const QString &part : std::as_const(parts)) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return !isDriveName(parts.first());
}

int ELPackageArchive::fail(Problem problem, int code, const QString &entry)
{
    mProblem = problem;
    mProblemEntry = entry;
    return code;
}

void ELPackageArchive::close()
{
    mFile.reset();
    mEntries.clear();
}

int ELPackageArchive::open(const QString &path)
{
    close();
    mProblem = Problem::None;
    mProblemEntry.clear();
    if (!QFileInfo(path).isFile())
        return fail(Problem::Missing, kErrorMissing);
    mFile = std::make_unique<QFile>(path);
    if (!mFile->open(QIODevice::ReadOnly)) {
        mFile.reset();
        return fail(Problem::Unreadable, kErrorUnreadable);
    }
    const int result = readDirectory();
    if (result != 0)
        close();
    return result;
}

int ELPackageArchive::readDirectory()
{
    const qint64 fileSize = mFile->size();
    if (fileSize < kEndOfDirectorySize)
        return fail(Problem::NotAnArchive, kErrorInvalid);

    // The end record sits at the end, followed only by the archive comment.
    const qint64 tailSize = std::min<qint64>(fileSize, kEndOfDirectorySize + kMaxCommentSize);
    if (!mFile->seek(fileSize - tailSize))
        return fail(Problem::Unreadable, kErrorUnreadable);
    const QByteArray tail = mFile->read(tailSize);
    if (tail.size() != tailSize)
        return fail(Problem::Unreadable, kErrorUnreadable);
    qint64 endAt = -1;
    for (qint64 i = tailSize - kEndOfDirectorySize; i >= 0; --i) {
        const char *p = tail.constData() + i;
        if (u32(p) == kEndOfDirectorySignature && i + kEndOfDirectorySize + u16(p + 20) == tailSize) {
            endAt = i;
            break;
        }
    }
    if (endAt < 0)
        return fail(Problem::NotAnArchive, kErrorInvalid);

    const char *end = tail.constData() + endAt;
    const uint16_t diskNumber = u16(end + 4);
    const uint16_t directoryDisk = u16(end + 6);
    const uint16_t entriesOnDisk = u16(end + 8);
    const uint16_t entryCount = u16(end + 10);
    const uint32_t directorySize = u32(end + 12);
    const uint32_t directoryOffset = u32(end + 16);
    if (entryCount == 0xffff || directorySize == 0xffffffffu || directoryOffset == 0xffffffffu)
        return fail(Problem::Unsupported, kErrorUnsupported);
    if (diskNumber != 0 || directoryDisk != 0 || entriesOnDisk != entryCount)
        return fail(Problem::Unsupported, kErrorUnsupported);
    const qint64 endRecordOffset = fileSize - tailSize + endAt;
    if (qint64(directoryOffset) + directorySize > endRecordOffset)
        return fail(Problem::Damaged, kErrorInvalid);

    if (!mFile->seek(directoryOffset))
        return fail(Problem::Unreadable, kErrorUnreadable);
    const QByteArray directory = mFile->read(directorySize);
    if (directory.size() != qint64(directorySize))
        return fail(Problem::Unreadable, kErrorUnreadable);

    QList<Entry> entries;
    entries.reserve(entryCount);
    qint64 at = 0;
    for (int n = 0; n < entryCount; ++n) {
        if (at + kDirectoryEntrySize > directory.size())
            return fail(Problem::Damaged, kErrorInvalid);
        const char *p = directory.constData() + at;
        if (u32(p) != kDirectoryEntrySignature)
            return fail(Problem::Damaged, kErrorInvalid);
        const uint16_t madeBy = u16(p + 4);
        const uint16_t flags = u16(p + 8);
        Entry entry;
        entry.method = u16(p + 10);
        entry.crc = u32(p + 16);
        entry.compressedSize = u32(p + 20);
        entry.size = u32(p + 24);
        const uint16_t nameLength = u16(p + 28);
        const uint16_t extraLength = u16(p + 30);
        const uint16_t commentLength = u16(p + 32);
        const uint16_t startDisk = u16(p + 34);
        const uint32_t externalAttributes = u32(p + 38);
        entry.localHeaderOffset = u32(p + 42);
        const qint64 recordSize = qint64(kDirectoryEntrySize) + nameLength + extraLength + commentLength;
        if (at + recordSize > directory.size())
            return fail(Problem::Damaged, kErrorInvalid);
        const QByteArray rawName(p + kDirectoryEntrySize, nameLength);
        entry.name = decodeName(rawName, flags & kFlagUtf8Names);
        at += recordSize;

        // A NUL byte would cut the name short wherever it is used as a path.
        if (rawName.contains('\0') || !isSafeEntryName(entry.name))
            return fail(Problem::UnsafeEntry, kErrorInvalid, entry.name);
        if ((madeBy >> 8) == kHostUnix && ((externalAttributes >> 16) & kUnixTypeMask) == kUnixTypeLink)
            return fail(Problem::UnsafeEntry, kErrorInvalid, entry.name);
        if (entry.size == 0xffffffffu || entry.compressedSize == 0xffffffffu
            || entry.localHeaderOffset == 0xffffffffu || startDisk == 0xffff)
            return fail(Problem::Unsupported, kErrorUnsupported, entry.name);
        if (flags & kFlagEncrypted)
            return fail(Problem::Unsupported, kErrorUnsupported, entry.name);
        if (entry.method != kMethodStored && entry.method != kMethodDeflate)
            return fail(Problem::Unsupported, kErrorUnsupported, entry.name);
        if (entry.method == kMethodStored && entry.compressedSize != entry.size)
            return fail(Problem::Damaged, kErrorInvalid, entry.name);
        if (entry.localHeaderOffset + kLocalHeaderSize + entry.compressedSize > uint64_t(directoryOffset))
            return fail(Problem::Damaged, kErrorInvalid, entry.name);
        entry.isFolder = entry.name.endsWith(QLatin1Char('/'));
        entries.append(entry);
    }
    mEntries = entries;
    return 0;
}

int ELPackageArchive::extract(int index, const QString &destinationPath)
{
    if (!mFile || index < 0 || index >= mEntries.size())
        return fail(Problem::Unreadable, kErrorUnreadable);
    const Entry &entry = mEntries.at(index);

    if (!mFile->seek(qint64(entry.localHeaderOffset)))
        return fail(Problem::Unreadable, kErrorUnreadable, entry.name);
    const QByteArray header = mFile->read(kLocalHeaderSize);
    if (header.size() != kLocalHeaderSize)
        return fail(Problem::Unreadable, kErrorUnreadable, entry.name);
    if (u32(header.constData()) != kLocalHeaderSignature)
        return fail(Problem::Damaged, kErrorInvalid, entry.name);
    const uint64_t dataOffset =
        entry.localHeaderOffset + kLocalHeaderSize + u16(header.constData() + 26) + u16(header.constData() + 28);
    if (dataOffset + entry.compressedSize > uint64_t(mFile->size()))
        return fail(Problem::Damaged, kErrorInvalid, entry.name);

    QFile out(destinationPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(Problem::NotWritten, kErrorUnreadable, entry.name);
    const int result = copyEntryData(entry, dataOffset, out);
    out.close();
    if (result == 0 && out.error() != QFileDevice::NoError) {
        out.remove();
        return fail(Problem::NotWritten, kErrorUnreadable, entry.name);
    }
    if (result != 0)
        out.remove();
    return result;
}

int ELPackageArchive::copyEntryData(const Entry &entry, uint64_t dataOffset, QIODevice &out)
{
    if (!mFile->seek(qint64(dataOffset)))
        return fail(Problem::Unreadable, kErrorUnreadable, entry.name);

    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t remainingIn = entry.compressedSize;
    uint64_t written = 0;
    auto write = [&](const char *data, qint64 length) {
        if (written + uint64_t(length) > entry.size)
            return fail(Problem::Damaged, kErrorInvalid, entry.name);
        if (out.write(data, length) != length)
            return fail(Problem::NotWritten, kErrorUnreadable, entry.name);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(length));
        written += uint64_t(length);
        return 0;
    };

    if (entry.method == kMethodStored) {
        while (remainingIn > 0) {
            const QByteArray chunk = mFile->read(qint64(std::min<uint64_t>(remainingIn, kChunkSize)));
            if (chunk.isEmpty())
                return fail(Problem::Unreadable, kErrorUnreadable, entry.name);
            remainingIn -= uint64_t(chunk.size());
            if (const int result = write(chunk.constData(), chunk.size()))
                return result;
        }
    } else {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return fail(Problem::Unreadable, kErrorUnreadable, entry.name);
        std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&stream, inflateEnd);
        QByteArray outBuffer(kChunkSize, Qt::Uninitialized);
        QByteArray input; // holds the bytes that stream.next_in points into
        int status = Z_OK;
        bool outputFull = false; // inflate may hold more output for the same input
        while (status != Z_STREAM_END) {
            if (stream.avail_in == 0 && !outputFull) {
                if (remainingIn == 0)
                    return fail(Problem::Damaged, kErrorInvalid, entry.name);
                input = mFile->read(qint64(std::min<uint64_t>(remainingIn, kChunkSize)));
                if (input.isEmpty())
                    return fail(Problem::Unreadable, kErrorUnreadable, entry.name);
                remainingIn -= uint64_t(input.size());
                stream.next_in = reinterpret_cast<Bytef *>(input.data());
                stream.avail_in = uInt(input.size());
            }
            stream.next_out = reinterpret_cast<Bytef *>(outBuffer.data());
            stream.avail_out = uInt(outBuffer.size());
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return fail(Problem::Damaged, kErrorInvalid, entry.name);
            outputFull = stream.avail_out == 0;
            const qint64 produced = outBuffer.size() - qint64(stream.avail_out);
            if (produced > 0) {
                if (const int result = write(outBuffer.constData(), produced))
                    return result;
            }
        }
    }
    if (written != entry.size || crc != entry.crc)
        return fail(Problem::Damaged, kErrorInvalid, entry.name);
    return 0;
}
