#include "platform/qtcore/ZNQtServer.h"

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

ZNQtServer::ZNQtServer(QObject *parent)
    : QObject(parent)
    , mServer(new QTcpServer(this))
{
    connect(mServer, &QTcpServer::newConnection, this, &ZNQtServer::acceptConnections);
}

ZNQtServer::~ZNQtServer()
{
    stopListening();
}

int ZNQtServer::initialize(const QString &productName)
{
    mProductName = productName;
    return 0;
}

int ZNQtServer::startListening(quint16 port)
{
    if (mServer->isListening())
        return 0;
    return mServer->listen(QHostAddress::LocalHost, port) ? 0 : 1002;
}

void ZNQtServer::stopListening()
{
    mServer->close();
}

bool ZNQtServer::isListening() const
{
    return mServer->isListening();
}

quint16 ZNQtServer::port() const
{
    return mServer->serverPort();
}

int ZNQtServer::publish(const QString &, const QString &, const QString &, bool)
{
    return 0;
}

void ZNQtServer::acceptConnections()
{
    while (QTcpSocket *socket = mServer->nextPendingConnection()) {
        // Only the loopback address is bound, but a peer from elsewhere is
        // turned away all the same.
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine())
                emit serverRequest(socket->readLine().trimmed());
        });
        emit serverConnectionAdded();
    }
}
