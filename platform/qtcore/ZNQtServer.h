#pragma once

#include "platform/qtcore/services/types/ZNQtServerMsg.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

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
// after the other; the first must begin within the request time-out of
// connecting, later ones may come whenever, and once a request has begun
// each read of it must come within the time-out. A malformed request is
// answered 400, one over the size limits 413; after either, and after a
// time-out or a body cut short, the connection is closed.
//
// For each request the connection's thread emits serverRequest with the
// request, an empty 200 reply and the connection, and writes the reply
// when the signal has returned: receivers connect with
// Qt::BlockingQueuedConnection and fill msg.reply on their own thread (a
// receiver that writes nothing sends an empty reply). The messages are
// freed once the signal has returned, so a plain queued connection would
// see freed messages. serverConnectionAdded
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
    // Time a client may take for its first request and for each read of a
    // request (milliseconds, default 15000). Applies to later connections.
    void setRequestTimeout(int ms);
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
    void serveConnection(Connection *connection);
    void reapConnections(bool waitForAll);

    std::unique_ptr<Private> d;
};
