// The local request server listens on the loopback address only and hands
// each received line on.

#include "platform/qtcore/ZNQtServer.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QCoreApplication>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <gtest/gtest.h>

TEST(ZNQtServer, LoopbackOnlyAndDeliversRequests)
{
    ZNQtServer server;
    EXPECT_EQ(server.initialize(QStringLiteral("Hushdesk")), 0);
    ASSERT_EQ(server.startListening(), 0);
    ASSERT_TRUE(server.isListening());
    EXPECT_EQ(server.publish(QStringLiteral("local"), QStringLiteral("Hushdesk"), QStringLiteral("_vemo._tcp."), true), 0);

    QTcpServer *listener = server.findChild<QTcpServer *>();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->serverAddress(), QHostAddress(QHostAddress::LocalHost));

    QList<QByteArray> requests;
    int connections = 0;
    QObject::connect(&server, &ZNQtServer::serverRequest, [&](const QByteArray &r) { requests.append(r); });
    QObject::connect(&server, &ZNQtServer::serverConnectionAdded, [&] { ++connections; });

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(client.waitForConnected(3000));
    client.write("test\nquit\n");
    QElapsedTimer timer;
    timer.start();
    while (requests.size() < 2 && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(requests, (QList<QByteArray>{"test", "quit"}));

    // A port in use cannot be bound.
    ZNQtServer second;
    EXPECT_EQ(second.startListening(server.port()), 1002);
}
