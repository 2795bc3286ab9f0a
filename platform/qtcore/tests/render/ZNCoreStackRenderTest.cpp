// Render graphs of one layer's stack: which bundles they take for each
// image type and for "before", blending options, orientation, rectangles,
// errors, shared pixels of copies, and a worker rendering while the GUI
// thread edits the stack.

#include "ZNCoreStackRenderSupport.h"

#include "platform/corefoundation/CFData.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ZNCoreStack;

namespace {

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

class StackRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBase = loadPhoto16(QStringLiteral("photos/libvips_sample_16bit.tif"));
        if (!mBase)
            GTEST_SKIP() << "test photo missing";
        mStack = ZNRef<PCStackCtrlr>(new PCStackCtrlr);
        ZNRef<ZNCoreStackMips> mips(new ZNCoreStackMips(mBase.get()));
        mStack->setMips(mips.get());
    }

    ZNRef<ZNCoreImage> graph(const ZNCoreStackCreateImageParams &params, int *outResult = nullptr) const
    {
        ZNCoreImage *image = nullptr;
        const int result = mStack->createImage(params, &image);
        if (outResult)
            *outResult = result;
        return ZNRef<ZNCoreImage>(image);
    }
    ZNRef<ZNCoreImage> graph(const QString &imageType = QString()) const
    {
        ZNCoreStackCreateImageParams params(QStringLiteral("test"));
        params.setImageType(imageType);
        return graph(params);
    }

    ZNCoreStackItem *transformItem() const
    {
        return mStack->developGroup()->bundleWithClassID(s(PCModel::kBundleTransform))->stackItemWithClassID(
            s(PCModel::kItemTransform));
    }
    ZNCoreStackBundle *addBundle(ZNCoreStackGroup *group, const char *classID)
    {
        ZNCoreStackBundle *bundle = nullptr;
        EXPECT_EQ(mStack->createBundle(group->classID(), s(classID), &bundle), 0);
        EXPECT_EQ(mStack->insertBundle(group, bundle, -1), 0);
        bundle->Release();
        return bundle;
    }

    OwnedImage mBase;
    ZNRef<PCStackCtrlr> mStack;
};

TEST_F(StackRender, TheDefaultStackRendersTheBaseAtEveryScale)
{
    const OwnedImage pixels = renderPixels(graph().get());
    ASSERT_TRUE(pixels);
    EXPECT_EQ(ZNImageGetBounds(pixels.get()), ZNImageGetBounds(mBase.get()));
    EXPECT_LE(maxDifference(pixels.get(), mBase.get()), 1.0);
    EXPECT_EQ(mStack->origImageRectAt100(), ZNImageGetBounds(mBase.get()));
    EXPECT_EQ(mStack->filteredImageRectAt100(), ZNImageGetBounds(mBase.get()));

    ZNCoreStackCreateImageParams half(QStringLiteral("half"));
    half.setScaleFactor(0.25);
    half.setExtraScale(2);
    const ZNRef<ZNCoreImage> reduced = graph(half);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->extent(), ZNRectMake(0, 0, 145, 221));
    EXPECT_EQ(reduced->name(), QStringLiteral("half"));
}

