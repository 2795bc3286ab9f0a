// The document as a view's data provider: its layers' pixels, the
// composite of its visible layers, the rectangles, and what copies and
// archives keep of pixels and layer appearance.

#include "ZNCoreStackRenderSupport.h"

#include "platform/corefoundation/CFData.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"

#include <gtest/gtest.h>

namespace {

ZNRef<ZNCoreImage> composite(ZNCoreViewDataProvider *provider, int *outResult = nullptr,
                             const QString &imageType = QString())
{
    ZNCoreStackCreateImageParams params(QStringLiteral("composite"));
    params.setImageType(imageType);
    ZNCoreImage *image = nullptr;
    const int result = provider->createImage(params, &image);
    if (outResult)
        *outResult = result;
    return ZNRef<ZNCoreImage>(image);
}

OwnedImage constant16(int width, int height, uint16_t value)
{
    return makeImage16(width, height, false, [value](int, int, int) { return value; });
}

TEST(StackDocRender, APhotoDocumentShowsItsPixels)
{
    const OwnedImage photo = loadPhoto16(QStringLiteral("photos/libvips_sample_16bit.tif"));
    if (!photo)
        GTEST_SKIP() << "test photo missing";
    const ZNRef<PCStackDocCtrlr> doc(new PCStackDocCtrlr);
    doc->setDocPath(QStringLiteral("/photos/man.tif"));
    ZNCoreViewDataProvider *provider = doc.get();
    EXPECT_FALSE(provider->imageLoaded());
    int result = 0;
    EXPECT_FALSE(composite(provider, &result));
    EXPECT_EQ(result, 1005);
    EXPECT_EQ(provider->origImageRectAt100(), ZNRect());

    // Appending the first layer names it after the file.
    ASSERT_EQ(doc->setLayerPixels(0, photo.get(), 8), 0);
    ASSERT_EQ(doc->numLayers(), 1);
    EXPECT_EQ(doc->layerAtIndex(0)->name(), QStringLiteral("man.tif"));
    EXPECT_TRUE(provider->imageLoaded());
    const ZNRect turned = ZNRectMake(0, 0, 442, 290);
    EXPECT_EQ(provider->origImageRectAt100(), turned);
    EXPECT_EQ(provider->filteredImageRectAt100(), turned);
    EXPECT_EQ(doc->canvasRect100(), turned);

    ASSERT_EQ(doc->setLayerPixels(0, photo.get(), 1), 0);
    EXPECT_EQ(doc->numLayers(), 1);
    const OwnedImage pixels = renderPixels(composite(provider).get());
    ASSERT_TRUE(pixels);
    EXPECT_LE(maxDifference(pixels.get(), photo.get()), 1.0);

    // One layer at full opacity is its stack's own graph.
    ZNCoreImage *layerGraph = nullptr;
    ASSERT_EQ(doc->docStackCtrlr()->createImage(ZNCoreStackCreateImageParams(), &layerGraph), 0);
    EXPECT_EQ(composite(provider)->hash(), layerGraph->hash());
    layerGraph->Release();

    EXPECT_FALSE(composite(provider, &result, QStringLiteral("chroma_image")));
    EXPECT_EQ(result, 1006);
    provider->invalidateCache();

    // The provider's face counts the same references.
    const int count = doc->GetRefCount();
    provider->AddRef();
    EXPECT_EQ(doc->GetRefCount(), count + 1);
    provider->Release();
    EXPECT_EQ(doc->GetRefCount(), count);
}

TEST(StackDocRender, SetLayerPixelsChecksItsArguments)
{
    const ZNRef<PCStackDocCtrlr> doc(new PCStackDocCtrlr);
    const OwnedImage rgb = makePattern16(6, 4);
    ZNImageRef grey = nullptr;
    ZNImageCreateWithParams2(ZNRectMake(0, 0, 6, 4), 16, 1, kZNImageModelGray, &grey);
    const OwnedImage greyImage(grey);
    ZNImageRef eight = nullptr;
    ZNImageConvertToDepth(rgb.get(), 8, &eight);
    const OwnedImage eightBit(eight);

    struct Case {
        const char *name;
        int index;
        ZNImageRef pixels;
        int orientation;
        int expected;
    };
    const Case cases[] = {
        {"null pixels", 0, nullptr, 1, 1026},
        {"index past the end", 1, rgb.get(), 1, 1006},
        {"negative index", -1, rgb.get(), 1, 1006},
        {"orientation 0", 0, rgb.get(), 0, 1006},
        {"orientation 9", 0, rgb.get(), 9, 1006},
        {"grey pixels", 0, greyImage.get(), 1, 1025},
        {"8-bit pixels are widened", 0, eightBit.get(), 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(doc->setLayerPixels(c.index, c.pixels, c.orientation), c.expected);
    }
    ASSERT_EQ(doc->numLayers(), 1);
    ZNImageRef base = doc->docStackCtrlr()->mips()->baseImage();
    EXPECT_EQ(ZNImageGetDepth(base), 16);
    EXPECT_LE(maxDifference(base, eightBit.get()), 0.5);
}

class TwoLayers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBelow = makePattern16(32, 24);
        mAbove = constant16(32, 24, 65535);
        mDoc = ZNRef<PCStackDocCtrlr>(new PCStackDocCtrlr);
        ASSERT_EQ(mDoc->setLayerPixels(0, mBelow.get(), 1), 0);
        ASSERT_EQ(mDoc->setLayerPixels(1, mAbove.get(), 1), 0);
        ASSERT_EQ(mDoc->numLayers(), 2);
    }
    ZNCoreStackLayer *layer(int index) const { return mDoc->layerAtIndex(index); }

