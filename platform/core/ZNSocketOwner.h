#pragma once

// Which user owns the socket at the other end of a loopback connection.
//
// Every user of the machine can connect to a port on 127.0.0.1, so a
// server that serves one user asks the system who opened the connecting
// socket. On Linux the question is put by address pair to the kernel's
// socket-diagnostics interface (netlink), and where that cannot be used
// the pair is looked up in /proc/net/tcp and /proc/net/tcp6 (a client may
// connect from an IPv6 socket through the v4-mapped address, and is then
// listed in the latter). Elsewhere the owner is never known.

#include "platform/core/ZNSocket.h"

#include <cstdint>

class QByteArray;

enum class ZNPeerOwner {
    Found,    // the uid is known
    Gone,     // the system was asked, but no open socket is at the other end any more
    Unknown,  // the system cannot be asked here
};

// One connection seen from the server: its own end and the peer's end,
// IPv4 addresses in host byte order.
struct ZNLoopbackPair {
    uint32_t localAddress = 0;
    uint16_t localPort = 0;
    uint32_t peerAddress = 0;
    uint16_t peerPort = 0;
};

// The owner of the peer's socket of an accepted connection: through the
// kernel interface, else the tables.
ZNPeerOwner ZNSocketFindPeerOwner(ZNSocketRef connection, uint32_t *outUid);

// The two ways, on their own.
ZNPeerOwner ZNPeerOwnerFromSocketDiag(const ZNLoopbackPair &pair, uint32_t *outUid);
// tcp and tcp6 are the texts of the two tables (empty when unreadable).
ZNPeerOwner ZNPeerOwnerFromTables(const QByteArray &tcp, const QByteArray &tcp6, const ZNLoopbackPair &pair,
                                  uint32_t *outUid);
