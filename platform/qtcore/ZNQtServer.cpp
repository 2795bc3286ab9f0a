#include "platform/qtcore/ZNQtServer.h"

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNIPC.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNSocket.h"
#include "platform/core/ZNSocketOwner.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtServerConnection.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kLogSource = "ZNQtServer";
// Connections that have not yet shown the token, kept at once. Beyond
// that the oldest is closed for the new one, so a client that opens
// connections without end only ever pushes out its own.
constexpr size_t kMaxUnauthenticated = 64;
// Connections of every kind at once (each has a thread), so that a client
// that opens connections without end cannot use up the process.
constexpr size_t kMaxConnections = 256;
// How often, at most, the accepting thread looks at the stop flag.
constexpr int kAcceptPollMs = 250;
constexpr int kDefaultAuthenticationTimeoutMs = 2000;
// How long and how much of a refused client's further input is taken in
// before its connection is closed.
constexpr int kDrainMs = 200;
constexpr size_t kDrainLimit = 1024 * 1024;
// How long stopping lets replies that are being written go out.
constexpr int kStopWriteMs = 1000;
// Lines logged of each kind of turned-away connection while listening;
// beyond them a flood is only counted (the counts are logged at the end),
// so that it cannot fill the log.
constexpr int kLogBurst = 20;

std::mutex gSharedMutex;
ZNQtServer *gShared = nullptr;

bool sameToken(ZNHttpMessageRef request, const QByteArray &token)
{
    CFStringRef sent = ZNHttpMessageGetHeader(request, kZNIPCTokenHeader);
    return sent && ZNIPCTokensEqual(ZNCFStringToQString(sent).toLatin1(), token);
}

// The uri as it may go into the log: it comes from a client that is not
// trusted yet, so it is cut short and control characters (line breaks that
// would forge log lines) are replaced.
QByteArray loggableUri(ZNHttpMessageRef request)
{
    QString uri = ZNCFStringToQString(ZNHttpMessageGetUri(request)).left(80);
    for (QChar &c : uri)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return uri.toUtf8();
}

bool isHandshake(ZNHttpMessageRef request)
{
    return ZNCFStringToQString(ZNHttpMessageGetUri(request)) == QLatin1String("auth") &&
           ZNHttpMessageGetHeader(request, kZNIPCAuthNonceHeader);
}

bool wantsClose(ZNHttpMessageRef request)
{
    CFStringRef value = ZNHttpMessageGetHeader(request, CFSTR("Connection"));
    return value && ZNCFStringToQString(value).trimmed().compare(QLatin1String("close"), Qt::CaseInsensitive) == 0;
}

// An error status for a request that could not be read; 0 when the client
// gets no answer (it went away or stalled).
int statusForReadError(int error)
{
    switch (error) {
    case kZNHttpErrorMalformed: return 400;
    case kZNHttpErrorTooLarge: return 413;
    default: return 0;
    }
}

// Answers with the status and then takes in, for a short while, what the
// client still sends: closing a connection with unread input resets it, and
// the client could lose the answer.
void sendError(ZNStreamRef stream, int status)
{
    ZNHttpMessageRef reply = ZNHttpMessageCreateResponse();
    ZNHttpMessageSetStatus(reply, status);
    ZNHttpMessageSetHeader(reply, CFSTR("Connection"), CFSTR("close"));
    const int result = ZNHttpMessageWrite(reply, stream);
    ZNHttpMessageRelease(reply);
    if (result != 0)
        return;
    ZNSocketRef socket = ZNStreamGetSocket(stream);
    ZNSocketSetTimeoutsMs(socket, kDrainMs, kDrainMs);
    char buffer[16 * 1024];
    size_t total = 0;
    size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5 * kDrainMs);
    while (total < kDrainLimit && std::chrono::steady_clock::now() < deadline &&
           ZNSocketRead(socket, buffer, sizeof buffer, &got) == 0 && got > 0)
        total += got;
}

} // namespace

