#include "export/document/ZNCoreDocExporter.h"

#include "export/document/ZNCoreDocExportParams.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNFileMgr.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatType.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNCorePixelJob.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/explore/ZNExploreMetadataReader.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <utility>

namespace {

constexpr const char *kSource = "ZNCoreDocExporter";
constexpr int kErrUnwritable = 1001;
constexpr int kErrCreate = 1002;
constexpr int kErrMissing = 1005;
constexpr int kErrNoSource = 1016;
constexpr int kErrNoComposite = 1026;
// Documents and layers built here: RGB with a transparency plane.
constexpr int kColorSpaceRGB = kZNImageModelRGB;
constexpr int kDocPlanes = 4;
// The pixel store keeps four-channel images: renders that come back
// without a transparency plane get one.
constexpr bool kThreeChannelImages = false;
// The resolution of a document whose photo records none.
constexpr double kDefaultDensity = 300.0;
// The render mode of exports: full quality, past the views' tile cache.
constexpr int kRenderFull = 2;
constexpr int kRenderDirect = 0;
// EXIF resolution units.
constexpr int kExifUnitInch = 2;
constexpr int kExifUnitCentimeter = 3;

#define LOGGED(code) ZNLogFailure((code), __FILE__, __LINE__)

// One reference of a document-library handle, given back at scope end.
template <typename T, void (*Release)(T *)>
struct Owned {
    T *p = nullptr;
    Owned() = default;
    explicit Owned(T *adopted) : p(adopted) {}
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned()
    {
        if (p)
            Release(p);
    }
    T *release() { return std::exchange(p, nullptr); }
};
using OwnedImage = Owned<ZNImage, ZNImageRelease>;
using OwnedDoc = Owned<ZNDoc, ZNDocRelease>;
using OwnedLayer = Owned<ZNLayer, ZNLayerRelease>;
using OwnedProfile = Owned<ZNColorProfile, ZNColorProfileRelease>;
using OwnedMetaData = Owned<ZNMetaData, ZNMetaDataRelease>;
using OwnedOptions = Owned<ZNImageFormatOptions, ZNImageFormatOptionsRelease>;

ZNCoreStackCreateImageParams createImageParams()
{
    ZNCoreStackCreateImageParams params(QString::fromLatin1(ZNCoreDocExporter::kRequesterName));
    params.setImageType(QStringLiteral("full_stack"));
    return params;
}

int renderMode(const ZNCoreDocExportParams &params)
{
    return params.useGPU ? kRenderFull : kRenderDirect;
}

// The depth a render is made in. The render converts into the output
// profile from 16-bit codes of its own and narrows the result, so 8-bit
// exports are made at 8 bits directly without banding.
int renderDepth(const ZNCoreDocExportParams &params)
{
    return params.depth();
}

// Takes a finished render into the export's form: a transparency plane
// when the pixel store keeps four channels (or withAlpha asks for one) and
// the parameters' depth. The render has already put the colours into the
// output profile (renderStackDoc). *pixels holds one reference, replaced
// when a new image is made.
int finishPixels(const ZNCoreDocExportParams &params, bool withAlpha, OwnedImage &pixels)
{
    if (!pixels.p)
        return kErrCreate;
    const int depth = params.depth();
    if ((!kThreeChannelImages || withAlpha) && !ZNImageGetTransparency(pixels.p)) {
        ZNImageRef converted = nullptr;
        if (const int result = ZNImageConvertToDepthWithTransparency(pixels.p, ZNImageGetDepth(pixels.p), &converted))
            return result;
        ZNImageRelease(pixels.p);
        pixels.p = converted;
    }
    if (ZNImageGetDepth(pixels.p) != depth) {
        if (const int result = ZNImageConvertToDepth(pixels.p, depth))
            return result;
    }
    return 0;
}

// Renders graph through a pixel job of the parameters. With a profile the
// job converts each finished tile from the working space into it, from the
// rendered floats through the same 16-bit codes a conversion of the whole
// 16-bit render would use, so no second pass over the image is needed.
int renderGraph(ZNCoreImage *graph, const ZNCoreDocExportParams &params, int mode, int threads,
                ZNProgressRef progress, OwnedImage &outPixels, ZNColorProfileRef outputProfile = nullptr)
{
    const ZNRef<ZNCorePixelJob> job(ZNCorePixelJob::create(graph, mode));
    job->setOutputProfile(outputProfile);
    job->setGraphicsEngine(params.graphicsEngine);
    job->setUseGPU(params.useGPU, false);
    job->setMaxThreads(threads);
    job->setProgress(progress);
    job->setOutputDepth(renderDepth(params));
    if (const int result = ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()))
        return result;
    if (!job->pixels())
        return kErrCreate;
    outPixels.p = ZNImageRetain(job->pixels());
    return 0;
}

