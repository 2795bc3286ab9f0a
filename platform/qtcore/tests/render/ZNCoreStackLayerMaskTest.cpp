// Pixel masks of a layered document's layers: the builder takes them over
// (placed on the canvas and turned upright like the layer's pixels), the
// composite shows a layer by its opacity times its mask, and masks go with
// copies and settings loads and back into native documents and files.

#include "ZNCoreStackRenderSupport.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

struct DocRef {
    ZNDocRef doc = nullptr;
    ~DocRef() { ZNDocRelease(doc); }
};

// A one-plane grey mask over bounds whose samples come from value(x, y)
// (positions from the bounds' origin), at 8 or 16 bits.
OwnedImage makeMask(const ZNRect &bounds, int depth, const std::function<double(int x, int y)> &value)
{
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(bounds, depth, 1, kZNImageModelGray, &image);
    ZNImageAccess access(image);
    for (int y = 0; y < bounds.height; ++y) {
        uint8_t *row = access.ReadWriteRow(bounds.y + y, bounds.x, bounds.width);
        for (int x = 0; x < bounds.width; ++x)
            setSample(row, x, depth, value(x, y));
    }
    return OwnedImage(image);
}

// Left of x 16 black, up to x 24 mid grey, white from there on.
double halfBlack(int x, int)
{
    return x < 16 ? 0.0 : x < 24 ? 0.5 : 1.0;
}

ZNLayerRef addLayer(ZNDocRef doc, const char *name, ZNImageRef pixels)
{
    CFStringRef text = ZNCFStringCreateFromQString(QString::fromLatin1(name));
    ZNLayerRef layer = ZNDocAddLayerParams(doc, text, ZNRectMake(0, 0, kWidth, kHeight), 0, 1, 0, -1);
    CFRelease(text);
    ZNLayerSetImage(layer, pixels);
    return layer;
}

// Two opaque layers over the canvas, the top one different from the bottom
// everywhere; the top layer gets the mask (unless null), the bottom one an
// 8-bit disabled mask that hides everything.
ZNDocRef maskedDoc(ZNImageRef topMask, int orientation = 1)
{
    ZNDocRef doc = ZNDocCreateWithParams(ZNRectMake(0, 0, kWidth, kHeight), kZNImageModelRGB, 16, 3, 1, 72, 72);
    const OwnedImage bottom = makePattern16(kWidth, kHeight);
    const OwnedImage top = makeImage16(kWidth, kHeight, false,
                                       [](int x, int y, int p) { return uint16_t(p == 0 ? 60000 : 500 + x * 40 + y); });
    ZNLayerRef bottomLayer = addLayer(doc, "Background", bottom.get());
    const OwnedImage hideAll = makeMask(ZNRectMake(0, 0, kWidth, kHeight), 8, [](int, int) { return 0.0; });
    ZNLayerCreateLayerMask2(bottomLayer, hideAll.get());
    ZNMaskSetEnabled(ZNLayerGetLayerMask(bottomLayer), false);
    ZNLayerRef topLayer = addLayer(doc, "Top", top.get());
    if (topMask)
        ZNLayerCreateLayerMask2(topLayer, topMask);
    if (orientation != 1) {
        ZNMetaDataRef meta = ZNMetaDataCreate();
        ZNMetaDataSetOrientation(meta, ZNMetaDataOrientation(orientation));
        ZNDocSetMetaData(doc, meta);
        ZNMetaDataRelease(meta);
    }
    return doc;
}

ZNRef<PCStackDocCtrlr> build(ZNDocRef doc)
{
    ZNCoreStackDocBuilder builder;
    builder.setDoc(doc);
    builder.optionA = builder.optionB = builder.optionC = builder.optionD = true;
    PCStackDocCtrlr *docCtrlr = nullptr;
    EXPECT_EQ(builder.createDocCtrlr(&docCtrlr), 0);
    return ZNRef<PCStackDocCtrlr>(docCtrlr);
}

ZNCoreStackCreateImageParams paramsAt(double scale)
{
    ZNCoreStackCreateImageParams params(QStringLiteral("mask test"));
    params.setScaleFactor(scale);
    return params;
}

OwnedImage renderComposite(ZNCoreStackDocCtrlr *docCtrlr, double scale = 1)
{
    ZNCoreImage *image = nullptr;
    if (docCtrlr->createImage(paramsAt(scale), &image) != 0)
        return nullptr;
    const ZNRef<ZNCoreImage> owned(image);
    return renderPixels(image);
}

