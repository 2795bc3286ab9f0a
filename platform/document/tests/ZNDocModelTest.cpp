#include "platform/document/ZNDoc.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct ImageReleaser {
    void operator()(ZNImage *image) const { ZNImageRelease(image); }
};
struct DocReleaser {
    void operator()(ZNDoc *doc) const { ZNDocRelease(doc); }
};
struct CFReleaser {
    void operator()(const void *value) const { CFRelease(value); }
};
using ImagePtr = std::unique_ptr<ZNImage, ImageReleaser>;
using DocPtr = std::unique_ptr<ZNDoc, DocReleaser>;
using StringPtr = std::unique_ptr<const __CFString, CFReleaser>;

ImagePtr makeImage(const ZNRect &bounds, int depth = 8, int planes = 3, int transparency = 0)
{
    const int model = planes >= 3 ? kZNImageModelRGB : kZNImageModelGray;
    ZNImageRef image = nullptr;
    EXPECT_EQ(ZNImageCreateWithParams2(bounds, depth, planes, model, transparency, 0, &image), 0);
    if (image)
        ZNImageFill(image, 0.0);
    return ImagePtr(image);
}

StringPtr cfString(const char *text)
{
    return StringPtr(CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8));
}

DocPtr makeDoc(const ZNRect &bounds, int depth = 8, int planes = 4)
{
    return DocPtr(ZNDocCreateWithParams(bounds, kZNImageModelRGB, depth, planes, kZNDocDensityUnitInch, 300.0, 300.0));
}

// Names of the document's layers, bottom first.
QStringList layerNames(ZNDocRef doc)
{
    QStringList names;
    for (CFIndex i = 0; i < ZNDocGetLayerCount(doc); ++i)
        names << ZNCFStringToQString(ZNLayerGetName(ZNDocGetLayerAtIndex(doc, i)));
    return names;
}

uint8_t sampleAt(ZNImageRef image, int32_t x, int32_t y)
{
    uint8_t value = 0;
    EXPECT_EQ(ZNImageRead2(image, ZNRectMake(x, y, 1, 1), 0, 0, &value, -1, 0), 0) << x << "," << y;
    return value;
}

void markPixel(ZNImageRef image, int32_t x, int32_t y)
{
    const uint8_t value = 200;
    ASSERT_EQ(ZNImageWrite2(image, ZNRectMake(x, y, 1, 1), 0, 0, &value, -1, 0), 0);
}

ZNLayerRef addNamedLayer(ZNDocRef doc, const char *name, CFIndex index)
{
    return ZNDocAddLayerParams(doc, cfString(name).get(), ZNDocGetBounds(doc), 1, 0, 0, index);
}

// --- Layers ---------------------------------------------------------------

TEST(ZNDocLayers, AppendAndInsertKeepBottomFirstOrder)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 8, 8));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(addNamedLayer(doc.get(), "bottom", -1));
    ASSERT_TRUE(addNamedLayer(doc.get(), "top", -1));
    ASSERT_TRUE(addNamedLayer(doc.get(), "below all", 0));
    ASSERT_TRUE(addNamedLayer(doc.get(), "middle", 2));
    EXPECT_EQ(layerNames(doc.get()), (QStringList{"below all", "bottom", "middle", "top"}));

    // Inserting at the count is appending; one past it is refused.
    ASSERT_TRUE(addNamedLayer(doc.get(), "new top", 4));
    EXPECT_FALSE(addNamedLayer(doc.get(), "too far", 6));
    EXPECT_EQ(layerNames(doc.get()).last(), "new top");

    ZNLayerRef middle = ZNDocGetLayerAtIndex(doc.get(), 2);
    EXPECT_EQ(ZNDocGetIndexOfLayer(doc.get(), middle), 2);
    EXPECT_EQ(ZNDocGetLayerWithID(doc.get(), ZNLayerGetID(middle)), middle);
    CFArrayRef layers = ZNDocGetLayers(doc.get());
    ASSERT_EQ(CFArrayGetCount(layers), 5);
    EXPECT_EQ(CFArrayGetValueAtIndex(layers, 2), middle);

    EXPECT_EQ(ZNDocRemoveLayerAtIndex(doc.get(), 0), 0);
    EXPECT_EQ(ZNDocRemoveLayerAtIndex(doc.get(), 3), 0);
    EXPECT_EQ(layerNames(doc.get()), (QStringList{"bottom", "middle", "top"}));
    EXPECT_EQ(ZNDocRemoveLayerAtIndex(doc.get(), 3), 1016);
    EXPECT_EQ(ZNDocRemoveLayerAtIndex(doc.get(), -1), 1016);
    EXPECT_EQ(ZNDocGetLayerAtIndex(doc.get(), 3), nullptr);
}