struct ZNQtServer::Connection {
    // Unauthenticated until a request header carries the right token;
    // Refusing while an error reply to such a connection goes out; Closing
    // once the server has cut it off. Only one of the connection's thread
    // and the accepting thread moves it out of Unauthenticated.
    enum State : int { Unauthenticated, Refusing, Authenticated, Closing };

    ZNSocketRef socket = nullptr;
    ZNQtServerConnection info;
    std::thread thread;
    std::atomic<bool> finished{false};
    std::atomic<int> state{Unauthenticated};
    // Bytes of a first request have arrived.
    std::atomic<bool> begun{false};
    // When an unauthenticated connection is cut off.
    Clock::time_point deadline;

    Connection(ZNSocketRef s, int id, quint16 peerPort, Clock::time_point deadline)
        : socket(s)
        , info(id, peerPort)
        , deadline(deadline)
    {
    }
    ~Connection() { ZNSocketRelease(socket); }

    bool leaveUnauthenticated(State to)
    {
        int expected = Unauthenticated;
        return state.compare_exchange_strong(expected, to);
    }
    bool waitsForToken() const
    {
        const int s = state;
        return s == Unauthenticated || s == Refusing;
    }
};

struct ZNQtServer::Private {
    QString productName;
    ZNSocketRef listener = nullptr;
    QByteArray token;
    QString endpointFile;
    quint16 port = 0;
    std::thread acceptThread;
    std::atomic<bool> stopping{false};
    std::atomic<int> requestTimeoutMs{15000};
    std::atomic<int> authenticationTimeoutMs{kDefaultAuthenticationTimeoutMs};
    std::mutex mutex;  // guards connections and nextId
    std::list<std::unique_ptr<Connection>> connections;
    int nextId = 1;

    std::atomic<quint64> refused{0};
    std::atomic<quint64> evicted{0};
    std::atomic<quint64> timedOut{0};
    // Lines logged per kind (see kLogBurst).
    std::atomic<int> tokenRefusalsLogged{0};
    std::atomic<int> badRequestsLogged{0};
    std::atomic<int> evictionsLogged{0};
    std::atomic<int> timeoutsLogged{0};
    std::atomic<int> noSlotLogged{0};
    // The accepting thread's: peer ports whose other-user refusal was
    // logged, and whether the unknown-owner fallback was.
    std::bitset<65536> otherUserPortsLogged;
    int otherUserPortsCount = 0;
    bool unknownOwnerLogged = false;

    void resetCounts()
    {
        refused = 0;
        evicted = 0;
        timedOut = 0;
        tokenRefusalsLogged = 0;
        badRequestsLogged = 0;
        evictionsLogged = 0;
        timeoutsLogged = 0;
        noSlotLogged = 0;
        otherUserPortsLogged.reset();
        otherUserPortsCount = 0;
        unknownOwnerLogged = false;
    }
};

namespace {

// Whether a line of the kind may still be logged; the last one allowed
// says that the rest are only counted.
const char *limitedLogSuffix(std::atomic<int> &logged, bool *allowed)
{
    const int n = logged.fetch_add(1, std::memory_order_relaxed);
    *allowed = n < kLogBurst;
    return n == kLogBurst - 1 ? " (further ones are counted, not logged)" : "";
}

} // namespace

ZNQtServer::ZNQtServer(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    qRegisterMetaType<ZNQtServerMsg>();
    std::lock_guard<std::mutex> lock(gSharedMutex);
    if (!gShared)
        gShared = this;
}

ZNQtServer::~ZNQtServer()
{
    stopListening();
    std::lock_guard<std::mutex> lock(gSharedMutex);
    if (gShared == this)
        gShared = nullptr;
}

