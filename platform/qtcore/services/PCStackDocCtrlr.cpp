#include "platform/qtcore/services/PCStackDocCtrlr.h"

#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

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
    PCStackCtrlr *stack = targetStackCtrlr();
    if (!config || !stack)
        return kErrNoObject;
    return stack->configureDenoiseAI(config, true, false);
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