TEST(ZNDocLayers, LayersTakeTheDocumentFormatAndMakeTheirPixels)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 6, 4), 16);
    ZNLayerRef layer = ZNDocAddLayerParams(doc.get(), nullptr, ZNRectMake(1, 1, 3, 2), 0, 1, 0, -1);
    ASSERT_TRUE(layer);
    EXPECT_EQ(ZNCFStringToQString(ZNLayerGetName(layer)), "");
    EXPECT_TRUE(ZNLayerGetVisible(layer));
    EXPECT_EQ(ZNLayerGetBackground(layer), 0);
    EXPECT_EQ(ZNLayerGetBackground(ZNDocAddLayerParams(doc.get(), nullptr, ZNRectMake(0, 0, 6, 4), 1, 0, 0, 0)), 1);
    EXPECT_EQ(ZNLayerGetBlend(layer), kZNLayerBlendNormal);
    EXPECT_EQ(ZNLayerGetOpacity(layer), 255);

    ASSERT_EQ(ZNLayerCreateImage(layer), 0);
    ZNImageRef image = ZNLayerGetImage(layer);
    EXPECT_EQ(ZNImageGetBounds(image), ZNRectMake(1, 1, 3, 2));
    EXPECT_EQ(ZNImageGetDepth(image), 16);
    EXPECT_EQ(ZNImageGetNumPlanes(image), 4);
    EXPECT_TRUE(ZNImageGetTransparency(image));

    ASSERT_EQ(ZNLayerCreateLayerMask(layer), 0);
    ZNMaskRef mask = ZNLayerGetLayerMask(layer);
    EXPECT_TRUE(ZNMaskGetEnabled(mask));
    EXPECT_EQ(ZNMaskGetBounds(mask), ZNRectMake(1, 1, 3, 2));
    EXPECT_EQ(ZNImageGetNumPlanes(ZNMaskGetImage(mask)), 1);
}

TEST(ZNDocLayers, OneTargetLayerAtATime)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 4, 4));
    ZNLayerRef first = addNamedLayer(doc.get(), "first", -1);
    ZNLayerRef second = addNamedLayer(doc.get(), "second", -1);
    EXPECT_EQ(ZNDocGetTargetLayer(doc.get()), nullptr);
    ASSERT_EQ(ZNDocSetTargetLayer(doc.get(), first), 0);
    ASSERT_EQ(ZNDocSetTargetLayer(doc.get(), second), 0);
    EXPECT_EQ(ZNDocGetTargetLayer(doc.get()), second);
    EXPECT_EQ(ZNLayerGetTarget(first), 0);

    ZNLayerRef stranger = ZNLayerCreate();
    EXPECT_EQ(ZNDocSetTargetLayer(doc.get(), stranger), 1016);
    EXPECT_EQ(ZNDocGetTargetLayer(doc.get()), second);
    ZNLayerRelease(stranger);
}

