#include "platform/qtcore/services/PCStackDocCtrlr.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <algorithm>

using namespace ZNCoreStack;

ZNCoreStackCtrlr *PCStackDocCtrlr::createStackCtrlr() const
{
    return new PCStackCtrlr;
}

PCStackCtrlr *PCStackDocCtrlr::targetStackCtrlr() const
{
    return dynamic_cast<PCStackCtrlr *>(docStackCtrlr());
}

int PCStackDocCtrlr::createCopyPC(PCStackDocCtrlr **outCopy) const
{
    if (!outCopy)
        return kErrNoObject;
    ZNCoreStackDocCtrlr *copy = nullptr;
    if (const int result = createCopy(&copy))
        return result;
    *outCopy = static_cast<PCStackDocCtrlr *>(copy);
    return 0;
}

int PCStackDocCtrlr::applyDenoiseAI(ZNCoreStackConfig *config)
{
    if (!config)
        return kErrNoObject;
    for (int l = 0; l < numLayers(); ++l) {
        auto *stack = dynamic_cast<PCStackCtrlr *>(layerAtIndex(l)->stackCtrlr());
        if (!stack || !(stack->needsDenoiseResult() || (stack->denoiseAIAdjusting() && !stack->hasDenoiseResult())))
            continue;
        ZNCoreStackBundle *bundle = stack->denoiseAIBundle();
        if (!bundle || !bundle->enabled())
            continue;
        if (const int result = stack->configureDenoiseAI(config, true, false))
            return result;
    }
    return 0;
}

int PCStackDocCtrlr::createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage)
{
    PCStackCtrlr *target = targetStackCtrlr();
    if (target && !mMainRenderID.isEmpty() && params.renderID() == mMainRenderID && !params.before()) {
        const ZNRect region = params.region();
        if (region.width > 0 && region.height > 0)
            target->setDenoiseViewRect(region);
    }
    // Stored settings with the reduction on: its result goes into the
    // pixels before they are shown. A run that fails is not tried again
    // on every render: it turns the reduction's adjusting off only.
    for (int l = 0; l < numLayers(); ++l) {
        auto *stack = dynamic_cast<PCStackCtrlr *>(layerAtIndex(l)->stackCtrlr());
        if (!stack || !stack->needsDenoiseResult() || denoiseFailed(stack))
            continue;
        ZNCoreStackConfig config;
        if (const int result = stack->configureDenoiseAI(&config, true, false)) {
            if (result != kErrCancelled)
                ZN_LOG_FAILURE(result);
            mFailedDenoise.emplace_back(stack->aliveToken(), stack);
        }
    }
    return ZNCoreStackDocCtrlr::createImage(params, outImage);
}

bool PCStackDocCtrlr::denoiseFailed(const PCStackCtrlr *stack) const
{
    return std::any_of(mFailedDenoise.begin(), mFailedDenoise.end(),
                       [stack](const auto &entry) { return entry.first && *entry.first && entry.second == stack; });
}

int PCStackDocCtrlr::flushRetouchCache(ZNCoreStackConfig *config)
{
    if (!config)
        return kErrNoObject;
    return config->apply();
}

int PCStackDocCtrlr::createPresetArchive(CFDataRef &outArchive) const
{
    outArchive = nullptr;
    PCStackCtrlr *stack = targetStackCtrlr();
    if (!stack)
        return kErrNoObject;
    return stack->createArchive(outArchive);
}

int PCStackDocCtrlr::resetAll()
{
    for (int l = 0; l < numLayers(); ++l) {
        ZNCoreStackCtrlr *stack = layerAtIndex(l)->stackCtrlr();
        if (!stack)
            continue;
        for (int g = 0; g < stack->numGroups(); ++g) {
            const ZNCoreStackGroup *group = stack->groupAtIndex(g);
            for (int b = 0; b < group->numBundles(); ++b) {
                if (const int result = stack->resetBundle(group->bundleAtIndex(b)))
                    return result;
            }
        }
    }
    return 0;
}
