// Archives of stacks and documents, unknown classes and copies.

#include "StackTestSupport.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZNCoreStack;

namespace {

ZNCFRef<CFDataRef> archiveOf(const ZNCoreStackCtrlr *stack)
{
    CFDataRef data = nullptr;
    EXPECT_EQ(stack->createArchive(data), 0);
    return ZNCFRef<CFDataRef>(data);
}

ZNCFRef<CFDataRef> dataOf(const QByteArray &bytes)
{
    return ZNCFRef<CFDataRef>(ZNCFDataCreateFromByteArray(bytes));
}

ZNCFRef<CFDataRef> plistData(CFTypeRef plist)
{
    return ZNCFRef<CFDataRef>(CFPropertyListCreateData(kCFAllocatorDefault, plist, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
}

ZNCFRef<CFMutableDictionaryRef> mutableTop(CFDataRef archive)
{
    return ZNCFRef<CFMutableDictionaryRef>(static_cast<CFMutableDictionaryRef>(const_cast<void *>(
        CFPropertyListCreateWithData(kCFAllocatorDefault, archive, kCFPropertyListMutableContainersAndLeaves, nullptr,
                                     nullptr))));
}

// A stack with edits in several groups.
ZNRef<PCStackCtrlr> editedStack()
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    stack->denoiseAIBundle()->denoiseItem()->setParamFloat(K("LumaAmount"), 0.75f);
    stack->setNodeEnabled(stack->denoiseAIBundle(), true);
    ZNCoreStackBundle *bw = nullptr;
    stack->createBundle(S(PCModel::kGroupEffects), S(PCModel::kBundleBlackAndWhite), &bw);
    stack->insertBundle(stack->effectsGroup(), bw, -1, true);
    bw->Release();
    bw->makeMask();
    return stack;
}

// Puts a bundle of a class this program does not know into the effects
// group of an archive.
ZNCFRef<CFDataRef> withForeignBundle(CFDataRef archive)
{
    ZNCFRef<CFMutableDictionaryRef> top = mutableTop(archive);
    auto stack = static_cast<CFMutableDictionaryRef>(const_cast<void *>(CFDictionaryGetValue(top.get(), K(kArchiveStack))));
    auto groups = static_cast<CFArrayRef>(CFDictionaryGetValue(stack, K(kInfoGroups)));
    for (CFIndex i = 0; i < CFArrayGetCount(groups); ++i) {
        auto group = static_cast<CFMutableDictionaryRef>(const_cast<void *>(CFArrayGetValueAtIndex(groups, i)));
        if (!CFEqual(CFDictionaryGetValue(group, K(kInfoClassID)), K(PCModel::kGroupEffects)))
            continue;
        auto bundles = static_cast<CFMutableArrayRef>(const_cast<void *>(CFDictionaryGetValue(group, K(kInfoBundles))));
        CFMutableDictionaryRef foreign = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                   &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(foreign, K(kInfoClassID), K("ZNCoreStackBundleFromTheFuture"));
        CFDictionarySetValue(foreign, K("Glow"), number(0.3).get());
        ZNCFRef<CFArrayRef> curve(CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks));
        CFDictionarySetValue(foreign, K("Curve"), curve.get());
        CFArrayAppendValue(bundles, foreign);
        CFRelease(foreign);
    }
    return plistData(top.get());
}

} // namespace

TEST(StackArchive, RoundTripKeepsAnUnknownClassUntouchedAndReportsItOnce)
{
    ZNRef<PCStackCtrlr> original = editedStack();
    ZNCFRef<CFDataRef> withForeign = withForeignBundle(archiveOf(original.get()).get());

    ZNLogCapture::start();
    ZNRef<PCStackCtrlr> loaded(new PCStackCtrlr);
    ASSERT_EQ(loaded->loadArchive(withForeign.get()), 0);
    EXPECT_TRUE(loaded->hasArchive());
    EXPECT_EQ(loaded->unsupportedBundles(), QStringList{QStringLiteral("ZNCoreStackBundleFromTheFuture")});
    EXPECT_TRUE(PCModel::unsupportedBundles().contains(QStringLiteral("ZNCoreStackBundleFromTheFuture")));
    EXPECT_TRUE(CFEqual(archiveOf(loaded.get()).get(), withForeign.get()));
    EXPECT_EQ(loaded->denoiseAIBundle()->denoiseItem()->paramFloat(K("LumaAmount")), 0.75f);
    EXPECT_EQ(loaded->targetBundle()->classID(), S(PCModel::kBundleBlackAndWhite));

    ZNRef<PCStackCtrlr> again(new PCStackCtrlr);
    ASSERT_EQ(again->loadArchive(withForeign.get()), 0);
    ZNLogCapture::stop();
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("ZNCoreStackBundleFromTheFuture")).size(), 1);
    ZNLogCapture::clear();
}

