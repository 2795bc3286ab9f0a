#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNCorePixelJob.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNQtPhotoBuilder.h"
#include "platform/qtcore/services/render/ZNCoreFilter.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"

#include <QtCore/QString>

#include <algorithm>
#include <cstring>

namespace {

struct ImageRef {
    ZNImageRef image = nullptr;
    ~ImageRef() { ZNImageRelease(image); }
};

struct ProfileRef {
    ZNColorProfileRef profile = nullptr;
    ~ProfileRef() { ZNColorProfileRelease(profile); }
};

bool cancelled(ZNProgressRef progress)
{
    return progress && ZNProgressGetCancel(progress);
}

} // namespace

int ZNCoreStackDocBuilder::createBasePixels(ZNImageRef image, ZNColorProfileRef profile, int threads,
                                             ZNImageRef *outBase)
{
    if (!outBase)
        return 1026;
    *outBase = nullptr;
    if (!image || ZNImageGetWidth(image) <= 0 || ZNImageGetHeight(image) <= 0)
        return 1005;
    const int model = ZNImageGetColorSpaceType(image);
    if (model != kZNImageModelRGB && model != kZNImageModelGray)
        return 1025;

    ProfileRef source;
    if (profile && ZNColorProfileValid(profile) && model == kZNImageModelRGB)
        source.profile = ZNColorProfileRetain(profile);
    else
        source.profile = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    ProfileRef working{ZNColorProfileCreateStandard(kZNColorProfileStandardProPhoto22)};
    if (!source.profile || !working.profile)
        return 1062;

    const bool alpha = ZNImageGetTransparency(image);
    ImageRef rgb;
    int result = 0;
    if (model == kZNImageModelGray) {
        // Grey photos are edited as RGB: every filter of the stack works on
        // colour, and the grey curve is the sRGB one.
        ZNImageRef sixteen = nullptr;
        result = ZNImageConvertToDepth(image, 16, &sixteen);
        if (result != 0)
            return result;
        ImageRef grey{sixteen};
        const ZNRect bounds = ZNImageGetBounds(sixteen);
        result = ZNImageCreateWithParams2(bounds, 16, alpha ? 4 : 3, kZNImageModelRGB, alpha ? 1 : 0, 0, &rgb.image);
        if (result != 0)
            return result;
        ZNImageAccess from(sixteen);
        ZNImageAccess to(rgb.image);
        const int inPlanes = alpha ? 2 : 1;
        const int outPlanes = alpha ? 4 : 3;
        for (int32_t y = bounds.y; y < bounds.y + bounds.height; ++y) {
            auto *in = reinterpret_cast<const uint16_t *>(from.ReadRow(y, bounds.x, bounds.width));
            auto *out = reinterpret_cast<uint16_t *>(to.ReadWriteRow(y, bounds.x, bounds.width));
            for (int32_t x = 0; x < bounds.width; ++x) {
                out[x * outPlanes] = out[x * outPlanes + 1] = out[x * outPlanes + 2] = in[x * inPlanes];
                if (alpha)
                    out[x * outPlanes + 3] = in[x * inPlanes + 1];
            }
        }
        result = ZNColorProfileConvertProfile2(source.profile, working.profile, rgb.image, rgb.image,
                                               ZNImageGetBounds(rgb.image), threads, kZNColorProfileIntentDefault);
    } else {
        // Depth and colours change in one pass over row bands on the
        // threads, straight into the new image: no 16-bit copy of the photo
        // in between, and the new image's pages are first touched by the
        // threads that fill them.
        ZNImageCreateParams params;
        result = ZNImageGetCreateParams(image, &params);
        if (result != 0)
            return result;
        params.depth = 16;
        result = ZNImageCreateWithParams3(params, &rgb.image);
        if (result != 0)
            return result;
        result = ZNColorProfileConvertProfileToDepth(source.profile, working.profile, image, rgb.image,
                                                     ZNImageGetBounds(image), threads, kZNColorProfileIntentDefault);
    }
    if (result != 0)
        return result;
    ZNImageAdjustOrigin(rgb.image);
    *outBase = rgb.image;
    rgb.image = nullptr;
    return 0;
}

