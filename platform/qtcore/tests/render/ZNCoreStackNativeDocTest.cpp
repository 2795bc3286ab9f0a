// Layered documents through the builder and back: layers keep their
// pixels, names, visibility, opacity, blend and position; a native document
// carries each layer's stack and the document's settings, so an edit
// round-trips; settings that do not fit are reset.

#include "ZNCorePixelTestSupport.h"

#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace ZNCoreStack;

namespace {

struct DocRef {
    ZNDocRef doc = nullptr;
    ~DocRef() { ZNDocRelease(doc); }
};

ZNLayerRef addLayer(ZNDocRef doc, const char *name, const ZNRect &bounds, ZNImageRef pixels)
{
    CFStringRef text = ZNCFStringCreateFromQString(QString::fromLatin1(name));
    ZNLayerRef layer = ZNDocAddLayerParams(doc, text, bounds, 0, 1, 0, -1);
    CFRelease(text);
    ZNImageAdjustOrigin(pixels, nullptr);
    const ZNPoint at{bounds.x, bounds.y};
    ZNImageAdjustOrigin(pixels, &at);
    ZNLayerSetImage(layer, pixels);
    return layer;
}

// Two layers over a 40 x 30 canvas: an opaque background and a smaller
// half-transparent multiply layer placed at (10, 5), hidden.
ZNDocRef twoLayerDoc()
{
    ZNDocRef doc = ZNDocCreateWithParams(ZNRectMake(0, 0, 40, 30), kZNImageModelRGB, 16, 4, 1, 72, 72);
    const OwnedImage bottom = makePattern16(40, 30);
    const OwnedImage top = makeImage16(12, 8, false, [](int, int, int p) { return uint16_t(p == 0 ? 60000 : 1000); });
    addLayer(doc, "Background", ZNRectMake(0, 0, 40, 30), bottom.get());
    ZNLayerRef layer = addLayer(doc, "Red", ZNRectMake(10, 5, 12, 8), top.get());
    ZNLayerSetBlend(layer, 0x6D756C20);   // 'mul '
    ZNLayerSetOpacity(layer, 128);
    ZNLayerSetVisible(layer, false);
    ZNDocSetTargetLayer(doc, layer);
    return doc;
}

ZNRef<PCStackDocCtrlr> build(ZNCoreStackDocBuilder &builder, int *outResult = nullptr)
{
    PCStackDocCtrlr *docCtrlr = nullptr;
    const int result = builder.createDocCtrlr(&docCtrlr);
    if (outResult)
        *outResult = result;
    return ZNRef<PCStackDocCtrlr>(docCtrlr);
}

void layeredOptions(ZNCoreStackDocBuilder &builder)
{
    builder.optionA = builder.optionB = builder.optionC = builder.optionD = true;
}

ZNCoreStackItem *rotateItem(ZNCoreStackLayer *layer)
{
    auto *stack = static_cast<PCStackCtrlr *>(layer->stackCtrlr());
    return stack->developGroup()
        ->bundleWithClassID(QString::fromLatin1(PCModel::kBundleTransform))
        ->stackItemWithClassID(QString::fromLatin1(PCModel::kItemTransform));
}

ZNCFRef<CFDataRef> archiveOf(ZNCoreStackDocCtrlr *docCtrlr)
{
    CFDataRef archive = nullptr;
    docCtrlr->createArchiveForComparison(archive);
    return ZNCFRef<CFDataRef>(archive);
}

ZNImageRef basePixels(ZNCoreStackDocCtrlr *docCtrlr, int layer)
{
    return docCtrlr->layerAtIndex(layer)->stackCtrlr()->mips()->baseImage();
}

} // namespace

