#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"

#include <QtCore/QString>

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
    } else {
        result = ZNImageConvertToDepth(image, 16, &rgb.image);
        if (result != 0)
            return result;
    }

    ProfileRef source;
    if (profile && ZNColorProfileValid(profile) && model == kZNImageModelRGB)
        source.profile = ZNColorProfileRetain(profile);
    else
        source.profile = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    ProfileRef working{ZNColorProfileCreateStandard(kZNColorProfileStandardProPhoto22)};
    if (!source.profile || !working.profile)
        return 1062;
    result = ZNColorProfileConvertProfile2(source.profile, working.profile, rgb.image, rgb.image,
                                           ZNImageGetBounds(rgb.image), threads, kZNColorProfileIntentDefault);
    if (result != 0)
        return result;
    ZNImageAdjustOrigin(rgb.image);
    *outBase = rgb.image;
    rgb.image = nullptr;
    return 0;
}

int ZNCoreStackDocBuilder::makeDocCtrlr(ZNDocRef doc, CFDataRef settings, const ZNCoreStackBuilderParams &params,
                                        ZNProgressRef progress, ZNCoreStackDocCtrlr **outDocCtrlr)
{
    if (!doc || !outDocCtrlr)
        return 1026;
    *outDocCtrlr = nullptr;
    ZNImageRef pixels = ZNDocGetCompositeOrFirstLayerImage(doc);
    if (!pixels)
        return 1005;
    if (cancelled(progress))
        return 1007;

    ImageRef base;
    int result = createBasePixels(pixels, ZNDocGetColorProfile(doc), params.maxCPUs, &base.image);
    if (result != 0)
        return result;
    if (cancelled(progress))
        return 1007;

    int orientation = 1;
    if (ZNMetaDataRef meta = ZNDocGetMetaData(doc)) {
        const int value = ZNMetaDataGetOrientation(meta);
        if (value >= 1 && value <= 8)
            orientation = value;
    }

    ZNRef<PCStackDocCtrlr> docCtrlr(new PCStackDocCtrlr);
    ZNCoreStackLayer *layer = nullptr;
    result = docCtrlr->createLayer(QStringLiteral("Background"), &layer);
    if (result != 0)
        return result;
    ZNRef<ZNCoreStackLayer> layerRef(layer);   // insertLayer takes its own reference
    result = docCtrlr->insertLayer(layer, 0);
    if (result != 0)
        return result;
    docCtrlr->setTargetLayer(0);
    result = docCtrlr->setLayerPixels(0, base.image, orientation);
    if (result != 0)
        return result;
    if (settings) {
        const int loaded = docCtrlr->loadArchive(settings);
        if (loaded != 0)
            ZNLog("ZNCoreStackDocBuilder: stored settings did not load (%d); the photo opens with the default stack", loaded);
    }
    if (CFURLRef url = ZNDocGetPath(doc)) {
        if (CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)) {
            docCtrlr->setDocPath(ZNCFStringToQString(path));
            CFRelease(path);
        }
    }
    docCtrlr->AddRef();
    *outDocCtrlr = docCtrlr.get();
    return 0;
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
