#pragma once

// The shared renderer that turns render graphs into pixels. Rendering is on
// the CPU (the GPU switch is kept for callers that set it; canUseGPU is
// false). Any thread may render; a render touches only its graph.

#include "platform/core/ZNProgressRef.h"

#include <QtCore/QList>

struct ZNImage;
typedef ZNImage *ZNImageRef;
struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;
class ZNCoreImage;
class ZNCorePixelJob;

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

    // Renders the job on the calling thread; its result code, also kept as
    // the job's error. 1026 a null job or a job without image, 1001 an empty
    // rectangle, 1005 an output depth other than 8, 16 or 32, 1007
    // cancelled through the job's progress. The render is one stage of the
    // progress (a step per tile), the output conversion another.
    int renderJobSync(ZNCorePixelJob *job);
    // Renders the jobs in order; the first that fails ends the list (the
    // jobs after it are not rendered) and its code is returned. 0 when all
    // rendered.
    int renderJobsSync(const QList<ZNCorePixelJob *> &jobs);
    // The same for an image (depth 16 with transparency, origin at zero):
    // outPixels is retained for the caller.
    int createRenderedImageSync(ZNCoreImage *image, int renderMode, int threads, ZNColorProfileRef profile,
                                ZNProgressRef progress, ZNImageRef *outPixels, bool useGPU = false);

private:
    ZNCorePixelCreator() = default;
    bool mStarted = false;
    bool mGPURender = false;
};
