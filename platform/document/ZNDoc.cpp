#include "platform/document/ZNDoc.h"
#include "platform/core/CBaseCore.h"

#include "platform/document/ZNDocModelPrivate.h"
#include "platform/document/ZNDocPrivate.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
std::atomic<bool> gLogObjectUse{false};

bool knownColorSpace(int type) { return type >= kZNImageModelGray && type <= kZNImageModelLab; }
bool knownDepth(int depth) { return depth == 8 || depth == 16 || depth == 32; }
bool knownDensityUnit(int unit) { return unit >= kZNDocDensityUnitNone && unit <= kZNDocDensityUnitCentimeter; }

// Holds one reference to an image; assigning replaces it.
void replaceImage(ZNImageRef &slot, ZNImageRef image)
{
    if (image)
        ZNImageRetain(image);
    if (slot)
        ZNImageRelease(slot);
    slot = image;
}

template <typename T> void replaceCF(T &slot, T value)
{
    if (value)
        CFRetain(value);
    if (slot)
        CFRelease(slot);
    slot = value;
}

int64_t imageBytes(ZNImageRef image)
{
    if (!image)
        return 0;
    return int64_t(ZNImageGetWidth(image)) * ZNImageGetHeight(image) * ZNImageGetNumPlanes(image) *
           ZNImageGetPlaneBytes(image);
}

int64_t pixelCount(ZNImageRef image)
{
    return image ? int64_t(ZNImageGetWidth(image)) * ZNImageGetHeight(image) : 0;
}
}  // namespace

struct ZNDocPhotoSettings : CBaseCore {
    ~ZNDocPhotoSettings() override
    {
        if (data)
            CFRelease(data);
        if (version)
            CFRelease(version);
    }
    CFDataRef data = nullptr;
    CFStringRef version = nullptr;
    double modified = 0;
};

// --- Making documents ------------------------------------------------------

ZNDocRef ZNDocCreate() { return new ZNDoc; }

ZNDocRef ZNDocCreateWithParams(const ZNRect &bounds, int colorSpaceType, int depth, int planes, int densityUnit,
                               double densityX, double densityY)
{
    if (!knownColorSpace(colorSpaceType) || !knownDepth(depth) || planes < 1 || planes > 5 ||
        !knownDensityUnit(densityUnit))
        return nullptr;
    auto *doc = new ZNDoc;
    doc->bounds = bounds;
    doc->colorSpaceType = colorSpaceType;
    doc->depth = depth;
    doc->planes = planes;
    doc->densityUnit = densityUnit;
    doc->densityX = densityX;
    doc->densityY = densityY;
    return doc;
}

namespace
{
// Everything but layers and images.
ZNDocRef copyShell(ZNDocRef doc)
{
    auto *copy = new ZNDoc;
    copy->bounds = doc->bounds;
    copy->colorSpaceType = doc->colorSpaceType;
    copy->depth = doc->depth;
    copy->planes = doc->planes;
    copy->originalDepth = doc->originalDepth;
    copy->options = doc->options;
    copy->densityX = doc->densityX;
    copy->densityY = doc->densityY;
    copy->densityUnit = doc->densityUnit;
    copy->sizeUnitX = doc->sizeUnitX;
    copy->sizeUnitY = doc->sizeUnitY;
    ZNDocSetColorProfile(copy, doc->profile);
    ZNDocSetMetaData(copy, doc->metaData);
    ZNDocSetPath(copy, doc->path);
    ZNDocSetName(copy, doc->name);
    copy->status = doc->status;
    copy->lensCorrectionBurned = doc->lensCorrectionBurned;
    copy->znPhoto = doc->znPhoto;
    copy->smartPhoto = doc->smartPhoto;
    copy->scaledProxy = doc->scaledProxy;
    copy->child = ZNDocRetain(doc->child);
    ZNDocSetPhotoSettings(copy, doc->photoSettings);
    replaceCF(copy->originalRawBytes, doc->originalRawBytes);
    return copy;
}

// image transformed by op into slot (a null image stays null).
template <typename Op> int transformInto(ZNImageRef image, ZNImageRef &slot, Op op)
{
    if (!image)
        return 0;
    ZNImageRef result = nullptr;
    if (int code = op(image, &result))
        return code;
    if (slot)
        ZNImageRelease(slot);
    slot = result;
    return 0;
}

int copyImage(ZNImageRef image, ZNImageRef *out) { return ZNImageCreateCopy(image, out); }
}  // namespace