TEST(ZNCoreStackNativeDoc, LayeredDocumentsKeepTheirLayers)
{
    DocRef doc{twoLayerDoc()};
    ZNCoreStackDocBuilder builder;
    builder.setDoc(doc.doc);
    layeredOptions(builder);
    const ZNRef<PCStackDocCtrlr> docCtrlr = build(builder);
    ASSERT_TRUE(docCtrlr);
    ASSERT_EQ(docCtrlr->numLayers(), 2);
    EXPECT_EQ(docCtrlr->layerAtIndex(0)->name(), QStringLiteral("Background"));
    EXPECT_EQ(docCtrlr->layerAtIndex(1)->name(), QStringLiteral("Red"));
    EXPECT_FALSE(docCtrlr->layerAtIndex(1)->visible());
    EXPECT_NEAR(docCtrlr->layerAtIndex(1)->opacity(), 128 / 255.0, 1e-9);
    EXPECT_EQ(ZNCoreStackDocCtrlr::fourCCFromBlendMode(docCtrlr->layerAtIndex(1)->blendMode()), 0x6D756C20u);
    EXPECT_EQ(docCtrlr->targetLayerIndex(), 1);
    EXPECT_EQ(docCtrlr->canvasRect100(), ZNRectMake(0, 0, 40, 30));

    // The small layer lies where it was on the canvas, clear around it.
    ZNImageRef top = basePixels(docCtrlr.get(), 1);
    EXPECT_EQ(ZNImageGetBounds(top), ZNRectMake(0, 0, 40, 30));
    EXPECT_EQ(sampleAt(top, 9, 5, 3), 0.0);
    EXPECT_EQ(sampleAt(top, 10, 5, 3), 1.0);
    EXPECT_GT(sampleAt(top, 21, 12, 0), sampleAt(top, 21, 12, 1));
    EXPECT_EQ(sampleAt(top, 22, 12, 3), 0.0);
    EXPECT_EQ(sampleAt(top, 21, 13, 3), 0.0);

    // Without optionA the document opens flattened, as one layer.
    ZNCoreStackDocBuilder flat;
    flat.setDoc(doc.doc);
    const ZNRef<PCStackDocCtrlr> flattened = build(flat);
    ASSERT_TRUE(flattened);
    EXPECT_EQ(flattened->numLayers(), 1);
}

