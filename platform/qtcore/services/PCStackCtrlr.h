#pragma once

// The edit-stack controller's product-wide registration: the host
// configuration that tells which filters and features the configured
// product has.

class IZNHostConfig;

class PCStackCtrlr {
public:
    // Not owned; the host configuration lives for the whole process.
    // 0, or 1026 for null.
    static int registerModel(const IZNHostConfig *hostConfig);
    static const IZNHostConfig *registeredModel();
};
