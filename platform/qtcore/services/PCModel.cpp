#include "platform/qtcore/services/PCModel.h"

#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/stack/ZNCoreFilterMgr.h"
#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"

#include <QtCore/QMutex>

#include <atomic>
#include <mutex>

namespace {
std::atomic<const IZNHostConfig *> gHostConfig{nullptr};
QMutex gUnsupportedMutex;
QStringList gUnsupported;

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

ZNCoreStackBundleInfo *bundleInfo(const char *classID, const QString &name, int weight, QStringList items)
{
    auto *info = new ZNCoreStackBundleInfo(s(classID));
    info->name = name;
    info->weight = weight;
    info->itemClassIDs = std::move(items);
    return info;
}

void registerFilters()
{
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemDenoiseAI), QStringLiteral("AI Noise Reduction"))
                                 .addFloat(QStringLiteral("LumaAmount"), 0, 1, 0.5)
                                 .addFloat(QStringLiteral("ChromaAmount"), 0, 1, 0.5)
                                 .addFloat(QStringLiteral("DeblurAmount"), 0, 1, 0)
                                 .addFloat(QStringLiteral("SharpenAmount"), 0, 1, 0)
                                 .addInt(QStringLiteral("Style"), 0, 2, 2)
                                 .addInt(QStringLiteral("DenoiseModelID"), 0, 1000000, 0)
                                 .addInt(QStringLiteral("DeblurModelID"), 0, 1000000, 0));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemDetails), QStringLiteral("Details"))
                                 .addInt(QStringLiteral("DetailsMethod"), 0, 1, 0)
                                 .addBool(QStringLiteral("RemoveHotPixels"), false)
                                 .addFloat(QStringLiteral("Sharpening"), 0, 1, 0)
                                 .addFloat(QStringLiteral("NoiseReduction"), 0, 1, 0));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemColorTone), QStringLiteral("Tone & Color"))
                                 .addFloat(QStringLiteral("Exposure"), -5, 5, 0)
                                 .addFloat(QStringLiteral("Contrast"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Highlights"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Shadows"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Whites"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Blacks"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Temperature"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Tint"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Vibrance"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Saturation"), -1, 1, 0)
                                 .addString(QStringLiteral("WhiteBalance"), QStringLiteral("AsShot")));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemLensCorrection), QStringLiteral("Lens Correction"))
                                 .addBool(QStringLiteral("AutoCorrect"), false)
                                 .addFloat(QStringLiteral("Distortion"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Vignetting"), -1, 1, 0)
                                 .addBool(QStringLiteral("ChromaticAberration"), false)
                                 .addString(QStringLiteral("LensProfile"), QString()));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemTransform), QStringLiteral("Transform"))
                                 .addFloat(QStringLiteral("Vertical"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Horizontal"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Rotate"), -45, 45, 0)
                                 .addFloat(QStringLiteral("Scale"), 0.5, 2, 1)
                                 .addFloat(QStringLiteral("Aspect"), -1, 1, 0));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemAutoDevelop), QStringLiteral("Auto Develop"))
                                 .addFloat(QStringLiteral("Amount"), 0, 1, 0)
                                 .addInt(QStringLiteral("Style"), 0, 2, 1)
                                 .addInt(QStringLiteral("DenoiseAIStyle"), -1, 2, -1));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemCrop), QStringLiteral("Crop"))
                                 .addFloat(QStringLiteral("Left"), 0, 1, 0)
                                 .addFloat(QStringLiteral("Top"), 0, 1, 0)
                                 .addFloat(QStringLiteral("Right"), 0, 1, 1)
                                 .addFloat(QStringLiteral("Bottom"), 0, 1, 1)
                                 .addFloat(QStringLiteral("Angle"), -45, 45, 0));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemRetouch), QStringLiteral("Retouch"))
                                 .addVector(QStringLiteral("Strokes"), -1e6, 1e6)
                                 .addFloat(QStringLiteral("Opacity"), 0, 1, 1));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemPortrait), QStringLiteral("Portrait"))
                                 .addInt(QStringLiteral("Style"), 0, 2, 1)
                                 .addFloat(QStringLiteral("SkinSmoothing"), 0, 1, 0.5));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemBlackAndWhite), QStringLiteral("Black & White"))
                                 .addFloat(QStringLiteral("Amount"), 0, 1, 1));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemVignette), QStringLiteral("Vignette"))
                                 .addFloat(QStringLiteral("Amount"), -1, 1, 0)
                                 .addFloat(QStringLiteral("Midpoint"), 0, 1, 0.5));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemDynamicContrast), QStringLiteral("Dynamic Contrast"))
                                 .addFloat(QStringLiteral("Amount"), 0, 1, 0.3));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemMaskBrush), QStringLiteral("Brush Mask"))
                                 .addVector(QStringLiteral("Strokes"), -1e6, 1e6)
                                 .addFloat(QStringLiteral("Feather"), 0, 1, 0.5)
                                 .addBool(QStringLiteral("Invert"), false));
    ZNCoreFilterMgr::addInfo(ZNCoreFilterInfo(s(PCModel::kItemBlendingOptions), QStringLiteral("Blending Options"))
                                 .addFloat(QStringLiteral("BlendingOptionsOpacity"), 0, 1, 1)
                                 .addInt(QStringLiteral("BlendingOptionsMode"), 0, 30, 0));
}