ZNQtServer *ZNQtServer::sharedInstance()
{
    {
        std::lock_guard<std::mutex> lock(gSharedMutex);
        if (gShared)
            return gShared;
    }
    // The constructor registers the new server unless another thread made
    // one meanwhile; either way the registered one is returned.
    ZNQtServer *made = new ZNQtServer(QCoreApplication::instance());
    std::lock_guard<std::mutex> lock(gSharedMutex);
    if (gShared != made)
        made->deleteLater();
    return gShared;
}

int ZNQtServer::initialize(const QString &productName)
{
    d->productName = productName;
    return 0;
}

int ZNQtServer::startListening(quint16 port)
{
    if (d->listener)
        return 0;
    ZNSocketRef listener = ZNSocketCreate();
    int result = ZNSocketListen(listener, port);
    if (result != 0) {
        ZNSocketRelease(listener);
        ZNLogWithParams(1, kLogSource, result, "cannot listen on port %d", int(port));
        return 1002;
    }
    const QString product = d->productName.isEmpty() ? QCoreApplication::applicationName() : d->productName;
    const QByteArray token = ZNIPCCreateToken();
    const quint16 boundPort = ZNSocketGetLocalPort(listener);
    result = ZNIPCWriteEndpointFile(product, boundPort, token);
    if (result != 0) {
        ZNSocketRelease(listener);
        ZNLogWithParams(1, kLogSource, result, "cannot write the endpoint file of \"%s\"", qUtf8Printable(product));
        return 1002;
    }
    d->listener = listener;
    d->token = token;
    d->port = boundPort;
    d->endpointFile = ZNIPCEndpointFilePath(product);
    d->stopping = false;
    d->resetCounts();
    d->acceptThread = std::thread([this] { acceptLoop(); });
    return 0;
}

void ZNQtServer::stopListening()
{
    if (!d->listener)
        return;
    const QString product = d->productName.isEmpty() ? QCoreApplication::applicationName() : d->productName;
    ZNIPCRemoveEndpointFile(product, d->token);
    d->stopping = true;
    ZNSocketShutdown(d->listener);
    if (d->acceptThread.joinable())
        d->acceptThread.join();
    // Connections stop reading at once; one whose reply is on its way still
    // sends it.
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        for (const auto &c : d->connections)
            ZNSocketShutdownInput(c->socket);
    }
    reapConnections(true);
    ZNLogWithParams(2, kLogSource, 0, "stopped listening: %llu connections refused, %llu evicted, %llu timed out",
                    static_cast<unsigned long long>(d->refused.load()),
                    static_cast<unsigned long long>(d->evicted.load()),
                    static_cast<unsigned long long>(d->timedOut.load()));
    ZNSocketRelease(d->listener);
    d->listener = nullptr;
    d->token.clear();
    d->endpointFile.clear();
    d->port = 0;
    d->stopping = false;
}

void ZNQtServer::shutdown()
{
    stopListening();
}

bool ZNQtServer::isListening() const
{
    return d->listener != nullptr;
}

quint16 ZNQtServer::port() const
{
    return d->port;
}

QString ZNQtServer::productName() const
{
    return d->productName;
}

QString ZNQtServer::endpointFilePath() const
{
    return d->endpointFile;
}

void ZNQtServer::setRequestTimeout(int ms)
{
    d->requestTimeoutMs = ms > 0 ? ms : 1;
}

void ZNQtServer::setAuthenticationTimeout(int ms)
{
    d->authenticationTimeoutMs = ms > 0 ? ms : 1;
}

ZNQtServer::Counters ZNQtServer::counters() const
{
    Counters c;
    c.refused = d->refused;
    c.evicted = d->evicted;
    c.timedOut = d->timedOut;
    return c;
}

int ZNQtServer::publish(const QString &, const QString &, const QString &, bool)
{
    return 0;
}

