// The local request server: requests reach a receiver on its own thread
// through a blocking queued connection and its reply goes back; requests
// without the launch token, broken requests and stalled clients are turned
// away without disturbing anybody else.

#include "platform/qtcore/ZNQtServer.h"

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNIPC.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNSocket.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/ZNQtServerConnection.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

QString qs(CFStringRef s)
{
    return s ? ZNCFStringToQString(s) : QString();
}

// Runs work on another thread while this (the receivers') thread keeps
// its event loop going, as the program's main thread does.
template <typename Work>
void runWhileProcessingEvents(Work work)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
}

// The part of a reply the tests look at.
struct Reply {
    int result = -1;
    int status = 0;
    QVariantMap content;
};

Reply takeReply(int result, ZNHttpMessageRef response)
{
    Reply r;
    r.result = result;
    r.status = ZNHttpMessageGetStatus(response);
    r.content = ZNCFToVariant(ZNHttpMessageGetContent(response)).toMap();
    ZNHttpMessageRelease(response);
    return r;
}

Reply send(const QString &product, const char *cmd, const QVariantMap &params = {})
{
    CFStringRef command = ZNCFStringCreateFromQString(QString::fromUtf8(cmd));
    CFTypeRef dict = params.isEmpty() ? nullptr : ZNCFCreateFromVariant(params);
    ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
    const int result = ZNIPCSendRequest(product, CFSTR("layers"), command, static_cast<CFDictionaryRef>(dict), 5000,
                                        response);
    CFRelease(command);
    if (dict)
        CFRelease(dict);
    return takeReply(result, response);
}

// A raw client that writes bytes of its own making.
struct RawClient {
    ZNSocketRef socket = ZNSocketCreate();
    ZNStreamRef stream = nullptr;

    explicit RawClient(quint16 port)
    {
        ZNSocketSetAddressHostName(socket, CFSTR("127.0.0.1"), port);
        ZNSocketSetTimeoutsMs(socket, 5000, 5000);
        EXPECT_EQ(ZNSocketOpen(socket), 0);
        stream = ZNStreamCreateForSocket(socket);
    }
    ~RawClient()
    {
        ZNStreamRelease(stream);
        ZNSocketRelease(socket);
    }
    void write(const QByteArray &bytes) { ZNSocketWrite(socket, bytes.constData(), size_t(bytes.size())); }
    // The reply's status, or the read error (negated) when none came.
    int readStatus()
    {
        ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
        const int result = ZNHttpMessageRead(response, stream);
        const int status = result == 0 ? ZNHttpMessageGetStatus(response) : -result;
        ZNHttpMessageRelease(response);
        return status;
    }
};

