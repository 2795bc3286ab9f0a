#include "platform/qtcore/services/ZNCorePixelJob.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"

namespace {

// Points slot at value through the handle type's own retain and release;
// value is retained first, so giving the handle the slot holds is safe.
template <typename Ref>
void replaceHandle(Ref &slot, Ref value, Ref (*retain)(Ref), void (*release)(Ref))
{
    retain(value);
    release(slot);
    slot = value;
}

} // namespace

ZNCorePixelJobBase::~ZNCorePixelJobBase()
{
    ZNProgressRelease(mProgress);
    ZNImageRelease(mPixels);
}

void ZNCorePixelJobBase::setProgress(ZNProgressRef progress)
{
    replaceHandle(mProgress, progress, ZNProgressRetain, ZNProgressRelease);
}

void ZNCorePixelJobBase::setPixels(ZNImageRef pixels)
{
    replaceHandle(mPixels, pixels, ZNImageRetain, ZNImageRelease);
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
    replaceHandle(mProfile, profile, ZNColorProfileRetain, ZNColorProfileRelease);
}

bool ZNCorePixelJob::canUseGPU() const
{
    // Rendering is on the CPU only; the flags are kept for the callers.
    return false;
}