int renderStackDoc(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params, int mode,
                   ZNProgressRef progress, OwnedImage &outPixels)
{
    ZNCoreImage *graph = nullptr;
    const int result = stackDoc->createImage(createImageParams(), &graph);
    const ZNRef<ZNCoreImage> owned(graph);
    if (result != 0)
        return result;
    return renderGraph(graph, params, mode, params.threads, progress, outPixels, params.colorProfile);
}

// "Layer 0" without a path, else the path's base name.
ZNCFRef<CFStringRef> singleLayerName(const ZNCoreDocExportParams &params)
{
    const QString name = params.path.isEmpty() ? QStringLiteral("Layer 0") : params.path.baseName();
    return ZNCFRef<CFStringRef>(ZNCFStringCreateFromQString(name));
}

// Adds a visible layer holding image (over the image's bounds) to doc.
int addImageLayer(ZNDocRef doc, const ZNCoreDocExportParams &params, ZNImageRef image)
{
    const ZNCFRef<CFStringRef> name = singleLayerName(params);
    ZNLayerRef layer = ZNDocAddLayerParams(doc, name.get(), ZNImageGetBounds(image), 1,
                                           ZNImageGetTransparency(image) ? 1 : 0, 0, -1);
    if (!layer)
        return kErrCreate;
    if (const int result = ZNLayerSetImage(layer, image))
        return result;
    return ZNLayerSetVisible(layer, true);
}

// The composite as the document's single layer.
int addCompositeLayer(ZNDocRef doc, const ZNCoreDocExportParams &params)
{
    ZNImageRef composite = ZNDocGetCompositeImage(doc);
    if (!composite)
        return kErrNoComposite;
    return addImageLayer(doc, params, composite);
}

// Whether a lens correction is active in the develop group of any layer
// (its effect is then in the composite).
bool lensCorrectionBurned(ZNCoreStackDocCtrlr *stackDoc)
{
    for (int i = 0; i < stackDoc->numLayers(); ++i) {
        ZNCoreStackLayer *layer = stackDoc->layerAtIndex(i);
        ZNCoreStackCtrlr *stack = layer ? layer->stackCtrlr() : nullptr;
        ZNCoreStackGroup *develop = stack ? stack->groupWithClassID(QString::fromLatin1(PCModel::kGroupDevelop)) : nullptr;
        if (!develop || !develop->enabled())
            continue;
        ZNCoreStackBundle *lens = develop->bundleWithClassID(QString::fromLatin1(PCModel::kBundleLensCorrection));
        if (lens && lens->enabled())
            return true;
    }
    return false;
}

bool anyChildEnabled(const ZNCoreStackGroup *group)
{
    for (int i = 0; i < group->numBundles(); ++i) {
        if (group->bundleAtIndex(i)->enabled())
            return true;
    }
    return false;
}

// The metadata the stack document's photo carries.
int createNativeMetaData(ZNCoreStackDocCtrlr *stackDoc, ZNMetaDataRef *outMetaData)
{
    const ZNCFRef<CFURLRef> url(ZNQtPath(stackDoc->docPath()).toUrl());
    if (!url)
        return kErrMissing;
    return ZNMetaDataCreateFromFile(url.get(), outMetaData);
}

