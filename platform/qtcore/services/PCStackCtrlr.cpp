#include "platform/qtcore/services/PCStackCtrlr.h"

#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackSettings.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <atomic>

using namespace ZNCoreStack;

namespace {
std::atomic<const IZNHostConfig *> gModel{nullptr};

QString s(const char *text)
{
    return QString::fromLatin1(text);
}
} // namespace

int PCStackCtrlr::registerModel(const IZNHostConfig *hostConfig)
{
    if (!hostConfig)
        return kErrNoObject;
    PCModel::registerClasses();
    gModel = hostConfig;
    return 0;
}

const IZNHostConfig *PCStackCtrlr::registeredModel()
{
    return gModel;
}

PCStackCtrlr::PCStackCtrlr()
{
    PCModel::registerClasses();
    ensureDevelopBundles();
}

PCStackCtrlr::PCStackCtrlr(NoDefaults)
{
    PCModel::registerClasses();
}

ZNCoreStackCtrlr *PCStackCtrlr::createEmpty() const
{
    return new PCStackCtrlr(NoDefaults{});
}

void PCStackCtrlr::stackDidLoad()
{
    ensureDevelopBundles();
}

void PCStackCtrlr::ensureDevelopBundles()
{
    ZNCoreStackGroup *group = ensureGroup(s(PCModel::kGroupDevelop), true);
    if (!group)
        return;
    const char *order[] = {PCModel::kBundleDetails, PCModel::kBundleColorTone, PCModel::kBundleLensCorrection,
                           PCModel::kBundleTransform, PCModel::kBundleAutoDevelop};
    for (const char *classID : order) {
        if (group->bundleWithClassID(s(classID)))
            continue;
        ZNCoreStackBundle *bundle = nullptr;
        if (createBundle(group->classID(), s(classID), &bundle) == 0) {
            insertBundle(group, bundle, -1);
            bundle->Release();
        }
    }
}

ZNCoreStackGroup *PCStackCtrlr::developGroup()
{
    ZNCoreStackGroup *group = groupWithClassID(s(PCModel::kGroupDevelop));
    if (!group) {
        ensureDevelopBundles();
        group = groupWithClassID(s(PCModel::kGroupDevelop));
    }
    return group;
}

ZNCoreStackGroup *PCStackCtrlr::denoiseGroup()
{
    return ensureGroup(s(PCModel::kGroupDenoiseAI), true);
}

ZNCoreStackGroup *PCStackCtrlr::transformGroup()
{
    return ensureGroup(s(PCModel::kGroupTransform), true);
}

ZNCoreStackGroup *PCStackCtrlr::effectsGroup()
{
    return ensureGroup(s(PCModel::kGroupEffects), true);
}

ZNCoreStackGroup *PCStackCtrlr::retouchGroup(bool create)
{
    if (create)
        return ensureGroup(s(PCModel::kGroupRetouch), true);
    return groupWithClassID(s(PCModel::kGroupRetouch));
}

ZNCoreStackBundleDenoiseAI *PCStackCtrlr::denoiseAIBundle()
{
    ZNCoreStackGroup *group = denoiseGroup();
    if (!group)
        return nullptr;
    ZNCoreStackBundle *bundle = group->bundleWithClassID(s(PCModel::kBundleDenoiseAI));
    if (!bundle) {
        if (createBundle(group->classID(), s(PCModel::kBundleDenoiseAI), &bundle) != 0)
            return nullptr;
        insertBundle(group, bundle, -1);
        bundle->Release();
    }
    return dynamic_cast<ZNCoreStackBundleDenoiseAI *>(bundle);
}

ZNCoreStackBundleChildDetails *PCStackCtrlr::detailsBundle()
{
    ZNCoreStackGroup *group = developGroup();
    return group ? dynamic_cast<ZNCoreStackBundleChildDetails *>(group->nodeWithClassID(s(PCModel::kBundleDetails)))
                 : nullptr;
}

ZNCoreStackBundle *PCStackCtrlr::lensCorrectionBundle()
{
    ZNCoreStackGroup *group = developGroup();
    return group ? group->bundleWithClassID(s(PCModel::kBundleLensCorrection)) : nullptr;
}

ZNCoreStackBundle *PCStackCtrlr::autoDevelopBundle()
{
    ZNCoreStackGroup *group = developGroup();
    return group ? group->bundleWithClassID(s(PCModel::kBundleAutoDevelop)) : nullptr;
}

int PCStackCtrlr::setPartEnabled(int part, bool enabled)
{
    if ((part & PCStackSettings::kPartAll) == 0)
        return kErrNotFound;
    for (const QString &classID : PCStackSettings::groupClassIDs(part)) {
        ZNCoreStackGroup *group = classID == s(PCModel::kGroupRetouch) ? retouchGroup(false) : ensureGroup(classID, true);
        if (!group)
            continue;
        if (const int result = setNodeEnabled(group, enabled))
            return result;
    }
    return 0;
}

bool PCStackCtrlr::partEnabled(int part)
{
    for (const QString &classID : PCStackSettings::groupClassIDs(part)) {
        if (ZNCoreStackGroup *group = groupWithClassID(classID); group && !group->enabled())
            return false;
    }
    return true;
}

int PCStackCtrlr::configureForEditing(ZNCoreStackConfig *config, double scale)
{
    if (!config)
        return kErrNoObject;
    mEditingScale = scale > 0 ? scale : 1.0;
    config->setEditingScale(mEditingScale);
    return config->apply();
}

int PCStackCtrlr::configureDenoiseAI(ZNCoreStackConfig *config, bool enabled, bool adjust)
{
    if (!config)
        return kErrNoObject;
    ZNCoreStackBundleDenoiseAI *bundle = denoiseAIBundle();
    if (!bundle)
        return kErrNoObject;
    mDenoiseCancelled = false;
    mDenoiseAdjusting = adjust;
    setNodeEnabled(bundle, enabled);
    config->setDenoiseAI(true);
    ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
    if (const int result = op->initialize(this))
        return result;
    config->addOp(op.get());
    return config->apply();
}

int PCStackCtrlr::hotPixelsChanged(ZNCoreStackConfig *config)
{
    if (!config)
        return kErrNoObject;
    if (!detailsBundle())
        return kErrNoObject;
    ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
    if (const int result = op->initialize(this))
        return result;
    config->addOp(op.get());
    return config->apply();
}

void PCStackCtrlr::beginDenoiseROIChange()
{
    ++mROIDepth;
}

void PCStackCtrlr::endDenoiseROIChange()
{
    if (mROIDepth > 0 && --mROIDepth == 0)
        stackChanged(false);
}

int PCStackCtrlr::cancelDenoiseAI()
{
    mDenoiseCancelled = true;
    mDenoiseAdjusting = false;
    return 0;
}

void PCStackCtrlr::noteChromaRebuilt()
{
    ++mChromaRebuilds;
    markAllDirty(true);
}
