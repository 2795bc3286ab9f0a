#pragma once

#include <QtCore/QtGlobal>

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

    // 1, 2, ... in the order in which the server accepted its connections.
    int id() const { return mId; }
    // The client's port on 127.0.0.1.
    quint16 peerPort() const { return mPeerPort; }

private:
    int mId;
    quint16 mPeerPort;
};