// Joins the threads of finished connections; with waitForAll, waits until
// every connection has finished. A connection thread may be blocked handing
// a request to a receiver on this thread, so while waiting here this
// thread delivers the queued calls posted to it.
void ZNQtServer::reapConnections(bool waitForAll)
{
    const bool onOwnThread = QThread::currentThread() == thread();
    const auto writeDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWriteMs);
    bool cutOff = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            // A client that does not take its reply is cut off.
            if (waitForAll && !cutOff && std::chrono::steady_clock::now() > writeDeadline) {
                cutOff = true;
                for (const auto &c : d->connections)
                    ZNSocketShutdown(c->socket);
            }
            for (auto it = d->connections.begin(); it != d->connections.end();) {
                if ((*it)->finished) {
                    (*it)->thread.join();
                    it = d->connections.erase(it);
                } else {
                    ++it;
                }
            }
            if (!waitForAll || d->connections.empty())
                return;
        }
        if (onOwnThread)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// One thread accepts connections and watches the unauthenticated ones
// that have sent nothing yet; such a connection gets a thread of its own
// only once its first bytes arrive, so that idle connections cost nothing
// but their socket, however many are opened.
void ZNQtServer::acceptLoop()
{
    std::vector<ZNSocketRef> sockets;
    std::vector<Connection *> waiting;
    std::unique_ptr<bool[]> readable;
    size_t readableSize = 0;
    while (!d->stopping) {
        // Wakes in time for the next unauthenticated connection's deadline.
        int waitMs = kAcceptPollMs;
        sockets.assign(1, d->listener);
        waiting.clear();
        {
            const auto now = Clock::now();
            std::lock_guard<std::mutex> lock(d->mutex);
            for (const auto &c : d->connections) {
                if (c->state != Connection::Unauthenticated)
                    continue;
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c->deadline - now).count();
                waitMs = int(std::clamp<long long>(left + 1, 1, waitMs));
                if (!c->thread.joinable()) {
                    sockets.push_back(c->socket);
                    waiting.push_back(c.get());
                }
            }
        }
        if (readableSize < sockets.size()) {
            readableSize = sockets.size() * 2;
            readable.reset(new bool[readableSize]);
        }
        const int waited = ZNSocketWaitAnyReadable(sockets.data(), sockets.size(), waitMs, readable.get());
        if (waited == 0) {
            std::lock_guard<std::mutex> lock(d->mutex);
            for (size_t i = 0; i < waiting.size(); ++i) {
                if (readable[i + 1])
                    startServing(waiting[i]);
            }
        }
        closeExpiredConnections();
        reapConnections(false);
        if (waited != 0 || !readable[0])
            continue;
        // Takes in what the queue holds, a bounded number at a time so that
        // the connections already waiting are looked at again soon.
        for (int n = 0; n < int(kMaxUnauthenticated) && !d->stopping; ++n) {
            if (n > 0 && !ZNSocketHasInput(d->listener))
                break;
            ZNSocketRef client = nullptr;
            const int result = ZNSocketAccept(d->listener, 1, &client);
            if (result == kZNSocketErrorTimedOut)
                break;
            if (result != 0) {
                if (!d->stopping) {
                    ZNLogWithParams(1, kLogSource, result, "accepting a connection failed");
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                break;
            }
            if (d->stopping || !peerIsOwnUser(client) || !admit(client))
                ZNSocketRelease(client);
        }
    }
    // Nobody serves the connections still waiting for their first bytes.
    std::lock_guard<std::mutex> lock(d->mutex);
    d->connections.remove_if([](const std::unique_ptr<Connection> &c) { return !c->thread.joinable(); });
}

// Gives a connection its thread (d->mutex held).
void ZNQtServer::startServing(Connection *connection)
{
    if (connection->thread.joinable() || connection->state != Connection::Unauthenticated)
        return;
    connection->begun = true;
    connection->thread = std::thread([this, connection] { serveConnection(connection); });
}

// Closes an unauthenticated connection that the server gives up on (d->mutex
// held): one without a thread goes at once, one with a thread is shut down
// and its thread ends. False when it has just proved itself.
bool ZNQtServer::cutOff(std::list<std::unique_ptr<Connection>>::iterator it)
{
    Connection *c = it->get();
    if (!c->leaveUnauthenticated(Connection::Closing))
        return false;
    if (c->thread.joinable())
        ZNSocketShutdown(c->socket);
    else
        d->connections.erase(it);
    return true;
}

