#include "platform/qtcore/services/ZNCorePixelCreator.h"

#include "platform/qtcore/services/ZNGPUDeviceMgr.h"

// Thin stand-in: start-up state and the GPU switch only; it renders nothing
// (the render calls come with the rendering core).

ZNCorePixelCreator *ZNCorePixelCreator::sharedInstance()
{
    static ZNCorePixelCreator instance;
    return &instance;
}

int ZNCorePixelCreator::startup()
{
    mStarted = true;
    return 0;
}

int ZNCorePixelCreator::shutdown()
{
    mStarted = false;
    return 0;
}

bool ZNCorePixelCreator::isStarted() const
{
    return mStarted;
}

void ZNCorePixelCreator::setGPURender(bool enabled)
{
    mGPURender = enabled;
}

bool ZNCorePixelCreator::gpuRender() const
{
    return mGPURender;
}

bool ZNCorePixelCreator::canUseGPU() const
{
    return mGPURender && ZNGPUDeviceMgr::defaultDevice() != nullptr;
}
