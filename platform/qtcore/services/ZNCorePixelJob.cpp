#include "platform/qtcore/services/ZNCorePixelJob.h"

#include "platform/qtcore/services/ZNCorePixelCreator.h"

// Thin stand-in: a record of the render request; the image to render and
// the result pixels come with the rendering core.

ZNCorePixelJob *ZNCorePixelJob::create()
{
    return new ZNCorePixelJob();
}

bool ZNCorePixelJob::canUseGPU() const
{
    return mUseGPU && ZNCorePixelCreator::sharedInstance()->canUseGPU();
}