// The resolution a document is built with: the photo's, else 300 pixels
// per inch.
void resolutionOf(ZNMetaDataRef metaData, int *unit, double *x, double *y)
{
    *unit = kZNDocDensityUnitInch;
    *x = *y = kDefaultDensity;
    double rx = 0, ry = 0;
    if (!metaData || !ZNMetaDataGetResolution(metaData, &rx, &ry) || rx <= 0 || ry <= 0)
        return;
    const int exifUnit = ZNMetaDataGetResolutionUnits(metaData);
    if (exifUnit != kExifUnitInch && exifUnit != kExifUnitCentimeter)
        return;
    *unit = exifUnit == kExifUnitInch ? kZNDocDensityUnitInch : kZNDocDensityUnitCentimeter;
    *x = rx;
    *y = ry;
}

// The XMP of the parameters as a packet.
ZNCFRef<CFDataRef> xmpPacket(CFTypeRef xmp)
{
    if (!xmp)
        return {};
    if (CFGetTypeID(xmp) == CFDataGetTypeID())
        return ZNCFRef<CFDataRef>::retain(static_cast<CFDataRef>(xmp));
    if (CFGetTypeID(xmp) == CFStringGetTypeID()) {
        const QByteArray bytes = ZNCFStringToQString(static_cast<CFStringRef>(xmp)).toUtf8();
        return ZNCFRef<CFDataRef>(
            CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size()));
    }
    return {};
}

} // namespace

ZNCoreDocExporter::~ZNCoreDocExporter()
{
    if (document)
        ZNDocRelease(std::exchange(document, nullptr));
}

// ---------------------------------------------------------------------------
// Building

int ZNCoreDocExporter::createDoc(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params, bool layered,
                                 ZNProgressRef progress, ZNDocRef *outDoc)
{
    if (outDoc)
        *outDoc = nullptr;
    if (!stackDoc || !outDoc)
        return LOGGED(kErrMissing);

    ZNRect rect = stackDoc->filteredImageRectAt100();
    rect.x = 0;
    rect.y = 0;

    OwnedMetaData metaData;
    if (params.metaData) {
        metaData.p = ZNMetaDataCreateCopy(params.metaData);
        if (!metaData.p)
            return LOGGED(kErrCreate);
    } else if (stackDoc->docKey().isValid()) {
        if (const int result = createNativeMetaData(stackDoc, &metaData.p))
            return LOGGED(result);
    }
    int unit = 0;
    double densityX = 0, densityY = 0;
    resolutionOf(metaData.p, &unit, &densityX, &densityY);

    OwnedDoc doc(ZNDocCreateWithParams(rect, kColorSpaceRGB, params.depth(), kDocPlanes, unit, densityX, densityY));
    if (!doc.p)
        return LOGGED(kErrCreate);
    if (metaData.p) {
        ZNMetaDataSetDimensions(metaData.p, rect.width, rect.height);
        ZNMetaDataSetOrientation(metaData.p, kZNMetaDataOrientationNormal);
        if (const int result = ZNDocSetMetaData(doc.p, metaData.p))
            return LOGGED(result);
    }
    ZNDocSetColorProfile(doc.p, params.colorProfile);
    if (!stackDoc->docPath().isEmpty()) {
        const ZNCFRef<CFURLRef> url(ZNQtPath(stackDoc->docPath()).toUrl());
        ZNDocSetPath(doc.p, url.get());
    }

    {
        OwnedImage composite;
        OwnedProfile profile;
        if (const int result = createCompositeImage(stackDoc, params, &composite.p, &profile.p, progress))
            return LOGGED(result);
        if (composite.p) {
            ZNDocSetCompositeImage(doc.p, composite.p);
            ZNDocSetColorProfile(doc.p, profile.p);
        }
    }

    if (layered) {
        if (params.singleLayerAsComposite && stackDoc->numLayers() == 1) {
            if (const int result = addCompositeLayer(doc.p, params))
                return LOGGED(result);
        } else {
            for (int i = 0; i < stackDoc->numLayers(); ++i) {
                OwnedLayer layer;
                if (const int result = createLayer(stackDoc, params, i, progress, &layer.p))
                    return LOGGED(result);
                if (!layer.p)
                    continue;
                if (const int result = ZNDocAddLayer(doc.p, layer.p, -1, 0))
                    return LOGGED(result);
                if (i == stackDoc->targetLayerIndex())
                    ZNDocSetTargetLayer(doc.p, layer.p);
            }
        }
        if (textBundle(stackDoc)) {
            OwnedLayer text;
            if (const int result = createTextLayer(stackDoc, params, progress, &text.p))
                return LOGGED(result);
            // Index 0 is the bottom of the document, where opaque layers
            // would hide the text: it goes on top.
            if (const int result = ZNDocAddLayer(doc.p, text.p, -1, 0))
                return LOGGED(result);
        }
    } else if (params.fileType == kZNImageFormatTypeDNG && rawLayerEligible(stackDoc, nullptr)) {
        if (const int result = createRawLayer(stackDoc, params, doc.p, progress))
            return LOGGED(result);
    } else {
        if (const int result = addCompositeLayer(doc.p, params))
            return LOGGED(result);
        ZNDocSetLensCorrectionBurned(doc.p, lensCorrectionBurned(stackDoc));
    }

    if (ZNImageRef composite = ZNDocGetCompositeImage(doc.p)) {
        OwnedImage thumbnail(
            ZNImageFormatCreateThumbnailFromImage(composite, kThumbnailWidth, kThumbnailHeight, params.threads));
        if (!thumbnail.p)
            return LOGGED(kErrCreate);
        if (const int result = ZNDocSetThumbnail(doc.p, thumbnail.p))
            return LOGGED(result);
        if (ZNMetaDataRef docMeta = ZNDocGetMetaData(doc.p)) {
            if (const int result = ZNMetaDataSetThumbnail(docMeta, thumbnail.p))
                return LOGGED(result);
        }
    }
    if (params.eightBit && ZNDocGetOriginalDepth(doc.p) == 16)
        ZNDocSetOptions(doc.p, 2);
    if (params.removeTransparency) {
        if (const int result = ZNDocRemoveTransparency(doc.p))
            return LOGGED(result);
    }
    *outDoc = doc.release();
    return 0;
}