namespace {

// Pixels of a layer that does not cover the canvas, placed on a transparent
// canvas: the stack layers of a document all span it.
int placeOnCanvas(ZNImageRef base, const ZNRect &at, const ZNRect &canvas, ZNImageRef *outPlaced)
{
    *outPlaced = nullptr;
    ImageRef withAlpha;
    if (const int result = ZNImageConvertToDepthWithTransparency(base, 16, &withAlpha.image))
        return result;
    ImageRef placed;
    const ZNRect full{0, 0, canvas.width, canvas.height};
    if (const int result = ZNImageCreateWithParams2(full, 16, 4, kZNImageModelRGB, 1, 0, &placed.image))
        return result;
    ZNImageFillTransparent(placed.image);
    const int32_t left = std::max(at.x - canvas.x, 0);
    const int32_t top = std::max(at.y - canvas.y, 0);
    const int32_t right = std::min(at.x - canvas.x + at.width, canvas.width);
    const int32_t bottom = std::min(at.y - canvas.y + at.height, canvas.height);
    if (right > left && bottom > top) {
        ZNImageAccess from(withAlpha.image);
        ZNImageAccess to(placed.image);
        const ZNRect source = ZNImageGetBounds(withAlpha.image);
        for (int32_t y = top; y < bottom; ++y) {
            const int32_t sy = source.y + (y - (at.y - canvas.y));
            const int32_t sx = source.x + (left - (at.x - canvas.x));
            const uint8_t *in = from.ReadRow(sy, sx, right - left);
            uint8_t *out = to.ReadWriteRow(y, left, right - left);
            if (in && out)
                std::memcpy(out, in, size_t(right - left) * 4 * sizeof(uint16_t));
        }
    }
    *outPlaced = placed.image;
    placed.image = nullptr;
    return 0;
}

// A document layer's mask as its stack layer keeps it: one-plane grey at
// the mask's depth (8 or 16; others widened to 16) over the whole canvas,
// white where the document's mask does not reach, turned upright by
// orientation like the layer's pixels. Null (and 0) for a mask without
// pixels.
int maskOnCanvas(ZNMaskRef mask, const ZNRect &canvas, int orientation, ZNImageRef *outMask)
{
    *outMask = nullptr;
    ZNImageRef given = ZNMaskGetImage(mask);
    if (!given || ZNImageGetWidth(given) <= 0 || ZNImageGetHeight(given) <= 0)
        return 0;
    ImageRef source{ZNImageRetain(given)};
    if (ZNImageGetDepth(given) != 8 && ZNImageGetDepth(given) != 16) {
        ImageRef wide;
        if (const int result = ZNImageConvertToDepth(given, 16, &wide.image))
            return result;
        std::swap(source.image, wide.image);
    }
    const int depth = ZNImageGetDepth(source.image);
    const size_t sampleBytes = size_t(depth / 8);
    const ZNRect at = ZNImageGetBounds(source.image);
    const int64_t stride = int64_t(ZNImageGetNumPlanes(source.image)) * int64_t(sampleBytes);
    const int64_t fromRowBytes = ZNImageGetRowBytes(source.image);
    const bool swapped = orientation >= 5;
    const int32_t W = canvas.width, H = canvas.height;
    ImageRef upright;
    if (const int result = ZNImageCreateWithParams2(ZNRect{0, 0, swapped ? H : W, swapped ? W : H}, depth, 1,
                                                    kZNImageModelGray, &upright.image))
        return result;
    ZNImageFill(upright.image, 1.0);
    const int64_t toRowBytes = ZNImageGetRowBytes(upright.image);
    const auto *from = static_cast<const uint8_t *>(ZNImageLockBuffer(source.image));
    auto *to = static_cast<uint8_t *>(ZNImageLockBuffer(upright.image));
    const int32_t outWidth = ZNImageGetWidth(upright.image), outHeight = ZNImageGetHeight(upright.image);
    for (int32_t y = 0; y < outHeight; ++y) {
        uint8_t *out = to + int64_t(y) * toRowBytes;
        for (int32_t x = 0; x < outWidth; ++x, out += sampleBytes) {
            // The stored canvas pixel that shows at upright (x, y), as the
            // orientation filter turns the layer's pixels.
            int32_t sx = x, sy = y;
            switch (orientation) {
            case 2: sx = W - x - 1; break;
            case 3: sx = W - x - 1; sy = H - y - 1; break;
            case 4: sy = H - y - 1; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = H - x - 1; break;
            case 7: sx = W - y - 1; sy = H - x - 1; break;
            case 8: sx = W - y - 1; sy = x; break;
            default: break;
            }
            const int32_t mx = canvas.x + sx - at.x, my = canvas.y + sy - at.y;
            if (mx >= 0 && my >= 0 && mx < at.width && my < at.height)
                std::memcpy(out, from + int64_t(my) * fromRowBytes + int64_t(mx) * stride, sampleBytes);
        }
    }
    ZNImageUnlockBuffer(upright.image);
    ZNImageUnlockBuffer(source.image);
    *outMask = upright.image;
    upright.image = nullptr;
    return 0;
}

QString cfString(CFStringRef text)
{
    return text ? ZNCFStringToQString(text) : QString();
}

} // namespace

