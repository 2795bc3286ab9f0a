#pragma once

// The process's graphics devices: which engine renders (chosen on the
// command line or by default), the default device and its memory.

#include <QtCore/QString>

#include <cstdint>

class ZNGPUDevice;

class ZNGPUDeviceMgr {
public:
    enum DeviceType : int {
        kDeviceTypeVulkan = 0,
        kDeviceTypeDirectX12 = 1
    };

    struct Params {
        QString productName;
        double maxVRAMUsageHint = 0;   // fraction of the video memory the product may use
    };

    // Command-line choices; they take effect at initialize.
    static void setNvidiaProfile(bool enabled);
    static bool nvidiaProfile();
    static void setGraphicsEngine(int deviceType);
    static void setEnableValidation(bool enabled);
    static bool validationEnabled();
    // Settles the engine: keeps one that was chosen, else takes the
    // platform's default. Called once after the command line is read.
    static void ensureDefaultEngine();
    static int ensureDefaultEngineCount();
    // The engine in use (a DeviceType); the platform default until one is chosen.
    static int graphicsEngine();

    static int initialize(const Params &params);
    static bool isInitialized();
    static Params params();
    static void shutdown();

    static ZNGPUDevice *defaultDevice();
    static uint64_t dedicatedVRAMInBytes();
    static int maxTextureSize();
    // True when a display engine is in use; windowTitleName() then names it.
    static bool displayEngineName();
    static QString windowTitleName();

    // Back to the state of a fresh process.
    static void resetForTesting();
};