int ZNCoreDocExporter::createCompositeImage(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params,
                                            ZNImageRef *outImage, ZNColorProfileRef *outProfile,
                                            ZNProgressRef progress)
{
    if (outImage)
        *outImage = nullptr;
    if (outProfile)
        *outProfile = nullptr;
    if (!stackDoc || !outImage || !outProfile)
        return LOGGED(kErrMissing);
    OwnedImage pixels;
    if (const int result = renderStackDoc(stackDoc, params, kRenderFull, progress, pixels))
        return LOGGED(result);
    if (const int result = finishPixels(params, false, pixels))
        return LOGGED(result);
    *outProfile = params.colorProfile ? ZNColorProfileRetain(params.colorProfile)
                                      : ZNColorProfileCreateStandard(kZNColorProfileStandardProPhoto22);
    *outImage = pixels.release();
    return 0;
}

int ZNCoreDocExporter::createLayer(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params, int layerIndex,
                                   ZNProgressRef progress, ZNLayerRef *outLayer)
{
    if (outLayer)
        *outLayer = nullptr;
    if (!stackDoc || !outLayer)
        return LOGGED(kErrMissing);
    ZNCoreStackLayer *stackLayer = stackDoc->layerAtIndex(layerIndex);
    if (!stackLayer)
        return 0;

    // The layer's pixels come without its mask (renderLayerImage renders a
    // copy without it); the mask becomes the document layer's own.
    OwnedImage image;
    if (const int result = renderLayerImage(stackDoc, layerIndex, params, progress, &image.p))
        return LOGGED(result);

    const ZNCFRef<CFStringRef> name(ZNCFStringCreateFromQString(stackLayer->name()));
    OwnedLayer layer(ZNLayerCreateWithParams(name.get(), kColorSpaceRGB, params.depth(), ZNImageGetBounds(image.p),
                                             ZNImageGetTransparency(image.p) ? 1 : 0, 0));
    if (!layer.p)
        return LOGGED(kErrCreate);
    ZNLayerSetImage(layer.p, image.p);
    ZNLayerSetVisible(layer.p, stackLayer->visible());
    ZNLayerSetBlend(layer.p, ZNCoreStackDocCtrlr::fourCCFromBlendMode(stackLayer->blendMode()));
    ZNLayerSetOpacity(layer.p, int(float(stackLayer->opacity()) * 255.0));

    if (ZNImageRef mask = stackLayer->layerMask()) {
        ZNCoreImage *graph = nullptr;
        int result = ZNCoreImage::imageFromZNImage(mask, &graph);
        const ZNRef<ZNCoreImage> owned(graph);
        OwnedImage rendered;
        if (result == 0)
            result = renderGraph(graph, params, renderMode(params), 1, progress, rendered);
        if (result == 0 && ZNImageGetDepth(rendered.p) != params.depth())
            result = ZNImageConvertToDepth(rendered.p, params.depth());
        OwnedImage maskImage;
        if (result == 0)
            result = ZNImageCreateMaskImageFromImage(rendered.p, &maskImage.p);
        if (result == 0)
            result = ZNLayerCreateLayerMask2(layer.p, maskImage.p);
        if (result != 0)
            return LOGGED(result);
        ZNMaskSetEnabled(ZNLayerGetLayerMask(layer.p), stackLayer->layerMaskEnabled());
    }
    *outLayer = layer.release();
    return 0;
}

