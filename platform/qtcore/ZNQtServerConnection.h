#pragma once

#include "platform/core/ZNStream.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <mutex>

// One client connection of the local request server, as receivers see it
// in a ZNQtServerMsg. The server owns it; it lives as long as the
// connection, so a receiver uses it only while it handles a message of it.
class ZNQtServerConnection
{
public:
    ZNQtServerConnection(int id, quint16 peerPort)
        : mId(id)
        , mPeerPort(peerPort)
    {
    }
    ~ZNQtServerConnection()
    {
        if (mListeningStream)
            ZNStreamRelease(mListeningStream);
    }
    ZNQtServerConnection(const ZNQtServerConnection &) = delete;
    ZNQtServerConnection &operator=(const ZNQtServerConnection &) = delete;

    // 1, 2, ... in the order in which the server accepted its connections.
    int id() const { return mId; }
    // The client's port on 127.0.0.1.
    quint16 peerPort() const { return mPeerPort; }

    // The stream of the message connection that the same client opened
    // after this one proved the token (the server writes its own requests
    // on it); null until then. Owned by the connection.
    ZNStreamRef listeningStream() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mListeningStream;
    }

    // The server's: the pairing id given to this connection in its
    // handshake, and taking the message connection that showed it (only
    // one; false when one is there already or the id differs).
    void setPairId(const QByteArray &pair)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPairId = pair;
    }
    bool pairWith(const QByteArray &pair, ZNStreamRef stream);

private:
    int mId;
    quint16 mPeerPort;
    mutable std::mutex mMutex;
    QByteArray mPairId;
    ZNStreamRef mListeningStream = nullptr;
};

// The message connection of the command connection a request came on (see
// ZNQtServerConnection::listeningStream); null without one.
ZNStreamRef ZNServerConnectionGetListeningStream(const ZNQtServerConnection *connection);
