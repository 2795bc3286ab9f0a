#include "platform/core/ZNSocket.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QString>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

struct __ZNSocket {
    std::atomic<int> refs{1};
    // Guards fd against a close on the owning thread while another thread
    // shuts the socket down; reads and writes use a copy taken under it.
    std::mutex fdMutex;
    int fd = -1;
    std::atomic<bool> shutDown{false};
    std::atomic<bool> inputShutDown{false};
    bool hasAddress = false;
    sockaddr_in address{};
    CFDataRef addressData = nullptr;
    int readTimeoutMs = 0;
    int writeTimeoutMs = 0;
};

namespace {

// Connecting to the loopback address either succeeds or is refused at
// once; the limit only matters when the peer's backlog is full.
constexpr int kDefaultConnectTimeoutMs = 10000;

bool isLoopback(const sockaddr_in &addr)
{
    return addr.sin_family == AF_INET && (ntohl(addr.sin_addr.s_addr) >> 24) == 127;
}

int currentFd(ZNSocketRef s)
{
    std::lock_guard<std::mutex> lock(s->fdMutex);
    return s->fd;
}

void setAddress(ZNSocketRef s, const sockaddr_in &addr)
{
    s->address = addr;
    s->hasAddress = true;
    if (s->addressData)
        CFRelease(s->addressData);
    s->addressData = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t *>(&addr), sizeof addr);
}

// Waits for the events on fd; timeoutMs <= 0 waits without limit. Restarts
// after a signal with the time that is left.
int waitFor(int fd, short events, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return kZNSocketErrorTimedOut;
            wait = int(left);
        }
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, wait);
        if (r > 0)
            return 0;
        if (r == 0)
            return kZNSocketErrorTimedOut;
        if (errno != EINTR)
            return kZNSocketErrorConnectionReset;
    }
}

int transferError(ZNSocketRef s)
{
    return s->shutDown ? kZNSocketErrorConnectionAborted : kZNSocketErrorConnectionReset;
}

int readError(ZNSocketRef s)
{
    return s->inputShutDown ? kZNSocketErrorConnectionAborted : kZNSocketErrorConnectionReset;
}

void closeFd(ZNSocketRef s)
{
    std::lock_guard<std::mutex> lock(s->fdMutex);
    if (s->fd >= 0)
        ::close(s->fd);
    s->fd = -1;
}

void adoptFd(ZNSocketRef s, int fd)
{
    const int one = 1;
    // Requests and replies are small exchanges; waiting to fill segments
    // only adds latency.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard<std::mutex> lock(s->fdMutex);
    s->fd = fd;
    s->shutDown = false;
    s->inputShutDown = false;
}

} // namespace

int ZNSocketInitialize()
{
    return 0;
}

ZNSocketRef ZNSocketCreate()
{
    return new __ZNSocket;
}

ZNSocketRef ZNSocketRetain(ZNSocketRef socket)
{
    if (socket)
        socket->refs.fetch_add(1, std::memory_order_relaxed);
    return socket;
}

void ZNSocketRelease(ZNSocketRef socket)
{
    if (!socket || socket->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    closeFd(socket);
    if (socket->addressData)
        CFRelease(socket->addressData);
    delete socket;
}

int ZNSocketSetAddressHostName(ZNSocketRef socket, CFStringRef host, uint16_t port)
{
    if (!socket || !host) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    QString name = ZNCFStringToQString(host).trimmed();
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("127.0.0.1");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, name.toLatin1().constData(), &addr.sin_addr) != 1 || !isLoopback(addr))
        return kZNSocketErrorAddressNotAvailable;
    setAddress(socket, addr);
    return 0;
}

CFDataRef ZNSocketGetAddressData(ZNSocketRef socket)
{
    return socket ? socket->addressData : nullptr;
}

int ZNSocketSetAddressData(ZNSocketRef socket, CFDataRef address)
{
    if (!socket || !address) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    sockaddr_in addr{};
    if (CFDataGetLength(address) != CFIndex(sizeof addr))
        return kZNSocketErrorAddressNotAvailable;
    CFDataGetBytes(address, CFRangeMake(0, sizeof addr), reinterpret_cast<uint8_t *>(&addr));
    if (!isLoopback(addr))
        return kZNSocketErrorAddressNotAvailable;
    setAddress(socket, addr);
    return 0;
}