TEST(ZNDocLayers, SmartItemsAreKeptAsData)
{
    ZNLayerRef layer = ZNLayerCreate();
    const uint8_t bytes[] = {1, 2, 3};
    std::unique_ptr<const __CFData, CFReleaser> data(CFDataCreate(kCFAllocatorDefault, bytes, 3));
    const void *values[] = {data.get()};
    std::unique_ptr<const __CFArray, CFReleaser> items(
        CFArrayCreate(kCFAllocatorDefault, values, 1, &kCFTypeArrayCallBacks));
    ASSERT_EQ(ZNLayerSetSmartItems(layer, items.get()), 0);
    items.reset();
    CFArrayRef kept = ZNLayerGetSmartItems(layer);
    ASSERT_EQ(CFArrayGetCount(kept), 1);
    EXPECT_TRUE(CFEqual(ZNLayerSmartItemGetData(CFArrayGetValueAtIndex(kept, 0)), data.get()));

    StringPtr notData = cfString("x");
    const void *wrong[] = {notData.get()};
    std::unique_ptr<const __CFArray, CFReleaser> bad(
        CFArrayCreate(kCFAllocatorDefault, wrong, 1, &kCFTypeArrayCallBacks));
    EXPECT_EQ(ZNLayerSetSmartItems(layer, bad.get()), 1005);
    EXPECT_EQ(ZNLayerGetSmartItems(layer), kept);
    ZNLayerRelease(layer);
}

// --- Reference counts ---------------------------------------------------------

TEST(ZNDocReferences, DocumentKeepsWhatItHoldsAlive)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 4, 4));
    {
        ZNLayerRef layer = ZNLayerCreateWithParams(cfString("held").get(), kZNImageModelRGB, 8,
                                                   ZNRectMake(0, 0, 4, 4), 0, 0);
        ASSERT_EQ(ZNDocAddLayer(doc.get(), layer, -1, 0), 0);
        EXPECT_EQ(ZNDocAddLayer(doc.get(), layer, -1, 0), 1005);  // already in it
        ImagePtr image = makeImage(ZNRectMake(0, 0, 4, 4));
        ZNLayerSetImage(layer, image.get());
        ZNLayerRelease(layer);

        ImagePtr composite = makeImage(ZNRectMake(0, 0, 4, 4));
        ZNDocSetCompositeImage(doc.get(), composite.get());
        ImagePtr preview = makeImage(ZNRectMake(0, 0, 2, 2));
        ZNDocAddPreview(doc.get(), preview.get());
        ZNColorProfileRef profile = ZNColorProfileCreate();
        ZNDocSetColorProfile(doc.get(), profile);
        ZNColorProfileRelease(profile);
        ZNMetaDataRef metaData = ZNMetaDataCreate();
        ZNDocSetMetaData(doc.get(), metaData);
        ZNMetaDataRelease(metaData);
    }
    // Only the document's references are left: all of it must still be there.
    ZNLayerRef layer = ZNDocGetLayerAtIndex(doc.get(), 0);
    EXPECT_EQ(ZNCFStringToQString(ZNLayerGetName(layer)), "held");
    EXPECT_EQ(ZNImageGetWidth(ZNLayerGetImage(layer)), 4);
    EXPECT_EQ(ZNImageGetWidth(ZNDocGetCompositeImage(doc.get())), 4);
    EXPECT_EQ(ZNImageGetWidth(ZNDocGetPreviewAtIndex(doc.get(), 0)), 2);
    EXPECT_NE(ZNDocGetColorProfile(doc.get()), nullptr);
    EXPECT_NE(ZNDocGetMetaData(doc.get()), nullptr);

    // A layer the caller retains outlives its removal and the document.
    ZNLayerRetain(layer);
    ASSERT_EQ(ZNDocRemoveLayerAtIndex(doc.get(), 0), 0);
    ZNDocRef extra = ZNDocRetain(doc.get());
    doc.reset();
    EXPECT_EQ(ZNImageGetWidth(ZNDocGetCompositeImage(extra)), 4);
    ZNDocRelease(extra);
    EXPECT_EQ(ZNCFStringToQString(ZNLayerGetName(layer)), "held");
    ZNLayerRelease(layer);
}