int ZNCoreDocExporter::renderLayerImage(ZNCoreStackDocCtrlr *stackDoc, int layerIndex,
                                        const ZNCoreDocExportParams &params, ZNProgressRef progress,
                                        ZNImageRef *outImage)
{
    if (outImage)
        *outImage = nullptr;
    if (!stackDoc || !outImage)
        return LOGGED(kErrMissing);
    if (!stackDoc->layerAtIndex(layerIndex))
        return LOGGED(kErrNoSource);
    // The copy carries the layer alone: its opacity and mask are the
    // document layer's business, and the caller's document is never
    // touched, whatever happens to the render.
    ZNCoreStackDocCtrlr *copyRef = nullptr;
    if (const int result = stackDoc->createCopy(&copyRef))
        return LOGGED(result);
    const ZNRef<ZNCoreStackDocCtrlr> copy(copyRef);
    for (int i = copy->numLayers() - 1; i >= 0; --i) {
        if (i == layerIndex)
            continue;
        if (const int result = copy->removeLayer(i))
            return LOGGED(result);
    }
    ZNCoreStackLayer *only = copy->layerAtIndex(0);
    only->setVisible(true);
    only->setOpacity(1.0);
    only->setLayerMask(nullptr);
    if (ZNCoreStackBundle *text = textBundle(copy.get())) {
        ZNCoreStackCtrlr *stack = text->stackCtrlr();
        if (const int result = stack->removeBundle(ZNCoreStackGroupFromBundle(text), text))
            return LOGGED(result);
    }

    OwnedImage pixels;
    if (const int result = renderStackDoc(copy.get(), params, renderMode(params), progress, pixels))
        return LOGGED(result);
    if (const int result = finishPixels(params, params.addAlpha, pixels))
        return LOGGED(result);
    *outImage = pixels.release();
    return 0;
}

int ZNCoreDocExporter::createTextLayer(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params,
                                       ZNProgressRef progress, ZNLayerRef *outLayer)
{
    if (outLayer)
        *outLayer = nullptr;
    if (!stackDoc || !outLayer)
        return LOGGED(kErrMissing);
    ZNCoreStackDocCtrlr *copyRef = nullptr;
    if (const int result = stackDoc->createCopy(&copyRef))
        return LOGGED(result);
    const ZNRef<ZNCoreStackDocCtrlr> copy(copyRef);
    for (int i = 0; i < copy->numLayers(); ++i)
        copy->layerAtIndex(i)->setVisible(false);
    OwnedImage pixels;
    if (const int result = renderStackDoc(copy.get(), params, renderMode(params), progress, pixels))
        return LOGGED(result);
    if (const int result = finishPixels(params, true, pixels))
        return LOGGED(result);
    OwnedLayer layer(ZNLayerCreateWithParams(CFSTR("Text"), kColorSpaceRGB, params.depth(), ZNImageGetBounds(pixels.p),
                                             1, 0));
    if (!layer.p)
        return LOGGED(kErrCreate);
    ZNLayerSetImage(layer.p, pixels.p);
    ZNLayerSetVisible(layer.p, true);
    *outLayer = layer.release();
    return 0;
}

