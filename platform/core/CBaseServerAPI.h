#pragma once

// The client of a program's local server that holds two connections: the
// command connection, on which it writes its requests and reads the
// answers, and the message connection, on which the server writes its own
// requests to it. Connect opens both and proves on each that client and
// server hold the same per-launch token (ZNIPC.h); the server pairs the
// message connection with the command connection that proved itself
// first, and hands it to its request handlers as that connection's
// listening stream.
//
// The streams are given beforehand (SetCmdStream, SetMsgStream), each over
// a socket with its address set. The token is the one given with
// SetAuthToken, else the one in the endpoint file of the product name
// (by default the noise-reduction product's).

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNStream.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class CBaseServerAPI : public CBaseCore
{
public:
    CBaseServerAPI();
    ~CBaseServerAPI() override;

    // flags: 0, the only form. Opens the command stream, then the message
    // stream, each with its handshake. 0; 1026 without streams;
    // kZNIPCErrorNoEndpoint without a token; a socket error (10061 refused,
    // 10054 reset, 10060 timed out); kZNIPCErrorRefused when either side
    // failed its proof. On failure both connections are closed.
    virtual int Connect(int flags);
    // Closes both connections; the streams stay set.
    virtual void Disconnect();

    // Retain the new stream and release the old one.
    void SetCmdStream(ZNStreamRef stream);
    void SetMsgStream(ZNStreamRef stream);
    ZNStreamRef GetCmdStream() const { return mCmdStream; }
    ZNStreamRef GetMsgStream() const { return mMsgStream; }

    void SetAuthToken(const QByteArray &token) { mToken = token; }
    void SetProductName(const QString &productName) { mProductName = productName; }

private:
    ZNStreamRef mCmdStream = nullptr;
    ZNStreamRef mMsgStream = nullptr;
    QByteArray mToken;
    QString mProductName;
};