TEST(ZNDocReferences, CopyOwnsItsOwnPixels)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 4, 4));
    ZNLayerRef layer = addNamedLayer(doc.get(), "layer", -1);
    ASSERT_EQ(ZNLayerCreateImage(layer), 0);
    ASSERT_EQ(ZNLayerCreateLayerMask(layer), 0);
    ZNDocSetTargetLayer(doc.get(), layer);

    ZNDocRef copy = nullptr;
    ASSERT_EQ(ZNDocCreateCopy(doc.get(), &copy), 0);
    DocPtr owned(copy);
    ZNLayerRef copied = ZNDocGetLayerAtIndex(copy, 0);
    EXPECT_EQ(ZNDocGetTargetLayer(copy), copied);
    EXPECT_NE(ZNLayerGetImage(copied), ZNLayerGetImage(layer));
    markPixel(ZNLayerGetImage(copied), 0, 0);
    EXPECT_EQ(sampleAt(ZNLayerGetImage(layer), 0, 0), 0);
    EXPECT_NE(ZNMaskGetImage(ZNLayerGetLayerMask(copied)), ZNMaskGetImage(ZNLayerGetLayerMask(layer)));
}

// --- Best preview and size ---------------------------------------------------------

TEST(ZNDocImages, BestPreviewIsTheLargest)
{
    struct Case {
        const char *what;
        int compositeWidth;  // 0: none
        std::vector<int> previewWidths;
        int layerWidth;  // 0: no layer image
        int expectedWidth;  // 0: none
    };
    const Case cases[] = {
        {"nothing", 0, {}, 0, 0},
        {"composite only", 40, {}, 0, 40},
        {"a preview beats a smaller composite", 40, {20, 60, 30}, 0, 60},
        {"composite beats previews", 80, {20, 60}, 0, 80},
        {"first layer beats all", 40, {60}, 100, 100},
        {"first layer without a composite", 0, {10}, 30, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DocPtr doc = makeDoc(ZNRectMake(0, 0, 100, 10));
        std::vector<ImagePtr> keep;
        if (c.compositeWidth) {
            keep.push_back(makeImage(ZNRectMake(0, 0, c.compositeWidth, 10)));
            ZNDocSetCompositeImage(doc.get(), keep.back().get());
        }
        for (int width : c.previewWidths) {
            keep.push_back(makeImage(ZNRectMake(0, 0, width, 10)));
            ZNDocAddPreview(doc.get(), keep.back().get());
        }
        if (c.layerWidth) {
            keep.push_back(makeImage(ZNRectMake(0, 0, c.layerWidth, 10)));
            ZNLayerSetImage(addNamedLayer(doc.get(), "first", -1), keep.back().get());
            // A larger layer above the first does not count.
            ImagePtr upper = makeImage(ZNRectMake(0, 0, 200, 10));
            ZNLayerSetImage(addNamedLayer(doc.get(), "upper", -1), upper.get());
        }
        EXPECT_EQ(ZNImageGetWidth(ZNDocGetBestPreview(doc.get())), c.expectedWidth);
    }
}

TEST(ZNDocImages, UncompressedSizeCountsCompositeLayersAndMasks)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 10, 10), 16);
    EXPECT_EQ(ZNDocGetUncompressedSize(doc.get()), 0);

    ImagePtr composite = makeImage(ZNRectMake(0, 0, 10, 10), 8, 3);  // 300 bytes
    ZNDocSetCompositeImage(doc.get(), composite.get());
    ImagePtr preview = makeImage(ZNRectMake(0, 0, 5, 5));  // not counted
    ZNDocAddPreview(doc.get(), preview.get());
    ZNLayerRef layer = ZNDocAddLayerParams(doc.get(), nullptr, ZNRectMake(0, 0, 10, 5), 1, 1, 0, -1);
    ASSERT_EQ(ZNLayerCreateImage(layer), 0);  // 16-bit RGBA: 8 bytes a pixel, 400
    ASSERT_EQ(ZNLayerCreateLayerMask(layer), 0);  // 16-bit grey: 2 bytes a pixel, 100
    EXPECT_EQ(ZNDocGetUncompressedSize(doc.get()), 300 + 400 + 100);
}

// --- Rotation ---------------------------------------------------------------