QByteArray request(const QByteArray &token, const QByteArray &extraHeaders = {}, const QByteArray &body = {})
{
    QByteArray bytes = "POST /layers?cmd=ping HTTP/1.1\r\n";
    if (!token.isNull())
        bytes += "X-Hushdesk-Token: " + token + "\r\n";
    return bytes + extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

class ZNQtServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        product = QStringLiteral("ServerTest-") +
                  QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server.initialize(product);
        ASSERT_EQ(server.startListening(), 0);
        ASSERT_EQ(ZNIPCReadEndpointFile(product, nullptr, &token), 0);
        // Connected first, so it runs on the server's thread before the
        // blocking hand-over below.
        QObject::connect(
            &server, &ZNQtServer::serverRequest, &server,
            [this](const ZNQtServerMsg &) {
                emittingThread = QThread::currentThread();
                ++handedOver;
            },
            Qt::DirectConnection);
        // The program's router: answers the liveness probe, echoes "value"
        // and leaves every other request unanswered.
        QObject::connect(
            &server, &ZNQtServer::serverRequest, &receiver,
            [this](const ZNQtServerMsg &msg) {
                {
                    std::lock_guard<std::mutex> lock(seenMutex);
                    receiverThreads.append(QThread::currentThread());
                    connectionIds.append(msg.connection ? msg.connection->id() : 0);
                }
                const QString cmd = qs(ZNHttpMessageGetParamCmd(msg.request));
                if (cmd == QLatin1String("ping"))
                    ZNHttpMessageSetContentString(msg.reply, CFSTR("Output:"), CFSTR("Pong"));
                else if (cmd == QLatin1String("echo"))
                    ZNHttpMessageSetContentValue(msg.reply, CFSTR("value"),
                                                 ZNHttpMessageGetParam(msg.request, CFSTR("value")));
            },
            Qt::BlockingQueuedConnection);
        QObject::connect(
            &server, &ZNQtServer::serverConnectionAdded, &receiver,
            [this](const ZNQtServerMsg &msg) {
                std::lock_guard<std::mutex> lock(seenMutex);
                addedConnections.append(msg.connection && !msg.request ? msg.connection->id() : -1);
            },
            Qt::BlockingQueuedConnection);
    }

    int requestsSeen()
    {
        std::lock_guard<std::mutex> lock(seenMutex);
        return int(receiverThreads.size());
    }

    QString product;
    QByteArray token;
    ZNQtServer server;
    QObject receiver;
    std::mutex seenMutex;
    QList<QThread *> receiverThreads;
    QList<int> connectionIds;
    QList<int> addedConnections;
    std::atomic<QThread *> emittingThread{nullptr};
    std::atomic<int> handedOver{0};
};

} // namespace

TEST_F(ZNQtServerTest, RequestsReachTheReceiverOnItsThreadAndTheReplyComesBack)
{
    // Two requests on one connection, then one on a second connection.
    Reply pong, unanswered, again;
    runWhileProcessingEvents([&] {
        ZNStreamRef stream = nullptr;
        QByteArray sentToken;
        ASSERT_EQ(ZNIPCConnect(product, 5000, &stream, &sentToken), 0);
        ZNHttpMessageRef ping = ZNHttpMessageCreateRequest(CFSTR("layers"), CFSTR("ping"));
        ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
        pong = takeReply(ZNIPCExchange(stream, sentToken, ping, response), response);
        ZNHttpMessageRef other = ZNHttpMessageCreateRequest(CFSTR("test"), nullptr);
        response = ZNHttpMessageCreateResponse();
        unanswered = takeReply(ZNIPCExchange(stream, sentToken, other, response), response);
        ZNHttpMessageRelease(ping);
        ZNHttpMessageRelease(other);
        ZNStreamRelease(stream);
        again = send(product, "ping");
    });

    EXPECT_EQ(pong.result, 0);
    EXPECT_EQ(pong.status, 200);
    EXPECT_EQ(pong.content, (QVariantMap{{QStringLiteral("Output:"), QStringLiteral("Pong")}}));
    EXPECT_EQ(unanswered.result, 0);
    EXPECT_EQ(unanswered.status, 200);
    EXPECT_TRUE(unanswered.content.isEmpty());
    EXPECT_EQ(again.content.value(QStringLiteral("Output:")), QStringLiteral("Pong"));

    QThread *mainThread = QCoreApplication::instance()->thread();
    EXPECT_EQ(receiverThreads, (QList<QThread *>{mainThread, mainThread, mainThread}));
    EXPECT_NE(emittingThread.load(), nullptr);
    EXPECT_NE(emittingThread.load(), mainThread);
    ASSERT_EQ(connectionIds.size(), 3);
    EXPECT_EQ(connectionIds[0], connectionIds[1]);
    EXPECT_NE(connectionIds[1], connectionIds[2]);
    EXPECT_EQ(addedConnections, (QList<int>{connectionIds[0], connectionIds[2]}));
}

