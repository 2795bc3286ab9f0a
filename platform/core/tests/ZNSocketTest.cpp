// Loopback sockets and the streams over them: only 127.0.0.0/8 is reached,
// time-outs and a peer that goes away end a read with a code instead of a
// hang, and messages larger than the stream's buffer arrive whole.

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNSocket.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A connected pair over the loopback interface: client and the server's
// end of the same connection.
struct SocketPair {
    ZNSocketRef listener = ZNSocketCreate();
    ZNSocketRef client = ZNSocketCreate();
    ZNSocketRef server = nullptr;

    SocketPair()
    {
        EXPECT_EQ(ZNSocketListen(listener, 0), 0);
        EXPECT_EQ(ZNSocketSetAddressHostName(client, CFSTR("localhost"), ZNSocketGetLocalPort(listener)), 0);
        EXPECT_EQ(ZNSocketOpen(client), 0);
        EXPECT_EQ(ZNSocketAccept(listener, 2000, &server), 0);
    }
    ~SocketPair()
    {
        ZNSocketRelease(server);
        ZNSocketRelease(client);
        ZNSocketRelease(listener);
    }
};

} // namespace

TEST(ZNSocket, ReachesOnlyLoopbackAddresses)
{
    const struct {
        const char *host;
        int expected;
    } cases[] = {
        {"localhost", 0},
        {"LocalHost", 0},
        {"127.0.0.1", 0},
        {"127.8.9.10", 0},
        {"10.0.0.1", kZNSocketErrorAddressNotAvailable},
        {"0.0.0.0", kZNSocketErrorAddressNotAvailable},
        {"example.com", kZNSocketErrorAddressNotAvailable},
        {"::1", kZNSocketErrorAddressNotAvailable},
        {"", kZNSocketErrorAddressNotAvailable},
    };
    for (const auto &c : cases) {
        ZNSocketRef socket = ZNSocketCreate();
        CFStringRef host = ZNCFStringCreateFromQString(QString::fromUtf8(c.host));
        EXPECT_EQ(ZNSocketSetAddressHostName(socket, host, 80), c.expected) << c.host;
        CFRelease(host);
        ZNSocketRelease(socket);
    }

    // A copied address aims a second socket at the same listener; address
    // bytes that name another computer are refused.
    SocketPair pair;
    ZNSocketRef second = ZNSocketCreate();
    ASSERT_EQ(ZNSocketSetAddressData(second, ZNSocketGetAddressData(pair.client)), 0);
    EXPECT_EQ(ZNSocketOpen(second), 0);
    ZNSocketRef accepted = nullptr;
    EXPECT_EQ(ZNSocketAccept(pair.listener, 2000, &accepted), 0);
    QByteArray foreign = ZNCFDataToByteArray(ZNSocketGetAddressData(pair.client));
    foreign[4] = char(192);  // first byte of the IPv4 address
    CFDataRef foreignData = ZNCFDataCreateFromByteArray(foreign);
    EXPECT_EQ(ZNSocketSetAddressData(second, foreignData), kZNSocketErrorAddressNotAvailable);
    CFRelease(foreignData);
    ZNSocketRelease(accepted);
    ZNSocketRelease(second);
}

TEST(ZNSocket, TimeOutsAndClosedPeersEndReadsWithACode)
{
    SocketPair pair;
    ASSERT_EQ(ZNSocketSetTimeoutsMs(pair.client, 100, 100), 0);
    ZNStreamRef stream = ZNStreamCreateForSocket(pair.client);
    ZNHttpMessageRef response = ZNHttpMessageCreateResponse();

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ZNHttpMessageRead(response, stream), kZNSocketErrorTimedOut);
    EXPECT_LT(timer.elapsed(), 2000);

    // A body that stops short of its declared length, then the peer closes.
    const QByteArray partial = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
    ASSERT_EQ(ZNSocketWrite(pair.server, partial.constData(), size_t(partial.size())), 0);
    ZNSocketClose(pair.server);
    EXPECT_EQ(ZNHttpMessageRead(response, stream), kZNHttpErrorTruncated);
    ZNHttpMessageRelease(response);
    ZNStreamRelease(stream);

    // Nobody listens any more on a port whose listener was closed.
    const uint16_t port = ZNSocketGetLocalPort(pair.listener);
    ZNSocketClose(pair.listener);
    ZNSocketRef late = ZNSocketCreate();
    ZNSocketSetAddressHostName(late, CFSTR("127.0.0.1"), port);
    EXPECT_EQ(ZNSocketOpen(late), kZNSocketErrorConnectionRefused);
    ZNSocketRelease(late);
}

TEST(ZNSocket, ShutdownWakesABlockedReader)
{
    SocketPair pair;
    int result = -1;
    std::thread reader([&] {
        char c;
        size_t got = 0;
        result = ZNSocketRead(pair.server, &c, 1, &got);  // no time-out set
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ZNSocketShutdown(pair.server);
    reader.join();
    EXPECT_EQ(result, kZNSocketErrorConnectionAborted);
}

TEST(ZNStream, LargeMessageCrossesASocketWhole)
{
    SocketPair pair;
    ZNStreamRef out = ZNStreamCreateForSocket(pair.client);
    ZNStreamRef in = ZNStreamCreateForSocket(pair.server);
    QByteArray payload(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 131 % 251);
    ZNHttpMessageRef sent = ZNHttpMessageCreateResponse();
    CFDataRef data = ZNCFDataCreateFromByteArray(payload);
    ZNHttpMessageSetRawContent(sent, data, nullptr);
    CFRelease(data);

    // Written from another thread: the socket buffers hold far less.
    int writeResult = -1;
    std::thread writer([&] {
        writeResult = ZNHttpMessageWrite(sent, out);
        if (writeResult == 0)
            writeResult = ZNHttpMessageWrite(sent, out);
    });
    ZNHttpMessageRef received = ZNHttpMessageCreateResponse();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(ZNHttpMessageRead(received, in), 0);
        EXPECT_EQ(ZNCFDataToByteArray(ZNHttpMessageGetRawContent(received)), payload);
    }
    writer.join();
    EXPECT_EQ(writeResult, 0);
    ZNHttpMessageRelease(received);
    ZNHttpMessageRelease(sent);
    ZNStreamRelease(in);
    ZNStreamRelease(out);
}

TEST(ZNStream, MemoryStreamOverwritesFromItsPosition)
{
    CFDataRef initial = ZNCFDataCreateFromByteArray("abcdef");
    ZNStreamRef stream = ZNStreamCreateForData(initial);
    CFRelease(initial);
    ASSERT_EQ(ZNStreamSetPos(stream, 2), 0);
    ASSERT_EQ(ZNStreamWriteString(stream, CFSTR("XYZW!")), 0);
    EXPECT_EQ(ZNCFDataToByteArray(ZNStreamGetData(stream)), QByteArray("abXYZW!"));
    EXPECT_EQ(ZNStreamSetPos(stream, 8), 1025);
    ASSERT_EQ(ZNStreamSetPos(stream, 5), 0);
    char buffer[8] = {};
    uint64_t got = 0;
    ASSERT_EQ(ZNStreamRead(stream, buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(QByteArray(buffer, int(got)), QByteArray("W!"));
    ZNStreamRelease(stream);
}
