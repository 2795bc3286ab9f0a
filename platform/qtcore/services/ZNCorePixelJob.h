#pragma once

// One request to turn a render graph into pixels: the image, which part
// (render mode 1: a preview of the image's extent or the job's rectangle,
// through the tile cache; mode 2: the full extent or the job's rectangle
// at full quality, bypassing the cache), with how many threads, into which
// colour profile and depth. The pixel creator runs it; the result and the
// error stay with the job. Reference counted.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNGeometry.h"
#include "platform/core/ZNProgressRef.h"

#include <QtCore/QMetaType>

struct ZNImage;
typedef ZNImage *ZNImageRef;
struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;
class ZNCoreImage;

class ZNCorePixelJobBase : public CBaseCore
{
public:
    ~ZNCorePixelJobBase() override;

    // Retained; every stage of the render is reported to it and its cancel
    // ends the render with 1007.
    void setProgress(ZNProgressRef progress);
    ZNProgressRef progress() const { return mProgress; }
    // The render's result code (0 until it ran).
    int error() const { return mError; }
    void setError(int error) { mError = error; }
    // The rendered pixels (not retained; they live as long as the job), or
    // null.
    ZNImageRef pixels() const { return mPixels; }
    // Takes a reference.
    void setPixels(ZNImageRef pixels);

protected:
    ZNCorePixelJobBase() = default;

private:
    ZNProgressRef mProgress = nullptr;
    ZNImageRef mPixels = nullptr;
    int mError = 0;
};

class ZNCorePixelJob : public ZNCorePixelJobBase
{
public:
    static ZNCorePixelJob *create();
    // The image is retained.
    static ZNCorePixelJob *create(ZNCoreImage *image, int renderMode);
    ~ZNCorePixelJob() override;

    void setImage(ZNCoreImage *image);
    ZNCoreImage *image() const { return mImage; }

    void setUseGPU(bool useGPU, bool required) { mUseGPU = useGPU; mGPURequired = required; }
    bool useGPU() const { return mUseGPU; }
    bool gpuRequired() const { return mGPURequired; }
    // Whether this job would run on the GPU now (never: rendering is on the
    // CPU).
    bool canUseGPU() const;
    void setGPURender(bool enabled) { mGPURender = enabled; }
    bool gpuRender() const { return mGPURender; }
    void setGraphicsEngine(int engine) { mGraphicsEngine = engine; }
    int graphicsEngine() const { return mGraphicsEngine; }
    // <= 0: one thread per processor.
    void setMaxThreads(int threads) { mMaxThreads = threads; }
    int maxThreads() const { return mMaxThreads; }
    // 1 preview, 2 full quality (see above).
    void setRenderMode(int mode) { mRenderMode = mode; }
    int renderMode() const { return mRenderMode; }
    // The part of the image to render, in the graph's pixels; empty: the
    // image's extent.
    void setDrawRect(const ZNRect &rect) { mDrawRect = rect; }
    ZNRect drawRect() const { return mDrawRect; }
    // True (the default): the result's bounds start at (0, 0); false keeps
    // the rendered rectangle's position.
    void setMovePixelOriginToZero(bool move) { mOriginToZero = move; }
    bool movePixelOriginToZero() const { return mOriginToZero; }
    // The result's colour profile (retained; null keeps the working space)
    // and depth (8, 16 or 32; 16 by default), and whether it keeps its
    // transparency plane (true by default).
    void setOutputProfile(ZNColorProfileRef profile);
    ZNColorProfileRef outputProfile() const { return mProfile; }
    void setOutputDepth(int depth) { mDepth = depth; }
    int outputDepth() const { return mDepth; }
    void setOutputTransparency(bool keep) { mTransparency = keep; }
    bool outputTransparency() const { return mTransparency; }
    // The caller's image data source type, recorded only.
    void setImageDataSourceType(int type) { mDataSourceType = type; }
    int imageDataSourceType() const { return mDataSourceType; }

private:
    ZNCorePixelJob() = default;

    ZNCoreImage *mImage = nullptr;
    bool mUseGPU = false;
    bool mGPURequired = false;
    bool mGPURender = false;
    int mGraphicsEngine = 100;   // none chosen
    int mMaxThreads = 0;
    int mRenderMode = 1;
    ZNRect mDrawRect;
    bool mOriginToZero = true;
    ZNColorProfileRef mProfile = nullptr;
    int mDepth = 16;
    bool mTransparency = true;
    int mDataSourceType = 0;
};

Q_DECLARE_METATYPE(ZNCorePixelJob *)