TEST_F(ZNQtServerTest, RequestsWithoutTheTokenAreRefusedAndLogged)
{
    ZNLogCapture::clear();
    ZNLogCapture::start();
    QByteArray wrongSameLength = token;
    wrongSameLength[0] = wrongSameLength[0] == 'a' ? 'b' : 'a';
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"no token", request(QByteArray())},
        {"empty token", request("")},
        {"wrong token", request(wrongSameLength)},
        {"token prefix", request(token.left(32))},
        {"token with more after it", request(token + "00")},
        {"no token, a line break in the uri", "POST /a%0D%0Aforged HTTP/1.1\r\nContent-Length: 0\r\n\r\n"},
    };
    for (const auto &c : cases) {
        int status = 0;
        int afterwards = 0;
        runWhileProcessingEvents([&] {
            RawClient client(server.port());
            client.write(c.bytes);
            status = client.readStatus();
            // The server has closed the connection.
            client.write(request(token));
            afterwards = client.readStatus();
        });
        EXPECT_EQ(status, 403) << c.name;
        EXPECT_LT(afterwards, 0) << c.name;
    }
    ZNLogCapture::stop();
    EXPECT_EQ(requestsSeen(), 0);
    EXPECT_TRUE(addedConnections.isEmpty());
    const QStringList refusals = ZNLogCapture::lines().filter(QStringLiteral("refused a request"));
    EXPECT_EQ(refusals.size(), 6);
    const QString log = ZNLogCapture::lines().join(QLatin1Char('\n'));
    EXPECT_FALSE(log.contains(QString::fromLatin1(token.left(16))));
    EXPECT_FALSE(log.contains(QLatin1String("\nforged"))) << "a client cannot forge log lines";

    // The header name is not case-sensitive.
    int status = 0;
    runWhileProcessingEvents([&] {
        RawClient client(server.port());
        client.write("POST /layers?cmd=ping HTTP/1.1\r\nx-hushdesk-token: " + token + "\r\n\r\n");
        status = client.readStatus();
    });
    EXPECT_EQ(status, 200);
}

TEST_F(ZNQtServerTest, BrokenRequestsCloseTheirConnectionAndServingGoesOn)
{
    const QByteArray plist = "Content-Type: application/x-plist\r\n";
    const struct {
        const char *name;
        QByteArray bytes;
        int expected;  // reply status, or the client's read error negated
    } cases[] = {
        {"malformed request line", "PING\r\n\r\n", 400},
        {"header over the limit", request(token, "X-Pad: " + QByteArray(kZNHttpMaxHeaderBytes, 'p') + "\r\n"), 413},
        {"body over the limit",
         "POST /layers HTTP/1.1\r\nX-Hushdesk-Token: " + token +
             "\r\nContent-Length: " + QByteArray::number(kZNHttpMaxBodyBytes + 1) + "\r\n\r\n",
         413},
        {"body not a property list", request(token, plist, "<plist><array/></plist>"), 400},
        {"body shorter than declared, then closed",
         "POST /layers HTTP/1.1\r\nX-Hushdesk-Token: " + token + "\r\nContent-Length: 100\r\n\r\nshort", 0},
    };
    for (const auto &c : cases) {
        int status = 0;
        Reply pong;
        runWhileProcessingEvents([&] {
            RawClient client(server.port());
            client.write(c.bytes);
            if (c.expected == 0) {
                ZNSocketShutdown(client.socket);
            } else {
                status = client.readStatus();
            }
            pong = send(product, "ping");
        });
        if (c.expected != 0)
            EXPECT_EQ(status, c.expected) << c.name;
        EXPECT_EQ(pong.content.value(QStringLiteral("Output:")), QStringLiteral("Pong")) << c.name;
    }
    EXPECT_EQ(requestsSeen(), 5) << "only the pings arrived";
}

