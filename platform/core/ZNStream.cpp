#include "platform/core/ZNStream.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <cstring>

struct __ZNStream {
    std::atomic<int> refs{1};
    ZNSocketRef socket = nullptr;  // set for a socket stream
    // Socket stream: bytes received but not read yet, from pos on.
    // Memory stream: the data, pos being the stream's position.
    QByteArray bytes;
    qsizetype pos = 0;
    CFDataRef dataCopy = nullptr;  // what ZNStreamGetData handed out
};

namespace {

constexpr qsizetype kReceiveChunk = 64 * 1024;

void dropDataCopy(ZNStreamRef s)
{
    if (s->dataCopy)
        CFRelease(s->dataCopy);
    s->dataCopy = nullptr;
}

int readSocket(ZNStreamRef s, char *out, uint64_t length, uint64_t *outRead)
{
    uint64_t done = 0;
    int result = 0;
    while (done < length) {
        if (s->pos < s->bytes.size()) {
            const qsizetype n = qsizetype(std::min<uint64_t>(length - done, uint64_t(s->bytes.size() - s->pos)));
            std::memcpy(out + done, s->bytes.constData() + s->pos, size_t(n));
            s->pos += n;
            done += uint64_t(n);
            continue;
        }
        s->bytes.clear();
        s->pos = 0;
        size_t got = 0;
        if (length - done >= uint64_t(kReceiveChunk)) {
            // Large reads go straight into the caller's buffer.
            result = ZNSocketRead(s->socket, out + done, size_t(length - done), &got);
            done += got;
        } else {
            s->bytes.resize(kReceiveChunk);
            result = ZNSocketRead(s->socket, s->bytes.data(), size_t(kReceiveChunk), &got);
            s->bytes.resize(qsizetype(got));
        }
        if (result != 0 || got == 0)
            break;
    }
    if (outRead)
        *outRead = done;
    return result;
}

} // namespace

ZNStreamRef ZNStreamCreateForSocket(ZNSocketRef socket)
{
    if (!socket) {
        ZN_LOG_EVENT(1026);
        return nullptr;
    }
    ZNStreamRef s = new __ZNStream;
    s->socket = ZNSocketRetain(socket);
    return s;
}

ZNStreamRef ZNStreamCreateForData(CFDataRef data)
{
    ZNStreamRef s = new __ZNStream;
    if (data)
        s->bytes = QByteArray(reinterpret_cast<const char *>(CFDataGetBytePtr(data)), qsizetype(CFDataGetLength(data)));
    return s;
}

ZNStreamRef ZNStreamRetain(ZNStreamRef stream)
{
    if (stream)
        stream->refs.fetch_add(1, std::memory_order_relaxed);
    return stream;
}

void ZNStreamRelease(ZNStreamRef stream)
{
    if (!stream || stream->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    ZNSocketRelease(stream->socket);
    dropDataCopy(stream);
    delete stream;
}

int ZNStreamOpen(ZNStreamRef stream)
{
    if (!stream) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    if (!stream->socket || ZNSocketIsOpen(stream->socket))
        return 0;
    stream->bytes.clear();
    stream->pos = 0;
    return ZNSocketOpen(stream->socket);
}

int ZNStreamClose(ZNStreamRef stream)
{
    if (!stream) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    if (!stream->socket)
        return 0;
    stream->bytes.clear();
    stream->pos = 0;
    return ZNSocketClose(stream->socket);
}

int ZNStreamRead(ZNStreamRef stream, void *buffer, uint64_t length, uint64_t *outRead)
{
    if (outRead)
        *outRead = 0;
    if (!stream || (!buffer && length)) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    char *out = static_cast<char *>(buffer);
    if (stream->socket)
        return readSocket(stream, out, length, outRead);
    const qsizetype n = qsizetype(std::min<uint64_t>(length, uint64_t(stream->bytes.size() - stream->pos)));
    if (n > 0)
        std::memcpy(out, stream->bytes.constData() + stream->pos, size_t(n));
    stream->pos += n;
    if (outRead)
        *outRead = uint64_t(n);
    return 0;
}

int ZNStreamWrite(ZNStreamRef stream, const void *bytes, uint64_t length)
{
    if (!stream || (!bytes && length)) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    if (stream->socket)
        return ZNSocketWrite(stream->socket, bytes, size_t(length));
    dropDataCopy(stream);
    const qsizetype end = stream->pos + qsizetype(length);
    if (end > stream->bytes.size())
        stream->bytes.resize(end);
    if (length)
        std::memcpy(stream->bytes.data() + stream->pos, bytes, size_t(length));
    stream->pos = end;
    return 0;
}

int ZNStreamWriteString(ZNStreamRef stream, CFStringRef string)
{
    if (!stream || !string) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    const QByteArray utf8 = ZNCFStringToQString(string).toUtf8();
    return ZNStreamWrite(stream, utf8.constData(), uint64_t(utf8.size()));
}

int ZNStreamWaitForData(ZNStreamRef stream, int timeoutMs)
{
    if (!stream) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    if (!stream->socket || stream->pos < stream->bytes.size())
        return 0;
    return ZNSocketWaitReadable(stream->socket, timeoutMs);
}

CFDataRef ZNStreamGetData(ZNStreamRef stream)
{
    if (!stream || stream->socket)
        return nullptr;
    if (!stream->dataCopy)
        stream->dataCopy = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t *>(stream->bytes.constData()),
                                        CFIndex(stream->bytes.size()));
    return stream->dataCopy;
}

int ZNStreamSetPos(ZNStreamRef stream, int64_t position)
{
    if (!stream) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    if (stream->socket || position < 0 || position > stream->bytes.size())
        return 1025;
    stream->pos = qsizetype(position);
    return 0;
}

int64_t ZNStreamGetPos(ZNStreamRef stream)
{
    return stream && !stream->socket ? int64_t(stream->pos) : 0;
}

ZNSocketRef ZNStreamGetSocket(ZNStreamRef stream)
{
    return stream ? stream->socket : nullptr;
}
