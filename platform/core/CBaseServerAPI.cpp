#include "platform/core/CBaseServerAPI.h"

#include "platform/core/ZNIPC.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"

CBaseServerAPI::CBaseServerAPI()
    : mProductName(ZNCFStringToQString(kZNProductHushline))
{
}

CBaseServerAPI::~CBaseServerAPI()
{
    SetCmdStream(nullptr);
    SetMsgStream(nullptr);
}

int CBaseServerAPI::Connect(int)
{
    if (!mCmdStream || !mMsgStream) {
        ZN_LOG_EVENT(1026);
        return 1026;
    }
    QByteArray token = mToken;
    if (token.isEmpty()) {
        const int result = ZNIPCReadEndpointFile(mProductName, nullptr, &token);
        if (result != 0)
            return result;
    }
    QByteArray pair;
    int result = ZNStreamOpen(mCmdStream);
    if (result == 0)
        result = ZNIPCAuthenticateClient(mCmdStream, token, kZNIPCRoleCommand, &pair);
    if (result == 0)
        result = ZNStreamOpen(mMsgStream);
    if (result == 0)
        result = ZNIPCAuthenticateClient(mMsgStream, token, kZNIPCRoleMessage, &pair);
    if (result != 0)
        Disconnect();
    return result;
}

void CBaseServerAPI::Disconnect()
{
    if (mCmdStream)
        ZNStreamClose(mCmdStream);
    if (mMsgStream)
        ZNStreamClose(mMsgStream);
}

void CBaseServerAPI::SetCmdStream(ZNStreamRef stream)
{
    ZNReplaceHandle(mCmdStream, stream, ZNStreamRetain, ZNStreamRelease);
}

void CBaseServerAPI::SetMsgStream(ZNStreamRef stream)
{
    ZNReplaceHandle(mMsgStream, stream, ZNStreamRetain, ZNStreamRelease);
}
