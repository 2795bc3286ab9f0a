#pragma once

// The program's side of the cloud-sync service's status display. The
// service calls both operations from its own threads whenever its state or
// its latest message changes. Reference counted: the service holds one
// reference while the control centre is registered.

#include "platform/core/CBaseCore.h"

class QString;
struct ZNCloudConnectStatus;

class IZNCloudConnectControlCenter : public CBaseCore {
public:
    // Message kinds (messageChanged).
    enum MessageKind : int { kMessageInfo = 0, kMessageError = 4 };

    ~IZNCloudConnectControlCenter() override = default;

    virtual void statusChanged(const ZNCloudConnectStatus &status) = 0;
    virtual void messageChanged(const QString &text, int kind) = 0;
};