int ZNSocketSetTimeouts(ZNSocketRef socket, int readSeconds, int writeSeconds)
{
    return ZNSocketSetTimeoutsMs(socket, readSeconds * 1000, writeSeconds * 1000);
}

int ZNSocketSetTimeoutsMs(ZNSocketRef socket, int readMs, int writeMs)
{
    if (!socket) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    socket->readTimeoutMs = readMs > 0 ? readMs : 0;
    socket->writeTimeoutMs = writeMs > 0 ? writeMs : 0;
    return 0;
}

int ZNSocketOpen(ZNSocketRef socket)
{
    if (!socket) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    if (!socket->hasAddress)
        return kZNSocketErrorAddressNotAvailable;
    closeFd(socket);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return kZNSocketErrorConnectionRefused;
    const sockaddr_in addr = socket->address;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return kZNSocketErrorConnectionRefused;
        }
        const int waited = waitFor(fd, POLLOUT, socket->writeTimeoutMs > 0 ? socket->writeTimeoutMs
                                                                           : kDefaultConnectTimeoutMs);
        int error = 0;
        socklen_t len = sizeof error;
        if (waited == 0)
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (waited != 0 || error != 0) {
            ::close(fd);
            return waited == kZNSocketErrorTimedOut || error == ETIMEDOUT ? kZNSocketErrorTimedOut
                                                                          : kZNSocketErrorConnectionRefused;
        }
    }
    adoptFd(socket, fd);
    return 0;
}

int ZNSocketClose(ZNSocketRef socket)
{
    if (!socket) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    closeFd(socket);
    return 0;
}

bool ZNSocketIsOpen(ZNSocketRef socket)
{
    return socket && currentFd(socket) >= 0;
}

void ZNSocketShutdown(ZNSocketRef socket)
{
    if (!socket)
        return;
    std::lock_guard<std::mutex> lock(socket->fdMutex);
    socket->shutDown = true;
    socket->inputShutDown = true;
    if (socket->fd >= 0)
        ::shutdown(socket->fd, SHUT_RDWR);
}

void ZNSocketShutdownInput(ZNSocketRef socket)
{
    if (!socket)
        return;
    std::lock_guard<std::mutex> lock(socket->fdMutex);
    socket->inputShutDown = true;
    if (socket->fd >= 0)
        ::shutdown(socket->fd, SHUT_RD);
}

int ZNSocketRead(ZNSocketRef socket, void *buffer, size_t length, size_t *outRead)
{
    if (outRead)
        *outRead = 0;
    if (!socket || (!buffer && length)) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    const int fd = currentFd(socket);
    if (fd < 0)
        return kZNSocketErrorNotConnected;
    if (length == 0)
        return 0;
    for (;;) {
        if (socket->inputShutDown)
            return kZNSocketErrorConnectionAborted;
        const ssize_t n = ::recv(fd, buffer, length, 0);
        if (n >= 0) {
            if (n == 0 && socket->inputShutDown)
                return kZNSocketErrorConnectionAborted;
            if (outRead)
                *outRead = size_t(n);
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return readError(socket);
        const int waited = waitFor(fd, POLLIN, socket->readTimeoutMs);
        if (waited != 0)
            return waited == kZNSocketErrorTimedOut ? waited : readError(socket);
    }
}

int ZNSocketWrite(ZNSocketRef socket, const void *bytes, size_t length)
{
    if (!socket || (!bytes && length)) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    const int fd = currentFd(socket);
    if (fd < 0)
        return kZNSocketErrorNotConnected;
    const char *p = static_cast<const char *>(bytes);
    while (length > 0) {
        if (socket->shutDown)
            return kZNSocketErrorConnectionAborted;
        const ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            length -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return transferError(socket);
        const int waited = waitFor(fd, POLLOUT, socket->writeTimeoutMs);
        if (waited != 0)
            return waited == kZNSocketErrorTimedOut ? waited : transferError(socket);
    }
    return 0;
}

int ZNSocketWaitReadable(ZNSocketRef socket, int timeoutMs)
{
    if (!socket) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    const int fd = currentFd(socket);
    if (fd < 0)
        return kZNSocketErrorNotConnected;
    const int waited = waitFor(fd, POLLIN, timeoutMs < 0 ? 0 : (timeoutMs == 0 ? 1 : timeoutMs));
    if (waited == kZNSocketErrorTimedOut)
        return waited;
    if (socket->inputShutDown)
        return kZNSocketErrorConnectionAborted;
    return waited;
}

int ZNSocketListen(ZNSocketRef socket, uint16_t port)
{
    if (!socket) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    closeFd(socket);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 1002;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The longest queue the system allows: when many connections arrive at
    // once, a short queue drops the next client's connection request, and
    // that client waits a second or more for its retry.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return 1002;
    }
    setAddress(socket, addr);
    std::lock_guard<std::mutex> lock(socket->fdMutex);
    socket->fd = fd;
    socket->shutDown = false;
    return 0;
}