int ZNDocCreateCopy(ZNDocRef doc, ZNDocRef *outDoc)
{
    if (!doc || !outDoc)
        return 1005;
    *outDoc = nullptr;
    ZNDocRef copy = copyShell(doc);
    copy->rawData = doc->rawData;
    int result = ZNDocHostStateCopy(doc->host, copy->host);
    if (result == 0)
        result = transformInto(doc->composite, copy->composite, copyImage);
    if (result == 0)
        result = transformInto(doc->thumbnail, copy->thumbnail, copyImage);
    for (size_t i = 0; result == 0 && i < doc->previews.size(); ++i) {
        ZNImageRef preview = nullptr;
        result = ZNImageCreateCopy(doc->previews[i], &preview);
        if (result == 0)
            copy->previews.push_back(preview);
    }
    for (size_t i = 0; result == 0 && i < doc->layers.size(); ++i) {
        ZNLayerRef layer = nullptr;
        result = ZNLayerCreateCopy(doc->layers[i], &layer);
        if (result == 0) {
            ZNLayerSetTarget(layer, ZNLayerGetTarget(doc->layers[i]));
            copy->layers.push_back(layer);
        }
    }
    if (result != 0) {
        ZNDocRelease(copy);
        return result;
    }
    *outDoc = copy;
    return 0;
}

int ZNDocCreateEmptyLayerDoc(ZNDocRef doc, ZNDocRef *outDoc)
{
    if (!doc || !outDoc)
        return 1005;
    *outDoc = copyShell(doc);
    return 0;
}

int ZNDocCreateNormalizedDoc(ZNDocRef doc, bool flatten, ZNDocRef *outDoc)
{
    if (!doc || !outDoc)
        return 1005;
    *outDoc = nullptr;
    const int depth = doc->depth;
    auto toDepth = [depth](ZNImageRef image, ZNImageRef *out) { return ZNImageConvertToDepth(image, depth, out); };
    ZNDocRef copy = copyShell(doc);
    int result = transformInto(doc->composite, copy->composite, toDepth);
    if (result == 0)
        result = transformInto(doc->thumbnail, copy->thumbnail, copyImage);
    for (size_t i = 0; result == 0 && i < doc->previews.size(); ++i) {
        ZNImageRef preview = nullptr;
        result = ZNImageCreateCopy(doc->previews[i], &preview);
        if (result == 0)
            copy->previews.push_back(preview);
    }
    if (result == 0 && flatten) {
        ZNImageRef source = ZNDocGetCompositeOrFirstLayerImage(doc);
        if (source) {
            ZNImageRef image = nullptr;
            result = ZNImageConvertToDepth(source, depth, &image);
            if (result == 0) {
                ZNLayerRef layer = ZNDocAddLayerParams(copy, nullptr, copy->bounds, 1,
                                                       ZNImageGetTransparency(image) ? 1 : 0, 0, -1);
                ZNLayerSetImage(layer, image);
                ZNImageRelease(image);
            }
        }
    }
    for (size_t i = 0; result == 0 && !flatten && i < doc->layers.size(); ++i) {
        ZNLayerRef layer = nullptr;
        result = ZNLayerCreateCopy(doc->layers[i], &layer);
        if (result != 0)
            break;
        ZNLayerSetTarget(layer, ZNLayerGetTarget(doc->layers[i]));
        copy->layers.push_back(layer);
        ZNImageRef image = ZNLayerGetImage(layer);
        if (image && ZNImageGetDepth(image) != depth) {
            ZNImageRef converted = nullptr;
            result = ZNImageConvertToDepth(image, depth, &converted);
            if (result == 0) {
                ZNLayerSetImage(layer, converted);
                ZNImageRelease(converted);
            }
        }
        ZNMaskRef mask = ZNLayerGetLayerMask(layer);
        ZNImageRef maskImage = ZNMaskGetImage(mask);
        if (result == 0 && maskImage && ZNImageGetDepth(maskImage) != depth) {
            ZNImageRef converted = nullptr;
            result = ZNImageConvertToDepth(maskImage, depth, &converted);
            if (result == 0) {
                ZNMaskSetImage(mask, converted);
                ZNImageRelease(converted);
            }
        }
    }
    if (result != 0) {
        ZNDocRelease(copy);
        return result;
    }
    *outDoc = copy;
    return 0;
}

