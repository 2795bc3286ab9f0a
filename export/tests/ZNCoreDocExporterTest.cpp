// The document exporter: its parameters, documents built from stack
// documents (layers, masks, text, raw layers), the large-format switch and
// writes that never harm the file they replace.

#include "export/document/ZNCoreDocExportParams.h"
#include "export/document/ZNCoreDocExporter.h"

#include "platform/qtcore/tests/render/ZNCorePixelTestSupport.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatPSD.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr uint32_t kWorkingProfile = kZNColorProfileStandardProPhoto22;

struct DocReleaser {
    void operator()(ZNDoc *doc) const { ZNDocRelease(doc); }
};
using OwnedDoc = std::unique_ptr<ZNDoc, DocReleaser>;
struct LayerReleaser {
    void operator()(ZNLayer *layer) const { ZNLayerRelease(layer); }
};
using OwnedLayer = std::unique_ptr<ZNLayer, LayerReleaser>;

// A stack document whose text, when it has some, shows in renders with
// every layer hidden (the text bundle's own drawing is not part of this
// model; the exporter only has to find the bundle and render the text
// alone).
class TextStackDoc : public PCStackDocCtrlr
{
public:
    OwnedImage text;

    int createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage) override
    {
        bool anyVisible = false;
        for (int i = 0; i < numLayers(); ++i)
            anyVisible = anyVisible || layerAtIndex(i)->visible();
        if (!anyVisible && text)
            return ZNCoreImage::imageFromZNImage(text.get(), outImage);
        return PCStackDocCtrlr::createImage(params, outImage);
    }

protected:
    ZNCoreStackDocCtrlr *createEmpty() const override
    {
        auto *copy = new TextStackDoc;
        if (text)
            copy->text.reset(ZNImageRetain(text.get()));
        return copy;
    }
};

// A one-plane grey mask: black left of x 16, white from there.
OwnedImage makeMask(int depth)
{
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(ZNRectMake(0, 0, kWidth, kHeight), depth, 1, kZNImageModelGray, &image);
    ZNImageAccess access(image);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t *row = access.ReadWriteRow(y, 0, kWidth);
        for (int x = 0; x < kWidth; ++x)
            setSample(row, x, depth, x < 16 ? 0.0 : 1.0);
    }
    return OwnedImage(image);
}

// Layers from the pixels given, bottom first, named "Layer <n>".
ZNRef<TextStackDoc> stackDoc(const std::vector<ZNImageRef> &layers)
{
    PCModel::registerClasses();
    ZNRef<TextStackDoc> doc(new TextStackDoc);
    for (ZNImageRef pixels : layers) {
        const int index = doc->numLayers();
        EXPECT_EQ(doc->setLayerPixels(index, pixels, 1), 0);
        doc->layerAtIndex(index)->setName(QStringLiteral("Layer %1").arg(index));
    }
    return doc;
}

// The two-layer document of the layered tests: an opaque pattern under a
// red layer at half opacity with a mask that hides its left part; the
// bottom layer is the target.
ZNRef<TextStackDoc> twoLayerDoc()
{
    const OwnedImage bottom = makePattern16(kWidth, kHeight);
    const OwnedImage top =
        makeImage16(kWidth, kHeight, false, [](int, int, int p) { return uint16_t(p == 0 ? 60000 : 1000); });
    ZNRef<TextStackDoc> doc = stackDoc({bottom.get(), top.get()});
    ZNCoreStackLayer *upper = doc->layerAtIndex(1);
    upper->setName(QStringLiteral("Red"));
    upper->setOpacity(0.5);
    upper->setBlendMode(1);
    const OwnedImage mask = makeMask(8);
    EXPECT_EQ(upper->setLayerMask(mask.get()), 0);
    doc->setTargetLayer(0);
    return doc;
}

// Gives the document's stack a text bundle, and the text to draw.
void addText(TextStackDoc *doc)
{
    auto *stack = dynamic_cast<PCStackCtrlr *>(doc->docStackCtrlr());
    ASSERT_NE(stack, nullptr);
    const ZNRef<ZNCoreStackBundle> bundle(new ZNCoreStackBundle(QString::fromLatin1(ZNCoreDocExporter::kBundleText)));
    ASSERT_EQ(stack->insertBundle(stack->effectsGroup(), bundle.get(), -1), 0);
    doc->text = makeImage16(kWidth, kHeight, true, [](int x, int, int p) { return uint16_t(p == 3 ? (x < 4 ? 65535 : 0) : 30000); });
}

