// The edit module document controller's editing support: what its layers
// would have flattened, the clean-up of flattened pixels, and the crop's
// set-up for editing.

#include "platform/qtcore/services/PCStackDocCtrlr.h"

#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

using namespace ZNCoreStack;

namespace {

void collectMaskedBundles(const PCStackCtrlr *stack, ZNCoreStackNode *node, ZNCoreStackFlattenInfo &out)
{
    for (int i = 0; i < node->childCount(); ++i) {
        auto *bundle = dynamic_cast<ZNCoreStackBundle *>(node->childAt(i));
        if (bundle && stack->maskNeedsFlatten(bundle))
            out.bundles.push_back(ZNRef<ZNCoreStackBundle>::retain(bundle));
    }
}

} // namespace

int PCStackDocCtrlr::shouldFlatten(ZNCoreStackFlattenInfo &outInfo) const
{
    outInfo = ZNCoreStackFlattenInfo();
    for (int i = 0; i < numLayers(); ++i) {
        auto *stack = dynamic_cast<PCStackCtrlr *>(layerAtIndex(i)->stackCtrlr());
        if (!stack)
            continue;
        for (int g = 0; g < stack->numGroups(); ++g) {
            ZNCoreStackGroup *group = stack->groupAtIndex(g);
            collectMaskedBundles(stack, group, outInfo);
            if (group->classID() == QLatin1String(ZNCoreStackEditing::kGroupHealingBrush)
                && stack->groupNeedsFlatten(group))
                outInfo.groups.push_back(ZNRef<ZNCoreStackGroup>::retain(group));
        }
    }
    return 0;
}

int PCStackDocCtrlr::removeUnusedCPUPixels()
{
    int removed = 0;
    for (int i = 0; i < numLayers(); ++i) {
        if (auto *stack = dynamic_cast<PCStackCtrlr *>(layerAtIndex(i)->stackCtrlr()))
            removed += stack->removeUnusedCPUPixels();
    }
    return removed;
}

ZNCoreStackLayer *PCStackDocCtrlr::layerWithStackCtrlr(const ZNCoreStackCtrlr *stack) const
{
    for (int i = 0; stack && i < numLayers(); ++i) {
        if (layerAtIndex(i)->stackCtrlr() == stack)
            return layerAtIndex(i);
    }
    return nullptr;
}

bool PCStackDocCtrlr::containsNode(const ZNCoreStackNode *node) const
{
    for (int i = 0; node && i < numLayers(); ++i) {
        ZNCoreStackCtrlr *stack = layerAtIndex(i)->stackCtrlr();
        if (stack && stack->containsNode(node))
            return true;
    }
    return false;
}

int PCStackDocCtrlr::configureAutoCropForEditing(ZNCoreStackConfig *config)
{
    // The crop is applied at render time from its settings: nothing to add.
    return config ? config->apply() : kErrNoObject;
}
