#include "platform/qtcore/services/ZNGPUMemoryMgr.h"

#include <algorithm>

ZNGPUMemoryMgr *ZNGPUMemoryMgr::forDevice(ZNGPUDevice *)
{
    return nullptr;
}

void ZNGPUMemoryMgr::registerTexturePressureClient(ZNGPUTexturePressureClient *client)
{
    if (client && std::find(mClients.begin(), mClients.end(), client) == mClients.end())
        mClients.push_back(client);
}

void ZNGPUMemoryMgr::unregisterTexturePressureClient(ZNGPUTexturePressureClient *client)
{
    mClients.erase(std::remove(mClients.begin(), mClients.end(), client), mClients.end());
}