// Asked before anything is read: a peer of another user gets nothing at
// all, not even an error reply.
bool ZNQtServer::peerIsOwnUser(ZNSocketRef client)
{
    uint32_t uid = 0;
    switch (ZNSocketFindPeerOwner(client, &uid)) {
    case ZNPeerOwner::Found:
        if (uid == uint32_t(::geteuid()))
            return true;
        ++d->refused;
        {
            const quint16 peerPort = ZNSocketGetPeerPort(client);
            if (!d->otherUserPortsLogged.test(peerPort) && d->otherUserPortsCount < kLogBurst) {
                d->otherUserPortsLogged.set(peerPort);
                ++d->otherUserPortsCount;
                ZNLogWithParams(1, kLogSource, 0, "refused a connection from port %d of another user (uid %u)%s",
                                int(peerPort), uid,
                                d->otherUserPortsCount == kLogBurst ? " (further ones are counted, not logged)" : "");
            }
        }
        return false;
    case ZNPeerOwner::Unknown:
        if (!d->unknownOwnerLogged) {
            d->unknownOwnerLogged = true;
            ZNLogWithParams(1, kLogSource, 0,
                            "cannot find out which user a connection comes from; the token alone decides");
        }
        return true;
    case ZNPeerOwner::Gone:
        // Closed at the other end already: whatever it sent is read and
        // judged by its token, and nobody waits for the reply.
        return true;
    }
    return true;
}

// Makes room when the limits are reached: an unauthenticated connection
// goes, preferring one that is only finishing a refusal, then the oldest
// that has sent nothing, then the oldest. False (the new connection is
// refused) when every slot is authenticated.
bool ZNQtServer::admit(ZNSocketRef client)
{
    const quint16 peerPort = ZNSocketGetPeerPort(client);
    std::lock_guard<std::mutex> lock(d->mutex);
    size_t live = 0;
    size_t unauthenticated = 0;
    for (const auto &c : d->connections) {
        if (c->state != Connection::Closing)
            ++live;
        if (c->waitsForToken())
            ++unauthenticated;
    }
    if (unauthenticated >= kMaxUnauthenticated || live >= kMaxConnections) {
        using Iterator = std::list<std::unique_ptr<Connection>>::iterator;
        const Iterator none = d->connections.end();
        Iterator refusing = none;
        Iterator silent = none;
        Iterator oldest = none;
        for (Iterator it = d->connections.begin(); it != none; ++it) {
            Connection *c = it->get();
            const int state = c->state;
            if (state == Connection::Refusing && refusing == none)
                refusing = it;
            if (state != Connection::Unauthenticated)
                continue;
            if (oldest == none)
                oldest = it;
            if (silent == none && !c->begun && !ZNSocketHasInput(c->socket))
                silent = it;
            if (refusing != none && silent != none)
                break;
        }
        bool madeRoom = false;
        if (refusing != none) {
            // Its reply is out; only its drain is cut short.
            madeRoom = (*refusing)->state.exchange(Connection::Closing) == Connection::Refusing;
            ZNSocketShutdown((*refusing)->socket);
        }
        for (Iterator victim : {silent, oldest}) {
            if (madeRoom || victim == none)
                continue;
            const int victimPort = (*victim)->info.peerPort();
            if (cutOff(victim)) {
                ++d->evicted;
                madeRoom = true;
                bool allowed = false;
                const char *suffix = limitedLogSuffix(d->evictionsLogged, &allowed);
                if (allowed)
                    ZNLogWithParams(1, kLogSource, 0,
                                    "too many connections without the token; the one from port %d closed%s",
                                    victimPort, suffix);
            }
        }
        if (!madeRoom && live >= kMaxConnections) {
            ++d->refused;
            bool allowed = false;
            const char *suffix = limitedLogSuffix(d->noSlotLogged, &allowed);
            if (allowed)
                ZNLogWithParams(1, kLogSource, 0, "too many connections; one from port %d closed%s", int(peerPort),
                                suffix);
            return false;
        }
    }
    const int authMs = std::min<int>(d->authenticationTimeoutMs, d->requestTimeoutMs);
    d->connections.push_back(
        std::make_unique<Connection>(client, d->nextId++, peerPort, Clock::now() + std::chrono::milliseconds(authMs)));
    // A client that wrote its request straight away is served at once.
    if (ZNSocketHasInput(client))
        startServing(d->connections.back().get());
    return true;
}

