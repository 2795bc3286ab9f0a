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

// The job's output: rect rendered straight into the job's depth,
// transparency and colour profile, tile by tile as the tiles are finished
// (the float pixels of the whole rect never exist at once), or, for float
// RGBA in the working space, the rendered image itself.
int renderOutput(ZNCorePixelJob *job, ZNCoreImage *image, const ZNRect &rect, const ZNCoreRenderOptions &options,
                 ZNImageRef *outPixels)
{
    *outPixels = nullptr;
    const int depth = job->outputDepth();
    const bool keepAlpha = job->outputTransparency();
    ZNColorProfileRef profile = job->outputProfile();
    if (profile && isWorkingSpace(profile))
        profile = nullptr;
    if (depth == 32 && keepAlpha && !profile)
        return image->render(rect, options, outPixels);

    ZNImageRef converted = nullptr;
    if (const int result = ZNImageCreateWithParams2(rect, depth, keepAlpha ? 4 : 3, kZNImageModelRGB,
                                                    keepAlpha ? 1 : 0, 0, &converted))
        return result;
    ZNColorProfileRef working = nullptr;
    if (profile) {
        working = ZNColorProfileCreateStandard(kZNColorProfileStandardProPhoto22);
        if (!working) {
            ZNImageRelease(converted);
            return 1002;
        }
    }
    // Each part into its place in the output, on the thread that made it.
    const ZNCoreRenderSink convert = [&](const ZNRect &part, const float *pixels) {
        ZNImageRef rendered = nullptr;
        if (const int result = ZNImageCreateMemory(part, 32, 4, kZNImageModelRGB, 1, const_cast<float *>(pixels),
                                                   &rendered))
            return result;
        const int result = ZNColorProfileConvertProfileToDepth(working, working ? profile : nullptr, rendered,
                                                               converted, part, 1, kZNColorProfileIntentDefault);
        ZNImageRelease(rendered);
        return result;
    };
    const int result = image->render(rect, options, convert);
    ZNColorProfileRelease(working);
    if (result != 0) {
        ZNImageRelease(converted);
        return result;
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
    // One progress stage counts the tiles; each is converted to the output
    // as soon as it is finished.
    ZNImageRef pixels = nullptr;
    if (const int result = renderOutput(job, image, rect, options, &pixels))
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
