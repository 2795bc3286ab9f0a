#pragma once

// One local-server request with its parameters and the empty reply, as the
// server hands them to a receiver; for the tests of the receivers and the
// router.

#include "platform/core/ZNHttpMessage.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/types/ZNQtServerMsg.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

struct ServerExchange
{
    // command null: a request without a command.
    ServerExchange(const char *uri, const char *command, const QVariantMap &params = {})
    {
        CFStringRef uriRef = ZNCFStringCreateFromQString(QString::fromLatin1(uri));
        CFStringRef cmd = command ? ZNCFStringCreateFromQString(QString::fromLatin1(command)) : nullptr;
        msg.request = ZNHttpMessageCreateRequest(uriRef, cmd);
        msg.reply = ZNHttpMessageCreateResponse();
        CFRelease(uriRef);
        if (cmd)
            CFRelease(cmd);
        for (auto it = params.begin(); it != params.end(); ++it) {
            CFStringRef key = ZNCFStringCreateFromQString(it.key());
            CFTypeRef value = ZNCFCreateFromVariant(it.value());
            ZNHttpMessageAddParamValue(msg.request, key, value);
            CFRelease(value);
            CFRelease(key);
        }
    }
    ~ServerExchange()
    {
        ZNHttpMessageRelease(msg.request);
        ZNHttpMessageRelease(msg.reply);
    }
    ServerExchange(const ServerExchange &) = delete;
    ServerExchange &operator=(const ServerExchange &) = delete;

    bool replyIsEmpty() const
    {
        return !ZNHttpMessageGetContent(msg.reply) && !ZNHttpMessageGetRawContent(msg.reply);
    }
    QVariantMap replyContent() const { return ZNCFToVariant(ZNHttpMessageGetContent(msg.reply)).toMap(); }

    ZNQtServerMsg msg;
};
