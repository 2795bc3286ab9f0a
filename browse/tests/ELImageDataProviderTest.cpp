#include "browse/views/ELImageDataProvider.h"

#include "platform/core/ZNImage.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"

#include <gtest/gtest.h>

namespace {

struct Provider
{
    ELImageDataProvider *p = new ELImageDataProvider;
    ~Provider() { p->Release(); }
};

// An 8-bit RGB image of the size, filled with one value.
ZNImageRef makeImage(int width, int height, double value = 0.5)
{
    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(ZNRect{0, 0, width, height}, 8, 3, 2, &image) != 0)
        return nullptr;
    ZNImageFill(image, value);
    return image;
}

ZNRect extentAt(ELImageDataProvider *provider, double scale, int *result)
{
    ZNCoreStackCreateImageParams params(QStringLiteral("test"));
    params.setRenderID(QStringLiteral("view"));
    params.setScaleFactor(scale);
    ZNCoreImage *image = nullptr;
    *result = provider->createImage(params, &image);
    if (!image)
        return ZNRect{};
    const ZNRect extent = image->extent();
    image->Release();
    return extent;
}

TEST(ImageDataProvider, WithoutImageAsksForNothing)
{
    Provider provider;
    EXPECT_FALSE(provider.p->imageLoaded());
    int result = 0;
    extentAt(provider.p, 1.0, &result);
    EXPECT_EQ(result, 1005);
    EXPECT_EQ(provider.p->rotate(1, 6, ZNSize{10, 20}), 1005);
}

TEST(ImageDataProvider, PreviewIsShownAtThePhotosSize)
{
    // An 800-pixel preview of a 4000 x 3000 photo: the view asks in the
    // photo's coordinates and gets the photo's extent at its scale.
    Provider provider;
    ZNImageRef image = makeImage(800, 600);
    ASSERT_EQ(provider.p->setImage(image), 0);
    ZNImageRelease(image);
    provider.p->setImageRect(ZNRect{0, 0, 4000, 3000});
    ASSERT_TRUE(provider.p->imageLoaded());

    const struct { double scale; int width; int height; } cases[] = {
        {0.2, 800, 600},
        {0.1, 400, 300},
        {0.05, 200, 150},
    };
    for (const auto &c : cases) {
        int result = -1;
        const ZNRect extent = extentAt(provider.p, c.scale, &result);
        EXPECT_EQ(result, 0) << c.scale;
        EXPECT_EQ(extent.width, c.width) << c.scale;
        EXPECT_EQ(extent.height, c.height) << c.scale;
    }
}

TEST(ImageDataProvider, ImageRectFollowsThePicturesAspect)
{
    const struct { int imageW, imageH; ZNRect rect; ZNRect stored; } cases[] = {
        {300, 200, ZNRect{0, 0, 3000, 2000}, ZNRect{0, 0, 3000, 2000}},   // agree
        {300, 200, ZNRect{0, 0, 2000, 3000}, ZNRect{0, 0, 3000, 2000}},   // portrait rect, landscape image
        {200, 300, ZNRect{0, 0, 3000, 2000}, ZNRect{0, 0, 2000, 3000}},
        {300, 200, ZNRect{0, 0, 2500, 2500}, ZNRect{0, 0, 2500, 2500}},   // a square agrees
        {200, 200, ZNRect{0, 0, 2000, 3000}, ZNRect{0, 0, 2000, 3000}},
    };
    for (const auto &c : cases) {
        Provider provider;
        ZNImageRef image = makeImage(c.imageW, c.imageH);
        ASSERT_EQ(provider.p->setImage(image), 0);
        ZNImageRelease(image);
        provider.p->setImageRect(c.rect);
        EXPECT_EQ(provider.p->imageRect().width, c.stored.width) << c.imageW << "x" << c.imageH;
        EXPECT_EQ(provider.p->imageRect().height, c.stored.height) << c.imageW << "x" << c.imageH;
    }
}

TEST(ImageDataProvider, RotateTurnsPixelsAndRect)
{
    Provider provider;
    ZNImageRef image = makeImage(40, 20);
    ASSERT_EQ(provider.p->setImage(image), 0);
    ZNImageRelease(image);
    provider.p->setImageRect(ZNRect{0, 0, 400, 200});
    ASSERT_EQ(provider.p->rotate(kZNMetaDataOrientationNormal, kZNMetaDataOrientationRotate90CW, ZNSize{200, 400}), 0);
    EXPECT_EQ(ZNImageGetBounds(provider.p->pixels()).width, 20);
    EXPECT_EQ(ZNImageGetBounds(provider.p->pixels()).height, 40);
    EXPECT_EQ(provider.p->imageRect().width, 200);
    EXPECT_EQ(provider.p->imageRect().height, 400);
}

TEST(ImageDataProvider, PlaceholderAndClearing)
{
    Provider provider;
    ASSERT_EQ(provider.p->setPlaceholderImage(), 0);
    ASSERT_TRUE(provider.p->imageLoaded());
    EXPECT_EQ(ZNImageGetBounds(provider.p->pixels()).width, 1);
    EXPECT_EQ(provider.p->setImage(nullptr), 0);
    EXPECT_FALSE(provider.p->imageLoaded());
}

} // namespace