int ZNCoreDocExporter::createDocFromImage(ZNImageRef image, ZNColorProfileRef profile, ZNMetaDataRef metaData,
                                          ZNDocRef *outDoc)
{
    if (outDoc)
        *outDoc = nullptr;
    if (!image || !profile || !outDoc)
        return LOGGED(kErrMissing);
    OwnedMetaData meta(metaData ? ZNMetaDataCreateCopy(metaData) : ZNMetaDataCreate());
    if (!meta.p)
        return LOGGED(kErrCreate);
    const ZNRect bounds = ZNImageGetBounds(image);
    ZNImageCreateParams imageParams;
    ZNImageGetCreateParams(image, &imageParams);
    OwnedDoc doc(ZNDocCreateWithParams(bounds, imageParams.colorSpace, ZNImageGetDepth(image),
                                       ZNImageGetNumPlanes(image), kZNDocDensityUnitInch, kDefaultDensity,
                                       kDefaultDensity));
    if (!doc.p)
        return LOGGED(kErrCreate);
    ZNDocSetColorProfile(doc.p, profile);
    ZNMetaDataSetDimensions(meta.p, bounds.width, bounds.height);
    ZNMetaDataSetOrientation(meta.p, kZNMetaDataOrientationNormal);
    ZNLayerRef layer =
        ZNDocAddLayerParams(doc.p, CFSTR(""), bounds, 0, ZNImageGetTransparency(image) ? 1 : 0, 0, -1);
    if (!layer)
        return LOGGED(kErrCreate);
    if (const int result = ZNLayerSetImage(layer, image))
        return LOGGED(result);
    OwnedImage thumbnail(ZNImageFormatCreateThumbnailFromImage(image, kThumbnailWidth, kThumbnailHeight));
    if (!thumbnail.p)
        return LOGGED(kErrCreate);
    ZNDocSetThumbnail(doc.p, thumbnail.p);
    if (const int result = ZNMetaDataSetThumbnail(meta.p, thumbnail.p))
        return LOGGED(result);
    if (const int result = ZNDocSetMetaData(doc.p, meta.p))
        return LOGGED(result);
    *outDoc = doc.release();
    return 0;
}

// ---------------------------------------------------------------------------
// Raw layers

ZNCoreStackBundle *ZNCoreDocExporter::textBundle(ZNCoreStackDocCtrlr *stackDoc)
{
    if (!stackDoc)
        return nullptr;
    if (ZNCoreStackLayer *target = stackDoc->targetLayer()) {
        if (ZNCoreStackBundle *bundle = target->textBundle())
            return bundle;
    }
    ZNCoreStackCtrlr *stack = stackDoc->docStackCtrlr();
    return stack ? stack->bundleWithClassID(QString::fromLatin1(kBundleText)) : nullptr;
}

bool ZNCoreDocExporter::rawLayerEligible(ZNCoreStackDocCtrlr *stackDoc, bool *outNeedsRender)
{
    if (outNeedsRender)
        *outNeedsRender = false;
    if (!stackDoc || stackDoc->numLayers() != 1 || textBundle(stackDoc))
        return false;
    ZNCoreStackLayer *layer = stackDoc->layerAtIndex(0);
    auto *stack = dynamic_cast<PCStackCtrlr *>(layer ? layer->stackCtrlr() : nullptr);
    if (!stack)
        return false;

    // The raw layer holds the photo's pixels as they were read: anything
    // that moves or reshapes them (a crop, a turn) needs a render.
    bool needsRender = stack->orientation() != 1 || stackDoc->filteredImageRectAt100() != stackDoc->origImageRectAt100();
    if (ZNCoreStackBundle *crop = stack->bundleWithClassID(QString::fromLatin1(PCModel::kBundleCrop)))
        needsRender = needsRender || (crop->enabled() && crop->parentGroupEnabled());

    const int develop = stack->indexOfGroup(stack->groupWithClassID(QString::fromLatin1(PCModel::kGroupDevelop)));
    for (int i = 0; i < stack->numGroups(); ++i) {
        ZNCoreStackGroup *group = stack->groupAtIndex(i);
        if (!group || !group->enabled() || i == develop
            || group->classID() == QLatin1String(PCModel::kGroupOverallSettings))
            continue;
        if (develop >= 0 && i > develop) {
            needsRender = needsRender || anyChildEnabled(group);
        } else if (anyChildEnabled(group)) {
            // Edits made before the develop settings (retouching, liquify)
            // cannot travel with the raw pixels.
            return false;
        }
    }
    if (outNeedsRender)
        *outNeedsRender = needsRender;
    return true;
}

