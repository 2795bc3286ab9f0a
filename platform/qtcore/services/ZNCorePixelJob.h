#pragma once

// One request to turn a stack image into pixels: what to render, where
// (GPU or CPU) and with how many threads. Reference counted; the pixel
// creator runs it.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNGeometry.h"

#include <QtCore/QMetaType>

class ZNCorePixelJob : public CBaseCore {
public:
    static ZNCorePixelJob *create();

    void setUseGPU(bool useGPU, bool required) { mUseGPU = useGPU; mGPURequired = required; }
    bool useGPU() const { return mUseGPU; }
    bool gpuRequired() const { return mGPURequired; }
    // Whether this job would run on the GPU now.
    bool canUseGPU() const;
    void setGPURender(bool enabled) { mGPURender = enabled; }
    bool gpuRender() const { return mGPURender; }
    void setGraphicsEngine(int engine) { mGraphicsEngine = engine; }
    int graphicsEngine() const { return mGraphicsEngine; }
    void setMaxThreads(int threads) { mMaxThreads = threads; }
    int maxThreads() const { return mMaxThreads; }
    void setRenderMode(int mode) { mRenderMode = mode; }
    int renderMode() const { return mRenderMode; }
    void setDrawRect(const ZNRect &rect) { mDrawRect = rect; }
    ZNRect drawRect() const { return mDrawRect; }

private:
    ZNCorePixelJob() = default;

    bool mUseGPU = false;
    bool mGPURequired = false;
    bool mGPURender = false;
    int mGraphicsEngine = 100;   // none chosen
    int mMaxThreads = 0;
    int mRenderMode = 0;
    ZNRect mDrawRect;
};

Q_DECLARE_METATYPE(ZNCorePixelJob *)