// One layer's own stack, without its opacity or mask.
OwnedImage renderLayer(ZNCoreStackDocCtrlr *docCtrlr, int index, double scale = 1)
{
    ZNCoreImage *image = nullptr;
    if (docCtrlr->layerAtIndex(index)->stackCtrlr()->createImage(paramsAt(scale), &image) != 0)
        return nullptr;
    const ZNRef<ZNCoreImage> owned(image);
    return renderPixels(image);
}

// Whether two images hold the same samples, byte for byte.
bool samePixels(ZNImageRef a, ZNImageRef b)
{
    if (!a || !b || ZNImageGetBounds(a) != ZNImageGetBounds(b) || ZNImageGetDepth(a) != ZNImageGetDepth(b)
        || ZNImageGetNumPlanes(a) != ZNImageGetNumPlanes(b))
        return false;
    const ZNRect bounds = ZNImageGetBounds(a);
    const size_t rowBytes = size_t(bounds.width) * size_t(ZNImageGetNumPlanes(a)) * size_t(ZNImageGetDepth(a) / 8);
    ZNImageAccess accessA(a);
    ZNImageAccess accessB(b);
    for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
        if (std::memcmp(accessA.ReadRow(y, bounds.x, bounds.width), accessB.ReadRow(y, bounds.x, bounds.width),
                        rowBytes) != 0)
            return false;
    }
    return true;
}

ZNCFRef<CFURLRef> fileURL(const QString &path)
{
    CFStringRef text = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
    CFRelease(text);
    return ZNCFRef<CFURLRef>(url);
}

} // namespace