int ZNCoreDocExporter::createRawLayer(ZNCoreStackDocCtrlr *stackDoc, const ZNCoreDocExportParams &params, ZNDocRef doc,
                                      ZNProgressRef progress)
{
    if (!stackDoc || !doc)
        return LOGGED(kErrMissing);
    if (stackDoc->numLayers() != 1 || textBundle(stackDoc))
        return LOGGED(kErrMissing);
    ZNCoreStackLayer *layer = stackDoc->layerAtIndex(0);
    auto *stack = dynamic_cast<PCStackCtrlr *>(layer ? layer->stackCtrlr() : nullptr);
    if (!stack || !stack->mips() || !stack->mips()->hasPixels())
        return LOGGED(kErrNoSource);

    bool needsRender = false;
    rawLayerEligible(stackDoc, &needsRender);
    OwnedImage pixels;
    if (needsRender) {
        // The colour and tone settings stay with the raw data; the render
        // leaves them out and they come back on whatever the render does.
        ZNCoreStackBundle *tone = stack->bundleWithClassID(QString::fromLatin1(PCModel::kBundleColorTone));
        const bool toneEnabled = tone && tone->enabled();
        if (tone)
            tone->setEnabled(false);
        ZNCoreImage *graph = nullptr;
        int result = stackDoc->createImage(createImageParams(), &graph);
        const ZNRef<ZNCoreImage> owned(graph);
        if (result == 0)
            result = ZNCorePixelCreator::sharedInstance()->createRenderedImageSync(
                graph, renderMode(params), params.threads, nullptr, progress, &pixels.p, params.useGPU);
        if (tone)
            tone->setEnabled(toneEnabled);
        if (result != 0)
            return LOGGED(result);
        if (!pixels.p)
            return LOGGED(kErrCreate);
    } else {
        pixels.p = ZNImageRetain(stack->mips()->baseImage());
    }
    if (const int result = addImageLayer(doc, params, pixels.p))
        return LOGGED(result);
    return 0;
}

// ---------------------------------------------------------------------------
// Writing

bool ZNCoreDocExporter::needsLargeFormat(int fileType, ZNDocRef doc)
{
    if (!doc)
        return false;
    const ZNRect bounds = ZNDocGetBounds(doc);
    if (fileType == kZNImageFormatTypePSD) {
        return ZNDocGetUncompressedSize(doc) > kMaxPSDBytes || std::max(bounds.width, bounds.height) > kMaxPSDSide;
    }
    if (fileType == kZNImageFormatTypeTIFF) {
        // What the writer puts out: the composite, or its first layer.
        ZNImageRef image = ZNDocGetCompositeOrFirstLayerImage(doc);
        const int64_t bytes = int64_t(ZNImageGetNumPlanes(image)) * ZNImageGetPlaneBytes(image)
                              * int64_t(bounds.width) * int64_t(bounds.height);
        return bytes >= kMaxTIFFBytes;
    }
    return false;
}

