#include "platform/core/ZNSocketOwner.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <sys/time.h>
#endif

namespace {

// One socket as the tables or the kernel list it: its own end and the
// end it is connected to.
struct Ends {
    uint32_t address;
    uint16_t port;
    uint32_t remoteAddress;
    uint16_t remotePort;
};

Ends peerSide(const ZNLoopbackPair &pair)
{
    return {pair.peerAddress, pair.peerPort, pair.localAddress, pair.localPort};
}

Ends ownSide(const ZNLoopbackPair &pair)
{
    return {pair.localAddress, pair.localPort, pair.peerAddress, pair.peerPort};
}

// The tables print each 32-bit word of an address as the number it is in
// memory (so network order read natively) and the port in host order.
QByteArray hexWord(uint32_t hostOrderAddress)
{
    return QByteArray::number(uint(htonl(hostOrderAddress)), 16).rightJustified(8, '0').toUpper();
}

QByteArray tableAddress(uint32_t address, uint16_t port, bool mapped)
{
    QByteArray text = mapped ? hexWord(0) + hexWord(0) + hexWord(0xffff) + hexWord(address) : hexWord(address);
    return text + ':' + QByteArray::number(uint(port), 16).rightJustified(4, '0').toUpper();
}

struct TableEntry {
    bool found = false;
    uint32_t uid = 0;
    bool hasInode = false;
};

// Columns: slot, local address, remote address, state, queues, timer,
// retransmits, uid, timeout, inode.
TableEntry findInTable(const QByteArray &table, const Ends &ends, bool mapped)
{
    TableEntry entry;
    const QByteArray local = tableAddress(ends.address, ends.port, mapped);
    const QByteArray remote = tableAddress(ends.remoteAddress, ends.remotePort, mapped);
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10 || fields[1].toUpper() != local || fields[2].toUpper() != remote)
            continue;
        bool uidOk = false;
        bool inodeOk = false;
        const uint uid = fields[7].toUInt(&uidOk);
        const qulonglong inode = fields[9].toULongLong(&inodeOk);
        if (!uidOk || !inodeOk)
            continue;
        entry.found = true;
        entry.uid = uid;
        // A socket that its process has closed, or one in its time-wait, is
        // listed without an inode (and with uid 0): it has no owner.
        entry.hasInode = inode != 0;
        return entry;
    }
    return entry;
}

QByteArray readProcFile(const char *path)
{
    QByteArray bytes;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return bytes;
}

#ifdef __linux__

enum class DiagAnswer { Found, NotFound, Failed };

// Asks the kernel for the TCP socket with these ends.
DiagAnswer askKernel(const Ends &ends, inet_diag_msg *out)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return DiagAnswer::Failed;
    // The kernel answers at once; the limit only guards against a system
    // that never does.
    timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = htons(ends.port);
    message.request.id.idiag_dport = htons(ends.remotePort);
    message.request.id.idiag_src[0] = htonl(ends.address);
    message.request.id.idiag_dst[0] = htonl(ends.remoteAddress);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;

    DiagAnswer answer = DiagAnswer::Failed;
    ssize_t sent;
    do {
        sent = ::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent == ssize_t(sizeof message)) {
        alignas(nlmsghdr) char buffer[8192];
        ssize_t got;
        do {
            got = ::recv(fd, buffer, sizeof buffer, 0);
        } while (got < 0 && errno == EINTR);
        const auto *reply = reinterpret_cast<const nlmsghdr *>(buffer);
        if (got >= ssize_t(sizeof(nlmsghdr)) && NLMSG_OK(reply, size_t(got))) {
            if (reply->nlmsg_type == NLMSG_ERROR && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
                const auto *error = static_cast<const nlmsgerr *>(NLMSG_DATA(reply));
                if (error->error == -ENOENT)
                    answer = DiagAnswer::NotFound;
            } else if (reply->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                       reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                std::memcpy(out, NLMSG_DATA(reply), sizeof *out);
                // Without a connected socket of that pair the kernel may
                // answer with a listening socket on the first end; that is
                // not the peer.
                answer = out->id.idiag_sport == htons(ends.port) && out->id.idiag_dport == htons(ends.remotePort)
                             ? DiagAnswer::Found
                             : DiagAnswer::NotFound;
            }
        }
    }
    ::close(fd);
    return answer;
}

#endif

} // namespace

ZNPeerOwner ZNPeerOwnerFromSocketDiag(const ZNLoopbackPair &pair, uint32_t *outUid)
{
#ifdef __linux__
    inet_diag_msg found{};
    // An IPv6 socket connected through the v4-mapped address is found by
    // its IPv4 pair too.
    switch (askKernel(peerSide(pair), &found)) {
    case DiagAnswer::Found:
        if (found.idiag_inode == 0)
            return ZNPeerOwner::Gone;
        if (outUid)
            *outUid = found.idiag_uid;
        return ZNPeerOwner::Found;
    case DiagAnswer::Failed:
        return ZNPeerOwner::Unknown;
    case DiagAnswer::NotFound:
        break;
    }
    // "Not found" is also the answer of a kernel without the TCP part of
    // the interface; only when it finds this side of the connection is the
    // peer really gone.
    return askKernel(ownSide(pair), &found) == DiagAnswer::Found ? ZNPeerOwner::Gone : ZNPeerOwner::Unknown;
#else
    Q_UNUSED(pair)
    Q_UNUSED(outUid)
    return ZNPeerOwner::Unknown;
#endif
}

ZNPeerOwner ZNPeerOwnerFromTables(const QByteArray &tcp, const QByteArray &tcp6, const ZNLoopbackPair &pair,
                                  uint32_t *outUid)
{
    TableEntry peer = findInTable(tcp, peerSide(pair), false);
    if (!peer.found)
        peer = findInTable(tcp6, peerSide(pair), true);
    if (peer.found) {
        if (!peer.hasInode)
            return ZNPeerOwner::Gone;
        if (outUid)
            *outUid = peer.uid;
        return ZNPeerOwner::Found;
    }
    // Tables that do not list this side either do not show this system's
    // connections (another namespace, a restricted view).
    return findInTable(tcp, ownSide(pair), false).found ? ZNPeerOwner::Gone : ZNPeerOwner::Unknown;
}

ZNPeerOwner ZNSocketFindPeerOwner(ZNSocketRef connection, uint32_t *outUid)
{
    ZNLoopbackPair pair;
    if (!ZNSocketGetLocalAddress(connection, &pair.localAddress, &pair.localPort))
        return ZNPeerOwner::Unknown;
    if (!ZNSocketGetPeerAddress(connection, &pair.peerAddress, &pair.peerPort))
        return ZNPeerOwner::Gone;
    const ZNPeerOwner owner = ZNPeerOwnerFromSocketDiag(pair, outUid);
    if (owner != ZNPeerOwner::Unknown)
        return owner;
#ifdef __linux__
    return ZNPeerOwnerFromTables(readProcFile("/proc/net/tcp"), readProcFile("/proc/net/tcp6"), pair, outUid);
#else
    return ZNPeerOwner::Unknown;
#endif
}