// Every pixel of the composite is the bottom layer where the mask is black,
// the top one where it is white, and their even mix where it is mid grey;
// the mask lines up with the pixels at any scale and orientation, and
// where a smaller mask does not reach the layer shows.
TEST(StackLayerMask, TheCompositeShowsTheTopLayerThroughItsMask)
{
    const OwnedImage fullMask = makeMask(ZNRectMake(0, 0, kWidth, kHeight), 16, halfBlack);
    // Covers only the canvas's left 16 columns, black.
    const OwnedImage leftMask = makeMask(ZNRectMake(0, 0, 16, kHeight), 8, [](int, int) { return 0.0; });
    struct Case {
        const char *what;
        ZNImageRef mask;
        int orientation;
        double scale;
    };
    const Case cases[] = {
        {"a mask over the canvas", fullMask.get(), 1, 1},
        {"at half size", fullMask.get(), 1, 0.5},
        {"turned upright by the photo's orientation", fullMask.get(), 6, 1},
        {"a mask smaller than the layer", leftMask.get(), 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DocRef doc{maskedDoc(c.mask, c.orientation)};
        const ZNRef<PCStackDocCtrlr> docCtrlr = build(doc.doc);
        ASSERT_TRUE(docCtrlr);
        ASSERT_NE(docCtrlr->layerAtIndex(1)->layerMask(), nullptr);
        const OwnedImage composite = renderComposite(docCtrlr.get(), c.scale);
        const OwnedImage bottom = renderLayer(docCtrlr.get(), 0, c.scale);
        const OwnedImage top = renderLayer(docCtrlr.get(), 1, c.scale);
        ASSERT_TRUE(composite && bottom && top);
        const ZNRect bounds = ZNImageGetBounds(composite.get());
        ASSERT_EQ(bounds, ZNImageGetBounds(bottom.get()));
        double worst = 0;
        int mixed = 0;
        for (int y = 0; y < bounds.height; ++y) {
            for (int x = 0; x < bounds.width; ++x) {
                // The mask's column of the stored photo: orientation 6 turns
                // stored columns into upright rows. (Half size averages
                // whole pairs of columns; the mask's edges lie between
                // pairs.)
                const double stored = (c.orientation == 6 ? y : x) / c.scale;
                const double weight = c.mask == leftMask.get() ? (stored < 16 ? 0.0 : 1.0) : halfBlack(int(stored), 0);
                if (weight == 0.5)
                    ++mixed;
                for (int p = 0; p < 4; ++p) {
                    const double expected = weight * sampleAt(top.get(), x, y, p)
                                            + (1 - weight) * sampleAt(bottom.get(), x, y, p);
                    worst = std::max(worst, std::abs(sampleAt(composite.get(), x, y, p) - expected));
                }
            }
        }
        EXPECT_LT(worst, 3.0 / 65535);
        EXPECT_EQ(mixed > 0, c.mask == fullMask.get());
    }
}

TEST(StackLayerMask, ADisabledMaskHidesNothingAndTheLowestLayerFadesUnderItsMask)
{
    const OwnedImage mask = makeMask(ZNRectMake(0, 0, kWidth, kHeight), 16, halfBlack);
    DocRef doc{maskedDoc(mask.get())};
    const ZNRef<PCStackDocCtrlr> docCtrlr = build(doc.doc);
    ASSERT_TRUE(docCtrlr);
    ZNCoreStackLayer *bottom = docCtrlr->layerAtIndex(0);
    ZNCoreStackLayer *top = docCtrlr->layerAtIndex(1);
    // The bottom layer's mask hides everything, but it is off.
    ASSERT_NE(bottom->layerMask(), nullptr);
    EXPECT_FALSE(bottom->layerMaskEnabled());
    EXPECT_TRUE(top->layerMaskEnabled());

    top->setLayerMaskEnabled(false);
    EXPECT_LE(maxDifference(renderComposite(docCtrlr.get()).get(), renderLayer(docCtrlr.get(), 1).get()), 0.0);

    // Alone, the top layer over nothing: transparent where black, opaque
    // where white.
    top->setLayerMaskEnabled(true);
    bottom->setVisible(false);
    const OwnedImage alone = renderComposite(docCtrlr.get());
    ASSERT_TRUE(alone);
    EXPECT_EQ(sampleAt(alone.get(), 3, 10, 3), 0.0);
    EXPECT_NEAR(sampleAt(alone.get(), 20, 10, 3), 0.5, 1e-4);
    EXPECT_EQ(sampleAt(alone.get(), 30, 10, 3), 1.0);
    EXPECT_NEAR(sampleAt(alone.get(), 30, 10, 1), sampleAt(renderLayer(docCtrlr.get(), 1).get(), 30, 10, 1), 1e-4);

    // Without a mask the single layer is its stack's own graph again.
    ASSERT_EQ(top->setLayerMask(nullptr), 0);
    ZNCoreImage *graph = nullptr;
    ASSERT_EQ(docCtrlr->createImage(paramsAt(1), &graph), 0);
    const ZNRef<ZNCoreImage> owned(graph);
    ZNCoreImage *stackGraph = nullptr;
    ASSERT_EQ(top->stackCtrlr()->createImage(paramsAt(1), &stackGraph), 0);
    EXPECT_EQ(graph->hash(), stackGraph->hash());
    stackGraph->Release();

    // Only one-plane grey masks of 8 or 16 bits are taken.
    const OwnedImage rgb = makePattern16(4, 4);
    EXPECT_EQ(top->setLayerMask(rgb.get()), 1025);
    ZNImageRef floatMask = nullptr;
    ZNImageCreateWithParams2(ZNRectMake(0, 0, 4, 4), 32, 1, kZNImageModelGray, &floatMask);
    const OwnedImage floatOwned(floatMask);
    EXPECT_EQ(top->setLayerMask(floatMask), 1025);
    EXPECT_EQ(top->layerMask(), nullptr);
}

// builder -> native document -> .znphoto file -> builder: the masks come
// back exactly, with their enabled state, through the settings load too;
// copies keep them.
TEST(StackLayerMask, MasksSurviveNativeDocumentsFilesAndCopies)
{
    const OwnedImage mask = makeMask(ZNRectMake(0, 0, kWidth, kHeight), 16,
                                     [](int x, int y) { return ((x * 7919 + y * 104729) % 65536) / 65535.0; });
    DocRef doc{maskedDoc(mask.get())};
    const ZNRef<PCStackDocCtrlr> built = build(doc.doc);
    ASSERT_TRUE(built);
    ZNImageRef builtTop = built->layerAtIndex(1)->layerMask();
    ZNImageRef builtBottom = built->layerAtIndex(0)->layerMask();
    EXPECT_TRUE(samePixels(builtTop, mask.get()));
    EXPECT_EQ(ZNImageGetDepth(builtBottom), 8);

    // A proxy filled in by the load gets them, too.
    ZNCoreStackDocBuilder filler;
    filler.setDoc(doc.doc);
    filler.optionA = filler.optionC = true;
    const ZNRef<PCStackDocCtrlr> proxy(new PCStackDocCtrlr);
    ASSERT_EQ(filler.fillInDocCtrlr(proxy.get()), 0);
    ASSERT_EQ(proxy->numLayers(), 2);
    EXPECT_TRUE(samePixels(proxy->layerAtIndex(1)->layerMask(), mask.get()));

    PCStackDocCtrlr *copied = nullptr;
    ASSERT_EQ(built->createCopyPC(&copied), 0);
    const ZNRef<PCStackDocCtrlr> copy(copied);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(copy->layerAtIndex(i)->layerMask(), built->layerAtIndex(i)->layerMask());
        EXPECT_EQ(copy->layerAtIndex(i)->layerMaskEnabled(), built->layerAtIndex(i)->layerMaskEnabled());
    }
    ZNCoreImage *original = nullptr, *ofCopy = nullptr;
    ASSERT_EQ(built->createImage(paramsAt(1), &original), 0);
    ASSERT_EQ(copy->createImage(paramsAt(1), &ofCopy), 0);
    EXPECT_EQ(original->hash(), ofCopy->hash());
    original->Release();
    ofCopy->Release();
    // The copy's mask is its own to change.
    copy->layerAtIndex(1)->setLayerMaskEnabled(false);
    EXPECT_TRUE(built->layerAtIndex(1)->layerMaskEnabled());

    DocRef native;
    ASSERT_EQ(built->createNativeDoc(true, false, native.doc), 0);
    ZNMaskRef nativeTop = ZNLayerGetLayerMask(ZNDocGetLayerAtIndex(native.doc, 1));
    ZNMaskRef nativeBottom = ZNLayerGetLayerMask(ZNDocGetLayerAtIndex(native.doc, 0));
    ASSERT_TRUE(nativeTop && nativeBottom);
    EXPECT_EQ(ZNMaskGetBounds(nativeTop), ZNLayerGetBounds(ZNDocGetLayerAtIndex(native.doc, 1)));
    EXPECT_TRUE(ZNMaskGetEnabled(nativeTop));
    EXPECT_FALSE(ZNMaskGetEnabled(nativeBottom));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("masked.znphoto"));
    ASSERT_EQ(ZNImageFormatSaveDoc(fileURL(file).get(), 10, nullptr, native.doc, nullptr), 0);
    DocRef read;
    ASSERT_EQ(ZNImageFormatCreateDocFromFile(file, nullptr, nullptr, &read.doc), 0);
    // Built again, with the document's stored settings loaded over the
    // layers.
    ASSERT_NE(ZNDocGetPhotoSettings(read.doc), nullptr);
    const ZNRef<PCStackDocCtrlr> reread = build(read.doc);
    ASSERT_TRUE(reread);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(samePixels(reread->layerAtIndex(i)->layerMask(), built->layerAtIndex(i)->layerMask()));
        EXPECT_EQ(reread->layerAtIndex(i)->layerMaskEnabled(), built->layerAtIndex(i)->layerMaskEnabled());
    }
    EXPECT_LE(maxDifference(renderComposite(reread.get()).get(), renderComposite(built.get()).get()), 1.0);

    // A turned photo's mask is saved upright with its upright pixels.
    DocRef turnedDoc{maskedDoc(mask.get(), 8)};
    const ZNRef<PCStackDocCtrlr> turned = build(turnedDoc.doc);
    ASSERT_TRUE(turned);
    DocRef turnedNative;
    ASSERT_EQ(turned->createNativeDoc(false, false, turnedNative.doc), 0);
    ZNLayerRef turnedTop = ZNDocGetLayerAtIndex(turnedNative.doc, 1);
    ZNImageRef turnedMask = ZNMaskGetImage(ZNLayerGetLayerMask(turnedTop));
    ASSERT_EQ(ZNImageGetBounds(turnedMask), ZNRectMake(0, 0, kHeight, kWidth));
    // Orientation 8 turns a quarter anticlockwise: stored (x, y) shows at
    // upright (y, width - 1 - x).
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{13, 7}, std::pair{39, 29}})
        EXPECT_EQ(sampleAt(turnedMask, y, kWidth - 1 - x, 0), sampleAt(mask.get(), x, y, 0)) << x << "," << y;
}