TEST(ZNDocRotation, TurnsEveryPart)
{
    // A 4 x 2 document; the composite's top-left pixel and the layer's (and
    // mask's) top-left pixel at (1, 0) are marked.
    struct Case {
        int rotation;
        ZNRect bounds;
        ZNPoint compositeCorner;
        ZNRect layerBounds;
        ZNPoint layerCorner;
        int32_t previewWidth;
    };
    const Case cases[] = {
        {kZNDocRotate90CW, ZNRectMake(0, 0, 2, 4), ZNPointMake(1, 0), ZNRectMake(1, 1, 1, 2), ZNPointMake(1, 1), 1},
        {kZNDocRotate90CCW, ZNRectMake(0, 0, 2, 4), ZNPointMake(0, 3), ZNRectMake(0, 1, 1, 2), ZNPointMake(0, 2), 1},
        {kZNDocRotate180, ZNRectMake(0, 0, 4, 2), ZNPointMake(3, 1), ZNRectMake(1, 1, 2, 1), ZNPointMake(2, 1), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rotation);
        DocPtr doc = makeDoc(ZNRectMake(0, 0, 4, 2));
        ZNDocSetDensityX(doc.get(), 300.0);
        ZNDocSetDensityY(doc.get(), 150.0);
        ImagePtr composite = makeImage(ZNRectMake(0, 0, 4, 2));
        markPixel(composite.get(), 0, 0);
        ZNDocSetCompositeImage(doc.get(), composite.get());
        ImagePtr preview = makeImage(ZNRectMake(0, 0, 3, 1));
        ZNDocAddPreview(doc.get(), preview.get());
        ZNLayerRef layer = ZNDocAddLayerParams(doc.get(), nullptr, ZNRectMake(1, 0, 2, 1), 1, 0, 0, -1);
        ASSERT_EQ(ZNLayerCreateImage(layer), 0);
        markPixel(ZNLayerGetImage(layer), 1, 0);
        ImagePtr maskImage = makeImage(ZNRectMake(1, 0, 2, 1), 8, 1);
        markPixel(maskImage.get(), 1, 0);
        ASSERT_EQ(ZNLayerCreateLayerMask2(layer, maskImage.get()), 0);

        ASSERT_EQ(ZNDocRotate(doc.get(), c.rotation), 0);

        EXPECT_EQ(ZNDocGetBounds(doc.get()), c.bounds);
        ZNImageRef turned = ZNDocGetCompositeImage(doc.get());
        EXPECT_EQ(ZNImageGetBounds(turned), c.bounds);
        EXPECT_EQ(sampleAt(turned, c.compositeCorner.x, c.compositeCorner.y), 200);
        EXPECT_EQ(ZNImageGetWidth(ZNDocGetPreviewAtIndex(doc.get(), 0)), c.previewWidth);

        EXPECT_EQ(ZNLayerGetBounds(layer), c.layerBounds);
        EXPECT_EQ(ZNImageGetBounds(ZNLayerGetImage(layer)), c.layerBounds);
        EXPECT_EQ(sampleAt(ZNLayerGetImage(layer), c.layerCorner.x, c.layerCorner.y), 200);
        ZNMaskRef mask = ZNLayerGetLayerMask(layer);
        EXPECT_EQ(ZNMaskGetBounds(mask), c.layerBounds);
        EXPECT_EQ(sampleAt(ZNMaskGetImage(mask), c.layerCorner.x, c.layerCorner.y), 200);

        const bool quarter = c.rotation != kZNDocRotate180;
        EXPECT_EQ(ZNDocGetDensityX(doc.get()), quarter ? 150.0 : 300.0);
        // The caller's images are left as they were.
        EXPECT_EQ(ZNImageGetBounds(composite.get()), ZNRectMake(0, 0, 4, 2));
    }
}

TEST(ZNDocRotation, NoTurnAndUnknownTurnsChangeNothing)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 4, 2));
    EXPECT_EQ(ZNDocRotate(doc.get(), kZNDocRotateNone), 0);
    EXPECT_EQ(ZNDocRotate(doc.get(), 0), 1025);
    EXPECT_EQ(ZNDocRotate(doc.get(), 5), 1025);
    EXPECT_EQ(ZNDocGetBounds(doc.get()), ZNRectMake(0, 0, 4, 2));
    EXPECT_EQ(ZNDocRotate(nullptr, kZNDocRotate90CW), 1005);
}