int ZNDocCreateProxyDoc(ZNDocRef doc, float scale, ZNDocRef *outDoc)
{
    if (!doc || !outDoc)
        return 1005;
    *outDoc = nullptr;
    if (!(scale > 0.0f && scale <= 1.0f))
        return 1005;
    auto scaled = [scale](ZNImageRef image, ZNImageRef *out) {
        return ZNImageCreateScaledImage2(image, scale, 0, 2, out);
    };
    auto scaleRect = [scale](const ZNRect &r) {
        return ZNRectMake(int32_t(std::lround(r.x * double(scale))), int32_t(std::lround(r.y * double(scale))),
                          std::max<int32_t>(1, int32_t(std::lround(r.width * double(scale)))),
                          std::max<int32_t>(1, int32_t(std::lround(r.height * double(scale)))));
    };
    ZNDocRef copy = nullptr;
    int result = ZNDocCreateCopy(doc, &copy);
    if (result != 0)
        return result;
    copy->scaledProxy = true;
    if (copy->bounds.width > 0 && copy->bounds.height > 0)
        copy->bounds = scaleRect(copy->bounds);
    result = transformInto(copy->composite, copy->composite, scaled);
    for (size_t i = 0; result == 0 && i < copy->layers.size(); ++i) {
        ZNLayerRef layer = copy->layers[i];
        ZNLayerSetBounds(layer, scaleRect(ZNLayerGetBounds(layer)));
        ZNImageRef image = ZNLayerGetImage(layer);
        if (image) {
            ZNImageRef smaller = nullptr;
            result = scaled(image, &smaller);
            if (result != 0)
                break;
            ZNLayerSetImage(layer, smaller);
            ZNImageRelease(smaller);
        }
        ZNMaskRef mask = ZNLayerGetLayerMask(layer);
        if (mask) {
            ZNMaskSetBounds(mask, scaleRect(ZNMaskGetBounds(mask)));
            if (ZNImageRef maskImage = ZNMaskGetImage(mask)) {
                ZNImageRef smaller = nullptr;
                result = scaled(maskImage, &smaller);
                if (result != 0)
                    break;
                ZNMaskSetImage(mask, smaller);
                ZNImageRelease(smaller);
            }
        }
    }
    if (result != 0) {
        ZNDocRelease(copy);
        return result;
    }
    *outDoc = copy;
    return 0;
}

int ZNDocCreateSmartPhotoDoc(ZNDocRef nativeDoc, ZNDocPhotoSettingsRef settings, ZNImageRef composite,
                             ZNColorProfileRef profile, ZNDocRef *outDoc)
{
    if (!outDoc)
        return 1005;
    *outDoc = nullptr;
    if (!nativeDoc || !settings || !composite || !profile)
        return 1005;
    const int colorSpace = ZNImageGetColorSpaceType(composite);
    ZNDocRef doc = ZNDocCreateWithParams(ZNImageGetBounds(composite), colorSpace, ZNImageGetDepth(composite),
                                         ZNImageGetNumPlanes(composite), nativeDoc->densityUnit,
                                         nativeDoc->densityX, nativeDoc->densityY);
    if (!doc)
        return 1025;
    doc->smartPhoto = true;
    doc->child = ZNDocRetain(nativeDoc);
    ZNDocSetPhotoSettings(doc, settings);
    ZNDocSetColorProfile(doc, profile);
    ZNDocSetMetaData(doc, nativeDoc->metaData);
    ZNDocSetPath(doc, nativeDoc->path);
    ZNDocSetName(doc, nativeDoc->name);
    ZNDocSetCompositeImage(doc, composite);
    ZNLayerRef layer = ZNDocAddLayerParams(doc, nativeDoc->name, doc->bounds, 1,
                                           ZNImageGetTransparency(composite) ? 1 : 0, 0, -1);
    if (!layer) {
        ZNDocRelease(doc);
        return 1025;
    }
    ZNLayerSetImage(layer, composite);
    *outDoc = doc;
    return 0;
}

ZNDocRef ZNDocRetain(ZNDocRef doc)
{
    if (doc)
        doc->AddRef();
    return doc;
}

void ZNDocRelease(ZNDocRef doc)
{
    if (doc)
        doc->Release();
}

void ZNDocSetLogObjectUse(bool enabled) { gLogObjectUse.store(enabled); }

// --- Format and resolution ------------------------------------------------

ZNRect ZNDocGetBounds(ZNDocRef doc) { return doc ? doc->bounds : ZNRect{}; }

int ZNDocSetBounds(ZNDocRef doc, const ZNRect &bounds)
{
    return setIfPresent(doc, [&] { doc->bounds = bounds; });
}

int ZNDocGetDepth(ZNDocRef doc) { return doc ? doc->depth : 0; }
int ZNDocGetColorSpaceType(ZNDocRef doc) { return doc ? doc->colorSpaceType : 0; }
int ZNDocGetImagePlanes(ZNDocRef doc) { return doc ? doc->planes : 0; }
int ZNDocGetPlaneBytes(ZNDocRef doc) { return doc ? doc->depth / 8 : 0; }