ZNCoreStackDocBuilder::ZNCoreStackDocBuilder() = default;

ZNCoreStackDocBuilder::~ZNCoreStackDocBuilder()
{
    setDoc(nullptr);
    setPhotoSettings(nullptr);
    setCancelProgress(nullptr);
    setDisplayProgress(nullptr);
}

void ZNCoreStackDocBuilder::setDoc(ZNDocRef doc)
{
    ZNReplaceHandle(mDoc, doc, ZNDocRetain, ZNDocRelease);
}

void ZNCoreStackDocBuilder::setPhotoSettings(CFDataRef settings)
{
    if (settings)
        CFRetain(settings);
    if (mSettings)
        CFRelease(mSettings);
    mSettings = settings;
}

void ZNCoreStackDocBuilder::setCancelProgress(ZNProgressRef progress)
{
    ZNReplaceHandle(mCancelProgress, progress, ZNProgressRetain, ZNProgressRelease);
}

void ZNCoreStackDocBuilder::setDisplayProgress(ZNProgressRef progress)
{
    ZNReplaceHandle(mDisplayProgress, progress, ZNProgressRetain, ZNProgressRelease);
}

// The display stage has two steps: the pixels, then the stacks.
void ZNCoreStackDocBuilder::beginDisplayProgress()
{
    if (mDisplayProgress)
        ZNProgressDoProgressBeginStage(mDisplayProgress, 0, QString(), 2);
}

void ZNCoreStackDocBuilder::completeLoadPixelsDisplayProgress()
{
    if (mDisplayProgress)
        ZNProgressDoProgressUpdateStage(mDisplayProgress, 1);
}

void ZNCoreStackDocBuilder::endDisplayProgress(bool success)
{
    if (!mDisplayProgress)
        return;
    if (success)
        ZNProgressDoProgressUpdateStage(mDisplayProgress, 2);
    ZNProgressDoProgressEndStage(mDisplayProgress);
}

bool ZNCoreStackDocBuilder::isCancelled() const
{
    return cancelled(mCancelProgress);
}

bool ZNCoreStackDocBuilder::isValidDepthAndColor() const
{
    if (!mDoc)
        return false;
    const int depth = ZNDocGetDepth(mDoc);
    const int model = ZNDocGetColorSpaceType(mDoc);
    return (depth == 8 || depth == 16) && model == kZNImageModelRGB;
}

bool ZNCoreStackDocBuilder::isPartiallyLoaded() const
{
    return mDoc && (ZNDocGetStatus(mDoc) & kZNDocStatusUnwritableElements) != 0;
}