// --- Other transformations ----------------------------------------------------------

TEST(ZNDocTransform, RemoveTransparencyDropsTheAlphaPlane)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 4, 4), 8, 4);
    ImagePtr composite = makeImage(ZNRectMake(0, 0, 4, 4), 8, 4, 1);
    ZNDocSetCompositeImage(doc.get(), composite.get());
    ZNLayerRef layer = ZNDocAddLayerParams(doc.get(), nullptr, ZNRectMake(0, 0, 4, 4), 1, 1, 0, -1);
    ASSERT_EQ(ZNLayerCreateImage(layer), 0);

    ASSERT_EQ(ZNDocRemoveTransparency(doc.get()), 0);
    EXPECT_EQ(ZNImageGetNumPlanes(ZNDocGetCompositeImage(doc.get())), 3);
    EXPECT_EQ(ZNImageGetNumPlanes(ZNLayerGetImage(layer)), 3);
    EXPECT_EQ(ZNDocGetImagePlanes(doc.get()), 3);
    EXPECT_FALSE(ZNLayerGetTransparency(layer));
}

TEST(ZNDocTransform, NormalizedCopyIsInTheDocumentDepth)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 4, 4), 16);
    ImagePtr composite = makeImage(ZNRectMake(0, 0, 4, 4), 8);
    ZNDocSetCompositeImage(doc.get(), composite.get());
    ZNLayerRef layer = addNamedLayer(doc.get(), "one", -1);
    ImagePtr eightBit = makeImage(ZNRectMake(0, 0, 4, 4), 8);
    ZNLayerSetImage(layer, eightBit.get());
    addNamedLayer(doc.get(), "two", -1);

    for (bool flatten : {false, true}) {
        SCOPED_TRACE(flatten);
        ZNDocRef normalized = nullptr;
        ASSERT_EQ(ZNDocCreateNormalizedDoc(doc.get(), flatten, &normalized), 0);
        DocPtr owned(normalized);
        EXPECT_EQ(ZNDocGetLayerCount(normalized), flatten ? 1 : 2);
        EXPECT_EQ(ZNImageGetDepth(ZNDocGetCompositeImage(normalized)), 16);
        EXPECT_EQ(ZNImageGetDepth(ZNLayerGetImage(ZNDocGetLayerAtIndex(normalized, 0))), 16);
    }
    EXPECT_EQ(ZNImageGetDepth(ZNLayerGetImage(layer)), 8);
}

TEST(ZNDocTransform, ProxyIsScaledAndMarked)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 40, 20));
    ImagePtr composite = makeImage(ZNRectMake(0, 0, 40, 20));
    ZNDocSetCompositeImage(doc.get(), composite.get());
    ZNLayerRef layer = addNamedLayer(doc.get(), "layer", -1);
    ASSERT_EQ(ZNLayerCreateImage(layer), 0);

    ZNDocRef proxy = nullptr;
    EXPECT_EQ(ZNDocCreateProxyDoc(doc.get(), 0.0f, &proxy), 1005);
    EXPECT_EQ(ZNDocCreateProxyDoc(doc.get(), 1.5f, &proxy), 1005);
    ASSERT_EQ(ZNDocCreateProxyDoc(doc.get(), 0.5f, &proxy), 0);
    DocPtr owned(proxy);
    EXPECT_TRUE(ZNDocGetScaledProxy(proxy));
    EXPECT_FALSE(ZNDocGetScaledProxy(doc.get()));
    EXPECT_EQ(ZNDocGetBounds(proxy), ZNRectMake(0, 0, 20, 10));
    EXPECT_EQ(ZNImageGetWidth(ZNDocGetCompositeImage(proxy)), 20);
    EXPECT_EQ(ZNLayerGetBounds(ZNDocGetLayerAtIndex(proxy, 0)), ZNRectMake(0, 0, 20, 10));
    EXPECT_EQ(ZNImageGetWidth(ZNLayerGetImage(ZNDocGetLayerAtIndex(proxy, 0))), 20);
}