// Cuts off the unauthenticated connections whose deadline has passed,
// however much of a request they have trickled in.
void ZNQtServer::closeExpiredConnections()
{
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto it = d->connections.begin(); it != d->connections.end();) {
        auto next = std::next(it);
        Connection *c = it->get();
        const int state = c->state;
        if ((state == Connection::Unauthenticated || state == Connection::Refusing) && c->deadline <= now) {
            if (state == Connection::Refusing) {
                if (c->state.exchange(Connection::Closing) == Connection::Refusing)
                    ZNSocketShutdown(c->socket);
            } else {
                const int peerPort = c->info.peerPort();
                if (cutOff(it)) {
                    ++d->timedOut;
                    bool allowed = false;
                    const char *suffix = limitedLogSuffix(d->timeoutsLogged, &allowed);
                    if (allowed)
                        ZNLogWithParams(1, kLogSource, kZNSocketErrorTimedOut,
                                        "no request with the token from port %d in time; connection closed%s",
                                        peerPort, suffix);
                }
            }
        }
        it = next;
    }
}

void ZNQtServer::serveConnection(Connection *connection)
{
    const int timeoutMs = d->requestTimeoutMs;
    // Until the token has come, no read waits past the connection's
    // deadline (the accepting thread enforces the deadline as a whole).
    const int authMs = std::min<int>(d->authenticationTimeoutMs, timeoutMs);
    ZNSocketSetTimeoutsMs(connection->socket, authMs, authMs);
    ZNStreamRef stream = ZNStreamCreateForSocket(connection->socket);
    const int peerPort = connection->info.peerPort();
    bool accepted = false;   // a request header with the right token came
    bool announced = false;  // serverConnectionAdded was emitted
    bool handedOver = false; // became the listening stream of another connection
    bool provedByHandshake = false;  // later requests carry no token
    while (!d->stopping) {
        // Between requests of a connection that proved itself there is no
        // limit.
        int result = ZNStreamWaitForData(stream, accepted ? -1 : authMs);
        if (result != 0) {
            if (result == kZNSocketErrorTimedOut && !accepted && connection->leaveUnauthenticated(Connection::Closing)) {
                ++d->timedOut;
                bool allowed = false;
                const char *suffix = limitedLogSuffix(d->timeoutsLogged, &allowed);
                if (allowed)
                    ZNLogWithParams(1, kLogSource, result, "no request from port %d in time; connection closed%s",
                                    peerPort, suffix);
            }
            break;
        }
        connection->begun = true;
        ZNHttpMessageRef request = ZNHttpMessageCreateRequest(nullptr, nullptr);
        result = ZNHttpMessageReadHeader(request, stream);
        if (result == 0 && !accepted && isHandshake(request)) {
            const Handshake outcome = handshake(connection, stream, request);
            ZNHttpMessageRelease(request);
            if (outcome == Handshake::Command) {
                accepted = true;
                provedByHandshake = true;
                ZNSocketSetTimeoutsMs(connection->socket, timeoutMs, timeoutMs);
                continue;
            }
            handedOver = outcome == Handshake::Message;
            break;
        }
        if (result == 0 && !provedByHandshake && !sameToken(request, d->token)) {
            // Cut off meanwhile: nothing more is sent.
            if (!accepted && !connection->leaveUnauthenticated(Connection::Refusing)) {
                ZNHttpMessageRelease(request);
                break;
            }
            ++d->refused;
            bool allowed = false;
            const char *suffix = limitedLogSuffix(d->tokenRefusalsLogged, &allowed);
            // The token itself is never logged.
            if (allowed)
                ZNLogWithParams(1, kLogSource, 403, "refused a request for \"%s\" from port %d: %s token%s",
                                loggableUri(request).constData(), peerPort,
                                ZNHttpMessageGetHeader(request, kZNIPCTokenHeader) ? "wrong" : "no", suffix);
            sendError(stream, 403);
            ZNHttpMessageRelease(request);
            break;
        }
        if (result == 0 && !accepted) {
            if (!connection->leaveUnauthenticated(Connection::Authenticated)) {
                ZNHttpMessageRelease(request);
                break;
            }
            accepted = true;
            ZNSocketSetTimeoutsMs(connection->socket, timeoutMs, timeoutMs);
        }
        if (result == 0)
            result = ZNHttpMessageReadBody(request, stream);
        if (result != 0) {
            // A connection cut off by the server (evicted, timed out,
            // stopping) has been counted already and gets nothing more.
            const bool cutOff = !accepted && !connection->leaveUnauthenticated(Connection::Refusing);
            if (!cutOff && result != kZNHttpErrorNoMessage && result != kZNSocketErrorConnectionAborted) {
                if (result == kZNSocketErrorTimedOut)
                    ++d->timedOut;
                bool allowed = accepted;
                const char *suffix = accepted ? "" : limitedLogSuffix(d->badRequestsLogged, &allowed);
                if (allowed)
                    ZNLogWithParams(1, kLogSource, result, "bad request from port %d; connection closed%s", peerPort,
                                    suffix);
                if (const int status = statusForReadError(result))
                    sendError(stream, status);
            }
            ZNHttpMessageRelease(request);
            break;
        }

        if (!announced) {
            announced = true;
            if (!d->stopping)
                emit serverConnectionAdded(ZNQtServerMsg{nullptr, nullptr, &connection->info});
        }
        ZNHttpMessageRef reply = ZNHttpMessageCreateResponse();
        if (!d->stopping)
            emit serverRequest(ZNQtServerMsg{request, reply, &connection->info});
        const bool close = wantsClose(request) || d->stopping;
        if (close)
            ZNHttpMessageSetHeader(reply, CFSTR("Connection"), CFSTR("close"));
        result = ZNHttpMessageWrite(reply, stream);
        if (result != 0 && result != kZNSocketErrorConnectionAborted)
            ZNLogWithParams(1, kLogSource, result, "the reply to port %d could not be sent", peerPort);
        ZNHttpMessageRelease(reply);
        ZNHttpMessageRelease(request);
        if (result != 0 || close)
            break;
    }
    if (!handedOver)
        ZNStreamClose(stream);
    ZNStreamRelease(stream);
    connection->finished = true;
}