int ZNCoreDocExporter::saveDoc(ZNCoreDocExportParams *params, ZNDocRef doc, ZNProgressRef progress)
{
    if (!params || !doc || params->path.isEmpty())
        return LOGGED(kErrMissing);
    if (params->eightBit && ZNDocGetOriginalDepth(doc) == 16)
        ZNDocSetOptions(doc, 2);
    OwnedOptions options(ZNImageFormatOptionsCreate());
    ZNImageFormatOptionsSetJpegQuality(options.p, params->jpegQuality);
    ZNImageFormatOptionsSetThreadCount(options.p, params->threads);
    ZNImageFormatOptionsSetCompressType(options.p, params->compressType);

    if (needsLargeFormat(params->fileType, doc)) {
        const ZNQtPath large =
            params->path.parent().appended(params->path.baseName() + QStringLiteral(".psb"), false);
        // The caller asked about replacing the path it gave, not this one.
        if (large != params->path && !params->replaceExistingLargeFormatFile && QFileInfo::exists(large.path())) {
            ZNLogWithParams(0, kSource, kErrUnwritable, "Not replacing the existing large document %s",
                            large.path().toUtf8().constData());
            return LOGGED(kErrUnwritable);
        }
        params->fileType = kZNImageFormatTypePSB;
        params->path = large;
    }

    const ZNCFRef<CFURLRef> target(params->path.toUrl());
    const ZNCFRef<CFURLRef> folder(params->path.parent().toUrl());
    CFURLRef tempRef = nullptr;
    int result = ZNFileMgrCreateUniqueFileNameTemp(folder.get(), CFSTR("temp"), 0, &tempRef);
    const ZNCFRef<CFURLRef> temp(tempRef);
    if (result != 0)
        return LOGGED(result);
    result = ZNImageFormatSaveDoc(temp.get(), params->fileType, options.p, doc, progress);
    if (result == 0)
        result = ZNFileMgrReplaceFileWithFile(temp.get(), target.get());
    if (result != 0) {
        ZNFileMgrDeleteFile(temp.get());
        return LOGGED(result);
    }
    return 0;
}

int ZNCoreDocExporter::updateCatalog(const ZNCoreDocExportParams &params, ZNDocRef doc)
{
    // Without a running catalog (a tool run, a test) there is no entry to
    // keep up to date.
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return 0;
    const ZNRef<ZNExploreService> catalogHolder(catalog);
    ZNExplorePhoto *photo = nullptr;
    if (const int result = catalog->discoverPhoto(params.path, photo))
        return LOGGED(result);
    if (!photo)
        return LOGGED(kErrCreate);
    const ZNRef<ZNExplorePhoto> photoHolder(photo);
    const ZNRef<ZNExploreMetadataProperties> properties(new ZNExploreMetadataProperties);
    if (ZNMetaDataRef metaData = ZNDocGetMetaData(doc))
        ZNExploreMetadataReader::fromMetaData(metaData, *properties);
    properties->setChangedDate(photo->modifiedDate());
    photo->setMetadata(properties.get());
    if (const int result = catalog->update(photo, 0, QString()))
        return LOGGED(result);
    return 0;
}

int ZNCoreDocExporter::exportDoc(ZNCoreStackDocCtrlr *stackDoc, ZNCoreDocExportParams *params,
                                 ZNProgressRef progress)
{
    if (!stackDoc || !params)
        return LOGGED(kErrMissing);
    if (document)
        ZNDocRelease(std::exchange(document, nullptr));
    const bool layered = params->fileType == kZNImageFormatTypePSD || params->fileType == kZNImageFormatTypePSB;
    if (const int result = createDoc(stackDoc, *params, layered, progress, &document))
        return LOGGED(result);

    if (params->mergeXMP && params->xmpData) {
        ZNMetaDataRef metaData = ZNDocGetMetaData(document);
        if (!metaData) {
            OwnedMetaData created(ZNMetaDataCreate());
            ZNDocSetMetaData(document, created.p);
            metaData = ZNDocGetMetaData(document);
        }
        const ZNCFRef<CFDataRef> xmp = xmpPacket(params->xmpData);
        CFDataRef mergedRef = nullptr;
        const int merged = xmp ? ZNMetaDataMergeXMP(metaData, xmp.get(), &mergedRef) : kErrMissing;
        const ZNCFRef<CFDataRef> mergedXMP(mergedRef);
        if (merged != 0)
            ZNLogWithParams(1, kSource, merged, "The export's XMP could not be merged; writing without it");
        else if (mergedXMP)
            ZNMetaDataSetRawXMP(metaData, mergedXMP.get(), 4);
    }

    if (const int result = saveDoc(params, document, progress))
        return LOGGED(result);
    // The file is complete: a catalog that cannot take it in is worth a
    // warning, not a failed export.
    if (const int result = updateCatalog(*params, document))
        ZNLogWithParams(1, kSource, result, "The catalog entry of %s was not updated",
                        params->path.path().toUtf8().constData());
    return 0;
}