    OwnedImage mBelow;
    OwnedImage mAbove;
    ZNRef<PCStackDocCtrlr> mDoc;
};

TEST_F(TwoLayers, TheCompositeBlendsTheVisibleLayersBottomToTop)
{
    layer(0)->setOpacity(0.5);
    layer(1)->setOpacity(0.5);
    const OwnedImage pixels = renderPixels(composite(mDoc.get()).get());
    ASSERT_TRUE(pixels);
    // The lower layer at half opacity over nothing, the white layer at half
    // opacity over that: alpha 0.75, colour (0.5 white + 0.25 below) / 0.75.
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{13, 7}, std::pair{31, 23}}) {
        EXPECT_NEAR(sampleAt(pixels.get(), x, y, 3), 0.75, 1e-4);
        for (int p = 0; p < 3; ++p) {
            const double below = sampleAt(mBelow.get(), x, y, p);
            EXPECT_NEAR(sampleAt(pixels.get(), x, y, p), (0.5 + 0.25 * below) / 0.75, 2e-4) << x << "," << y;
        }
    }

    // Hidden layers are left out, unless asked for by index.
    layer(1)->setVisible(false);
    const OwnedImage lowerOnly = renderPixels(composite(mDoc.get()).get());
    EXPECT_NEAR(sampleAt(lowerOnly.get(), 5, 5, 3), 0.5, 1e-4);
    ZNCoreImage *both = nullptr;
    ASSERT_EQ(mDoc->createImageForLayers(ZNCoreStackCreateImageParams(), {1, 0}, &both), 0);
    const OwnedImage bothPixels = renderPixels(both);
    both->Release();
    EXPECT_NEAR(sampleAt(bothPixels.get(), 5, 5, 3), 0.75, 1e-4);
    EXPECT_EQ(mDoc->createImageForLayers(ZNCoreStackCreateImageParams(), {0, 2}, &both), 1006);

    // A layer at opacity 0 shows nothing; when none shows there is no image.
    layer(1)->setVisible(true);
    layer(1)->setOpacity(0);
    layer(0)->setOpacity(1);
    EXPECT_LE(maxDifference(renderPixels(composite(mDoc.get()).get()).get(), mBelow.get()), 1.0);
    layer(0)->setVisible(false);
    int result = 0;
    EXPECT_FALSE(composite(mDoc.get(), &result));
    EXPECT_EQ(result, 1005);
}

TEST_F(TwoLayers, CopiesAndArchivesKeepPixelsAndLayerAppearance)
{
    layer(0)->setOpacity(0.25);
    layer(1)->setVisible(false);
    layer(1)->setBlendMode(3);

    PCStackDocCtrlr *copied = nullptr;
    ASSERT_EQ(mDoc->createCopyPC(&copied), 0);
    const ZNRef<PCStackDocCtrlr> copy(copied);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(copy->layerAtIndex(i)->stackCtrlr()->mips(), layer(i)->stackCtrlr()->mips());
        EXPECT_EQ(copy->layerAtIndex(i)->opacity(), layer(i)->opacity());
        EXPECT_EQ(copy->layerAtIndex(i)->visible(), layer(i)->visible());
        EXPECT_EQ(copy->layerAtIndex(i)->blendMode(), layer(i)->blendMode());
    }
    EXPECT_EQ(composite(copy.get())->hash(), composite(mDoc.get())->hash());

    // An archive carries the appearance; loading one over a document keeps
    // the document's pixels.
    CFDataRef data = nullptr;
    ASSERT_EQ(mDoc->createArchive(data), 0);
    const ZNCFRef<CFDataRef> archive(data);
    layer(0)->setOpacity(1);
    layer(1)->setVisible(true);
    layer(1)->setBlendMode(0);
    ASSERT_EQ(mDoc->loadArchive(archive.get()), 0);
    EXPECT_EQ(layer(0)->opacity(), 0.25);
    EXPECT_FALSE(layer(1)->visible());
    EXPECT_EQ(layer(1)->blendMode(), 3);
    EXPECT_TRUE(mDoc->imageLoaded());
    EXPECT_EQ(layer(1)->stackCtrlr()->mips(), copy->layerAtIndex(1)->stackCtrlr()->mips());

    // An opacity outside 0..1 in an archive is refused as a whole.
    const QByteArray text = QByteArray(reinterpret_cast<const char *>(CFDataGetBytePtr(archive.get())),
                                       int(CFDataGetLength(archive.get())))
                                .replace("<real>0.25</real>", "<real>7.5</real>");
    ASSERT_NE(text.indexOf("7.5"), -1);
    const ZNCFRef<CFDataRef> bad(
        CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.constData()), CFIndex(text.size())));
    EXPECT_EQ(mDoc->loadArchive(bad.get()), 1005);
    EXPECT_EQ(layer(0)->opacity(), 0.25);
}

} // namespace