int ZNDocGetOriginalDepth(ZNDocRef doc)
{
    if (!doc)
        return 0;
    return doc->originalDepth ? doc->originalDepth : doc->depth;
}

int ZNDocSetOriginalDepth(ZNDocRef doc, int depth)
{
    if (!doc)
        return 1005;
    if (!knownDepth(depth))
        return 1025;
    doc->originalDepth = depth;
    return 0;
}

int ZNDocGetOptions(ZNDocRef doc) { return doc ? doc->options : 0; }

int ZNDocSetOptions(ZNDocRef doc, int options)
{
    if (!doc)
        return 1005;
    doc->options = options;
    ZNDocHostOptionsChanged(doc);
    return 0;
}

double ZNDocGetDensityX(ZNDocRef doc) { return doc ? doc->densityX : 0.0; }
double ZNDocGetDensityY(ZNDocRef doc) { return doc ? doc->densityY : 0.0; }
int ZNDocGetDensityUnit(ZNDocRef doc) { return doc ? doc->densityUnit : 0; }

int ZNDocSetDensityX(ZNDocRef doc, double density)
{
    return setIfPresent(doc, [&] { doc->densityX = density; });
}

int ZNDocSetDensityY(ZNDocRef doc, double density)
{
    return setIfPresent(doc, [&] { doc->densityY = density; });
}

int ZNDocSetDensityUnit(ZNDocRef doc, int unit)
{
    if (!doc)
        return 1005;
    if (!knownDensityUnit(unit))
        return 1025;
    doc->densityUnit = unit;
    return 0;
}

int ZNDocGetSizeUnitX(ZNDocRef doc) { return doc ? doc->sizeUnitX : 0; }
int ZNDocGetSizeUnitY(ZNDocRef doc) { return doc ? doc->sizeUnitY : 0; }

int ZNDocSetSizeUnitX(ZNDocRef doc, int unit)
{
    return setIfPresent(doc, [&] { doc->sizeUnitX = unit; });
}

int ZNDocSetSizeUnitY(ZNDocRef doc, int unit)
{
    return setIfPresent(doc, [&] { doc->sizeUnitY = unit; });
}

ZNColorProfileRef ZNDocGetColorProfile(ZNDocRef doc) { return doc ? doc->profile : nullptr; }

int ZNDocSetColorProfile(ZNDocRef doc, ZNColorProfileRef profile)
{
    return setIfPresent(doc, [&] { assignRetained(doc->profile, profile, ZNColorProfileRetain, ZNColorProfileRelease); });
}

ZNMetaDataRef ZNDocGetMetaData(ZNDocRef doc) { return doc ? doc->metaData : nullptr; }

int ZNDocSetMetaData(ZNDocRef doc, ZNMetaDataRef metaData)
{
    return setIfPresent(doc, [&] { assignRetained(doc->metaData, metaData, ZNMetaDataRetain, ZNMetaDataRelease); });
}

// --- Identity and state -----------------------------------------------------

CFURLRef ZNDocGetPath(ZNDocRef doc) { return doc ? doc->path : nullptr; }

int ZNDocSetPath(ZNDocRef doc, CFURLRef path)
{
    if (!doc)
        return 1005;
    replaceCF(doc->path, path);
    return 0;
}

CFStringRef ZNDocGetName(ZNDocRef doc) { return doc ? doc->name : nullptr; }

int ZNDocSetName(ZNDocRef doc, CFStringRef name)
{
    if (!doc)
        return 1005;
    // A copy, so that a mutable string edited later does not rename us.
    CFStringRef copy = name ? CFStringCreateCopy(kCFAllocatorDefault, name) : nullptr;
    if (doc->name)
        CFRelease(doc->name);
    doc->name = copy;
    return 0;
}

int ZNDocGetStatus(ZNDocRef doc) { return doc ? doc->status : 0; }

int ZNDocSetStatus(ZNDocRef doc, int status)
{
    return setIfPresent(doc, [&] { doc->status = status; });
}

bool ZNDocGetLensCorrectionBurned(ZNDocRef doc) { return doc && doc->lensCorrectionBurned; }

int ZNDocSetLensCorrectionBurned(ZNDocRef doc, bool burned)
{
    return setIfPresent(doc, [&] { doc->lensCorrectionBurned = burned; });
}

bool ZNDocGetZNPhoto(ZNDocRef doc) { return doc && doc->znPhoto; }

