// A photo document becomes a stack document: its pixels in the 16-bit
// working space (grey spread to RGB, colours kept), its orientation in the
// stack, and colour models the stack cannot edit refused.

#include "ZNCorePixelTestSupport.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *what;
    int model;
    int planes;
    int transparency;
    int expected;
};

OwnedImage filled(int model, int planes, int transparency, double value)
{
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(ZNRectMake(5, 7, 9, 4), 8, planes, model, transparency, 0, &image);
    ZNImageFill(image, value);
    return OwnedImage(image);
}

} // namespace

TEST(ZNCoreStackDocBuilder, BasePixelsAreSixteenBitWorkingSpaceRGB)
{
    const Case cases[] = {
        {"RGB", kZNImageModelRGB, 3, 0, 0},
        {"RGB with transparency", kZNImageModelRGB, 4, 1, 0},
        {"grey", kZNImageModelGray, 1, 0, 0},
        {"grey with transparency", kZNImageModelGray, 2, 1, 0},
        {"CMYK", kZNImageModelCMYK, 4, 0, 1025},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OwnedImage image = filled(c.model, c.planes, c.transparency, 0.5);
        ZNImageRef base = nullptr;
        ASSERT_EQ(ZNCoreStackDocBuilder::createBasePixels(image.get(), nullptr, 1, &base), c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(base, nullptr);
            continue;
        }
        const OwnedImage owned(base);
        EXPECT_EQ(ZNImageGetDepth(base), 16);
        EXPECT_EQ(ZNImageGetColorSpaceType(base), kZNImageModelRGB);
        EXPECT_EQ(ZNImageGetNumPlanes(base), c.transparency ? 4 : 3);
        EXPECT_EQ(ZNImageGetBounds(base), ZNRectMake(0, 0, 9, 4)) << "the origin moves to zero";
        // A neutral grey stays neutral in any RGB working space.
        EXPECT_NEAR(sampleAt(base, 3, 2, 0), sampleAt(base, 3, 2, 1), 1.0 / 4096);
        EXPECT_NEAR(sampleAt(base, 3, 2, 1), sampleAt(base, 3, 2, 2), 1.0 / 4096);
    }
    ZNImageRef none = nullptr;
    EXPECT_EQ(ZNCoreStackDocBuilder::createBasePixels(nullptr, nullptr, 1, &none), 1005);
    EXPECT_EQ(ZNCoreStackDocBuilder::createBasePixels(nullptr, nullptr, 1, nullptr), 1026);
}

TEST(ZNCoreStackDocBuilder, ColoursComeBackFromTheWorkingSpace)
{
    // A saturated sRGB red, into the working space and back: the same red.
    ZNImageRef red = nullptr;
    ZNImageCreateWithParams2(ZNRectMake(0, 0, 2, 2), 8, 3, kZNImageModelRGB, &red);
    const OwnedImage owned(red);
    ZNImageFillColor(red, ZNColor(1, 0.1f, 0.05f), 0, 2);
    ZNImageRef base = nullptr;
    ASSERT_EQ(ZNCoreStackDocBuilder::createBasePixels(red, nullptr, 1, &base), 0);
    const OwnedImage ownedBase(base);
    EXPECT_LT(sampleAt(base, 0, 0, 0) - sampleAt(base, 0, 0, 1), 0.9) << "not left as sRGB numbers";

    ZNColorProfileRef working = ZNColorProfileCreateStandard(kZNColorProfileStandardProPhoto22);
    ZNColorProfileRef srgb = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    ASSERT_EQ(ZNColorProfileConvertProfile(working, srgb, base, base, ZNImageGetBounds(base),
                                           kZNColorProfileIntentRelative),
              0);
    ZNColorProfileRelease(working);
    ZNColorProfileRelease(srgb);
    EXPECT_NEAR(sampleAt(base, 1, 1, 0), 1.0, 1.0 / 255);
    EXPECT_NEAR(sampleAt(base, 1, 1, 1), 0.1, 1.0 / 255);
    EXPECT_NEAR(sampleAt(base, 1, 1, 2), 0.05, 1.0 / 255);
}

TEST(ZNCoreStackDocBuilder, PhotosOpenUprightAsOneLayerDocuments)
{
    const QString turned = QStringLiteral(HD_TESTDATA_DIR "/photos/canon_powershot_sx60hs_iso800_night_orient6.jpg");
    if (!QFileInfo::exists(turned))
        GTEST_SKIP() << "no sample photos";
    ZNCoreStackDocCtrlr *doc = nullptr;
    ASSERT_EQ(ZNCoreStackDocBuilder::makeDocCtrlrFromPath(turned, ZNCoreStackBuilderParams(), nullptr, &doc), 0);
    const ZNRef<ZNCoreStackDocCtrlr> owned(doc);
    ASSERT_EQ(doc->numLayers(), 1);
    EXPECT_TRUE(doc->imageLoaded());
    EXPECT_EQ(doc->docPath(), turned);
    ZNCoreStackCtrlr *stack = doc->layerAtIndex(0)->stackCtrlr();
    ASSERT_NE(stack->mips(), nullptr);
    const ZNRect stored = stack->mips()->baseRect();
    EXPECT_GT(stored.width, stored.height) << "the file stores the picture on its side";
    const ZNRect upright = doc->origImageRectAt100();
    EXPECT_EQ(upright.width, stored.height);
    EXPECT_EQ(upright.height, stored.width);

    ZNCoreStackDocCtrlr *missing = nullptr;
    EXPECT_EQ(ZNCoreStackDocBuilder::makeDocCtrlrFromPath(QStringLiteral("/nonexistent/photo.jpg"),
                                                          ZNCoreStackBuilderParams(), nullptr, &missing),
              1059);
    EXPECT_EQ(missing, nullptr);
}
