#pragma once

#include "platform/qtcore/services/types/ZNQtServerMsg.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <list>
#include <memory>

typedef struct __ZNSocket *ZNSocketRef;
typedef struct __ZNStream *ZNStreamRef;
typedef struct __ZNHttpMessage *ZNHttpMessageRef;

// The local request server: HTTP-style requests (platform/core/
// ZNHttpMessage.h) on 127.0.0.1 only, from processes of the same user.
//
// Listening writes the endpoint file of the product (platform/core/ZNIPC.h)
// with the port and a token made anew for this start; a request without
// that token is answered 403 and its connection closed, and the refusal is
// logged. Stopping removes the file.
//
// Threads: one thread accepts connections and every connection is served
// on a thread of its own, so several clients are served at once and a slow
// or broken client holds up nobody else. A connection serves requests one
// after the other; later ones may come whenever, and once a request has
// begun each read of it must come within the request time-out. A
// malformed request is answered 400, one over the size limits 413; after
// either, and after a time-out or a body cut short, the connection is
// closed.
//
// Hostile peers: any process of any user can connect to 127.0.0.1, so
// until a connection has sent a request header with the right token it
// counts as unauthenticated, and such connections can never take the
// place of authenticated ones:
// - On Linux a connection whose peer socket belongs to another user is
//   closed before anything is read from it (the refusal is logged once per
//   peer port). Where the owner cannot be found out, the token alone
//   decides, and the log says so once.
// - An unauthenticated connection must send its first request line and
//   headers within the authentication time-out of being accepted (2 s, or
//   the request time-out when that is shorter), in total, however slowly
//   the bytes trickle in.
// - At most 64 unauthenticated connections are kept; a new one beyond that
//   closes the oldest of them (one that has sent nothing yet first).
//   Authenticated connections keep their slots and their own time-out; when
//   every slot is authenticated, a new connection is closed at once.
// The connections refused, evicted and timed out are counted and the counts
// logged in one line when the server stops.
//
// For each request the connection's thread emits serverRequest with the
// request, an empty 200 reply and the connection, and writes the reply
// when the signal has returned: receivers connect with
// Qt::BlockingQueuedConnection and fill msg.reply on their own thread (a
// receiver that writes nothing sends an empty reply). The messages are
// freed once the signal has returned, so a plain queued connection would
// see freed messages.
//
// Connections of the host bridge prove the token by the challenge-response
// of ZNIPC.h instead of sending it: a command connection that proved it
// is served like any other; a message connection that proved it and
// names the pairing id of such a command connection becomes that
// connection's listening stream (ZNServerConnectionGetListeningStream) and
// is not served: the program writes its own requests on it. serverConnectionAdded
// is emitted the same way, with the connection only, before the first
// request of a connection that carried the right token.
class ZNQtServer : public QObject
{
    Q_OBJECT
public:
    explicit ZNQtServer(QObject *parent = nullptr);
    // Stops listening first (see stopListening).
    ~ZNQtServer() override;

    // The first server made and not yet destroyed; when there is none, one
    // is made (owned by the application object).
    static ZNQtServer *sharedInstance();

    // Names the server after the product; the name selects the endpoint
    // file that clients read. 0.
    int initialize(const QString &productName);
    // Listens on 127.0.0.1 at the given port (0: any free port) and writes
    // the endpoint file. 0 (also when already listening), or 1002 when the
    // port cannot be bound or the file cannot be written.
    int startListening(quint16 port = 0);
    // Removes the endpoint file, stops accepting, ends every connection and
    // waits for their threads. A request that was already handed to a
    // receiver on the calling thread is delivered while it waits (its
    // connection's thread is blocked on it); no later one is. Never call it
    // from a receiver that is handling a request.
    void stopListening();
    // Stops listening; used at the end of the program.
    void shutdown();
    bool isListening() const;
    quint16 port() const;
    QString productName() const;
    // The endpoint file written while listening; empty otherwise.
    QString endpointFilePath() const;
    // Time an authenticated client may take for each read of a request
    // (milliseconds, default 15000). Applies to later connections.
    void setRequestTimeout(int ms);
    // Time an unauthenticated connection has, from being accepted, for its
    // first request line and headers (milliseconds, default 2000). Applies
    // to later connections.
    void setAuthenticationTimeout(int ms);

    // Connections closed since listening began: refused (a peer of another
    // user, no free slot, or a request without the right token), evicted
    // (the oldest unauthenticated one, to admit a new one) and timed out.
    struct Counters {
        quint64 refused = 0;
        quint64 evicted = 0;
        quint64 timedOut = 0;
    };
    Counters counters() const;
    // Zero-configuration publishing is not done: nothing is announced on the
    // network. Records nothing, returns 0.
    int publish(const QString &domain, const QString &name, const QString &type, bool enable);

signals:
    void serverConnectionAdded(const ZNQtServerMsg &msg);
    void serverRequest(const ZNQtServerMsg &msg);

private:
    struct Private;
    struct Connection;
    void acceptLoop();
    bool peerIsOwnUser(ZNSocketRef client);
    bool admit(ZNSocketRef client);
    void startServing(Connection *connection);
    bool cutOff(std::list<std::unique_ptr<Connection>>::iterator connection);
    void closeExpiredConnections();
    void serveConnection(Connection *connection);
    enum class Handshake { Failed, Command, Message };
    Handshake handshake(Connection *connection, ZNStreamRef stream, ZNHttpMessageRef hello);
    void reapConnections(bool waitForAll);

    std::unique_ptr<Private> d;
};