TEST(ZNCoreStackNativeDoc, AnEditRoundTripsThroughANativeDocument)
{
    DocRef doc{twoLayerDoc()};
    ZNCoreStackDocBuilder builder;
    builder.setDoc(doc.doc);
    layeredOptions(builder);
    const ZNRef<PCStackDocCtrlr> edited = build(builder);
    ASSERT_TRUE(edited);
    rotateItem(edited->layerAtIndex(0))->setParamFloat(key("Rotate"), -7);
    edited->layerAtIndex(1)->setOpacity(0.3);

    DocRef native;
    ASSERT_EQ(edited->createNativeDoc(true, true, native.doc), 0);
    ASSERT_EQ(ZNDocGetLayerCount(native.doc), 2);
    EXPECT_EQ(ZNDocGetBounds(native.doc), ZNRectMake(0, 0, 40, 30));
    EXPECT_EQ(ZNDocGetDepth(native.doc), 16);
    EXPECT_NE(ZNDocGetPhotoSettings(native.doc), nullptr);
    EXPECT_NE(ZNDocGetCompositeImage(native.doc), nullptr);
    for (CFIndex i = 0; i < 2; ++i) {
        ZNLayerRef layer = ZNDocGetLayerAtIndex(native.doc, i);
        ASSERT_NE(ZNLayerGetSmartItems(layer), nullptr);
        EXPECT_EQ(CFArrayGetCount(ZNLayerGetSmartItems(layer)), 1);
        EXPECT_EQ(ZNLayerGetBounds(layer), ZNRectMake(0, 0, 40, 30));
        EXPECT_EQ(ZNLayerGetLayerMask(layer), nullptr);
    }
    ZNLayerRef top = ZNDocGetLayerAtIndex(native.doc, 1);
    EXPECT_EQ(ZNLayerGetBlend(top), 0x6D756C20u);
    EXPECT_EQ(ZNLayerGetOpacity(top), 77);
    EXPECT_FALSE(ZNLayerGetVisible(top));
    EXPECT_EQ(ZNCFStringToQString(ZNLayerGetName(top)), QStringLiteral("Red"));

    // Reopened from the native document alone (its own settings and smart
    // items): the same stacks over the same pixels.
    ZNCoreStackDocBuilder again;
    again.setDoc(native.doc);
    layeredOptions(again);
    const ZNRef<PCStackDocCtrlr> reopened = build(again);
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(again.resetSettings);
    EXPECT_TRUE(CFEqual(archiveOf(edited.get()).get(), archiveOf(reopened.get()).get()));
    for (int i = 0; i < 2; ++i)
        EXPECT_LE(maxDifference(basePixels(edited.get(), i), basePixels(reopened.get(), i)), 1.0);

    // And through a file: written as a native document and read again.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("edit.znphoto"));
    CFStringRef filePath = ZNCFStringCreateFromQString(file);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, filePath, kCFURLPOSIXPathStyle, false);
    CFRelease(filePath);
    const int saved = ZNImageFormatSaveDoc(url, 10, nullptr, native.doc, nullptr);
    CFRelease(url);
    ASSERT_EQ(saved, 0);
    DocRef read;
    ASSERT_EQ(ZNImageFormatCreateDocFromFile(file, nullptr, nullptr, &read.doc), 0);
    ZNCoreStackDocBuilder fromFile;
    fromFile.setDoc(read.doc);
    layeredOptions(fromFile);
    const ZNRef<PCStackDocCtrlr> reread = build(fromFile);
    ASSERT_TRUE(reread);
    EXPECT_TRUE(CFEqual(archiveOf(edited.get()).get(), archiveOf(reread.get()).get()));
    for (int i = 0; i < 2; ++i)
        EXPECT_LE(maxDifference(basePixels(edited.get(), i), basePixels(reread.get(), i)), 1.0);

    // The smart items alone restore the stacks, too.
    ZNDocSetPhotoSettings(native.doc, nullptr);
    ZNCoreStackDocBuilder itemsOnly;
    itemsOnly.setDoc(native.doc);
    layeredOptions(itemsOnly);
    const ZNRef<PCStackDocCtrlr> fromItems = build(itemsOnly);
    ASSERT_TRUE(fromItems);
    EXPECT_FLOAT_EQ(rotateItem(fromItems->layerAtIndex(0))->paramFloat(key("Rotate")), -7);

    // A document turned upright by its orientation is stored upright.
    ZNDocRef turnedDoc = ZNDocCreateWithParams(ZNRectMake(0, 0, 6, 4), kZNImageModelRGB, 16, 3, 1, 72, 72);
    DocRef turnedHolder{turnedDoc};
    const OwnedImage pattern = makePattern16(6, 4);
    ZNDocSetCompositeImage(turnedDoc, pattern.get());
    ZNMetaDataRef meta = ZNMetaDataCreate();
    ZNMetaDataSetOrientation(meta, kZNMetaDataOrientationRotate90CW);
    ZNDocSetMetaData(turnedDoc, meta);
    ZNMetaDataRelease(meta);
    ZNCoreStackDocBuilder turnedBuilder;
    turnedBuilder.setDoc(turnedDoc);
    layeredOptions(turnedBuilder);
    const ZNRef<PCStackDocCtrlr> turned = build(turnedBuilder);
    ASSERT_TRUE(turned);
    DocRef turnedNative;
    ASSERT_EQ(turned->createNativeDoc(false, false, turnedNative.doc), 0);
    EXPECT_EQ(ZNDocGetBounds(turnedNative.doc), ZNRectMake(0, 0, 4, 6));
    EXPECT_EQ(ZNLayerGetSmartItems(ZNDocGetLayerAtIndex(turnedNative.doc, 0)), nullptr);
    EXPECT_EQ(ZNDocGetPhotoSettings(turnedNative.doc), nullptr);
}