int ZNCoreStackDocBuilder::buildLayers(ZNCoreStackDocCtrlr *docCtrlr, bool keepExisting)
{
    ZNDocRef doc = mDoc;
    if (cancelled(mCancelProgress))
        return 1007;
    int orientation = 1;
    if (optionC) {
        if (ZNMetaDataRef meta = ZNDocGetMetaData(doc)) {
            const int value = ZNMetaDataGetOrientation(meta);
            if (value >= 1 && value <= 8)
                orientation = value;
        }
    }
    const ZNRect canvas = mCanvasRect100.width > 0 && mCanvasRect100.height > 0 ? mCanvasRect100 : ZNDocGetBounds(doc);
    ZNColorProfileRef profile = ZNDocGetColorProfile(doc);
    const int threads = threadCount;

    // The layers to build, bottom first: the document's own, or its
    // flattened picture as one layer.
    std::vector<ZNLayerRef> docLayers;
    if (optionA && !loadModeIsOne) {
        for (CFIndex i = 0; i < ZNDocGetLayerCount(doc); ++i) {
            if (ZNLayerRef layer = ZNDocGetLayerAtIndex(doc, i))
                docLayers.push_back(layer);
        }
        bool anyPixels = false;
        for (ZNLayerRef layer : docLayers)
            anyPixels = anyPixels || ZNLayerGetImage(layer);
        // A file read as one unnamed layer is a flat photo.
        if (!anyPixels || (docLayers.size() == 1 && cfString(ZNLayerGetName(docLayers[0])).isEmpty()))
            docLayers.clear();
    }

    if (docLayers.empty()) {
        // A document read for showing holds only its previews.
        ZNImageRef pixels = ZNDocGetCompositeOrFirstLayerImage(doc);
        if (!pixels)
            pixels = ZNDocGetBestPreview(doc);
        if (!pixels)
            return 1005;
        ImageRef base;
        if (const int result = createBasePixels(pixels, profile, threads, &base.image))
            return result;
        if (cancelled(mCancelProgress))
            return 1007;
        if (keepExisting && docCtrlr->numLayers() > 0) {
            if (docCtrlr->numLayers() != 1)
                return 1001;
            return docCtrlr->setLayerPixels(0, base.image, orientation);
        }
        ZNCoreStackLayer *layer = nullptr;
        if (const int result = docCtrlr->createLayer(QStringLiteral("Background"), &layer))
            return result;
        ZNRef<ZNCoreStackLayer> layerRef(layer);   // insertLayer takes its own reference
        if (const int result = docCtrlr->insertLayer(layer, docCtrlr->numLayers()))
            return result;
        docCtrlr->setTargetLayer(0);
        return docCtrlr->setLayerPixels(0, base.image, orientation);
    }

    const bool keep = keepExisting && docCtrlr->numLayers() > 0;
    if (keep && docCtrlr->numLayers() != int(docLayers.size()))
        return 1001;
    int target = 0;
    for (size_t i = 0; i < docLayers.size(); ++i) {
        if (cancelled(mCancelProgress))
            return 1007;
        ZNLayerRef docLayer = docLayers[i];
        ImageRef base;
        if (ZNImageRef pixels = ZNLayerGetImage(docLayer)) {
            if (const int result = createBasePixels(pixels, profile, threads, &base.image))
                return result;
            const ZNRect at = ZNImageGetBounds(pixels);
            if (at.x != canvas.x || at.y != canvas.y || at.width != canvas.width || at.height != canvas.height) {
                ImageRef placed;
                if (const int result = placeOnCanvas(base.image, at, canvas, &placed.image))
                    return result;
                std::swap(base.image, placed.image);
            }
        } else {
            // An empty layer: transparent over the canvas.
            if (const int result = ZNImageCreateWithParams2(ZNRect{0, 0, canvas.width, canvas.height}, 16, 4,
                                                            kZNImageModelRGB, 1, 0, &base.image))
                return result;
            ZNImageFillTransparent(base.image);
        }
        // The mask goes with the layer (a proxy's layers get it, too: it is
        // pixels, not settings).
        ImageRef mask;
        ZNMaskRef docMask = ZNLayerGetLayerMask(docLayer);
        if (docMask) {
            if (const int result = maskOnCanvas(docMask, canvas, orientation, &mask.image))
                return result;
        }
        const int index = int(i);
        if (!keep) {
            ZNCoreStackLayer *layer = nullptr;
            if (const int result = docCtrlr->createLayer(cfString(ZNLayerGetName(docLayer)), &layer))
                return result;
            ZNRef<ZNCoreStackLayer> layerRef(layer);
            layer->setVisible(ZNLayerGetVisible(docLayer));
            layer->setOpacity(ZNLayerGetOpacity(docLayer) / 255.0);
            layer->setBlendMode(ZNCoreStackDocCtrlr::blendModeFromFourCC(ZNLayerGetBlend(docLayer)));
            if (const int result = docCtrlr->insertLayer(layer, index))
                return result;
        }
        if (const int result = docCtrlr->setLayerPixels(index, base.image, orientation))
            return result;
        ZNCoreStackLayer *stackLayer = docCtrlr->layerAtIndex(index);
        if (const int result = stackLayer->setLayerMask(mask.image))
            return result;
        stackLayer->setLayerMaskEnabled(!docMask || ZNMaskGetEnabled(docMask));
        if (ZNLayerGetTarget(docLayer))
            target = index;
        // A native document's layers carry their stacks.
        if (optionB && !keep) {
            CFArrayRef items = ZNLayerGetSmartItems(docLayer);
            CFDataRef archive = items && CFArrayGetCount(items) > 0
                                    ? ZNLayerSmartItemGetData(CFArrayGetValueAtIndex(items, 0))
                                    : nullptr;
            if (archive) {
                if (const int loaded = docCtrlr->layerAtIndex(index)->stackCtrlr()->loadArchive(archive))
                    ZNLog("ZNCoreStackDocBuilder: the stack of layer %d did not load (%d)\n", index, loaded);
            }
        }
    }
    if (!keep)
        docCtrlr->setTargetLayer(target);
    return 0;
}

