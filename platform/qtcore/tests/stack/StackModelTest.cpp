// The tree, its items' typed parameters and the bundles' snapshots.

#include "StackTestSupport.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace ZNCoreStack;

namespace {

// The parameter description a control with the "Automatic" range reads.
bool findParamRange(ZNCoreStackItem *item, CFStringRef key, double *minimum, double *maximum)
{
    auto params = static_cast<CFArrayRef>(CFDictionaryGetValue(item->filterDescription(), K(kFilterParams)));
    for (CFIndex i = 0; params && i < CFArrayGetCount(params); ++i) {
        auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(params, i));
        if (!CFEqual(CFDictionaryGetValue(entry, K(kFilterParameterName)), key))
            continue;
        CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(entry, K(kFilterParameterMinimum))),
                         kCFNumberDoubleType, minimum);
        CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(entry, K(kFilterParameterMaximum))),
                         kCFNumberDoubleType, maximum);
        return true;
    }
    return false;
}

ZNCFRef<CFDictionaryRef> infoOf(const ZNCoreStackBundle *bundle)
{
    CFDictionaryRef info = nullptr;
    EXPECT_EQ(bundle->createInfo(info), 0);
    return ZNCFRef<CFDictionaryRef>(info);
}

} // namespace

TEST(StackModel, DevelopGroupHoldsItsPermanentBundlesAndFindsThemByPath)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackGroup *develop = stack->developGroup();
    ASSERT_TRUE(develop);
    EXPECT_TRUE(develop->permanent());
    for (const char *id : {PCModel::kBundleDetails, PCModel::kBundleColorTone, PCModel::kBundleLensCorrection,
                           PCModel::kBundleTransform, PCModel::kBundleAutoDevelop}) {
        ZNCoreStackNode *node = develop->nodeWithClassID(S(id));
        ASSERT_TRUE(node) << id;
        EXPECT_TRUE(node->permanent()) << id;
        EXPECT_EQ(node->stackCtrlr(), stack.get());
        EXPECT_EQ(node->path(), QStringList({S(PCModel::kGroupDevelop), S(id)}));
    }
    // Denoise, transform and effects are made when asked for; retouch only on request.
    EXPECT_FALSE(stack->groupWithClassID(S(PCModel::kGroupDenoiseAI)));
    ZNCoreStackBundleDenoiseAI *denoise = stack->denoiseAIBundle();
    ASSERT_TRUE(denoise);
    EXPECT_EQ(denoise->path(), QStringList({S(PCModel::kGroupDenoiseAI), S(PCModel::kBundleDenoiseAI)}));
    EXPECT_FALSE(denoise->enabled());
    EXPECT_FALSE(stack->retouchGroup());
    EXPECT_TRUE(stack->retouchGroup(true));
    EXPECT_TRUE(stack->detailsBundle());
    EXPECT_EQ(stack->bundleInfoWithClassID(S(PCModel::kGroupDenoiseAI), S(PCModel::kBundleDenoiseAI))->weight, -1);
}

TEST(StackModel, SettersReportChangeAndClampToTheDescription)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackItem *item = stack->denoiseAIBundle()->denoiseItem();
    ZNCoreStackItem *details = stack->detailsBundle()->detailsItem();
    ZNCoreStackItem *tone = stack->developGroup()->bundleWithClassID(S(PCModel::kBundleColorTone))
                                ->stackItemWithClassID(S(PCModel::kItemColorTone));
    struct Case {
        const char *what;
        std::function<bool()> set;
        bool changed;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"float new", [&] { return item->setParamFloat(K("LumaAmount"), 0.25f); }, true,
         [&] { return item->paramFloat(K("LumaAmount")) == 0.25f; }},
        {"float same", [&] { return item->setParamFloat(K("LumaAmount"), 0.25f); }, false, [] { return true; }},
        {"float above range", [&] { return item->setParamFloat(K("ChromaAmount"), 7.f); }, true,
         [&] { return item->paramFloat(K("ChromaAmount")) == 1.f; }},
        {"float not finite", [&] { return item->setParamFloat(K("ChromaAmount"), std::numeric_limits<float>::quiet_NaN()); },
         false, [&] { return item->paramFloat(K("ChromaAmount")) == 1.f; }},
        {"int", [&] { return item->setParamInt(K("Style"), 0); }, true, [&] { return item->paramInt(K("Style")) == 0; }},
        {"int below range", [&] { return item->setParamInt(K("Style"), -4); }, false,
         [&] { return item->paramInt(K("Style")) == 0; }},
        {"bool", [&] { return details->setParamBool(K("RemoveHotPixels"), true); }, true,
         [&] { return details->paramBool(K("RemoveHotPixels")); }},
        {"bool on an integer", [&] { return item->setParamBool(K("DeblurModelID"), true); }, true,
         [&] { return item->paramInt(K("DeblurModelID")) == 1 && item->paramBool(K("DeblurModelID")); }},
        {"bool off on an integer", [&] { return item->setParamBool(K("DeblurModelID"), false); }, true,
         [&] { return item->paramInt(K("DeblurModelID")) == 0; }},
        {"string", [&] { return tone->setParamCFString(K("WhiteBalance"), QStringLiteral("Daylight")); }, true,
         [&] { return ZNCFStringToQString(tone->paramCFString(K("WhiteBalance"))) == QLatin1String("Daylight"); }},
        {"wrong type", [&] { return tone->setParamBool(K("WhiteBalance"), true); }, false,
         [&] { return tone->paramCFString(K("WhiteBalance")) != nullptr; }},
        {"unknown key", [&] { return item->setParamFloat(K("NoSuchKey"), 0.5f); }, false,
         [&] { return item->parameter(K("NoSuchKey")) == nullptr; }},
        {"reset key", [&] { return item->resetKey(K("LumaAmount")); }, true,
         [&] { return item->paramFloat(K("LumaAmount")) == 0.5f; }},
        {"reset again", [&] { return item->resetKey(K("LumaAmount")); }, false, [] { return true; }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.set(), c.changed) << c.what;
        EXPECT_TRUE(c.holds()) << c.what;
    }
    bool changed = true;
    EXPECT_EQ(item->setParamValue(K("NoSuchKey"), kCFBooleanTrue, &changed), kErrNotFound);
    EXPECT_EQ(item->setParamValue(K("Style"), kCFBooleanTrue, &changed), kErrMalformed);
    EXPECT_FALSE(changed);
}