TEST(ZNDocTransform, SmartPhotoCarriesSettingsAndItsNativeDocument)
{
    DocPtr native = makeDoc(ZNRectMake(0, 0, 8, 8));
    ZNDocSetName(native.get(), cfString("photo").get());
    const uint8_t bytes[] = {7, 7};
    std::unique_ptr<const __CFData, CFReleaser> archive(CFDataCreate(kCFAllocatorDefault, bytes, 2));
    ZNDocPhotoSettingsRef settings = ZNDocPhotoSettingsCreate(archive.get(), nullptr, 10.0);
    ImagePtr composite = makeImage(ZNRectMake(0, 0, 8, 8), 16);
    ZNColorProfileRef profile = ZNColorProfileCreate();

    ZNDocRef smart = nullptr;
    EXPECT_EQ(ZNDocCreateSmartPhotoDoc(native.get(), settings, nullptr, profile, &smart), 1005);
    ASSERT_EQ(ZNDocCreateSmartPhotoDoc(native.get(), settings, composite.get(), profile, &smart), 0);
    ZNDocPhotoSettingsRelease(settings);
    ZNColorProfileRelease(profile);
    DocPtr owned(smart);
    EXPECT_TRUE(ZNDocGetSmartPhoto(smart));
    EXPECT_EQ(ZNDocGetChildDoc(smart), native.get());
    EXPECT_TRUE(CFEqual(ZNDocPhotoSettingsGetData(ZNDocGetPhotoSettings(smart)), archive.get()));
    EXPECT_EQ(ZNDocGetLayerCount(smart), 1);
    EXPECT_EQ(ZNDocGetDepth(smart), 16);
    EXPECT_EQ(ZNCFStringToQString(ZNDocGetName(smart)), "photo");
}

// --- Bad input ------------------------------------------------------------------

