#pragma once

// The filter plug-in's client of the application: opens the command and
// message connections and sends the requests of the command connection.
// Every call returns 0 or an error code (-1 for an answer without its
// content).

#include "platform/core/CBaseServerAPI.h"

#include <cstdint>

class CRunInfo;

class CRemotePluginAPI : public CBaseServerAPI
{
public:
    // host: "localhost" in any case is taken as 127.0.0.1. The command
    // connection gets 30-second send and receive time-outs, the message
    // connection none.
    int connectToServer(CFStringRef host, uint16_t port);
    void Disconnect() override;

    int getServerInfo(bool *outInUse, bool *outReadyToRun, bool *outSupportsNonRGB);
    int getProcessPID(int32_t *outPID);
    int runPlugin(CRunInfo *runInfo);
    int applyChanges();
    int proxyCancel();
    int proxyFinished();
};
