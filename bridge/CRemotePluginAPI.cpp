#include "bridge/CRemotePluginAPI.h"

#include "bridge/BridgeExchange.h"
#include "bridge/BridgeKeys.h"
#include "bridge/CRunInfo.h"
#include "platform/core/ZNSocket.h"
#include "platform/corefoundation/CFQtBridge.h"

namespace {
constexpr int kCommandTimeoutSeconds = 30;
}

int CRemotePluginAPI::connectToServer(CFStringRef host, uint16_t port)
{
    ZNSocketRef command = ZNSocketCreate();
    ZNSocketRef message = ZNSocketCreate();
    ZNStreamRef commandStream = nullptr;
    ZNStreamRef messageStream = nullptr;
    CFStringRef address = host;
    if (host && ZNCFStringToQString(host).compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        address = CFSTR("127.0.0.1");
    int result = ZNSocketSetAddressHostName(command, address, port);
    if (result == 0)
        result = ZNSocketSetTimeouts(command, kCommandTimeoutSeconds, kCommandTimeoutSeconds);
    if (result == 0)
        result = ZNSocketSetAddressData(message, ZNSocketGetAddressData(command));
    if (result == 0) {
        commandStream = ZNStreamCreateForSocket(command);
        messageStream = ZNStreamCreateForSocket(message);
        SetCmdStream(commandStream);
        SetMsgStream(messageStream);
        result = Connect(0);
    }
    if (commandStream)
        ZNStreamRelease(commandStream);
    if (messageStream)
        ZNStreamRelease(messageStream);
    ZNSocketRelease(command);
    ZNSocketRelease(message);
    return result;
}

void CRemotePluginAPI::Disconnect()
{
    CBaseServerAPI::Disconnect();
}

int CRemotePluginAPI::getServerInfo(bool *outInUse, bool *outReadyToRun, bool *outSupportsNonRGB)
{
    return bridge::requestDictionary(GetCmdStream(), bridge::kCmdServerInfo, nullptr, [&](CFDictionaryRef answer) {
        if (outInUse)
            *outInUse = bridge::dictInt(answer, bridge::kKeyInUse) != 0;
        if (outReadyToRun)
            *outReadyToRun = bridge::dictInt(answer, bridge::kKeyReadyToRun) != 0;
        if (outSupportsNonRGB)
            *outSupportsNonRGB = bridge::dictInt(answer, bridge::kKeySupportsNonRGB) != 0;
        return 0;
    });
}

int CRemotePluginAPI::getProcessPID(int32_t *outPID)
{
    return bridge::requestDictionary(GetCmdStream(), bridge::kCmdGetProcessPID, nullptr, [outPID](CFDictionaryRef answer) {
        if (outPID)
            *outPID = bridge::dictInt(answer, bridge::kKeyProcessID);
        return 0;
    });
}

int CRemotePluginAPI::runPlugin(CRunInfo *runInfo)
{
    if (!runInfo)
        return 1005;
    CFMutableDictionaryRef content = runInfo->toDictionary();
    const int result = bridge::request(GetCmdStream(), bridge::kCmdRunPlugin, bridge::withContent(content));
    CFRelease(content);
    return result;
}

int CRemotePluginAPI::applyChanges()
{
    return bridge::request(GetCmdStream(), bridge::kCmdApplyChanges);
}

int CRemotePluginAPI::proxyCancel()
{
    return bridge::request(GetCmdStream(), bridge::kCmdProxyCancel);
}

int CRemotePluginAPI::proxyFinished()
{
    return bridge::request(GetCmdStream(), bridge::kCmdProxyFinished);
}