TEST(StackArchive, BadArchivesAreRefusedAndChangeNothing)
{
    ZNRef<PCStackCtrlr> source = editedStack();
    ZNCFRef<CFDataRef> good = archiveOf(source.get());

    auto edited = [&](const std::function<void(CFMutableDictionaryRef)> &edit) {
        ZNCFRef<CFMutableDictionaryRef> top = mutableTop(good.get());
        edit(top.get());
        return plistData(top.get());
    };
    // A property list nested deeper than archives may be.
    CFTypeRef deep = CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks);
    for (int i = 0; i < kMaxPlistDepth + 4; ++i) {
        const void *values[] = {deep};
        CFTypeRef outer = CFArrayCreate(kCFAllocatorDefault, values, 1, &kCFTypeArrayCallBacks);
        CFRelease(deep);
        deep = outer;
    }
    ZNCFRef<CFTypeRef> deepHolder(deep);
    QByteArray huge = ZNCFDataToByteArray(good.get());
    huge.append(QByteArray(int(kMaxArchiveBytes), ' '));

    struct Case {
        const char *what;
        ZNCFRef<CFDataRef> data;
        int expected;
    };
    const Case cases[] = {
        {"no property list", dataOf("<plist><dict><key>Format"), kErrMalformed},
        {"plain text", dataOf("stack"), kErrMalformed},
        {"too large", dataOf(huge), kErrMalformed},
        {"foreign format", edited([](CFMutableDictionaryRef top) { CFDictionarySetValue(top, K(kArchiveFormat), K("Other")); }),
         kErrMalformed},
        {"newer version", edited([](CFMutableDictionaryRef top) { CFDictionarySetValue(top, K(kArchiveVersion), number(2).get()); }),
         kErrMalformed},
        {"too deep", edited([&](CFMutableDictionaryRef top) { CFDictionarySetValue(top, K("Extra"), deep); }), kErrMalformed},
        {"stack missing", edited([](CFMutableDictionaryRef top) { CFDictionaryRemoveValue(top, K(kArchiveStack)); }),
         kErrMalformed},
        {"group twice",
         edited([](CFMutableDictionaryRef top) {
             auto stack = static_cast<CFMutableDictionaryRef>(const_cast<void *>(CFDictionaryGetValue(top, K(kArchiveStack))));
             auto groups = static_cast<CFMutableArrayRef>(const_cast<void *>(CFDictionaryGetValue(stack, K(kInfoGroups))));
             CFArrayAppendValue(groups, CFArrayGetValueAtIndex(groups, 0));
         }),
         kErrMalformed},
        {"unknown key in a known bundle",
         edited([](CFMutableDictionaryRef top) {
             auto stack = static_cast<CFMutableDictionaryRef>(const_cast<void *>(CFDictionaryGetValue(top, K(kArchiveStack))));
             auto groups = static_cast<CFArrayRef>(CFDictionaryGetValue(stack, K(kInfoGroups)));
             auto develop = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(groups, 0));
             auto bundles = static_cast<CFArrayRef>(CFDictionaryGetValue(develop, K(kInfoBundles)));
             auto bundle = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(bundles, 0));
             auto items = static_cast<CFDictionaryRef>(CFDictionaryGetValue(bundle, K(kInfoItems)));
             auto values = static_cast<CFMutableDictionaryRef>(const_cast<void *>(CFDictionaryGetValue(items, K(PCModel::kItemDetails))));
             CFDictionarySetValue(values, K("Unheard"), number(1).get());
         }),
         kErrNotFound},
    };

    ZNRef<PCStackCtrlr> target(new PCStackCtrlr);
    target->denoiseAIBundle()->denoiseItem()->setParamFloat(K("SharpenAmount"), 0.2f);
    ZNCFRef<CFDataRef> before = archiveOf(target.get());
    for (const Case &c : cases) {
        EXPECT_EQ(target->loadArchive(c.data.get()), c.expected) << c.what;
        EXPECT_TRUE(CFEqual(archiveOf(target.get()).get(), before.get())) << c.what;
        EXPECT_FALSE(target->hasArchive()) << c.what;
    }
    EXPECT_EQ(target->loadArchive(nullptr), kErrNoObject);
}