TEST_F(ZNQtServerTest, StalledClientsTimeOutWithoutHoldingUpOthers)
{
    server.stopListening();
    server.setRequestTimeout(300);
    ASSERT_EQ(server.startListening(), 0);
    ASSERT_EQ(ZNIPCReadEndpointFile(product, nullptr, &token), 0);

    int silentResult = 0;
    int partialResult = 0;
    Reply pong;
    QElapsedTimer timer;
    runWhileProcessingEvents([&] {
        RawClient silent(server.port());
        RawClient partial(server.port());
        partial.write("POST /layers HTTP/1.1\r\nX-Hushdesk-To");
        timer.start();
        pong = send(product, "ping");
        silentResult = silent.readStatus();
        partialResult = partial.readStatus();
    });
    EXPECT_EQ(pong.content.value(QStringLiteral("Output:")), QStringLiteral("Pong"));
    // Both were closed by the server, without a reply, after its time-out.
    EXPECT_EQ(silentResult, -kZNHttpErrorNoMessage);
    EXPECT_EQ(partialResult, -kZNHttpErrorNoMessage);
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(ZNQtServerTest, ClientsAtTheSameTimeGetTheirOwnReplies)
{
    constexpr int kClients = 4;
    constexpr int kRequests = 15;
    std::atomic<int> mismatches{0};
    runWhileProcessingEvents([&] {
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                ZNStreamRef stream = nullptr;
                QByteArray sentToken;
                if (ZNIPCConnect(product, 5000, &stream, &sentToken) != 0) {
                    mismatches += kRequests;
                    return;
                }
                for (int i = 0; i < kRequests; ++i) {
                    const int value = c * 1000 + i;
                    ZNHttpMessageRef echo = ZNHttpMessageCreateRequest(CFSTR("layers"), CFSTR("echo"));
                    ZNHttpMessageAddParamInt(echo, CFSTR("value"), value);
                    ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
                    const Reply r = takeReply(ZNIPCExchange(stream, sentToken, echo, response), response);
                    ZNHttpMessageRelease(echo);
                    if (r.result != 0 || r.content.value(QStringLiteral("value")).toInt() != value)
                        ++mismatches;
                }
                ZNStreamRelease(stream);
            });
        }
        for (std::thread &t : clients)
            t.join();
    });
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(requestsSeen(), kClients * kRequests);
    EXPECT_EQ(addedConnections.size(), kClients);
}

TEST_F(ZNQtServerTest, StoppingDeliversARequestAlreadyHandedOver)
{
    ZNStreamRef stream = nullptr;
    QByteArray sentToken;
    ASSERT_EQ(ZNIPCConnect(product, 5000, &stream, &sentToken), 0);
    auto ping = [&] {
        ZNHttpMessageRef request = ZNHttpMessageCreateRequest(CFSTR("layers"), CFSTR("ping"));
        ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
        const Reply r = takeReply(ZNIPCExchange(stream, sentToken, request, response), response);
        ZNHttpMessageRelease(request);
        return r;
    };
    Reply first;
    runWhileProcessingEvents([&] { first = ping(); });
    ASSERT_EQ(first.result, 0);

    // The second request is posted to this thread, which is not processing
    // events; stopping must neither wait for ever nor drop the waiting
    // client.
    Reply second;
    std::thread client([&] { second = ping(); });
    QElapsedTimer timer;
    timer.start();
    while (handedOver < 2 && timer.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(handedOver.load(), 2);
    server.stopListening();
    client.join();
    ZNStreamRelease(stream);
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(second.content.value(QStringLiteral("Output:")), QStringLiteral("Pong"));
}

TEST_F(ZNQtServerTest, EndpointFileLivesWhileListening)
{
    const QString path = server.endpointFilePath();
    ASSERT_TRUE(QFile::exists(path));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t(0600));
    uint16_t port = 0;
    ASSERT_EQ(ZNIPCReadEndpointFile(product, &port, nullptr), 0);
    EXPECT_EQ(port, server.port());

    // A port in use cannot be bound.
    ZNQtServer second;
    second.initialize(product + QStringLiteral("-second"));
    EXPECT_EQ(second.startListening(server.port()), 1002);

    server.stopListening();
    EXPECT_FALSE(server.isListening());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(send(product, "ping").result, kZNIPCErrorNoEndpoint);

    // Every start has a token of its own.
    ASSERT_EQ(server.startListening(), 0);
    QByteArray next;
    ASSERT_EQ(ZNIPCReadEndpointFile(product, nullptr, &next), 0);
    EXPECT_NE(next, token);

    // The program's end reaches the first server through the shared instance.
    ASSERT_EQ(ZNQtServer::sharedInstance(), &server);
    ZNQtServer::sharedInstance()->shutdown();
    EXPECT_FALSE(server.isListening());
    EXPECT_FALSE(QFile::exists(path));
}