int ZNDocSetZNPhoto(ZNDocRef doc, bool isZNPhoto)
{
    return setIfPresent(doc, [&] { doc->znPhoto = isZNPhoto; });
}

bool ZNDocGetSmartPhoto(ZNDocRef doc) { return doc && doc->smartPhoto; }

int ZNDocSetSmartPhoto(ZNDocRef doc, bool isSmartPhoto)
{
    return setIfPresent(doc, [&] { doc->smartPhoto = isSmartPhoto; });
}

bool ZNDocGetScaledProxy(ZNDocRef doc) { return doc && doc->scaledProxy; }

int ZNDocSetScaledProxy(ZNDocRef doc, bool isScaledProxy)
{
    return setIfPresent(doc, [&] { doc->scaledProxy = isScaledProxy; });
}
ZNDocRef ZNDocGetChildDoc(ZNDocRef doc) { return doc ? doc->child : nullptr; }

int ZNDocGetRawData(ZNDocRef doc, ZNDocRawDataRef *outRawData)
{
    if (outRawData)
        *outRawData = nullptr;
    if (!doc || !outRawData)
        return 1005;
    if (!doc->rawData)
        return 1016;
    *outRawData = doc->rawData.get();
    return 0;
}

int ZNDocSetRawData(ZNDocRef doc, ZNDocRawDataRef rawData, void (*release)(ZNDocRawDataRef))
{
    if (!doc)
        return 1005;
    if (!rawData)
        doc->rawData.reset();
    else
        doc->rawData = std::shared_ptr<ZNDocRawData>(rawData, [release](ZNDocRawDataRef data) {
            if (release)
                release(data);
        });
    return 0;
}

CFDataRef ZNDocGetOriginalRawBytes(ZNDocRef doc) { return doc ? doc->originalRawBytes : nullptr; }

int ZNDocSetOriginalRawBytes(ZNDocRef doc, CFDataRef bytes)
{
    return setIfPresent(doc, [&] { replaceCF(doc->originalRawBytes, bytes); });
}

// --- Photo settings ----------------------------------------------------------

ZNDocPhotoSettingsRef ZNDocPhotoSettingsCreate(CFDataRef data, CFStringRef version, double modified)
{
    auto *settings = new ZNDocPhotoSettings;
    replaceCF(settings->data, data);
    settings->version = version ? CFStringCreateCopy(kCFAllocatorDefault, version) : nullptr;
    settings->modified = modified;
    return settings;
}

ZNDocPhotoSettingsRef ZNDocPhotoSettingsRetain(ZNDocPhotoSettingsRef settings)
{
    if (settings)
        settings->AddRef();
    return settings;
}

void ZNDocPhotoSettingsRelease(ZNDocPhotoSettingsRef settings)
{
    if (settings)
        settings->Release();
}

CFDataRef ZNDocPhotoSettingsGetData(ZNDocPhotoSettingsRef settings) { return settings ? settings->data : nullptr; }
CFStringRef ZNDocPhotoSettingsGetVersion(ZNDocPhotoSettingsRef settings)
{
    return settings ? settings->version : nullptr;
}
double ZNDocPhotoSettingsGetModified(ZNDocPhotoSettingsRef settings) { return settings ? settings->modified : 0.0; }

ZNDocPhotoSettingsRef ZNDocGetPhotoSettings(ZNDocRef doc) { return doc ? doc->photoSettings : nullptr; }

int ZNDocSetPhotoSettings(ZNDocRef doc, ZNDocPhotoSettingsRef settings)
{
    if (!doc)
        return 1005;
    ZNDocPhotoSettingsRetain(settings);
    ZNDocPhotoSettingsRelease(doc->photoSettings);
    doc->photoSettings = settings;
    return 0;
}

// --- Images ------------------------------------------------------------------

ZNImageRef ZNDocGetCompositeImage(ZNDocRef doc) { return doc ? doc->composite : nullptr; }

int ZNDocSetCompositeImage(ZNDocRef doc, ZNImageRef image)
{
    if (!doc)
        return 1005;
    replaceImage(doc->composite, image);
    return 0;
}

ZNImageRef ZNDocGetCompositeOrFirstLayerImage(ZNDocRef doc)
{
    if (!doc)
        return nullptr;
    if (doc->composite)
        return doc->composite;
    return doc->layers.empty() ? nullptr : ZNLayerGetImage(doc->layers.front());
}

ZNImageRef ZNDocGetThumbnail(ZNDocRef doc) { return doc ? doc->thumbnail : nullptr; }