int ZNCoreStackDocBuilder::applySettings(ZNCoreStackDocCtrlr *docCtrlr, bool)
{
    CFDataRef settings = mSettings;
    if (!settings && optionD)
        settings = ZNDocPhotoSettingsGetData(ZNDocGetPhotoSettings(mDoc));
    if (!settings)
        return 0;
    // The settings are tried on a copy first: they must load, and describe
    // the layers this document has.
    ZNCoreStackDocCtrlr *copied = nullptr;
    int result = docCtrlr->createCopy(&copied);
    if (result != 0)
        return result;
    ZNRef<ZNCoreStackDocCtrlr> trial(copied);
    result = trial->loadArchive(settings);
    if (result == 0 && trial->numLayers() != docCtrlr->numLayers())
        result = 1001;
    if (result != 0) {
        ZNLog("ZNCoreStackDocBuilder: stored settings do not apply (%d); the photo opens with the default stack\n",
              result);
        resetSettings = true;
        return 0;
    }
    return docCtrlr->loadArchive(settings);
}

int ZNCoreStackDocBuilder::createDocCtrlr(PCStackDocCtrlr **outDocCtrlr)
{
    if (!outDocCtrlr)
        return 1026;
    *outDocCtrlr = nullptr;
    if (!mDoc)
        return 1026;
    resetSettings = false;
    ZNRef<PCStackDocCtrlr> docCtrlr(new PCStackDocCtrlr);
    docCtrlr->setBroadcastMessages(false);
    int result = buildLayers(docCtrlr.get(), false);
    if (result == 0)
        result = applySettings(docCtrlr.get(), optionB);
    if (result == 0 && cancelled(mCancelProgress))
        result = 1007;
    if (result != 0)
        return result;
    docCtrlr->setBroadcastMessages(true);
    if (CFURLRef url = ZNDocGetPath(mDoc)) {
        if (CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)) {
            docCtrlr->setDocPath(ZNCFStringToQString(path));
            CFRelease(path);
        }
    }
    *outDocCtrlr = docCtrlr.detach();
    return 0;
}

int ZNCoreStackDocBuilder::fillInDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr)
{
    if (!docCtrlr || !mDoc)
        return 1026;
    resetSettings = false;
    const bool hadLayers = docCtrlr->numLayers() > 0;
    const bool broadcast = docCtrlr->broadcastMessages();
    docCtrlr->setBroadcastMessages(false);
    int result = buildLayers(docCtrlr, true);
    // A controller made before the load already holds its settings.
    if (result == 0 && !hadLayers)
        result = applySettings(docCtrlr, optionB);
    docCtrlr->setBroadcastMessages(broadcast);
    if (result != 0)
        return result;
    if (docCtrlr->docPath().isEmpty()) {
        if (CFURLRef url = ZNDocGetPath(mDoc)) {
            if (CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)) {
                docCtrlr->setDocPath(ZNCFStringToQString(path));
                CFRelease(path);
            }
        }
    }
    return cancelled(mCancelProgress) ? 1007 : 0;
}

int ZNCoreStackDocBuilder::makeDocCtrlr(ZNDocRef doc, CFDataRef settings, const ZNCoreStackBuilderParams &params,
                                        ZNProgressRef progress, ZNCoreStackDocCtrlr **outDocCtrlr)
{
    if (!doc || !outDocCtrlr)
        return 1026;
    *outDocCtrlr = nullptr;
    ZNCoreStackDocBuilder builder;
    builder.setDoc(doc);
    builder.setPhotoSettings(settings);
    builder.setCancelProgress(progress);
    builder.threadCount = params.maxCPUs;
    builder.useGPU = params.useGPU;
    builder.useBasePixelTextures = params.useBasePixelTextures;
    builder.optionC = true;
    PCStackDocCtrlr *docCtrlr = nullptr;
    const int result = builder.createDocCtrlr(&docCtrlr);
    *outDocCtrlr = docCtrlr;
    return result;
}