TEST(StackModel, DenoiseSliderRecordFindsItsParameterAndRange)
{
    // The luminance slider's record: stack item "ZNCoreFilterDenoiseAI",
    // key "LumaAmount", range "Automatic", scale 100.
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackBundle *bundle = stack->denoiseAIBundle();
    ZNCoreStackItem *item = bundle->stackItemWithClassID(QStringLiteral("ZNCoreFilterDenoiseAI"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->parameter(K("LumaAmount")));
    double minimum = -1, maximum = -1;
    ASSERT_TRUE(findParamRange(item, K("LumaAmount"), &minimum, &maximum));
    const float scale = 100.f;
    EXPECT_EQ(int(float(minimum) * scale), 0);
    EXPECT_EQ(int(float(maximum) * scale), 100);
    item->setParamFloat(K("LumaAmount"), 0.125f);
    const float shown = item->paramFloat(K("LumaAmount")) * scale;
    EXPECT_EQ(int(shown + (shown < 0 ? -0.5f : 0.5f)), 13);

    // A wrong key is no parameter: binding it fails with 1016.
    EXPECT_EQ(item->parameter(K("LumaAmmount")), nullptr);
    EXPECT_EQ(item->setParamValue(K("LumaAmmount"), number(0.5).get()), kErrNotFound);
    EXPECT_FALSE(findParamRange(item, K("LumaAmmount"), &minimum, &maximum));
}

TEST(StackModel, DenoiseBundleNamesModelsAndDefaultStyle)
{
    EXPECT_STREQ(ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName, "Hushline AI");
    const int savedStyle = ZNCoreStackBundleDenoiseAI::getDefaultStyle();
    ZNCoreStackBundleDenoiseAI::setDefaultStyle(1);
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackBundleDenoiseAI *denoise = stack->denoiseAIBundle();
    ZNCoreStackItem *item = denoise->denoiseItem();
    EXPECT_EQ(item->paramInt(K("Style")), 1);
    ZNCoreStackBundleDenoiseAI::setDefaultStyle(9);
    EXPECT_EQ(ZNCoreStackBundleDenoiseAI::getDefaultStyle(), 2);
    ZNCoreStackBundleDenoiseAI::setDefaultStyle(savedStyle);

    EXPECT_FALSE(denoise->isAdjustable());
    EXPECT_TRUE(denoise->resourcePath().isEmpty());
    denoise->setEnabled(true);
    item->setParamInt(K("DeblurModelID"), 4);
    EXPECT_TRUE(denoise->isAdjustable());
    EXPECT_TRUE(denoise->resourcePath().endsWith(QLatin1String("/deblur-4")));
    item->setParamInt(K("DenoiseModelID"), 7);
    EXPECT_EQ(denoise->denoiseID(), 7);
    EXPECT_EQ(denoise->deblurID(), 4);
    EXPECT_TRUE(denoise->resourcePath().endsWith(QLatin1String("/denoise-7")));
}

TEST(StackModel, SnapshotReloadSnapshotIsEqualAndBadSnapshotsChangeNothing)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackBundle *effect = nullptr;
    ASSERT_EQ(stack->createBundle(S(PCModel::kGroupEffects), S(PCModel::kBundleVignette), &effect), 0);
    stack->insertBundle(stack->effectsGroup(), effect, -1);
    effect->Release();
    ZNCoreStackItem *vignette = effect->stackItemWithClassID(S(PCModel::kItemVignette));
    vignette->setParamFloat(K("Amount"), -0.4f);
    effect->setOptionalBundleName(QStringLiteral("Dark corners"));
    ASSERT_EQ(effect->makeMask(), 0);
    ZNCoreStackBundle *brush = nullptr;
    ASSERT_EQ(stack->createBundle(S(PCModel::kGroupMask), S(PCModel::kBundleMaskBrush), &brush), 0);
    effect->maskGroup()->insertBundle(brush, -1);
    brush->Release();

    // Snapshot -> reload -> snapshot.
    ZNCFRef<CFDictionaryRef> first = infoOf(effect);
    vignette->setParamFloat(K("Amount"), 0.9f);
    effect->setOptionalBundleName(QString());
    ASSERT_EQ(stack->reloadBundle(effect, first.get()), 0);
    EXPECT_TRUE(CFEqual(infoOf(effect).get(), first.get()));
    EXPECT_EQ(vignette->paramFloat(K("Amount")), -0.4f);

    // Masks are their own snapshot; a mask snapshot round-trips as well.
    CFDictionaryRef mask = nullptr;
    ASSERT_EQ(effect->createMaskInfo(mask), 0);
    ZNCFRef<CFDictionaryRef> maskInfo(mask);
    ASSERT_TRUE(maskInfo);
    ASSERT_EQ(stack->reloadBundleMask(effect, nullptr), 0);
    EXPECT_FALSE(effect->maskGroup());
    ASSERT_EQ(stack->reloadBundleMask(effect, maskInfo.get()), 0);
    ASSERT_TRUE(effect->maskGroup());
    EXPECT_EQ(effect->maskGroup()->numBundles(), 1);

    // Each bad snapshot is refused whole: nothing of it lands.
    const ZNCFRef<CFDictionaryRef> good = withEntry(first.get(), PCModel::kItemVignette, "Amount", number(0.1).get());
    ZNCFRef<CFStringRef> text(ZNCFStringCreateFromQString(QStringLiteral("x")));
    ZNCFRef<CFDictionaryRef> nestedMask = withEntry(maskInfo.get(), nullptr, "Ignored", nullptr);
    struct Bad {
        const char *what;
        ZNCFRef<CFDictionaryRef> info;
        int expected;
    };
    const Bad bad[] = {
        {"wrong class", withEntry(good.get(), nullptr, kInfoClassID, text.get()), kErrMalformed},
        {"unknown item", withEntry(good.get(), "ZNCoreFilterNoSuch", "Amount", number(0).get()), kErrNotFound},
        {"unknown key", withEntry(good.get(), PCModel::kItemVignette, "NoSuchKey", number(0).get()), kErrNotFound},
        {"wrong value type", withEntry(good.get(), PCModel::kItemVignette, "Midpoint", text.get()), kErrMalformed},
        {"wrong flag type", withEntry(good.get(), nullptr, kInfoEnabled, text.get()), kErrMalformed},
        {"mask not a dictionary", withEntry(good.get(), nullptr, kInfoMask, text.get()), kErrMalformed},
    };
    const quint64 before = effect->changeCount();
    for (const Bad &b : bad) {
        EXPECT_EQ(stack->reloadBundle(effect, b.info.get()), b.expected) << b.what;
        EXPECT_EQ(effect->changeCount(), before) << b.what;
        EXPECT_TRUE(CFEqual(infoOf(effect).get(), first.get())) << b.what;
    }
    EXPECT_EQ(stack->reloadBundle(nullptr, good.get()), kErrNoObject);
    ZNRef<PCStackCtrlr> other(new PCStackCtrlr);
    EXPECT_EQ(other->reloadBundle(effect, good.get()), kErrNoObject);
    // A mask inside a mask is deeper than masks go.
    ZNCoreStackBundle *maskBrush = effect->maskGroup()->bundleAtIndex(0);
    ZNCFRef<CFDictionaryRef> brushInfo = infoOf(maskBrush);
    EXPECT_EQ(maskBrush->reloadInfo(withEntry(brushInfo.get(), nullptr, kInfoMask, maskInfo.get()).get()), kErrMalformed);
}

TEST(StackModel, HotPixelsChangeIsReadFromDetailsSnapshots)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackBundleChildDetails *details = stack->detailsBundle();
    ZNCFRef<CFDictionaryRef> off = infoOf(details);
    details->detailsItem()->setParamBool(K(ZNCoreStackBundleChildDetails::kRemoveHotPixels), true);
    ZNCFRef<CFDictionaryRef> on = infoOf(details);
    EXPECT_FALSE(ZNCoreStackBundleChildDetails::hotPixelsChanged(off.get()));
    EXPECT_TRUE(ZNCoreStackBundleChildDetails::hotPixelsChanged(on.get()));
    EXPECT_TRUE(ZNCoreStackBundleChildDetails::hotPixelsChanged(off.get(), on.get()));
    EXPECT_FALSE(ZNCoreStackBundleChildDetails::hotPixelsChanged(on.get(), on.get()));
}
