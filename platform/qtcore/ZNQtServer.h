#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QTcpServer;
class QTcpSocket;

// The local request server: a TCP listener on the loopback address only, so
// that nothing outside this computer can reach it. The request protocol is
// layered on top by its users; this class accepts connections and hands
// every line received to serverRequest.
class ZNQtServer : public QObject
{
    Q_OBJECT
public:
    explicit ZNQtServer(QObject *parent = nullptr);
    ~ZNQtServer() override;

    // Names the server after the product; 0.
    int initialize(const QString &productName);
    // Listens on 127.0.0.1 at the given port (0: any free port). 0, or 1002
    // when the port cannot be bound.
    int startListening(quint16 port = 0);
    void stopListening();
    bool isListening() const;
    quint16 port() const;
    QString productName() const { return mProductName; }
    // Zero-configuration publishing is not done: nothing is announced on the
    // network. Records nothing, returns 0.
    int publish(const QString &domain, const QString &name, const QString &type, bool enable);

signals:
    void serverConnectionAdded();
    void serverRequest(const QByteArray &request);

private:
    void acceptConnections();

    QTcpServer *mServer;
    QString mProductName;
};
