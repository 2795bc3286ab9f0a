#pragma once

// The edit module's stack model: the class ids of its groups, bundles and
// items, the registration of their descriptions, and the product-wide
// record of bundles the program cannot show (from the host configuration,
// and the unknown classes that archives brought along).

#include <QtCore/QStringList>

class IZNHostConfig;

class PCModel {
public:
    // Groups.
    static constexpr const char *kGroupDevelop = "ZNCoreStackGroupDevelop";
    static constexpr const char *kGroupDenoiseAI = "ZNCoreStackGroupDenoiseAI";
    static constexpr const char *kGroupTransform = "ZNCoreStackGroupTransform";
    static constexpr const char *kGroupRetouch = "ZNCoreStackGroupRetouch";
    static constexpr const char *kGroupEffects = "ZNCoreStackGroupEffects";
    static constexpr const char *kGroupMask = "ZNCoreStackGroupMask";
    // Groups of the personas that paint masks on their filters.
    static constexpr const char *kGroupOverallSettings = "ZNCoreStackGroupOverallSettings";
    static constexpr const char *kGroupLayer = "ZNCoreStackGroupLayer";
    static constexpr const char *kGroupAdjustment = "ZNCoreStackGroupAdjustment";
    static constexpr const char *kGroupPortrait = "ZNCoreStackGroupPortrait";
    static constexpr const char *kGroupSky = "ZNCoreStackGroupSky";
    // Bundles of the develop group.
    static constexpr const char *kBundleDetails = "ZNCoreStackBundleChildDetails";
    static constexpr const char *kBundleColorTone = "ZNCoreStackBundleColorTone";
    static constexpr const char *kBundleLensCorrection = "ZNCoreStackBundleLensCorrection";
    static constexpr const char *kBundleTransform = "ZNCoreStackBundleTransform";
    static constexpr const char *kBundleAutoDevelop = "ZNCoreStackBundleAutoDevelop";
    // The AI noise reduction.
    static constexpr const char *kBundleDenoiseAI = "ZNCoreStackBundleDenoiseAI";
    // Other groups' bundles.
    static constexpr const char *kBundleCrop = "ZNCoreStackBundleCrop";
    static constexpr const char *kBundleRetouch = "ZNCoreStackBundleRetouch";
    static constexpr const char *kBundlePortrait = "ZNCoreStackBundlePortrait";
    static constexpr const char *kBundleEmpty = "ZNCoreStackBundleEmpty";
    static constexpr const char *kBundleBlackAndWhite = "ZNCoreStackBundleBlackAndWhite";
    static constexpr const char *kBundleVignette = "ZNCoreStackBundleVignette";
    static constexpr const char *kBundleDynamicContrast = "ZNCoreStackBundleDynamicContrast";
    static constexpr const char *kBundleMaskBrush = "ZNCoreStackBundleMaskBrush";
    // Items.
    static constexpr const char *kItemDenoiseAI = "ZNCoreFilterDenoiseAI";
    static constexpr const char *kItemDetails = "ZNCoreFilterDetails";
    static constexpr const char *kItemColorTone = "ZNCoreFilterColorTone";
    static constexpr const char *kItemLensCorrection = "ZNCoreFilterLensCorrection";
    static constexpr const char *kItemTransform = "ZNCoreFilterTransform";
    static constexpr const char *kItemAutoDevelop = "ZNCoreFilterAutoDevelop";
    static constexpr const char *kItemCrop = "ZNCoreFilterCrop";
    static constexpr const char *kItemRetouch = "ZNCoreFilterRetouch";
    static constexpr const char *kItemPortrait = "ZNCoreFilterPortrait";
    static constexpr const char *kItemBlackAndWhite = "ZNCoreFilterBlackAndWhite";
    static constexpr const char *kItemVignette = "ZNCoreFilterVignette";
    static constexpr const char *kItemDynamicContrast = "ZNCoreFilterDynamicContrast";
    static constexpr const char *kItemMaskBrush = "ZNCoreFilterMaskBrush";
    static constexpr const char *kItemBlendingOptions = "blending_options";

    // Registers every class above (filter descriptions, bundle information
    // per group, node factories). Idempotent; any thread.
    static void registerClasses();

    // Not owned; must outlive the model's use (the host configuration lives
    // for the whole process).
    static void setUnsupportedBundles(const IZNHostConfig *hostConfig);
    static const IZNHostConfig *unsupportedBundlesSource();
    // Adds classes that an archive held but this program does not know;
    // each is kept once. Thread-safe.
    static void setUnsupportedBundles(const QStringList &classIDs);
    static QStringList unsupportedBundles();
};