TEST(StackArchive, CopiesAreDeepAndIndependent)
{
    ZNRef<PCStackCtrlr> original = editedStack();
    ZNCoreStackCtrlr *copyPtr = nullptr;
    ASSERT_EQ(original->createCopy(&copyPtr), 0);
    ZNRef<PCStackCtrlr> copy(dynamic_cast<PCStackCtrlr *>(copyPtr));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(CFEqual(archiveOf(copy.get()).get(), archiveOf(original.get()).get()));

    ZNCoreStackBundle *copyBW = copy->effectsGroup()->bundleAtIndex(0);
    ZNCoreStackBundle *origBW = original->effectsGroup()->bundleAtIndex(0);
    ASSERT_NE(copyBW, origBW);
    EXPECT_EQ(copy->targetBundle(), copyBW);
    ASSERT_TRUE(copyBW->maskGroup());
    EXPECT_NE(copyBW->maskGroup(), origBW->maskGroup());

    ZNCFRef<CFDataRef> frozen = archiveOf(copy.get());
    original->denoiseAIBundle()->denoiseItem()->setParamFloat(K("LumaAmount"), 0.1f);
    original->removeBundle(original->effectsGroup(), origBW);
    EXPECT_TRUE(CFEqual(archiveOf(copy.get()).get(), frozen.get()));
    EXPECT_EQ(copy->denoiseAIBundle()->denoiseItem()->paramFloat(K("LumaAmount")), 0.75f);
}

TEST(StackArchive, TwoLayerDocumentWritesReloadsAndComparesUnchanged)
{
    ZNRef<PCStackDocCtrlr> doc(new PCStackDocCtrlr);
    for (const QString &name : {QStringLiteral("Background"), QStringLiteral("Layer 1")}) {
        ZNCoreStackLayer *layer = nullptr;
        ASSERT_EQ(doc->createLayer(name, &layer), 0);
        ASSERT_EQ(doc->insertLayer(layer, -1), 0);
        layer->Release();
    }
    doc->setTargetLayer(1);
    PCStackCtrlr *top = doc->targetStackCtrlr();
    ASSERT_TRUE(top);
    top->denoiseAIBundle()->denoiseItem()->setParamInt(K("DenoiseModelID"), 3);
    top->setNodeEnabled(top->denoiseAIBundle(), true);
    top->lensCorrectionBundle()->stackItemWithClassID(S(PCModel::kItemLensCorrection))
        ->setParamCFString(K("LensProfile"), QStringLiteral("Prime 50"));

    CFDataRef written = nullptr, compared = nullptr;
    ASSERT_EQ(doc->createArchive(written), 0);
    ASSERT_EQ(doc->createArchiveForComparison(compared), 0);
    ZNCFRef<CFDataRef> archive(written), comparison(compared);

    ZNRef<PCStackDocCtrlr> reloaded(new PCStackDocCtrlr);
    ASSERT_EQ(reloaded->loadArchive(archive.get()), 0);
    EXPECT_EQ(reloaded->numLayers(), 2);
    EXPECT_EQ(reloaded->targetLayerIndex(), 1);
    EXPECT_EQ(reloaded->layerAtIndex(0)->name(), QStringLiteral("Background"));
    ASSERT_EQ(reloaded->createArchiveForComparison(compared), 0);
    EXPECT_TRUE(CFEqual(ZNCFRef<CFDataRef>(compared).get(), comparison.get()));
    EXPECT_EQ(reloaded->requiredAssets(), QStringList({QStringLiteral("denoise-3"), QStringLiteral("lens:Prime 50")}));

    // A copy for saving is independent of later edits.
    PCStackDocCtrlr *copyPtr = nullptr;
    ASSERT_EQ(doc->createCopyPC(&copyPtr), 0);
    ZNRef<PCStackDocCtrlr> copy(copyPtr);
    top->denoiseAIBundle()->denoiseItem()->setParamInt(K("DenoiseModelID"), 8);
    doc->removeLayer(0);
    ASSERT_EQ(copy->createArchiveForComparison(compared), 0);
    EXPECT_TRUE(CFEqual(ZNCFRef<CFDataRef>(compared).get(), comparison.get()));

    // A bad document archive leaves the document as it was.
    EXPECT_EQ(reloaded->loadArchive(dataOf("not a document").get()), kErrMalformed);
    EXPECT_EQ(reloaded->loadArchive(archiveOf(top).get()), kErrMalformed);   // a stack, not a document
    EXPECT_EQ(reloaded->numLayers(), 2);
}