QString layerName(ZNLayerRef layer)
{
    return ZNCFStringToQString(ZNLayerGetName(layer));
}

OwnedDoc build(ZNCoreStackDocCtrlr *doc, const ZNCoreDocExportParams &params, bool layered, int *result = nullptr)
{
    ZNDocRef built = nullptr;
    const int code = ZNCoreDocExporter::createDoc(doc, params, layered, nullptr, &built);
    if (result)
        *result = code;
    else
        EXPECT_EQ(code, 0);
    return OwnedDoc(built);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// An RGB document over bounds at 8 bits; with pixels, its composite is an
// image of that size with planes planes.
OwnedDoc plainDoc(int width, int height, int planes, bool withPixels)
{
    OwnedDoc doc(ZNDocCreateWithParams(ZNRectMake(0, 0, width, height), kZNImageModelRGB, 8, planes, 1, 72, 72));
    if (withPixels) {
        ZNImageRef image = nullptr;
        ZNImageCreateWithParams2(ZNRectMake(0, 0, width, height), 8, planes, kZNImageModelRGB, planes == 4 ? 1 : 0, 0,
                                 &image);
        ZNDocSetCompositeImage(doc.get(), image);
        ZNImageRelease(image);
    }
    return doc;
}

} // namespace

// ---------------------------------------------------------------------------
// Parameters

TEST(ZNCoreDocExportParams, DefaultsAndOwnedReferences)
{
    {
        ZNCoreDocExportParams params;
        EXPECT_EQ(params.fileType, 0);
        EXPECT_EQ(params.jpegQuality, 80);
        EXPECT_TRUE(params.path.isEmpty());
        EXPECT_EQ(params.threads, ZNProcessGetNumProcessors());
        ASSERT_NE(params.colorProfile, nullptr);
        EXPECT_EQ(ZNColorProfileGetStandard(params.colorProfile), uint32_t(kZNColorProfileStandardSRGB));
        EXPECT_EQ(params.metaData, nullptr);
        EXPECT_EQ(params.xmpData, nullptr);
        EXPECT_FALSE(params.useGPU || params.eightBit || params.mergeXMP || params.addAlpha
                     || params.singleLayerAsComposite || params.removeTransparency
                     || params.replaceExistingLargeFormatFile);
        EXPECT_EQ(params.graphicsEngine, 100);
        EXPECT_EQ(params.depth(), 16);
    }

    // Setting what the record holds keeps exactly its one reference, and
    // the record gives it back when it goes.
    const char packet[] = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    CFDataRef xmp = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(packet), sizeof packet - 1);
    {
        ZNCoreDocExportParams params;
        params.setXMPData(xmp);
        params.setXMPData(xmp);
        EXPECT_EQ(CFGetRetainCount(xmp), 2);
        ZNColorProfileRef profile = params.colorProfile;
        params.setColorProfile(profile);
        EXPECT_EQ(ZNColorProfileGetStandard(params.colorProfile), uint32_t(kZNColorProfileStandardSRGB));
        params.setColorProfile(nullptr);
        EXPECT_EQ(params.colorProfile, nullptr);
    }
    EXPECT_EQ(CFGetRetainCount(xmp), 1);
    CFRelease(xmp);
}

// ---------------------------------------------------------------------------
// Building documents