TEST(ZNCoreStackNativeDoc, SettingsThatDoNotFitAreReset)
{
    DocRef doc{twoLayerDoc()};
    ZNCoreStackDocBuilder source;
    source.setDoc(doc.doc);
    const ZNRef<PCStackDocCtrlr> oneLayer = build(source);   // flattened: one layer
    ASSERT_TRUE(oneLayer);
    CFDataRef oneLayerArchive = nullptr;
    ASSERT_EQ(oneLayer->createArchive(oneLayerArchive), 0);
    const ZNCFRef<CFDataRef> wrongCount(oneLayerArchive);
    const ZNCFRef<CFDataRef> garbage(ZNCFDataCreateFromByteArray(QByteArray("not a plist")));

    struct Case {
        const char *what;
        CFDataRef settings;
        bool reset;
    };
    const Case cases[] = {
        {"no settings", nullptr, false},
        {"not an archive", garbage.get(), true},
        {"an archive of another number of layers", wrongCount.get(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZNCoreStackDocBuilder builder;
        builder.setDoc(doc.doc);
        layeredOptions(builder);
        builder.setPhotoSettings(c.settings);
        int result = -1;
        const ZNRef<PCStackDocCtrlr> docCtrlr = build(builder, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(builder.resetSettings, c.reset);
        EXPECT_EQ(docCtrlr->numLayers(), 2) << "the document's layers stay";
        EXPECT_TRUE(docCtrlr->layerAtIndex(1)->stackCtrlr()->hasPixels());
    }
}

TEST(ZNCoreStackNativeDoc, BuilderChecksProxiesAndCancel)
{
    struct Kind {
        const char *what;
        int model;
        int depth;
        int planes;
        bool valid;
    };
    const Kind kinds[] = {
        {"8-bit RGB", kZNImageModelRGB, 8, 3, true},
        {"16-bit RGB", kZNImageModelRGB, 16, 3, true},
        {"32-bit RGB", kZNImageModelRGB, 32, 3, false},
        {"8-bit CMYK", kZNImageModelCMYK, 8, 4, false},
        {"8-bit grey", kZNImageModelGray, 8, 1, false},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.what);
        DocRef doc{ZNDocCreateWithParams(ZNRectMake(0, 0, 4, 4), k.model, k.depth, k.planes, 1, 72, 72)};
        ZNCoreStackDocBuilder builder;
        builder.setDoc(doc.doc);
        EXPECT_EQ(builder.isValidDepthAndColor(), k.valid);
        EXPECT_FALSE(builder.isPartiallyLoaded());
        ZNDocSetStatus(doc.doc, kZNDocStatusUnwritableElements);
        EXPECT_TRUE(builder.isPartiallyLoaded());
    }
    ZNCoreStackDocBuilder empty;
    EXPECT_FALSE(empty.isValidDepthAndColor());
    PCStackDocCtrlr *none = nullptr;
    EXPECT_EQ(empty.createDocCtrlr(&none), 1026);

    DocRef doc{twoLayerDoc()};
    // A proxy made before the load: empty, it takes the layers; with its
    // own stacks, it keeps them and only gets the pixels.
    ZNCoreStackDocBuilder builder;
    builder.setDoc(doc.doc);
    layeredOptions(builder);
    ZNRef<PCStackDocCtrlr> emptyProxy(new PCStackDocCtrlr);
    ASSERT_EQ(builder.fillInDocCtrlr(emptyProxy.get()), 0);
    EXPECT_EQ(emptyProxy->numLayers(), 2);
    EXPECT_TRUE(emptyProxy->imageLoaded());

    ZNRef<PCStackDocCtrlr> proxy(new PCStackDocCtrlr);
    for (int i = 0; i < 2; ++i) {
        ZNCoreStackLayer *layer = nullptr;
        ASSERT_EQ(proxy->createLayer(QStringLiteral("kept %1").arg(i), &layer), 0);
        ZNRef<ZNCoreStackLayer> owned(layer);
        ASSERT_EQ(proxy->insertLayer(layer, i), 0);
    }
    rotateItem(proxy->layerAtIndex(0))->setParamFloat(key("Rotate"), 5);
    ASSERT_EQ(builder.fillInDocCtrlr(proxy.get()), 0);
    EXPECT_EQ(proxy->layerAtIndex(0)->name(), QStringLiteral("kept 0"));
    EXPECT_FLOAT_EQ(rotateItem(proxy->layerAtIndex(0))->paramFloat(key("Rotate")), 5);
    EXPECT_TRUE(proxy->layerAtIndex(1)->stackCtrlr()->hasPixels());

    ZNRef<PCStackDocCtrlr> threeLayers(new PCStackDocCtrlr);
    for (int i = 0; i < 3; ++i) {
        ZNCoreStackLayer *layer = nullptr;
        ASSERT_EQ(threeLayers->createLayer(QString(), &layer), 0);
        ZNRef<ZNCoreStackLayer> owned(layer);
        ASSERT_EQ(threeLayers->insertLayer(layer, i), 0);
    }
    EXPECT_EQ(builder.fillInDocCtrlr(threeLayers.get()), 1001);

    ZNProgressRef progress = ZNProgressCreate();
    ZNProgressSetCancel(progress, true);
    builder.setCancelProgress(progress);
    ZNProgressRelease(progress);
    int result = 0;
    EXPECT_FALSE(build(builder, &result));
    EXPECT_EQ(result, 1007);
}