int ZNDocSetThumbnail(ZNDocRef doc, ZNImageRef image)
{
    if (!doc)
        return 1005;
    replaceImage(doc->thumbnail, image);
    return 0;
}

CFIndex ZNDocGetPreviewCount(ZNDocRef doc) { return doc ? CFIndex(doc->previews.size()) : 0; }

ZNImageRef ZNDocGetPreviewAtIndex(ZNDocRef doc, CFIndex index)
{
    if (!doc || index < 0 || index >= CFIndex(doc->previews.size()))
        return nullptr;
    return doc->previews[size_t(index)];
}

int ZNDocAddPreview(ZNDocRef doc, ZNImageRef image)
{
    if (!doc || !image)
        return 1005;
    doc->previews.push_back(ZNImageRetain(image));
    return 0;
}

int ZNDocRemoveAllPreviews(ZNDocRef doc)
{
    if (!doc)
        return 1005;
    for (ZNImageRef image : doc->previews)
        ZNImageRelease(image);
    doc->previews.clear();
    return 0;
}

ZNImageRef ZNDocGetBestPreview(ZNDocRef doc)
{
    if (!doc)
        return nullptr;
    ZNImageRef best = nullptr;
    auto consider = [&best](ZNImageRef image) {
        if (image && pixelCount(image) > pixelCount(best))
            best = image;
    };
    consider(doc->composite);
    for (ZNImageRef preview : doc->previews)
        consider(preview);
    if (!doc->layers.empty())
        consider(ZNLayerGetImage(doc->layers.front()));
    return best;
}

int64_t ZNDocGetUncompressedSize(ZNDocRef doc)
{
    if (!doc)
        return 0;
    int64_t total = imageBytes(doc->composite);
    for (ZNLayerRef layer : doc->layers) {
        total += imageBytes(ZNLayerGetImage(layer));
        total += imageBytes(ZNMaskGetImage(ZNLayerGetLayerMask(layer)));
    }
    return total;
}

ZNImageRef ZNDocGetImage(ZNDocRef doc, int kind, uint32_t layerID)
{
    if (!doc)
        return nullptr;
    ZNLayerRef layer = layerID == 0 ? ZNDocGetTargetLayer(doc) : ZNDocGetLayerWithID(doc, layerID);
    switch (kind) {
    case kZNDocImageLayer:
        return ZNLayerGetImage(layer);
    case kZNDocImageLayerMask:
        return ZNMaskGetImage(ZNLayerGetLayerMask(layer));
    case kZNDocItemSelection:
        return ZNSelectionGetImage(doc->host.selection);
    case kZNDocItemNewSelection:
        return ZNSelectionGetImage(doc->host.newSelection);
    case kZNDocItemAlphaGroup:
        return ZNAlphaGetImage(doc->host.alphaGroup);
    default:
        return nullptr;
    }
}

namespace
{
// r turned within frame (whose origin stays put; a quarter turn swaps the
// frame's sides).
ZNRect rotateRect(const ZNRect &r, const ZNRect &frame, int rotation)
{
    const int32_t left = r.x - frame.x, top = r.y - frame.y;
    const int32_t right = frame.width - (left + r.width), bottom = frame.height - (top + r.height);
    switch (rotation) {
    case kZNDocRotate90CW:
        return ZNRectMake(frame.x + bottom, frame.y + left, r.height, r.width);
    case kZNDocRotate90CCW:
        return ZNRectMake(frame.x + top, frame.y + right, r.height, r.width);
    case kZNDocRotate180:
        return ZNRectMake(frame.x + right, frame.y + bottom, r.width, r.height);
    default:
        return r;
    }
}

int quarterTurns(int rotation)
{
    switch (rotation) {
    case kZNDocRotate90CW:
        return 1;
    case kZNDocRotate180:
        return 2;
    case kZNDocRotate90CCW:
        return 3;
    default:
        return 0;
    }
}

// A new image: image turned, its origin at origin (null: the image's own).
int rotateImage(ZNImageRef image, int rotation, const ZNPoint *origin, ZNImageRef *outImage)
{
    *outImage = nullptr;
    ZNImageRef current = ZNImageRetain(image);
    for (int turn = quarterTurns(rotation); turn > 0; --turn) {
        ZNImageRef next = nullptr;
        const int result = ZNImageRotate90CW(current, &next);
        ZNImageRelease(current);
        if (result != 0)
            return result;
        current = next;
    }
    if (origin)
        ZNImageAdjustOrigin(current, origin);
    *outImage = current;
    return 0;
}

// A turned image, placed where its bounds land within frame.
int rotateInFrame(ZNImageRef image, const ZNRect &frame, int rotation, ZNImageRef *outImage)
{
    const ZNRect target = rotateRect(ZNImageGetBounds(image), frame, rotation);
    const ZNPoint origin = ZNPointMake(target.x, target.y);
    return rotateImage(image, rotation, &origin, outImage);
}

// The turned images of one document, made before any is swapped in so that
// a failure leaves the document as it was.
struct RotatedParts {
    ZNImageRef composite = nullptr;
    ZNImageRef thumbnail = nullptr;
    std::vector<ZNImageRef> previews;
    std::vector<ZNImageRef> layerImages;
    std::vector<ZNImageRef> maskImages;