TEST(ZNCoreDocExporter, LayeredBuildKeepsLayersInOrderWithTargetOpacityMaskAndTextOnTop)
{
    const ZNRef<TextStackDoc> doc = twoLayerDoc();
    addText(doc.get());
    ZNCoreDocExportParams params;
    params.setColorProfile(nullptr);
    const OwnedDoc built = build(doc.get(), params, true);
    ASSERT_TRUE(built);

    // Without an output profile the pixels stay in the working space.
    EXPECT_EQ(ZNColorProfileGetStandard(ZNDocGetColorProfile(built.get())), kWorkingProfile);
    EXPECT_EQ(ZNDocGetDepth(built.get()), 16);
    ASSERT_NE(ZNDocGetCompositeImage(built.get()), nullptr);
    EXPECT_NE(ZNDocGetThumbnail(built.get()), nullptr);

    ASSERT_EQ(ZNDocGetLayerCount(built.get()), 3);
    ZNLayerRef bottom = ZNDocGetLayerAtIndex(built.get(), 0);
    ZNLayerRef red = ZNDocGetLayerAtIndex(built.get(), 1);
    ZNLayerRef text = ZNDocGetLayerAtIndex(built.get(), 2);
    EXPECT_EQ(layerName(bottom), QStringLiteral("Layer 0"));
    EXPECT_EQ(layerName(red), QStringLiteral("Red"));
    EXPECT_EQ(layerName(text), QStringLiteral("Text"));
    EXPECT_EQ(ZNDocGetTargetLayer(built.get()), bottom);
    EXPECT_EQ(ZNLayerGetOpacity(bottom), 255);
    // 0.5 x 255 = 127.5, truncated.
    EXPECT_EQ(ZNLayerGetOpacity(red), 127);
    EXPECT_EQ(ZNLayerGetBlend(red), ZNCoreStackDocCtrlr::fourCCFromBlendMode(1));
    EXPECT_EQ(ZNLayerGetLayerMask(bottom), nullptr);
    EXPECT_TRUE(ZNLayerGetVisible(text));

    // The red layer's pixels are its own: neither its opacity, its mask nor
    // the layer under it is in them; the mask is the layer's.
    ZNImageRef redPixels = ZNLayerGetImage(red);
    ASSERT_NE(redPixels, nullptr);
    for (int x : {2, 30}) {
        EXPECT_NEAR(sampleAt(redPixels, x, 5, 0), 60000.0 / 65535, 0.002) << x;
        EXPECT_NEAR(sampleAt(redPixels, x, 5, 3), 1.0, 0.002) << x;
    }
    ZNMaskRef mask = ZNLayerGetLayerMask(red);
    ASSERT_NE(mask, nullptr);
    ZNImageRef maskImage = ZNMaskGetImage(mask);
    ASSERT_EQ(ZNImageGetNumPlanes(maskImage), 1);
    EXPECT_NEAR(sampleAt(maskImage, 2, 5, 0), 0.0, 0.002);
    EXPECT_NEAR(sampleAt(maskImage, 30, 5, 0), 1.0, 0.002);
    EXPECT_TRUE(ZNMaskGetEnabled(mask));

    // The text layer holds the text alone.
    EXPECT_NEAR(sampleAt(ZNLayerGetImage(text), 1, 1, 3), 1.0, 0.002);
    EXPECT_NEAR(sampleAt(ZNLayerGetImage(text), 20, 1, 3), 0.0, 0.002);

    // The stack document is as it was.
    ASSERT_NE(doc->layerAtIndex(1)->layerMask(), nullptr);
    EXPECT_EQ(doc->layerAtIndex(1)->opacity(), 0.5);
    EXPECT_EQ(doc->numLayers(), 2);
    EXPECT_NE(ZNCoreDocExporter::textBundle(doc.get()), nullptr);
}