int ZNSocketAccept(ZNSocketRef listener, int timeoutMs, ZNSocketRef *outSocket)
{
    if (outSocket)
        *outSocket = nullptr;
    if (!listener || !outSocket) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    const int fd = currentFd(listener);
    if (fd < 0)
        return kZNSocketErrorNotConnected;
    for (;;) {
        if (listener->shutDown)
            return kZNSocketErrorConnectionAborted;
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client >= 0) {
            ZNSocketRef s = ZNSocketCreate();
            adoptFd(s, client);
            *outSocket = s;
            return 0;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return listener->shutDown ? kZNSocketErrorConnectionAborted : kZNSocketErrorConnectionReset;
        const int waited = waitFor(fd, POLLIN, timeoutMs < 0 ? 0 : (timeoutMs == 0 ? 1 : timeoutMs));
        if (waited != 0)
            return listener->shutDown ? kZNSocketErrorConnectionAborted : waited;
    }
}

uint16_t ZNSocketGetLocalPort(ZNSocketRef socket)
{
    const int fd = socket ? currentFd(socket) : -1;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

uint16_t ZNSocketGetPeerPort(ZNSocketRef socket)
{
    const int fd = socket ? currentFd(socket) : -1;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

namespace {

bool endAddress(ZNSocketRef socket, bool peer, uint32_t *outAddress, uint16_t *outPort)
{
    const int fd = socket ? currentFd(socket) : -1;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    const bool ok = fd >= 0 &&
                    (peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len)
                          : ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len)) == 0 &&
                    addr.sin_family == AF_INET;
    if (outAddress)
        *outAddress = ok ? ntohl(addr.sin_addr.s_addr) : 0;
    if (outPort)
        *outPort = ok ? ntohs(addr.sin_port) : 0;
    return ok;
}

} // namespace

bool ZNSocketGetLocalAddress(ZNSocketRef socket, uint32_t *outAddress, uint16_t *outPort)
{
    return endAddress(socket, false, outAddress, outPort);
}

bool ZNSocketGetPeerAddress(ZNSocketRef socket, uint32_t *outAddress, uint16_t *outPort)
{
    return endAddress(socket, true, outAddress, outPort);
}

bool ZNSocketHasInput(ZNSocketRef socket)
{
    if (!socket)
        return false;
    // Asked under the lock, so that a close on the owning thread cannot
    // hand the number to another socket meanwhile.
    std::lock_guard<std::mutex> lock(socket->fdMutex);
    if (socket->fd < 0)
        return false;
    pollfd p{socket->fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

int ZNSocketWaitAnyReadable(const ZNSocketRef *sockets, size_t count, int timeoutMs, bool *outReadable)
{
    if (count && (!sockets || !outReadable)) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    std::vector<pollfd> fds(count);
    for (size_t i = 0; i < count; ++i) {
        fds[i] = {sockets[i] ? currentFd(sockets[i]) : -1, POLLIN, 0};
        outReadable[i] = false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0)
            wait = int(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        const int r = ::poll(fds.data(), nfds_t(count), wait);
        if (r > 0) {
            for (size_t i = 0; i < count; ++i)
                outReadable[i] = fds[i].revents != 0;
            return 0;
        }
        if (r == 0 || errno != EINTR)
            return kZNSocketErrorTimedOut;
    }
}