TEST_F(StackRender, ImageTypesAndBeforeChooseTheBundles)
{
    const ScopedInvertRenderers renderers({s(PCModel::kItemRetouch), s(PCModel::kItemDenoiseAI)});
    transformItem()->setParamFloat(key("Rotate"), 10);
    addBundle(mStack->retouchGroup(true), PCModel::kBundleRetouch);
    ASSERT_EQ(mStack->setNodeEnabled(mStack->denoiseAIBundle(), true), 0);

    // The retouch inverts, the noise reduction inverts back; the transform
    // turns the photo.
    const OwnedImage inverted = invertedCopy(mBase.get());
    const OwnedImage withoutDenoise = [&] {
        ZNCoreStackCreateImageParams before(QStringLiteral("before"));
        before.setBefore(true);
        return renderPixels(graph(before).get());
    }();
    ASSERT_TRUE(withoutDenoise);
    const OwnedImage full = renderPixels(graph().get());
    ASSERT_TRUE(full);
    EXPECT_GT(maxDifference(full.get(), mBase.get()), 1000);   // turned
    EXPECT_GT(maxDifference(withoutDenoise.get(), full.get()), 1000);

    struct Case {
        const char *type;
        ZNImageRef expected;
    };
    const Case cases[] = {
        {"full_stack", full.get()},
        {"original_image", mBase.get()},
        {"original_image_with_heal", inverted.get()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const OwnedImage pixels = renderPixels(graph(s(c.type)).get());
        ASSERT_TRUE(pixels);
        EXPECT_LE(maxDifference(pixels.get(), c.expected), 1.0);
        ZNCoreImage *named = nullptr;
        ASSERT_EQ(mStack->createNamedImage(s(c.type), ZNCoreStackCreateImageParams(), &named), 0);
        const OwnedImage namedPixels = renderPixels(named);
        named->Release();
        EXPECT_LE(maxDifference(namedPixels.get(), c.expected), 1.0);
    }

    int result = 0;
    ZNCoreStackCreateImageParams chroma;
    chroma.setImageType(QStringLiteral("chroma_image"));
    EXPECT_FALSE(graph(chroma, &result));
    EXPECT_EQ(result, 1006);
    for (const char *name : {"chroma_image", "", "Original_Image"}) {
        ZNCoreImage *named = reinterpret_cast<ZNCoreImage *>(1);
        EXPECT_EQ(mStack->createNamedImage(s(name), ZNCoreStackCreateImageParams(), &named), 1016) << name;
        EXPECT_EQ(named, nullptr);
    }
}

TEST_F(StackRender, BlendingOptionsMixTheBundleWithItsInput)
{
    const ScopedInvertRenderers renderers({s(PCModel::kItemBlackAndWhite)});
    ZNCoreStackGroup *effects = mStack->effectsGroup();
    ZNCoreStackBundle *bundle = addBundle(effects, PCModel::kBundleBlackAndWhite);
    ZNCoreStackItem *blending = bundle->stackItemWithClassID(s(PCModel::kItemBlendingOptions));
    ASSERT_NE(blending, nullptr);

    const OwnedImage inverted = invertedCopy(mBase.get());
    // Half the photo over half its inverse is mid grey everywhere.
    const OwnedImage grey = makeImage16(290, 442, false, [](int, int, int) { return uint16_t(32768); });
    struct Case {
        const char *name;
        float opacity;
        std::function<void()> arrange;
        ZNImageRef expected;
    };
    const Case cases[] = {
        {"full opacity", 1, [] {}, inverted.get()},
        {"half opacity", 0.5f, [] {}, grey.get()},
        {"no opacity", 0, [] {}, mBase.get()},
        {"bundle disabled", 1, [&] { mStack->setNodeEnabled(bundle, false); }, mBase.get()},
        {"bundle hidden", 1, [&] { bundle->setVisible(false); }, mBase.get()},
        {"group disabled", 1, [&] { mStack->setNodeEnabled(effects, false); }, mBase.get()},
        {"temporary bundle", 1, [&] { bundle->setTemporary(true); }, mBase.get()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        blending->setParamFloat(key("BlendingOptionsOpacity"), c.opacity);
        c.arrange();
        const OwnedImage pixels = renderPixels(graph().get());
        ASSERT_TRUE(pixels);
        EXPECT_LE(maxDifference(pixels.get(), c.expected), 1.0);
        mStack->setNodeEnabled(bundle, true);
        mStack->setNodeEnabled(effects, true);
        bundle->setVisible(true);
        bundle->setTemporary(false);
    }
}

TEST_F(StackRender, OrientationTurnsThePhotoBeforeTheBundles)
{
    const ZNRect upright = ZNImageGetBounds(mBase.get());
    const ZNRect turned = ZNRectMake(0, 0, upright.height, upright.width);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        ASSERT_EQ(mStack->setOrientation(orientation), 0);
        EXPECT_EQ(mStack->origImageRectAt100(), orientation >= 5 ? turned : upright);
        EXPECT_EQ(mStack->filteredImageRectAt100(), orientation >= 5 ? turned : upright);
    }
    // 6 turns a quarter clockwise: the photo's lower left corner comes up
    // to the top left.
    ASSERT_EQ(mStack->setOrientation(6), 0);
    const OwnedImage pixels = renderPixels(graph(QStringLiteral("original_image")).get());
    ASSERT_TRUE(pixels);
    for (int p = 0; p < 3; ++p)
        EXPECT_NEAR(sampleAt(pixels.get(), 0, 0, p), sampleAt(mBase.get(), 0, upright.height - 1, p), 1.5 / 65535);

    EXPECT_EQ(mStack->setOrientation(0), 1006);
    EXPECT_EQ(mStack->setOrientation(9), 1006);
    EXPECT_EQ(mStack->orientation(), 6);
}

TEST_F(StackRender, TheCropShapesTheFilteredRectangle)
{
    ZNCoreStackBundle *crop = addBundle(mStack->transformGroup(), PCModel::kBundleCrop);
    ZNCoreStackItem *item = crop->stackItemWithClassID(s(PCModel::kItemCrop));
    item->setParamFloat(key("Right"), 0.5f);
    item->setParamFloat(key("Bottom"), 0.25f);
    EXPECT_EQ(mStack->filteredImageRectAt100(), ZNRectMake(0, 0, 145, 111));
    EXPECT_EQ(mStack->origImageRectAt100(), ZNImageGetBounds(mBase.get()));
}

TEST_F(StackRender, RendersNeverChangeTheModelAndCopiesShareThePixels)
{
    transformItem()->setParamFloat(key("Rotate"), -7);
    CFDataRef before = nullptr;
    ASSERT_EQ(mStack->createArchive(before), 0);
    const ZNCFRef<CFDataRef> archiveBefore(before);
    const quint64 changes = mStack->developGroup()->changeCount();

    const OwnedImage pixels = renderPixels(graph().get());
    ZNCoreImage *named = nullptr;
    ASSERT_EQ(mStack->createNamedImage(QStringLiteral("original_image"), ZNCoreStackCreateImageParams(), &named), 0);
    named->Release();
    mStack->filteredImageRectAt100();

    CFDataRef after = nullptr;
    ASSERT_EQ(mStack->createArchive(after), 0);
    const ZNCFRef<CFDataRef> archiveAfter(after);
    EXPECT_TRUE(CFEqual(archiveBefore.get(), archiveAfter.get()));
    EXPECT_EQ(mStack->developGroup()->changeCount(), changes);

    ZNCoreStackCtrlr *copied = nullptr;
    ASSERT_EQ(mStack->createCopy(&copied), 0);
    const ZNRef<ZNCoreStackCtrlr> copy(copied);
    EXPECT_EQ(copy->mips(), mStack->mips());
    EXPECT_TRUE(copy->hasPixels());
    ZNCoreImage *copyGraph = nullptr;
    ASSERT_EQ(copy->createImage(ZNCoreStackCreateImageParams(), &copyGraph), 0);
    const OwnedImage copyPixels = renderPixels(copyGraph);
    copyGraph->Release();
    EXPECT_EQ(maxDifference(copyPixels.get(), pixels.get()), 0);
}

TEST(StackRenderErrors, WithoutPixelsNothingRenders)
{
    const ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    EXPECT_FALSE(stack->hasPixels());
    ZNCoreImage *image = reinterpret_cast<ZNCoreImage *>(1);
    EXPECT_EQ(stack->createImage(ZNCoreStackCreateImageParams(), &image), 1005);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(stack->baseImageForMag(QString(), 1, &image), 1005);
    EXPECT_EQ(stack->createImage(ZNCoreStackCreateImageParams(), nullptr), 1026);
    EXPECT_EQ(stack->origImageRectAt100(), ZNRect());
    EXPECT_EQ(stack->filteredImageRectAt100(), ZNRect());

    const OwnedImage base = makePattern16(8, 8);
    ZNRef<ZNCoreStackMips> mips(new ZNCoreStackMips(base.get()));
    stack->setMips(mips.get());
    for (double mag : {0.0, -1.0, std::nan("")}) {
        EXPECT_EQ(stack->baseImageForMag(QString(), mag, &image), 1005) << mag;
        EXPECT_EQ(image, nullptr);
    }
    ASSERT_EQ(stack->baseImageForMag(QStringLiteral("id"), 0.5, &image), 0);
    EXPECT_EQ(image->extent(), ZNRectMake(0, 0, 4, 4));
    image->Release();
}

TEST_F(StackRender, AWorkerRendersWhileTheGUIThreadEditsTheStack)
{
    ZNCoreStackCreateImageParams params(QStringLiteral("worker"));
    params.setRenderID(QStringLiteral("worker"));
    params.setScaleFactor(0.5);
    transformItem()->setParamFloat(key("Rotate"), 5);
    const ZNRef<ZNCoreImage> built = graph(params);
    ASSERT_TRUE(built);
    const OwnedImage expected = renderPixels(built.get(), 2);
    ASSERT_TRUE(expected);

    std::atomic<bool> stop{false};
    std::atomic<int> renders{0};
    std::atomic<double> worst{0};
    std::thread worker([&] {
        while (!stop) {
            // Previews through the cache and full renders around it.
            ZNImageRef pixels = nullptr;
            const int mode = renders % 2 ? 1 : 2;
            if (ZNCorePixelCreator::sharedInstance()->createRenderedImageSync(built.get(), mode, 2, nullptr, nullptr,
                                                                              &pixels) == 0) {
                worst = std::max(worst.load(), maxDifference(pixels, expected.get()));
                ZNImageRelease(pixels);
            } else {
                worst = 1e9;
            }
            ++renders;
        }
    });
    ZNCoreStackBundle *transform = mStack->developGroup()->bundleWithClassID(s(PCModel::kBundleTransform));
    for (int i = 0; i < 40 || renders < 3; ++i) {
        transformItem()->setParamFloat(key("Rotate"), float(i % 20) - 10);
        transform->noteChanged();
        mStack->setNodeEnabled(transform, i % 3 != 0);
        ZNCoreStackBundle *effect = addBundle(mStack->effectsGroup(), PCModel::kBundleVignette);
        const ZNRef<ZNCoreImage> fresh = graph(params);
        ASSERT_TRUE(fresh);
        if (i % 8 == 0)
            renderPixels(fresh.get(), 1);
        mStack->removeBundle(mStack->effectsGroup(), effect);
    }
    stop = true;
    worker.join();
    EXPECT_GE(renders.load(), 3);
    EXPECT_EQ(worst.load(), 0);
}

} // namespace
