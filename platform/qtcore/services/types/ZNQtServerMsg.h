#pragma once

// One request that the local server received: the request message, the
// reply message that the server sends back once the receiver has returned,
// and the connection the request came on. The handles belong to the server;
// receivers read the request and write the reply, and never keep them.

#include "platform/qtcore/services/types/ZNHttpMessageRef.h"

#include <QtCore/QMetaType>

class ZNQtServerConnection;

struct ZNQtServerMsg {
    ZNHttpMessageRef request = nullptr;
    ZNHttpMessageRef reply = nullptr;
    ZNQtServerConnection *connection = nullptr;

    friend bool operator==(const ZNQtServerMsg &a, const ZNQtServerMsg &b)
    {
        return a.request == b.request && a.reply == b.reply && a.connection == b.connection;
    }
};

Q_DECLARE_METATYPE(ZNQtServerMsg)
