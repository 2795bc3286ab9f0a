// Finding the user at the other end of a loopback connection: the kernel
// interface and the tables agree on real connections (also one from an
// IPv6 socket through the v4-mapped address and one from a child of
// another user), a peer that has closed has no owner, and the tables are
// read the way the kernel writes them.

#include "platform/core/ZNSocket.h"
#include "platform/core/ZNSocketOwner.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

constexpr uint32_t kLoopback = 0x7f000001;

QByteArray procTable(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ZNPeerOwner fromProcTables(const ZNLoopbackPair &pair, uint32_t *uid)
{
    return ZNPeerOwnerFromTables(procTable("/proc/net/tcp"), procTable("/proc/net/tcp6"), pair, uid);
}

// A listener and the server's end of one accepted connection.
struct Accepted {
    ZNSocketRef listener = ZNSocketCreate();
    ZNSocketRef server = nullptr;
    ZNLoopbackPair pair;

    Accepted() { EXPECT_EQ(ZNSocketListen(listener, 0), 0); }
    ~Accepted()
    {
        ZNSocketRelease(server);
        ZNSocketRelease(listener);
    }
    uint16_t port() const { return ZNSocketGetLocalPort(listener); }
    bool accept()
    {
        if (ZNSocketAccept(listener, 5000, &server) != 0)
            return false;
        return ZNSocketGetLocalAddress(server, &pair.localAddress, &pair.localPort) &&
               ZNSocketGetPeerAddress(server, &pair.peerAddress, &pair.peerPort);
    }
};

// A plain client socket of the family given, connected to 127.0.0.1 at the
// port; -1 when the family cannot be used here.
int connectFrom(int family, uint16_t port)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int result;
    if (family == AF_INET) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(kLoopback);
        result = ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    } else {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(port);
        ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr);
        result = ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(ZNSocketOwner, OwnConnectionsAreFoundBothWays)
{
    for (int family : {AF_INET, AF_INET6}) {
        Accepted accepted;
        const int client = connectFrom(family, accepted.port());
        if (client < 0 && family == AF_INET6) {
            std::printf("no IPv6 sockets here; the v4-mapped client is not tried\n");
            continue;
        }
        ASSERT_GE(client, 0) << family;
        ASSERT_TRUE(accepted.accept()) << family;
        EXPECT_EQ(accepted.pair.localPort, accepted.port());

        uint32_t uid = 12345;
        EXPECT_EQ(ZNPeerOwnerFromSocketDiag(accepted.pair, &uid), ZNPeerOwner::Found) << family;
        EXPECT_EQ(uid, uint32_t(::geteuid())) << family;
        uid = 12345;
        EXPECT_EQ(fromProcTables(accepted.pair, &uid), ZNPeerOwner::Found) << family;
        EXPECT_EQ(uid, uint32_t(::geteuid())) << family;
        uid = 12345;
        EXPECT_EQ(ZNSocketFindPeerOwner(accepted.server, &uid), ZNPeerOwner::Found) << family;
        EXPECT_EQ(uid, uint32_t(::geteuid())) << family;
        ::close(client);
    }
}

// A closed client socket lingers without an owner; it must not pass for
// one of root's (uid 0), whoever runs the tests.
TEST(ZNSocketOwner, PeerThatClosedHasNoOwner)
{
    Accepted accepted;
    const int client = connectFrom(AF_INET, accepted.port());
    ASSERT_GE(client, 0);
    ASSERT_TRUE(accepted.accept());
    ::close(client);
    // The kernel moves the orphan along at once; a moment is enough.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint32_t uid = 12345;
    EXPECT_EQ(ZNPeerOwnerFromSocketDiag(accepted.pair, &uid), ZNPeerOwner::Gone);
    EXPECT_EQ(fromProcTables(accepted.pair, &uid), ZNPeerOwner::Gone);
    EXPECT_EQ(uid, 12345u);
}