TEST(ZNDocBadInput, NullHandlesAndUnknownValues)
{
    EXPECT_EQ(ZNDocCreateWithParams(ZNRectMake(0, 0, 1, 1), kZNImageModelRGB, 12, 3, 1, 72, 72), nullptr);
    EXPECT_EQ(ZNDocCreateWithParams(ZNRectMake(0, 0, 1, 1), 42, 8, 3, 1, 72, 72), nullptr);
    EXPECT_EQ(ZNDocCreateWithParams(ZNRectMake(0, 0, 1, 1), kZNImageModelRGB, 8, 0, 1, 72, 72), nullptr);
    EXPECT_EQ(ZNDocCreateWithParams(ZNRectMake(0, 0, 1, 1), kZNImageModelRGB, 8, 3, 9, 72, 72), nullptr);
    EXPECT_EQ(ZNLayerCreateWithParams(nullptr, kZNImageModelRGB, 7, ZNRectMake(0, 0, 1, 1), 0, 0), nullptr);

    const struct {
        const char *what;
        int result;
    } nullCases[] = {
        {"SetBounds", ZNDocSetBounds(nullptr, ZNRect{})},
        {"SetDensityUnit", ZNDocSetDensityUnit(nullptr, 1)},
        {"SetColorProfile", ZNDocSetColorProfile(nullptr, nullptr)},
        {"SetMetaData", ZNDocSetMetaData(nullptr, nullptr)},
        {"SetCompositeImage", ZNDocSetCompositeImage(nullptr, nullptr)},
        {"AddPreview", ZNDocAddPreview(nullptr, nullptr)},
        {"AddLayer", ZNDocAddLayer(nullptr, nullptr, -1, 0)},
        {"RemoveLayerAtIndex", ZNDocRemoveLayerAtIndex(nullptr, 0)},
        {"RemoveTransparency", ZNDocRemoveTransparency(nullptr)},
        {"CreateCopy", ZNDocCreateCopy(nullptr, nullptr)},
        {"LayerSetImage", ZNLayerSetImage(nullptr, nullptr)},
        {"LayerCreateImage", ZNLayerCreateImage(nullptr)},
        {"LayerCreateLayerMask2", ZNLayerCreateLayerMask2(nullptr, nullptr)},
        {"MaskSetImage", ZNMaskSetImage(nullptr, nullptr)},
    };
    for (const auto &c : nullCases)
        EXPECT_EQ(c.result, 1005) << c.what;

    EXPECT_EQ(ZNDocGetLayerCount(nullptr), 0);
    EXPECT_EQ(ZNDocGetLayerAtIndex(nullptr, 0), nullptr);
    EXPECT_EQ(ZNDocGetBestPreview(nullptr), nullptr);
    EXPECT_EQ(ZNDocGetUncompressedSize(nullptr), 0);
    EXPECT_EQ(ZNDocGetName(nullptr), nullptr);
    EXPECT_EQ(ZNLayerGetImage(nullptr), nullptr);
    EXPECT_EQ(ZNMaskGetImage(nullptr), nullptr);

    DocPtr doc = makeDoc(ZNRectMake(0, 0, 4, 4));
    EXPECT_EQ(ZNDocSetDensityUnit(doc.get(), 3), 1025);
    EXPECT_EQ(ZNDocSetOriginalDepth(doc.get(), 12), 1025);
    EXPECT_EQ(ZNDocGetDensityUnit(doc.get()), kZNDocDensityUnitInch);
    ZNLayerRef layer = ZNLayerCreate();
    EXPECT_EQ(ZNDocAddLayer(doc.get(), layer, 1, 0), 1016);
    EXPECT_EQ(ZNDocAddLayer(doc.get(), layer, -2, 0), 1016);
    EXPECT_EQ(ZNDocGetLayerCount(doc.get()), 0);
    EXPECT_EQ(ZNLayerSetOpacity(layer, 256), 1025);
    EXPECT_EQ(ZNLayerSetOpacity(layer, -1), 1025);
    EXPECT_EQ(ZNLayerGetOpacity(layer), 255);
    EXPECT_EQ(ZNLayerCreateImage(layer), 1005);  // empty bounds
    ImagePtr rgb = makeImage(ZNRectMake(0, 0, 2, 2));
    EXPECT_EQ(ZNLayerCreateLayerMask2(layer, rgb.get()), 1005);
    EXPECT_EQ(ZNLayerGetLayerMask(layer), nullptr);
    ZNLayerRelease(layer);

    ZNDocRawDataRef raw = nullptr;
    EXPECT_EQ(ZNDocGetRawData(doc.get(), &raw), 1016);
    EXPECT_EQ(raw, nullptr);
}

TEST(ZNDocAttributes, StoredAsGiven)
{
    DocPtr doc = makeDoc(ZNRectMake(0, 0, 4, 4), 16);
    EXPECT_EQ(ZNDocGetColorSpaceType(doc.get()), kZNImageModelRGB);
    EXPECT_EQ(ZNDocGetPlaneBytes(doc.get()), 2);
    EXPECT_EQ(ZNDocGetOriginalDepth(doc.get()), 16);
    ASSERT_EQ(ZNDocSetOriginalDepth(doc.get(), 8), 0);
    EXPECT_EQ(ZNDocGetOriginalDepth(doc.get()), 8);
    EXPECT_EQ(ZNDocGetDensityX(doc.get()), 300.0);

    DocPtr cmyk(ZNDocCreateWithParams(ZNRectMake(0, 0, 1, 1), kZNImageModelCMYK, 8, 4, 1, 72, 72));
    EXPECT_EQ(ZNDocGetColorSpaceType(cmyk.get()), 3);

    StringPtr pathString = cfString("/tmp/photo.znphoto");
    std::unique_ptr<const __CFURL, CFReleaser> url(
        CFURLCreateWithFileSystemPath(kCFAllocatorDefault, pathString.get(), kCFURLPOSIXPathStyle, false));
    ASSERT_EQ(ZNDocSetPath(doc.get(), url.get()), 0);
    EXPECT_TRUE(CFEqual(ZNDocGetPath(doc.get()), url.get()));
    ASSERT_EQ(ZNDocSetStatus(doc.get(), kZNDocStatusUnwritableElements), 0);
    EXPECT_EQ(ZNDocGetStatus(doc.get()), 1);
}

}  // namespace