int ZNCoreStackDocBuilder::makeDocCtrlrFromPath(const QString &path, const ZNCoreStackBuilderParams &params,
                                                ZNProgressRef progress, ZNCoreStackDocCtrlr **outDocCtrlr)
{
    if (!outDocCtrlr)
        return 1026;
    *outDocCtrlr = nullptr;
    ZNDocRef doc = nullptr;
    int result = ZNImageFormatCreateDocFromFile(path, progress, nullptr, &doc);
    if (result != 0)
        return result;
    result = makeDocCtrlr(doc, nullptr, params, progress, outDocCtrlr);
    if (result == 0 && (*outDocCtrlr)->docPath().isEmpty())
        (*outDocCtrlr)->setDocPath(path);
    ZNDocRelease(doc);
    return result;
}

int ZNCoreStackDocBuilder::renderDocWithSettings(ZNDocRef doc, CFDataRef settings, int threads, bool output16Bit,
                                                 ZNProgressRef progress, ZNImageRef *outImage,
                                                 ZNColorProfileRef *outProfile)
{
    if (!outImage)
        return 1026;
    *outImage = nullptr;
    if (outProfile)
        *outProfile = nullptr;
    if (!doc)
        return 1026;
    ZNCoreStackDocBuilder builder;
    builder.setDoc(doc);
    builder.setPhotoSettings(settings);
    builder.setCancelProgress(progress);
    builder.threadCount = threads;
    builder.optionA = builder.optionB = builder.optionC = true;
    PCStackDocCtrlr *created = nullptr;
    int result = builder.createDocCtrlr(&created);
    if (result != 0)
        return result;
    ZNRef<PCStackDocCtrlr> docCtrlr(created);
    ZNCoreImage *graph = nullptr;
    result = docCtrlr->createImage(ZNCoreStackCreateImageParams(QStringLiteral("settingsRenderer")), &graph);
    if (result != 0)
        return result;
    ZNRef<ZNCoreImage> ownedGraph(graph);
    // The settings apply to the upright picture (a crop is upright), but
    // the photo builder hands its pictures on as stored, for its callers
    // turn them upright by the metadata: turn the render back.
    int orientation = 1;
    if (ZNMetaDataRef meta = ZNDocGetMetaData(doc)) {
        const int value = ZNMetaDataGetOrientation(meta);
        if (value >= 1 && value <= 8)
            orientation = value;
    }
    if (orientation != 1) {
        const int inverse = orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
        ZNCoreFilter *filter = nullptr;
        result = ZNCoreFilter::createWithClassID(QString::fromLatin1(kZNCoreFilterOrientation), &filter);
        if (result != 0)
            return result;
        ZNRef<ZNCoreFilter> back(filter);
        back->setValue(QStringLiteral("Orientation"), inverse);
        back->setInputImage(0, graph);
        ZNCoreImage *turned = nullptr;
        result = ZNCoreImage::imageFromZNCoreFilter(back.get(), &turned);
        if (result != 0)
            return result;
        ownedGraph = ZNRef<ZNCoreImage>(turned);
        graph = turned;
    }
    ProfileRef srgb{ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB)};
    if (!srgb.profile)
        return 1062;
    ZNRef<ZNCorePixelJob> job(ZNCorePixelJob::create(graph, 2));
    job->setMaxThreads(threads);
    job->setProgress(progress);
    job->setOutputProfile(srgb.profile);
    job->setOutputDepth(output16Bit ? 16 : 8);
    job->setOutputTransparency(false);
    result = ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get());
    if (result != 0)
        return result;
    if (!job->pixels())
        return 1003;
    *outImage = ZNImageRetain(job->pixels());
    if (outProfile) {
        *outProfile = srgb.profile;
        srgb.profile = nullptr;
    }
    return 0;
}

void ZNCoreStackDocBuilder::installSettingsRenderer()
{
    ZNQtPhotoBuilder::setSettingsRenderer(
        [](const ZNQtPhotoBuilder::RenderRequest &request, ZNImageRef *outImage, ZNColorProfileRef *outProfile) {
            return renderDocWithSettings(request.doc, request.settings, request.threadCount, request.output16Bit,
                                         request.progress, outImage, outProfile);
        });
}