TEST(ZNSocketOwner, PeerOfAnotherUserIsFoundWithItsUid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    constexpr uid_t kOther = 65534;
    Accepted accepted;
    const uint16_t port = accepted.port();
    int toChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: the parent has other threads.
        ::close(toChild[1]);
        if (::setgid(kOther) != 0 || ::setuid(kOther) != 0)
            ::_exit(2);
        const int fd = connectFrom(AF_INET, port);
        char done;
        // Stays connected until the parent has looked.
        const bool ok = fd >= 0 && ::read(toChild[0], &done, 1) >= 0;
        ::_exit(ok ? 0 : 1);
    }
    ::close(toChild[0]);
    ASSERT_TRUE(accepted.accept());
    uint32_t viaKernel = 0;
    uint32_t viaTables = 0;
    const ZNPeerOwner kernel = ZNPeerOwnerFromSocketDiag(accepted.pair, &viaKernel);
    const ZNPeerOwner tables = fromProcTables(accepted.pair, &viaTables);
    ::close(toChild[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(kernel, ZNPeerOwner::Found);
    EXPECT_EQ(viaKernel, uint32_t(kOther));
    EXPECT_EQ(tables, ZNPeerOwner::Found);
    EXPECT_EQ(viaTables, uint32_t(kOther));
}

TEST(ZNSocketOwner, TablesAreReadAsTheKernelWritesThem)
{
    // Server 127.0.0.1:8080 (1F90), peer 127.0.0.1:50000 (C350).
    ZNLoopbackPair pair;
    pair.localAddress = kLoopback;
    pair.localPort = 8080;
    pair.peerAddress = kLoopback;
    pair.peerPort = 50000;
    const QByteArray header =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    const QByteArray header6 = "  sl  local_address                         remote_address                        st "
                               "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    const QByteArray listener =
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 111 1 0 100 0 0 10 0\n";
    const QByteArray serverEnd =
        "   1: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000     0        0 222 1 0 20 4 30 10 -1\n";
    const QByteArray peer1000 =
        "   2: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 333 1 0 20 4 30 10 -1\n";
    const QByteArray peerTimeWait =
        "   2: 0100007F:C350 0100007F:1F90 06 00000000:00000000 03:00001770 00000000     0        0 0 3 0\n";
    // The same peer from an IPv6 socket, and one on another port.
    const QByteArray mapped1001 = "   0: 0000000000000000FFFF00000100007F:C350 0000000000000000FFFF00000100007F:1F90 "
                                  "01 00000000:00000000 00:00000000 00000000  1001        0 444 1 0 20 4 30 10 -1\n";
    const QByteArray otherPort = "   3: 0100007F:C351 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  "
                                 "1002        0 555 1 0 20 4 30 10 -1\n";
    const struct {
        const char *name;
        QByteArray tcp;
        QByteArray tcp6;
        ZNPeerOwner expected;
        uint32_t uid;
    } cases[] = {
        {"peer listed", header + listener + serverEnd + otherPort + peer1000, header6, ZNPeerOwner::Found, 1000},
        {"peer of an IPv6 socket", header + listener + serverEnd, header6 + mapped1001, ZNPeerOwner::Found, 1001},
        {"peer in time-wait", header + serverEnd + peerTimeWait, header6, ZNPeerOwner::Gone, 0},
        {"only the server's end listed", header + serverEnd + otherPort, header6, ZNPeerOwner::Gone, 0},
        {"connection not listed at all", header + listener + otherPort, header6, ZNPeerOwner::Unknown, 0},
        {"tables unreadable", QByteArray(), QByteArray(), ZNPeerOwner::Unknown, 0},
        {"lower-case hex", (header + serverEnd + peer1000).toLower(), header6, ZNPeerOwner::Found, 1000},
    };
    for (const auto &c : cases) {
        uint32_t uid = 0;
        EXPECT_EQ(ZNPeerOwnerFromTables(c.tcp, c.tcp6, pair, &uid), c.expected) << c.name;
        EXPECT_EQ(uid, c.uid) << c.name;
    }
}
