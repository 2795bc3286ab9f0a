#include "platform/qtcore/ZNQtServer.h"

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNIPC.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNSocket.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtServerConnection.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

namespace {

constexpr const char *kLogSource = "ZNQtServer";
// More connections than this at once are closed as soon as accepted: a
// client that opens connections without end cannot use up the process.
constexpr size_t kMaxConnections = 64;
// How often the accepting thread looks at the stop flag.
constexpr int kAcceptPollMs = 250;
// How long and how much of a refused client's further input is taken in
// before its connection is closed.
constexpr int kDrainMs = 200;
constexpr size_t kDrainLimit = 1024 * 1024;
// How long stopping lets replies that are being written go out.
constexpr int kStopWriteMs = 1000;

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
    ZNSocketRef socket = nullptr;
    ZNQtServerConnection info;
    std::thread thread;
    std::atomic<bool> finished{false};

    Connection(ZNSocketRef s, int id)
        : socket(s)
        , info(id, ZNSocketGetPeerPort(s))
    {
    }
    ~Connection() { ZNSocketRelease(socket); }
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
    std::mutex mutex;  // guards connections and nextId
    std::list<std::unique_ptr<Connection>> connections;
    int nextId = 1;
};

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

void ZNQtServer::acceptLoop()
{
    while (!d->stopping) {
        ZNSocketRef client = nullptr;
        const int result = ZNSocketAccept(d->listener, kAcceptPollMs, &client);
        reapConnections(false);
        if (result == kZNSocketErrorTimedOut)
            continue;
        if (result != 0) {
            if (!d->stopping) {
                ZNLogWithParams(1, kLogSource, result, "accepting a connection failed");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            continue;
        }
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->stopping || d->connections.size() >= kMaxConnections) {
            if (!d->stopping)
                ZNLogWithParams(1, kLogSource, 0, "too many connections; one from port %d closed",
                                int(ZNSocketGetPeerPort(client)));
            ZNSocketRelease(client);
            continue;
        }
        auto connection = std::make_unique<Connection>(client, d->nextId++);
        Connection *c = connection.get();
        d->connections.push_back(std::move(connection));
        c->thread = std::thread([this, c] { serveConnection(c); });
    }
}

void ZNQtServer::serveConnection(Connection *connection)
{
    const int timeoutMs = d->requestTimeoutMs;
    ZNSocketSetTimeoutsMs(connection->socket, timeoutMs, timeoutMs);
    ZNStreamRef stream = ZNStreamCreateForSocket(connection->socket);
    const int peerPort = connection->info.peerPort();
    bool accepted = false;  // a request with the right token came
    while (!d->stopping) {
        // Between requests of a connection that proved itself there is no
        // limit; a new connection must start its first request in time.
        int result = ZNStreamWaitForData(stream, accepted ? -1 : timeoutMs);
        if (result != 0) {
            if (result == kZNSocketErrorTimedOut)
                ZNLogWithParams(1, kLogSource, result, "no request from port %d in time; connection closed", peerPort);
            break;
        }
        ZNHttpMessageRef request = ZNHttpMessageCreateRequest(nullptr, nullptr);
        result = ZNHttpMessageReadHeader(request, stream);
        if (result == 0 && !sameToken(request, d->token)) {
            // The token itself is never logged.
            ZNLogWithParams(1, kLogSource, 403, "refused a request for \"%s\" from port %d: %s token",
                            loggableUri(request).constData(), peerPort,
                            ZNHttpMessageGetHeader(request, kZNIPCTokenHeader) ? "wrong" : "no");
            sendError(stream, 403);
            ZNHttpMessageRelease(request);
            break;
        }
        if (result == 0)
            result = ZNHttpMessageReadBody(request, stream);
        if (result != 0) {
            if (result != kZNHttpErrorNoMessage && result != kZNSocketErrorConnectionAborted) {
                ZNLogWithParams(1, kLogSource, result, "bad request from port %d; connection closed", peerPort);
                if (const int status = statusForReadError(result))
                    sendError(stream, status);
            }
            ZNHttpMessageRelease(request);
            break;
        }

        if (!accepted) {
            accepted = true;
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
    ZNStreamClose(stream);
    ZNStreamRelease(stream);
    connection->finished = true;
}
