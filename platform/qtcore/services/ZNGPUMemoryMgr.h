#pragma once

// Texture memory of a GPU device and the clients that give memory back
// when it runs short. Rendering runs on the CPU here, so no device has a
// memory manager: forDevice answers null and clients are never asked.

#include <cstddef>
#include <vector>

class ZNGPUDevice;

class ZNGPUTexturePressureClient
{
public:
    virtual ~ZNGPUTexturePressureClient() = default;
    virtual int texturePressurePriority() const = 0;
    virtual const char *texturePressureClientName() const = 0;
    virtual bool canPurgeForTexturePressure() const = 0;
    virtual size_t purgeForTexturePressure(size_t inRequestedBytes) = 0;
};

class ZNGPUMemoryMgr
{
public:
    static ZNGPUMemoryMgr *forDevice(ZNGPUDevice *device);

    void registerTexturePressureClient(ZNGPUTexturePressureClient *client);
    void unregisterTexturePressureClient(ZNGPUTexturePressureClient *client);

private:
    std::vector<ZNGPUTexturePressureClient *> mClients;
};
