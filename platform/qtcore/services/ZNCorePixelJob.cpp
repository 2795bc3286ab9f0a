#include "platform/qtcore/services/ZNCorePixelJob.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"

ZNCorePixelJobBase::~ZNCorePixelJobBase()
{
    ZNProgressRelease(mProgress);
    ZNImageRelease(mPixels);
}

void ZNCorePixelJobBase::setProgress(ZNProgressRef progress)
{
    ZNReplaceHandle(mProgress, progress, ZNProgressRetain, ZNProgressRelease);
}

void ZNCorePixelJobBase::setPixels(ZNImageRef pixels)
{
    ZNReplaceHandle(mPixels, pixels, ZNImageRetain, ZNImageRelease);
}

ZNCorePixelJob *ZNCorePixelJob::create()
{
    return new ZNCorePixelJob();
}

ZNCorePixelJob *ZNCorePixelJob::create(ZNCoreImage *image, int renderMode)
{
    auto *job = new ZNCorePixelJob();
    job->setImage(image);
    job->setRenderMode(renderMode);
    return job;
}

ZNCorePixelJob::~ZNCorePixelJob()
{
    if (mImage)
        mImage->Release();
    ZNColorProfileRelease(mProfile);
}

void ZNCorePixelJob::setImage(ZNCoreImage *image)
{
    ZNReplaceReference(mImage, image);
}

void ZNCorePixelJob::setOutputProfile(ZNColorProfileRef profile)
{
    ZNReplaceHandle(mProfile, profile, ZNColorProfileRetain, ZNColorProfileRelease);
}

bool ZNCorePixelJob::canUseGPU() const
{
    // Rendering is on the CPU only; the flags are kept for the callers.
    return false;
}