TEST(ZNCoreDocExporter, SingleLayerAsCompositeAndFlatBuilds)
{
    const OwnedImage pixels = makePattern16(kWidth, kHeight);
    struct Case {
        const char *what;
        bool layered;
        bool singleLayerAsComposite;
        bool withText;
        QString path;
        QStringList names;
    };
    const Case cases[] = {
        {"layered, composite as the layer", true, true, false, QString(), {QStringLiteral("Layer 0")}},
        {"layered, composite and text", true, true, true, QString(), {QStringLiteral("Layer 0"), QStringLiteral("Text")}},
        {"flat without a path", false, false, false, QString(), {QStringLiteral("Layer 0")}},
        {"flat, named after the path", false, false, false, QStringLiteral("/tmp/out/Beach day.jpg"),
         {QStringLiteral("Beach day")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ZNRef<TextStackDoc> doc = stackDoc({pixels.get()});
        if (c.withText)
            addText(doc.get());
        ZNCoreDocExportParams params;
        params.singleLayerAsComposite = c.singleLayerAsComposite;
        params.path = ZNQtPath(c.path);
        params.fileType = c.layered ? 4 : 2;
        const OwnedDoc built = build(doc.get(), params, c.layered);
        ASSERT_TRUE(built);
        EXPECT_EQ(ZNColorProfileGetStandard(ZNDocGetColorProfile(built.get())), uint32_t(kZNColorProfileStandardSRGB));
        ASSERT_EQ(ZNDocGetLayerCount(built.get()), c.names.size());
        for (int i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(layerName(ZNDocGetLayerAtIndex(built.get(), i)), c.names[i]);
        // The composite itself is the first layer's image: nothing was
        // rendered again.
        EXPECT_EQ(ZNLayerGetImage(ZNDocGetLayerAtIndex(built.get(), 0)), ZNDocGetCompositeImage(built.get()));
    }
}

TEST(ZNCoreDocExporter, EightBitBuildsAndRemovedTransparency)
{
    const OwnedImage pixels = makePattern16(kWidth, kHeight);
    const ZNRef<TextStackDoc> doc = stackDoc({pixels.get()});
    ZNCoreDocExportParams params;
    params.eightBit = true;
    params.removeTransparency = true;
    const OwnedDoc built = build(doc.get(), params, false);
    ASSERT_TRUE(built);
    EXPECT_EQ(ZNDocGetDepth(built.get()), 8);
    ZNImageRef composite = ZNDocGetCompositeImage(built.get());
    EXPECT_EQ(ZNImageGetDepth(composite), 8);
    EXPECT_FALSE(ZNImageGetTransparency(composite));
    EXPECT_EQ(ZNImageGetNumPlanes(composite), 3);
}

// The render converts its tiles into the output profile as they are made;
// the composite must be what converting the working-space render as a
// whole gives, at 16 bits and narrowed to 8.
TEST(ZNCoreDocExporter, CompositeInTheOutputProfileMatchesConvertingTheWorkingRender)
{
    const OwnedImage pixels = makePattern16(kWidth, kHeight);
    const ZNRef<TextStackDoc> doc = stackDoc({pixels.get()});
    ZNCoreDocExportParams working;
    working.setColorProfile(nullptr);
    const OwnedDoc reference = build(doc.get(), working, false);
    ASSERT_TRUE(reference);
    ZNImageRef converted = nullptr;
    ASSERT_EQ(ZNImageCreateCopy(ZNDocGetCompositeImage(reference.get()), &converted), 0);
    const OwnedImage expected16(converted);
    ZNColorProfileRef from = ZNColorProfileCreateStandard(kWorkingProfile);
    ZNColorProfileRef to = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    ASSERT_EQ(ZNColorProfileConvertProfile2(from, to, expected16.get(), expected16.get(),
                                            ZNImageGetBounds(expected16.get()), 1, kZNColorProfileIntentDefault),
              0);
    ZNColorProfileRelease(from);
    ZNColorProfileRelease(to);

    for (const bool eightBit : {false, true}) {
        SCOPED_TRACE(eightBit ? "8 bits" : "16 bits");
        ZNCoreDocExportParams params;
        params.eightBit = eightBit;
        const OwnedDoc built = build(doc.get(), params, false);
        ASSERT_TRUE(built);
        ZNImageRef composite = ZNDocGetCompositeImage(built.get());
        ZNImageRef narrowed = nullptr;
        if (eightBit)
            ASSERT_EQ(ZNImageConvertToDepth(expected16.get(), 8, &narrowed), 0);
        const OwnedImage expected(eightBit ? narrowed : ZNImageRetain(expected16.get()));
        ASSERT_EQ(ZNImageGetDepth(composite), ZNImageGetDepth(expected.get()));
        ASSERT_EQ(ZNImageGetNumPlanes(composite), ZNImageGetNumPlanes(expected.get()));
        EXPECT_LE(maxDifference(composite, expected.get()), 1.0);
    }
}

TEST(ZNCoreDocExporter, DocumentFromImage)
{
    const OwnedImage pixels = makePattern16(kWidth, kHeight, true);
    ZNColorProfileRef profile = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    ZNDocRef built = nullptr;
    EXPECT_EQ(ZNCoreDocExporter::createDocFromImage(nullptr, profile, nullptr, &built), 1005);
    EXPECT_EQ(ZNCoreDocExporter::createDocFromImage(pixels.get(), nullptr, nullptr, &built), 1005);
    ASSERT_EQ(ZNCoreDocExporter::createDocFromImage(pixels.get(), profile, nullptr, &built), 0);
    const OwnedDoc doc(built);
    EXPECT_EQ(ZNDocGetDepth(doc.get()), 16);
    EXPECT_EQ(ZNDocGetImagePlanes(doc.get()), 4);
    ASSERT_EQ(ZNDocGetLayerCount(doc.get()), 1);
    EXPECT_EQ(ZNLayerGetImage(ZNDocGetLayerAtIndex(doc.get(), 0)), pixels.get());
    int32_t width = 0, height = 0;
    ASSERT_TRUE(ZNMetaDataGetDimensions(ZNDocGetMetaData(doc.get()), &width, &height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_NE(ZNDocGetThumbnail(doc.get()), nullptr);
    ZNColorProfileRelease(profile);
}

// ---------------------------------------------------------------------------
// Raw layers of DNG exports

TEST(ZNCoreDocExporter, DngRawLayerTakesTheLayerPixelsUnlessCroppedAndRestoresColorTone)
{
    const OwnedImage pixels = makePattern16(kWidth, kHeight);
    ZNCoreDocExportParams params;
    params.fileType = 9;

    // Unedited: the layer's own pixels, not rendered.
    {
        const ZNRef<TextStackDoc> doc = stackDoc({pixels.get()});
        bool needsRender = true;
        EXPECT_TRUE(ZNCoreDocExporter::rawLayerEligible(doc.get(), &needsRender));
        EXPECT_FALSE(needsRender);
        const OwnedDoc built = build(doc.get(), params, false);
        ASSERT_TRUE(built);
        ASSERT_EQ(ZNDocGetLayerCount(built.get()), 1);
        EXPECT_EQ(ZNLayerGetImage(ZNDocGetLayerAtIndex(built.get(), 0)),
                  doc->layerAtIndex(0)->stackCtrlr()->mips()->baseImage());
    }

    // Cropped: rendered, with the colour tone off only while it renders;
    // a render that fails (cancelled here) restores it as well.
    for (const bool toneOn : {true, false}) {
        SCOPED_TRACE(toneOn ? "tone on" : "tone off");
        const ZNRef<TextStackDoc> doc = stackDoc({pixels.get()});
        auto *stack = dynamic_cast<PCStackCtrlr *>(doc->layerAtIndex(0)->stackCtrlr());
        ASSERT_NE(stack, nullptr);
        ZNCoreStackBundle *crop = nullptr;
        ASSERT_EQ(stack->createBundle(QString::fromLatin1(PCModel::kGroupTransform),
                                      QString::fromLatin1(PCModel::kBundleCrop), &crop),
                  0);
        ASSERT_EQ(stack->insertBundle(stack->transformGroup(), crop, -1), 0);
        crop->Release();
        ZNCoreStackBundle *tone = stack->bundleWithClassID(QString::fromLatin1(PCModel::kBundleColorTone));
        ASSERT_NE(tone, nullptr);
        tone->setEnabled(toneOn);

        bool needsRender = false;
        EXPECT_TRUE(ZNCoreDocExporter::rawLayerEligible(doc.get(), &needsRender));
        EXPECT_TRUE(needsRender);
        const OwnedDoc built = build(doc.get(), params, false);
        ASSERT_TRUE(built);
        ZNImageRef layerPixels = ZNLayerGetImage(ZNDocGetLayerAtIndex(built.get(), 0));
        EXPECT_NE(layerPixels, stack->mips()->baseImage());
        EXPECT_EQ(tone->enabled(), toneOn);

        OwnedDoc target(ZNDocCreateWithParams(ZNRectMake(0, 0, kWidth, kHeight), kZNImageModelRGB, 16, 4, 1, 72, 72));
        ZNProgressRef cancelled = ZNProgressCreate();
        ZNProgressSetCancel(cancelled, true);
        ZNLogCapture::clear();
        ZNLogCapture::start();
        EXPECT_EQ(ZNCoreDocExporter::createRawLayer(doc.get(), params, target.get(), cancelled), 1007);
        ZNLogCapture::stop();
        EXPECT_EQ(tone->enabled(), toneOn);
        EXPECT_EQ(ZNDocGetLayerCount(target.get()), 0);
        EXPECT_FALSE(ZNLogCapture::lines().join(QLatin1Char('\n')).contains(QStringLiteral("1007")));
        ZNProgressRelease(cancelled);
    }

    // Two layers or a text bundle: the composite is the layer; a raw layer
    // asked of them directly is refused.
    {
        const ZNRef<TextStackDoc> doc = stackDoc({pixels.get(), pixels.get()});
        EXPECT_FALSE(ZNCoreDocExporter::rawLayerEligible(doc.get(), nullptr));
        const OwnedDoc built = build(doc.get(), params, false);
        ASSERT_TRUE(built);
        EXPECT_EQ(ZNLayerGetImage(ZNDocGetLayerAtIndex(built.get(), 0)), ZNDocGetCompositeImage(built.get()));
        EXPECT_EQ(ZNCoreDocExporter::createRawLayer(doc.get(), params, built.get(), nullptr), 1005);
    }
    {
        const ZNRef<TextStackDoc> doc = stackDoc({pixels.get()});
        addText(doc.get());
        EXPECT_FALSE(ZNCoreDocExporter::rawLayerEligible(doc.get(), nullptr));
    }
}

// ---------------------------------------------------------------------------
// Writing

TEST(ZNCoreDocExporter, LargeFormatLimits)
{
    struct Case {
        const char *what;
        int fileType;
        OwnedDoc doc;
        bool large;
    };
    // 16384 x 16384 x 4 planes x 2 bytes is exactly 2^31 bytes; calloc's
    // untouched pages cost nothing.
    OwnedDoc atLimit = plainDoc(16384, 16384, 4, false);
    {
        ZNImageRef image = nullptr;
        ASSERT_EQ(ZNImageCreateWithParams2(ZNRectMake(0, 0, 16384, 16384), 16, 4, kZNImageModelRGB, 1, 0, &image), 0);
        ZNDocSetCompositeImage(atLimit.get(), image);
        ZNImageRelease(image);
    }
    EXPECT_EQ(ZNDocGetUncompressedSize(atLimit.get()), int64_t(1) << 31);
    // The same document, for the one-more-layer case below.
    const OwnedDoc overLimit(ZNDocRetain(atLimit.get()));
    Case cases[] = {
        {"PSD 30,000 wide", 4, plainDoc(30000, 10, 3, false), false},
        {"PSD 30,001 wide", 4, plainDoc(30001, 10, 3, false), true},
        {"PSD 30,001 high", 4, plainDoc(10, 30001, 3, false), true},
        {"PSD of 2^31 bytes", 4, std::move(atLimit), false},
        // 4 planes x 1 byte x 32768 x 32768 = 2^32.
        {"TIFF of 2^32 bytes", 3, plainDoc(32768, 32768, 4, false), true},
        // 3 x 327685 x 4369 = 2^32 - 1.
        {"TIFF one byte below 2^32", 3, plainDoc(327685, 4369, 3, false), false},
        {"JPEG beyond both", 2, plainDoc(40000, 40000, 4, false), false},
    };
    // Only the composite's planes and bytes count for TIFF, whatever its
    // own size: give the TIFF cases a one-pixel composite.
    for (Case &c : cases) {
        if (c.fileType != 3)
            continue;
        const int planes = ZNDocGetImagePlanes(c.doc.get());
        ZNImageRef image = nullptr;
        ZNImageCreateWithParams2(ZNRectMake(0, 0, 1, 1), 8, planes, kZNImageModelRGB, planes == 4 ? 1 : 0, 0, &image);
        ZNDocSetCompositeImage(c.doc.get(), image);
        ZNImageRelease(image);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZNCoreDocExporter::needsLargeFormat(c.fileType, c.doc.get()), c.large);
    }
    // One more layer takes the PSD past 2^31 bytes.
    {
        ZNLayerRef layer = ZNDocAddLayerParams(overLimit.get(), CFSTR("extra"), ZNRectMake(0, 0, 1, 1), 0, 0, 0, -1);
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(ZNLayerCreateImage(layer), 0);
        EXPECT_TRUE(ZNCoreDocExporter::needsLargeFormat(4, overLimit.get()));
    }
    // A document with bounds but no pixels stays small.
    const OwnedDoc empty = plainDoc(100000, 100000, 4, false);
    EXPECT_FALSE(ZNCoreDocExporter::needsLargeFormat(3, empty.get()));
}

TEST(ZNCoreDocExporter, WideDocumentIsWrittenAsPsbBesideTheRequestedPath)
{
    QTemporaryDir dir;
    struct Case {
        int width;
        int fileType;
        const char *name;
    };
    for (const Case c : {Case{30000, 4, "wide.psd"}, Case{30001, 7, "wide.psb"}}) {
        SCOPED_TRACE(c.width);
        const OwnedDoc doc = plainDoc(c.width, 2, 3, true);
        ZNCoreDocExportParams params;
        params.fileType = 4;
        params.path = ZNQtPath(dir.filePath(QStringLiteral("wide.psd")));
        ASSERT_EQ(ZNCoreDocExporter::saveDoc(&params, doc.get(), nullptr), 0);
        EXPECT_EQ(params.fileType, c.fileType);
        EXPECT_EQ(params.path.path(), dir.filePath(QString::fromLatin1(c.name)));
        const QByteArray bytes = readAll(params.path.path());
        EXPECT_EQ(ZNDocPSD::typeOfData(bytes.constData(), size_t(bytes.size())), c.fileType);
        QFile::remove(params.path.path());
    }
}

TEST(ZNCoreDocExporter, FailedCancelledOrRefusedWritesLeaveTheDestinationAlone)
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("photo.tif"));
    const QByteArray before("the photo the user had");
    writeFile(destination, before);

    const OwnedDoc pixels = plainDoc(64, 48, 3, true);
    const OwnedDoc noPixels = plainDoc(64, 48, 3, false);
    ZNProgressRef cancelled = ZNProgressCreate();
    ZNProgressSetCancel(cancelled, true);
    struct Case {
        const char *what;
        ZNDocRef doc;
        ZNProgressRef progress;
        int expected;
    };
    const Case cases[] = {
        {"a document the writer refuses", noPixels.get(), nullptr, 1005},
        {"a cancelled write", pixels.get(), cancelled, 1007},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZNCoreDocExportParams params;
        params.fileType = 3;
        params.path = ZNQtPath(destination);
        ZNLogCapture::clear();
        ZNLogCapture::start();
        EXPECT_EQ(ZNCoreDocExporter::saveDoc(&params, c.doc, c.progress), c.expected);
        ZNLogCapture::stop();
        EXPECT_EQ(readAll(destination), before);
        EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("photo.tif")});
        const bool logged = ZNLogCapture::lines().join(QLatin1Char('\n')).contains(QStringLiteral("Event %1").arg(c.expected));
        EXPECT_EQ(logged, c.expected != 1007);
    }
    ZNProgressRelease(cancelled);

    // A write that succeeds replaces the destination.
    ZNCoreDocExportParams params;
    params.fileType = 3;
    params.path = ZNQtPath(destination);
    ASSERT_EQ(ZNCoreDocExporter::saveDoc(&params, pixels.get(), nullptr), 0);
    EXPECT_NE(readAll(destination), before);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("photo.tif")});
}

