#include "platform/qtcore/services/ZNCorePixelCreator.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/ZNCorePixelJob.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"

namespace {

constexpr int kErrEmptyRect = 1001;
constexpr int kErrBadParameter = 1005;
constexpr int kErrCancelled = 1007;
constexpr int kErrNoObject = 1026;

bool isWorkingSpace(ZNColorProfileRef profile)
{
    return ZNColorProfileGetStandard(profile) == kZNColorProfileStandardProPhoto22;
}

// The rendered float RGBA pixels in the job's depth, transparency and
// colour profile: the rendered image itself when nothing changes,
// otherwise a new image (the rendered one is released either way).
int convertOutput(ZNCorePixelJob *job, ZNImageRef rendered, ZNImageRef *outPixels)
{
    *outPixels = nullptr;
    const int depth = job->outputDepth();
    const bool keepAlpha = job->outputTransparency();
    ZNColorProfileRef profile = job->outputProfile();
    if (profile && isWorkingSpace(profile))
        profile = nullptr;
    if (depth == 32 && keepAlpha && !profile) {
        *outPixels = rendered;
        return 0;
    }

    ZNProgressRef progress = job->progress();
    if (progress && ZNProgressDoProgressBeginNextStage(progress, QStringLiteral("Converting"), 1) == kErrCancelled) {
        ZNImageRelease(rendered);
        return kErrCancelled;
    }
    const ZNRect bounds = ZNImageGetBounds(rendered);
    ZNImageRef converted = nullptr;
    int result = ZNImageCreateWithParams2(bounds, depth, keepAlpha ? 4 : 3, kZNImageModelRGB, keepAlpha ? 1 : 0, 0,
                                          &converted);
    ZNColorProfileRef working = nullptr;
    if (result == 0 && profile) {
        working = ZNColorProfileCreateStandard(kZNColorProfileStandardProPhoto22);
        if (!working)
            result = 1002;
    }
    if (result == 0)
        result = ZNColorProfileConvertProfileToDepth(working, working ? profile : nullptr, rendered, converted, bounds,
                                                     job->maxThreads(), kZNColorProfileIntentDefault);
    ZNColorProfileRelease(working);
    ZNImageRelease(rendered);
    if (result != 0) {
        ZNImageRelease(converted);
        return result;
    }
    if (progress) {
        ZNProgressDoProgressUpdateStage(progress, 1);
        if (ZNProgressDoProgressEndStage(progress) == kErrCancelled) {
            ZNImageRelease(converted);
            return kErrCancelled;
        }
    }
    *outPixels = converted;
    return 0;
}

} // namespace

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
    // There is no GPU path: every render runs on the CPU.
    return false;
}

int ZNCorePixelCreator::renderJobSync(ZNCorePixelJob *job)
{
    if (!job)
        return kErrNoObject;
    job->setPixels(nullptr);
    const auto finish = [job](int result) {
        job->setError(result);
        if (result != 0 && result != kErrCancelled)
            ZNLog("ZNCorePixelCreator: render failed (%d)", result);
        return result;
    };
    ZNCoreImage *image = job->image();
    if (!image)
        return finish(kErrNoObject);
    const int depth = job->outputDepth();
    if (depth != 8 && depth != 16 && depth != 32)
        return finish(kErrBadParameter);
    ZNRect rect = job->drawRect();
    if (rect.width <= 0 || rect.height <= 0)
        rect = image->extent();
    if (rect.width <= 0 || rect.height <= 0)
        return finish(kErrEmptyRect);
    ZNProgressRef progress = job->progress();
    if (progress && ZNProgressGetCancel(progress))
        return finish(kErrCancelled);

    ZNCoreRenderOptions options;
    options.threads = job->maxThreads();
    options.progress = progress;
    // Previews go through the shared tile cache; a full-quality render is a
    // one-off that must not push out what the views keep.
    options.useCache = job->renderMode() == 1;
    // Graphs of a stack carry their consumer's render id as their name.
    options.renderID = image->name();
    ZNImageRef rendered = nullptr;
    if (const int result = image->render(rect, options, &rendered)) {
        ZNImageRelease(rendered);
        return finish(result);
    }
    ZNImageRef pixels = nullptr;
    if (const int result = convertOutput(job, rendered, &pixels))
        return finish(result);
    if (job->movePixelOriginToZero())
        ZNImageAdjustOrigin(pixels, nullptr);
    job->setPixels(pixels);
    ZNImageRelease(pixels);
    return finish(0);
}

int ZNCorePixelCreator::renderJobsSync(const QList<ZNCorePixelJob *> &jobs)
{
    for (ZNCorePixelJob *job : jobs) {
        if (const int result = renderJobSync(job))
            return result;
    }
    return 0;
}

int ZNCorePixelCreator::createRenderedImageSync(ZNCoreImage *image, int renderMode, int threads,
                                                ZNColorProfileRef profile, ZNProgressRef progress,
                                                ZNImageRef *outPixels, bool useGPU)
{
    if (!outPixels)
        return kErrNoObject;
    *outPixels = nullptr;
    if (!image)
        return kErrNoObject;
    ZNCorePixelJob *job = ZNCorePixelJob::create(image, renderMode);
    job->setMaxThreads(threads);
    job->setOutputProfile(profile);
    job->setProgress(progress);
    job->setUseGPU(useGPU, false);
    const int result = renderJobSync(job);
    if (result == 0)
        *outPixels = ZNImageRetain(job->pixels());
    job->Release();
    return result;
}