// ---------------------------------------------------------------------------
// Hostile peers on the same machine: they cannot take the slots of clients
// that have the token, nor keep them out.

namespace {

// A plain client socket connected to the server, or -1.
int openRaw(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed the connection (or sent something).
bool serverClosed(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// Keeps count connections open; each one the server closes is opened
// anew. Each round, act(fd) may write to every connection.
void holdConnections(quint16 port, int count, const std::atomic<bool> &stop, const std::function<void(int)> &act,
                     int roundMs)
{
    std::vector<int> fds;
    while (!stop) {
        for (int &fd : fds) {
            if (stop)
                break;
            if (serverClosed(fd)) {
                ::close(fd);
                fd = openRaw(port);
            }
            if (fd >= 0 && act)
                act(fd);
        }
        std::erase(fds, -1);
        while (int(fds.size()) < count && !stop) {
            const int fd = openRaw(port);
            if (fd >= 0)
                fds.push_back(fd);
        }
        if (roundMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(roundMs));
    }
    for (int fd : fds)
        ::close(fd);
}

} // namespace

TEST_F(ZNQtServerTest, HostilePeersNeverKeepOutClientsWithTheToken)
{
    constexpr int kAuthenticationMs = 500;
    server.setAuthenticationTimeout(kAuthenticationMs);
    QByteArray wrongToken = token;
    wrongToken[0] = wrongToken[0] == 'a' ? 'b' : 'a';

    struct Hostile {
        const char *name;
        std::function<void(quint16, const std::atomic<bool> &)> run;
        // Which count the server must have raised.
        quint64 ZNQtServer::Counters::*counter;
    };
    const Hostile cases[] = {
        {"idle flood beyond the limit",
         [](quint16 port, const std::atomic<bool> &stop) { holdConnections(port, 300, stop, nullptr, 0); },
         &ZNQtServer::Counters::evicted},
        {"slow headers, a byte at a time",
         [](quint16 port, const std::atomic<bool> &stop) {
             // One byte per connection and round, for ever: never a whole
             // header.
             holdConnections(port, 40, stop, [](int fd) { (void)!::write(fd, "X", 1); }, 100);
         },
         &ZNQtServer::Counters::timedOut},
        {"wrong token repeated",
         [wrongToken](quint16 port, const std::atomic<bool> &stop) {
             while (!stop) {
                 RawClient client(port);
                 client.write(request(wrongToken));
                 EXPECT_EQ(client.readStatus(), 403);
             }
         },
         &ZNQtServer::Counters::refused},
        {"connection opened and closed in a loop",
         [](quint16 port, const std::atomic<bool> &stop) {
             while (!stop) {
                 const int fd = openRaw(port);
                 if (fd >= 0)
                     ::close(fd);
             }
         },
         nullptr},
    };

    for (const Hostile &c : cases) {
        server.stopListening();
        ASSERT_EQ(server.startListening(), 0);
        ASSERT_EQ(ZNIPCReadEndpointFile(product, nullptr, &token), 0);
        ZNLogCapture::clear();
        ZNLogCapture::start();
        const int seenBefore = requestsSeen();
        int failed = 0;
        runWhileProcessingEvents([&] {
            // A client that proved itself before the attack began, then
            // stays idle for longer than a newcomer may.
            ZNStreamRef early = nullptr;
            QByteArray sentToken;
            ASSERT_EQ(ZNIPCConnect(product, 5000, &early, &sentToken), 0);
            auto pingOn = [&](ZNStreamRef stream) {
                ZNHttpMessageRef ping = ZNHttpMessageCreateRequest(CFSTR("layers"), CFSTR("ping"));
                ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
                const Reply r = takeReply(ZNIPCExchange(stream, sentToken, ping, response), response);
                ZNHttpMessageRelease(ping);
                return r.content.value(QStringLiteral("Output:")) == QStringLiteral("Pong") ? r.result : -1;
            };
            failed += pingOn(early) != 0;

            std::atomic<bool> stop{false};
            std::thread attacker([&] { c.run(server.port(), stop); });
            std::this_thread::sleep_for(std::chrono::milliseconds(kAuthenticationMs + 300));
            // Newcomers with the token, and the early client again.
            for (int i = 0; i < 20; ++i) {
                const Reply pong = send(product, "ping");
                failed += pong.content.value(QStringLiteral("Output:")) != QStringLiteral("Pong");
                failed += pingOn(early) != 0;
            }
            stop = true;
            attacker.join();
            ZNStreamRelease(early);
        });
        ZNLogCapture::stop();
        EXPECT_EQ(failed, 0) << c.name;
        EXPECT_EQ(requestsSeen() - seenBefore, 41) << c.name;
        const ZNQtServer::Counters counts = server.counters();
        if (c.counter)
            EXPECT_GT(counts.*(c.counter), 0u) << c.name;
        // However long the attack, the log gets a bounded number of lines.
        const QStringList lines = ZNLogCapture::lines().filter(QStringLiteral("ZNQtServer"));
        EXPECT_LE(lines.size(), 50) << c.name << ": " << counts.refused << " refused, " << counts.evicted
                                    << " evicted, " << counts.timedOut << " timed out";
    }

    // Stopping sums it up in one line.
    const ZNQtServer::Counters last = server.counters();
    ZNLogCapture::clear();
    ZNLogCapture::start();
    server.stopListening();
    ZNLogCapture::stop();
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("stopped listening: %1 connections refused, %2 evicted, %3 "
                                                          "timed out")
                                               .arg(last.refused)
                                               .arg(last.evicted)
                                               .arg(last.timedOut))
                  .size(),
              1);
}