void registerBundles()
{
    const QString blending = s(PCModel::kItemBlendingOptions);

    ZNRef<ZNCoreStackBundleInfoMgr> develop(new ZNCoreStackBundleInfoMgr(s(PCModel::kGroupDevelop)));
    struct DevelopEntry {
        const char *classID;
        const char *item;
        QString name;
        int weight;
    };
    const DevelopEntry entries[] = {
        {PCModel::kBundleColorTone, PCModel::kItemColorTone, QStringLiteral("Tone & Color"), 10},
        {PCModel::kBundleTransform, PCModel::kItemTransform, QStringLiteral("Transform"), 20},
        {PCModel::kBundleAutoDevelop, PCModel::kItemAutoDevelop, QStringLiteral("Auto Develop"), 5},
        {PCModel::kBundleDetails, PCModel::kItemDetails, QStringLiteral("Details"), 30},
        {PCModel::kBundleLensCorrection, PCModel::kItemLensCorrection, QStringLiteral("Lens Correction"), 40},
    };
    for (const DevelopEntry &entry : entries) {
        ZNRef<ZNCoreStackBundleInfo> info(bundleInfo(entry.classID, entry.name, entry.weight, {s(entry.item)}));
        info->permanent = true;
        info->singleInstance = true;
        info->hiddenFromPicker = true;
        develop->addInfo(info.get());
    }
    ZNCoreStackFactory::registerBundleInfoMgr(develop.get());

    ZNRef<ZNCoreStackBundleInfoMgr> denoise(new ZNCoreStackBundleInfoMgr(s(PCModel::kGroupDenoiseAI)));
    {
        ZNRef<ZNCoreStackBundleInfo> info(bundleInfo(PCModel::kBundleDenoiseAI,
                                                     QString::fromUtf8(ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName),
                                                     -1, {s(PCModel::kItemDenoiseAI)}));
        info->permanent = true;
        info->singleInstance = true;
        info->hiddenFromPicker = true;
        info->enabledByDefault = false;
        denoise->addInfo(info.get());
    }
    ZNCoreStackFactory::registerBundleInfoMgr(denoise.get());

    ZNRef<ZNCoreStackBundleInfoMgr> transform(new ZNCoreStackBundleInfoMgr(s(PCModel::kGroupTransform)));
    {
        ZNRef<ZNCoreStackBundleInfo> info(bundleInfo(PCModel::kBundleCrop, QStringLiteral("Crop"), 10, {s(PCModel::kItemCrop)}));
        info->singleInstance = true;
        info->hiddenFromPicker = true;
        transform->addInfo(info.get());
    }
    ZNCoreStackFactory::registerBundleInfoMgr(transform.get());

    ZNRef<ZNCoreStackBundleInfoMgr> retouch(new ZNCoreStackBundleInfoMgr(s(PCModel::kGroupRetouch)));
    {
        ZNRef<ZNCoreStackBundleInfo> info(bundleInfo(PCModel::kBundleRetouch, QStringLiteral("Retouch"), -1,
                                                     {s(PCModel::kItemRetouch)}));
        info->hiddenFromPicker = true;
        retouch->addInfo(info.get());
    }
    ZNCoreStackFactory::registerBundleInfoMgr(retouch.get());

    ZNRef<ZNCoreStackBundleInfoMgr> effects(new ZNCoreStackBundleInfoMgr(s(PCModel::kGroupEffects)));
    struct EffectEntry {
        const char *classID;
        const char *item;
        QString name;
        int weight;
    };
    const EffectEntry effectEntries[] = {
        {PCModel::kBundlePortrait, PCModel::kItemPortrait, QStringLiteral("Portrait"), 10},
        {PCModel::kBundleBlackAndWhite, PCModel::kItemBlackAndWhite, QStringLiteral("Black & White"), 20},
        {PCModel::kBundleVignette, PCModel::kItemVignette, QStringLiteral("Vignette"), 30},
        {PCModel::kBundleDynamicContrast, PCModel::kItemDynamicContrast, QStringLiteral("Dynamic Contrast"), 40},
    };
    for (const EffectEntry &entry : effectEntries) {
        ZNRef<ZNCoreStackBundleInfo> info(bundleInfo(entry.classID, entry.name, entry.weight, {s(entry.item), blending}));
        info->supportsMask = true;
        info->headerNameEditable = true;
        effects->addInfo(info.get());
    }
    {
        ZNRef<ZNCoreStackBundleInfo> info(bundleInfo(PCModel::kBundleEmpty, QStringLiteral("Empty"), 0, {}));
        info->placeholderClass = true;
        info->hiddenFromPicker = true;
        effects->addInfo(info.get());
    }
    ZNCoreStackFactory::registerBundleInfoMgr(effects.get());

    ZNRef<ZNCoreStackBundleInfoMgr> mask(new ZNCoreStackBundleInfoMgr(s(PCModel::kGroupMask)));
    {
        ZNRef<ZNCoreStackBundleInfo> info(bundleInfo(PCModel::kBundleMaskBrush, QStringLiteral("Brush"), -1,
                                                     {s(PCModel::kItemMaskBrush)}));
        mask->addInfo(info.get());
    }
    ZNCoreStackFactory::registerBundleInfoMgr(mask.get());

    ZNCoreStackFactory::registerNode(s(PCModel::kBundleDenoiseAI), [] { return new ZNCoreStackBundleDenoiseAI; });
    ZNCoreStackFactory::registerNode(s(PCModel::kBundleDetails), [] { return new ZNCoreStackBundleChildDetails; });
}

} // namespace

void PCModel::registerClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerFilters();
        registerBundles();
    });
}

void PCModel::setUnsupportedBundles(const IZNHostConfig *hostConfig)
{
    gHostConfig = hostConfig;
}

const IZNHostConfig *PCModel::unsupportedBundlesSource()
{
    return gHostConfig;
}

void PCModel::setUnsupportedBundles(const QStringList &classIDs)
{
    QMutexLocker lock(&gUnsupportedMutex);
    for (const QString &id : classIDs) {
        if (!gUnsupported.contains(id))
            gUnsupported.append(id);
    }
}

QStringList PCModel::unsupportedBundles()
{
    QMutexLocker lock(&gUnsupportedMutex);
    return gUnsupported;
}