TEST(ZNCoreDocExporter, AnExistingPsbIsReplacedOnlyWhenTheCallerAskedAboutIt)
{
    QTemporaryDir dir;
    const QString psb = dir.filePath(QStringLiteral("wide.psb"));
    const QByteArray before("an earlier large document");
    writeFile(psb, before);
    const OwnedDoc doc = plainDoc(30001, 2, 3, true);

    ZNCoreDocExportParams params;
    params.fileType = 4;
    params.path = ZNQtPath(dir.filePath(QStringLiteral("wide.psd")));
    EXPECT_EQ(ZNCoreDocExporter::saveDoc(&params, doc.get(), nullptr), 1001);
    EXPECT_EQ(readAll(psb), before);
    EXPECT_EQ(params.fileType, 4);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("wide.psb")});

    params.replaceExistingLargeFormatFile = true;
    ASSERT_EQ(ZNCoreDocExporter::saveDoc(&params, doc.get(), nullptr), 0);
    EXPECT_EQ(params.path.path(), psb);
    const QByteArray after = readAll(psb);
    EXPECT_EQ(ZNDocPSD::typeOfData(after.constData(), size_t(after.size())), 7);
}

// A real photo as a two-layer document with a mask, exported to every
// format: each file reads back with its depth, profile and XMP.
TEST(ZNCoreDocExporter, RealPhotoExportsToEveryFormat)
{
    const OwnedImage photo = loadPhoto16(QStringLiteral("photos/olympus_pen_e-p3_iso1600.jpg"));
    if (!photo)
        GTEST_SKIP() << "test photo missing";
    const ZNRect bounds = ZNImageGetBounds(photo.get());
    const OwnedImage veil = makeImage16(bounds.width, bounds.height, false,
                                        [](int, int, int p) { return uint16_t(p == 2 ? 50000 : 8000); });
    const ZNRef<TextStackDoc> doc = stackDoc({photo.get(), veil.get()});
    {
        ZNImageRef mask = nullptr;
        ZNImageCreateWithParams2(ZNRectMake(0, 0, bounds.width, bounds.height), 8, 1, kZNImageModelGray, &mask);
        ZNImageAccess access(mask);
        for (int y = 0; y < bounds.height; ++y) {
            uint8_t *row = access.ReadWriteRow(y, 0, bounds.width);
            for (int x = 0; x < bounds.width; ++x)
                row[x] = x < bounds.width / 2 ? 0 : 255;
        }
        ASSERT_EQ(doc->layerAtIndex(1)->setLayerMask(mask), 0);
        ZNImageRelease(mask);
    }
    doc->layerAtIndex(1)->setOpacity(0.6);

    const QByteArray keep = qgetenv("HD_DOC_EXPORT_KEEP");
    QTemporaryDir temp;
    const QString folder = keep.isEmpty() ? temp.path() : QString::fromLocal8Bit(keep);
    const char packet[] = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                          "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                          "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li "
                          "xml:lang='x-default'>Exported veil</rdf:li></rdf:Alt></dc:title></rdf:Description>"
                          "</rdf:RDF></x:xmpmeta>";
    const ZNCFRef<CFDataRef> xmp(
        CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(packet), CFIndex(sizeof packet - 1)));

    struct Case {
        const char *name;
        int fileType;
        bool eightBit;
        int depthRead;
        int layersRead;   // -1: not checked
    };
    const Case cases[] = {
        {"veil.jpg", 2, true, 8, -1},   {"veil.tif", 3, false, 16, -1}, {"veil.psd", 4, false, 16, 2},
        {"veil.psb", 7, false, 16, 2},  {"veil.png", 8, false, 16, -1}, {"veil.jxl", 13, false, 16, -1},
        {"veil.dng", 9, false, 16, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNCoreDocExportParams params;
        params.fileType = c.fileType;
        params.eightBit = c.eightBit;
        params.jpegQuality = 90;
        params.path = ZNQtPath(folder + QLatin1Char('/') + QString::fromLatin1(c.name));
        params.mergeXMP = true;
        params.setXMPData(xmp.get());
        const ZNRef<ZNCoreDocExporter> exporter(new ZNCoreDocExporter);
        ASSERT_EQ(exporter->exportDoc(doc.get(), &params, nullptr), 0);
        ASSERT_NE(exporter->document, nullptr);

        ZNDocRef readRef = nullptr;
        ASSERT_EQ(ZNImageFormatCreateDocFromFile(params.path.path(), nullptr, nullptr, &readRef), 0);
        const OwnedDoc read(readRef);
        // Our reader shows a DNG's preview; raw readers check the rest.
        if (c.fileType != 9) {
            EXPECT_EQ(ZNDocGetBounds(read.get()).width, bounds.width);
            EXPECT_EQ(ZNDocGetDepth(read.get()), c.depthRead);
            // JPEG XL names its built-in sRGB "RGB_D65_SRG_...".
            const QString name = ZNCFStringToQString(
                ZNCFRef<CFStringRef>(ZNColorProfileGetNameCopy(ZNDocGetColorProfile(read.get()))).get());
            EXPECT_TRUE(name.contains(QStringLiteral("sRGB")) || name.contains(QStringLiteral("_SRG_")))
                << name.toStdString();
        }
        if (c.layersRead >= 0)
            EXPECT_EQ(ZNDocGetLayerCount(read.get()), c.layersRead);
        CFDataRef readXMP = nullptr;
        ASSERT_EQ(ZNMetaDataGetXMP(ZNDocGetMetaData(read.get()), &readXMP), 0);
        const ZNCFRef<CFDataRef> readPacket(readXMP);
        const QByteArray text(reinterpret_cast<const char *>(CFDataGetBytePtr(readXMP)), int(CFDataGetLength(readXMP)));
        EXPECT_TRUE(text.contains("Exported veil")) << text.left(400).toStdString();
    }
}