// A connection from a process of another user is closed before anything
// is read from it, even when it carries the token.
TEST_F(ZNQtServerTest, PeerOfAnotherUserIsRefusedUnread)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    constexpr uid_t kOther = 65534;
    const QByteArray bytes = request(token);
    const quint16 port = server.port();
    ZNLogCapture::clear();
    ZNLogCapture::start();
    int status = -1;
    runWhileProcessingEvents([&] {
        const pid_t child = ::fork();
        if (child == 0) {
            // Only system calls from here on: the parent has other threads.
            if (::setgid(kOther) != 0 || ::setuid(kOther) != 0)
                ::_exit(2);
            const int fd = openRaw(port);
            if (fd < 0)
                ::_exit(3);
            timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
            char reply[64];
            const ssize_t got = ::read(fd, reply, sizeof reply);
            // Closed or reset without a single byte of reply.
            ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 4);
        }
        ASSERT_GT(child, 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    });
    ZNLogCapture::stop();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(requestsSeen(), 0);
    EXPECT_TRUE(addedConnections.isEmpty());
    EXPECT_EQ(server.counters().refused, 1u);
    const QStringList lines = ZNLogCapture::lines();
    EXPECT_EQ(lines.filter(QStringLiteral("of another user (uid 65534)")).size(), 1);
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QString::fromLatin1(token.left(16))));

    // This user's clients are served as before.
    Reply pong;
    runWhileProcessingEvents([&] { pong = send(product, "ping"); });
    EXPECT_EQ(pong.content.value(QStringLiteral("Output:")), QStringLiteral("Pong"));
}
