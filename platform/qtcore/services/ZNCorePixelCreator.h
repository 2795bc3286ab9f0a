#pragma once

// The shared renderer that turns stack images into pixels, on the GPU when
// allowed and possible, else on the CPU.

class ZNCorePixelCreator {
public:
    static ZNCorePixelCreator *sharedInstance();

    int startup();
    int shutdown();
    bool isStarted() const;

    void setGPURender(bool enabled);
    bool gpuRender() const;
    // Whether rendering can use the GPU now.
    bool canUseGPU() const;

private:
    ZNCorePixelCreator() = default;
    bool mStarted = false;
    bool mGPURender = false;
};