// The challenge-response of ZNIPC.h, begun by the request hello whose
// header has been read. The connection is unauthenticated meanwhile, so its
// deadline and eviction still apply; every message of it is small and
// bodiless.
ZNQtServer::Handshake ZNQtServer::handshake(Connection *connection, ZNStreamRef stream, ZNHttpMessageRef hello)
{
    const int peerPort = connection->info.peerPort();
    const auto refuse = [&](const char *why) {
        if (connection->leaveUnauthenticated(Connection::Refusing) || connection->state == Connection::Authenticated) {
            ++d->refused;
            bool allowed = false;
            const char *suffix = limitedLogSuffix(d->tokenRefusalsLogged, &allowed);
            if (allowed)
                ZNLogWithParams(1, kLogSource, 403, "refused the connection from port %d: %s%s", peerPort, why, suffix);
            sendError(stream, 403);
        }
        return Handshake::Failed;
    };
    const int role = ZNIPCRoleFromName(ZNIPCHeaderBytes(hello, kZNIPCAuthRoleHeader));
    const QByteArray clientNonce = ZNIPCHeaderBytes(hello, kZNIPCAuthNonceHeader);
    const QByteArray pair = role == kZNIPCRoleMessage ? ZNIPCHeaderBytes(hello, kZNIPCAuthPairHeader) : QByteArray();
    if (role == 0 || !ZNIPCIsNonce(clientNonce) || (role == kZNIPCRoleMessage && !ZNIPCIsNonce(pair)) ||
        ZNHttpMessageGetDeclaredBodyLength(hello) != 0)
        return refuse("malformed handshake");

    const QByteArray serverNonce = ZNIPCCreateNonce();
    ZNHttpMessageRef reply = ZNHttpMessageCreateResponse();
    ZNIPCSetHeaderBytes(reply, kZNIPCAuthNonceHeader, serverNonce);
    ZNIPCSetHeaderBytes(reply, kZNIPCAuthProofHeader, ZNIPCAuthProof(d->token, 's', role, clientNonce, serverNonce, pair));
    int result = ZNHttpMessageWrite(reply, stream);
    ZNHttpMessageRelease(reply);
    if (result != 0)
        return Handshake::Failed;

    ZNHttpMessageRef proof = ZNHttpMessageCreateRequest(nullptr, nullptr);
    ZNHttpMessageSetLimits(proof, 4096, 0);
    result = ZNHttpMessageRead(proof, stream);
    const bool proved = result == 0 && ZNCFStringToQString(ZNHttpMessageGetUri(proof)) == QLatin1String("auth") &&
                        ZNIPCTokensEqual(ZNIPCHeaderBytes(proof, kZNIPCAuthProofHeader),
                                         ZNIPCAuthProof(d->token, 'c', role, clientNonce, serverNonce, pair));
    ZNHttpMessageRelease(proof);
    if (result == kZNSocketErrorTimedOut || result == kZNHttpErrorNoMessage || result == kZNSocketErrorConnectionAborted ||
        result == kZNHttpErrorTruncated || result == kZNSocketErrorConnectionReset)
        return Handshake::Failed;
    if (!proved)
        return refuse("the client did not prove the token");
    if (!connection->leaveUnauthenticated(Connection::Authenticated))
        return Handshake::Failed;

    reply = ZNHttpMessageCreateResponse();
    Handshake outcome = Handshake::Command;
    if (role == kZNIPCRoleCommand) {
        const QByteArray pairId = ZNIPCCreateNonce();
        connection->info.setPairId(pairId);
        ZNIPCSetHeaderBytes(reply, kZNIPCAuthPairHeader, pairId);
    } else {
        // Only a command connection that proved the token and handed out
        // this id takes the stream, and only one.
        bool paired = false;
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            for (const auto &c : d->connections) {
                if (c.get() != connection && c->state == Connection::Authenticated && c->info.pairWith(pair, stream)) {
                    paired = true;
                    break;
                }
            }
        }
        if (!paired) {
            ZNHttpMessageRelease(reply);
            return refuse("a message connection without its command connection");
        }
        // The server's requests on it wait for the client's answers as
        // long as they take.
        ZNSocketSetTimeoutsMs(connection->socket, 0, 0);
        outcome = Handshake::Message;
    }
    result = ZNHttpMessageWrite(reply, stream);
    ZNHttpMessageRelease(reply);
    return result == 0 ? outcome : Handshake::Failed;
}

bool ZNQtServerConnection::pairWith(const QByteArray &pair, ZNStreamRef stream)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mListeningStream || !ZNIPCTokensEqual(mPairId, pair))
        return false;
    mListeningStream = ZNStreamRetain(stream);
    return true;
}

ZNStreamRef ZNServerConnectionGetListeningStream(const ZNQtServerConnection *connection)
{
    return connection ? connection->listeningStream() : nullptr;
}
