#pragma once

// The resize stack controller's registration of the product model: the
// host configuration that tells which resize features the configured
// product has.

class IZNHostConfig;

class RZStackCtrlr
{
public:
    // Not owned; the host configuration lives for the whole process.
    // 0, or 1026 for null.
    static int registerModel(const IZNHostConfig *hostConfig);
    static const IZNHostConfig *registeredModel();
};