    ~RotatedParts()
    {
        auto drop = [](ZNImageRef image) {
            if (image)
                ZNImageRelease(image);
        };
        drop(composite);
        drop(thumbnail);
        std::for_each(previews.begin(), previews.end(), drop);
        std::for_each(layerImages.begin(), layerImages.end(), drop);
        std::for_each(maskImages.begin(), maskImages.end(), drop);
    }
};
}  // namespace

int ZNDocRotate(ZNDocRef doc, int rotation)
{
    if (!doc)
        return 1005;
    if (rotation < kZNDocRotateNone || rotation > kZNDocRotate180)
        return 1025;
    if (rotation == kZNDocRotateNone)
        return 0;
    const ZNRect frame = doc->bounds;
    RotatedParts parts;
    int result = 0;
    if (doc->composite)
        result = rotateInFrame(doc->composite, frame, rotation, &parts.composite);
    if (result == 0 && doc->thumbnail)
        result = rotateImage(doc->thumbnail, rotation, nullptr, &parts.thumbnail);
    for (size_t i = 0; result == 0 && i < doc->previews.size(); ++i) {
        parts.previews.push_back(nullptr);
        result = rotateImage(doc->previews[i], rotation, nullptr, &parts.previews.back());
    }
    for (size_t i = 0; result == 0 && i < doc->layers.size(); ++i) {
        parts.layerImages.push_back(nullptr);
        parts.maskImages.push_back(nullptr);
        if (ZNImageRef image = ZNLayerGetImage(doc->layers[i]))
            result = rotateInFrame(image, frame, rotation, &parts.layerImages.back());
        ZNImageRef maskImage = ZNMaskGetImage(ZNLayerGetLayerMask(doc->layers[i]));
        if (result == 0 && maskImage)
            result = rotateInFrame(maskImage, frame, rotation, &parts.maskImages.back());
    }
    if (result != 0)
        return result;

    if (parts.composite)
        replaceImage(doc->composite, parts.composite);
    if (parts.thumbnail)
        replaceImage(doc->thumbnail, parts.thumbnail);
    for (size_t i = 0; i < doc->previews.size(); ++i)
        replaceImage(doc->previews[i], parts.previews[i]);
    for (size_t i = 0; i < doc->layers.size(); ++i) {
        ZNLayerRef layer = doc->layers[i];
        ZNLayerSetBounds(layer, rotateRect(ZNLayerGetBounds(layer), frame, rotation));
        if (parts.layerImages[i])
            ZNLayerSetImage(layer, parts.layerImages[i]);
        if (ZNMaskRef mask = ZNLayerGetLayerMask(layer)) {
            ZNMaskSetBounds(mask, rotateRect(ZNMaskGetBounds(mask), frame, rotation));
            if (parts.maskImages[i])
                ZNMaskSetImage(mask, parts.maskImages[i]);
        }
    }
    doc->bounds = rotateRect(frame, frame, rotation);
    if (rotation != kZNDocRotate180)
        std::swap(doc->densityX, doc->densityY);
    return 0;
}

int ZNDocRemoveTransparency(ZNDocRef doc)
{
    if (!doc)
        return 1005;
    auto flatten = [](ZNImageRef image, ZNImageRef *out) -> int {
        if (!ZNImageGetTransparency(image)) {
            *out = ZNImageRetain(image);
            return 0;
        }
        return ZNImageCreateCopyRemoveTransparency(image, out);
    };
    ZNImageRef composite = nullptr;
    int result = doc->composite ? flatten(doc->composite, &composite) : 0;
    std::vector<ZNImageRef> layerImages;
    for (size_t i = 0; result == 0 && i < doc->layers.size(); ++i) {
        layerImages.push_back(nullptr);
        if (ZNImageRef image = ZNLayerGetImage(doc->layers[i]))
            result = flatten(image, &layerImages.back());
    }
    if (result == 0) {
        if (composite)
            replaceImage(doc->composite, composite);
        for (size_t i = 0; i < doc->layers.size(); ++i) {
            if (layerImages[i])
                ZNLayerSetImage(doc->layers[i], layerImages[i]);
            ZNLayerSetTransparency(doc->layers[i], 0);
        }
        doc->planes = std::min(doc->planes, ZNImageModelColorPlanes(doc->colorSpaceType));
    }
    if (composite)
        ZNImageRelease(composite);
    for (ZNImageRef image : layerImages)
        if (image)
            ZNImageRelease(image);
    return result;
}

// --- Layers ------------------------------------------------------------------

CFIndex ZNDocGetLayerCount(ZNDocRef doc) { return doc ? CFIndex(doc->layers.size()) : 0; }

ZNLayerRef ZNDocGetLayerAtIndex(ZNDocRef doc, CFIndex index)
{
    if (!doc || index < 0 || index >= CFIndex(doc->layers.size()))
        return nullptr;
    return doc->layers[size_t(index)];
}

CFIndex ZNDocGetIndexOfLayer(ZNDocRef doc, ZNLayerRef layer)
{
    if (!doc || !layer)
        return -1;
    auto it = std::find(doc->layers.begin(), doc->layers.end(), layer);
    return it == doc->layers.end() ? -1 : CFIndex(it - doc->layers.begin());
}

ZNLayerRef ZNDocGetLayerWithID(ZNDocRef doc, uint32_t layerID)
{
    if (!doc)
        return nullptr;
    for (ZNLayerRef layer : doc->layers)
        if (ZNLayerGetID(layer) == layerID)
            return layer;
    return nullptr;
}

ZNLayerRef ZNDocGetLayerWithPSID(ZNDocRef doc, uint32_t psLayerID)
{
    if (!doc)
        return nullptr;
    for (ZNLayerRef layer : doc->layers)
        if (ZNLayerGetPSLayerID(layer) == psLayerID)
            return layer;
    return nullptr;
}

CFArrayRef ZNDocGetLayers(ZNDocRef doc)
{
    if (!doc)
        return nullptr;
    if (!doc->layerArray)
        doc->layerArray = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    CFArrayRemoveAllValues(doc->layerArray);
    for (ZNLayerRef layer : doc->layers)
        CFArrayAppendValue(doc->layerArray, layer);
    return doc->layerArray;
}

int ZNDocAddLayer(ZNDocRef doc, ZNLayerRef layer, CFIndex index, int flag)
{
    (void)flag;
    if (!doc || !layer)
        return 1005;
    if (index < -1 || index > CFIndex(doc->layers.size()))
        return 1016;
    if (ZNDocGetIndexOfLayer(doc, layer) >= 0)
        return 1005;
    const auto position = index == -1 ? doc->layers.end() : doc->layers.begin() + index;
    doc->layers.insert(position, ZNLayerRetain(layer));
    ZNDocHostLayerAdded(doc, layer);
    return 0;
}

ZNLayerRef ZNDocAddLayerParams(ZNDocRef doc, CFStringRef name, const ZNRect &bounds, int background,
                               int transparency, int flag, CFIndex index)
{
    if (!doc)
        return nullptr;
    ZNLayerRef layer = ZNLayerCreateWithParams(name, doc->colorSpaceType, doc->depth, bounds, transparency, flag);
    if (!layer)
        return nullptr;
    ZNLayerSetBackground(layer, background);
    const int result = ZNDocAddLayer(doc, layer, index, 0);
    ZNLayerRelease(layer);  // the document's reference keeps it
    return result == 0 ? layer : nullptr;
}

int ZNDocRemoveLayerAtIndex(ZNDocRef doc, CFIndex index)
{
    if (!doc)
        return 1005;
    if (index < 0 || index >= CFIndex(doc->layers.size()))
        return 1016;
    ZNLayerRef layer = doc->layers[size_t(index)];
    doc->layers.erase(doc->layers.begin() + index);
    ZNLayerRelease(layer);
    return 0;
}

ZNLayerRef ZNDocGetTargetLayer(ZNDocRef doc)
{
    if (!doc)
        return nullptr;
    for (ZNLayerRef layer : doc->layers)
        if (ZNLayerGetTarget(layer))
            return layer;
    return nullptr;
}

int ZNDocSetTargetLayer(ZNDocRef doc, ZNLayerRef layer)
{
    if (!doc)
        return 1005;
    if (layer && ZNDocGetIndexOfLayer(doc, layer) < 0)
        return 1016;
    for (ZNLayerRef each : doc->layers)
        ZNLayerSetTarget(each, each == layer);
    return 0;
}
