#include "platform/document/ZNImageFormatRead.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNDocImageReader.h"
#include "platform/document/ZNDocInProgress.h"
#include "platform/document/ZNDocNativePrivate.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/document/ZNImageFormatPSD.h"
#include "platform/document/ZNMetaData.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <tiffio.h>
#include <exiv2/exiv2.hpp>

namespace {

enum : int {
    kOK = 0,
    kCorrupt = 1003,
    kNullArgument = 1005,
    kCancelled = 1007,
    kNotFound = 1016,
    kNotSupported = 1025,
    kFileNotFound = 1059,
    kNoUsablePreview = 1068,
};

// --- The raw provider ------------------------------------------------------------

std::mutex gProviderMutex;
std::shared_ptr<const ZNImageFormatRawProvider> gProvider;

std::shared_ptr<const ZNImageFormatRawProvider> currentProvider()
{
    std::lock_guard<std::mutex> lock(gProviderMutex);
    return gProvider;
}

// --- Small helpers -----------------------------------------------------------------

// Brackets one file's reading for the crash record, however the reading
// ends.
class FileInProgress
{
public:
    explicit FileInProgress(const QString &path) : mNative(QFile::encodeName(path))
    {
        ZNDocBeginFileInProgress(mNative.constData());
    }
    ~FileInProgress() { ZNDocEndFileInProgress(mNative.constData()); }
    FileInProgress(const FileInProgress &) = delete;
    FileInProgress &operator=(const FileInProgress &) = delete;

private:
    const QByteArray mNative;
};

struct ImageReleaser {
    void operator()(ZNImage *image) const { ZNImageRelease(image); }
};
using Image = std::unique_ptr<ZNImage, ImageReleaser>;

struct DocReleaser {
    void operator()(ZNDoc *doc) const { ZNDocRelease(doc); }
};
using Doc = std::unique_ptr<ZNDoc, DocReleaser>;

void freePixels(void *, void *refCon)
{
    delete static_cast<ZNDocPixelBuffer *>(refCon);
}

// An image that takes the decoded buffer over without copying it.
Image imageFrom(ZNDocPixels &pixels)
{
    auto *buffer = new ZNDocPixelBuffer(std::move(pixels.data));
    ZNImageRef image = nullptr;
    const ZNRect bounds{0, 0, pixels.width, pixels.height};
    if (ZNImageCreateMemory(bounds, pixels.depth, pixels.planes, pixels.cmyk ? kZNImageModelCMYK : kZNImageModelRGB,
                            pixels.alpha ? 1 : 0, buffer->data(), &image)
        != 0) {
        delete buffer;
        return nullptr;
    }
    ZNImageSetFreeCB(image, freePixels, buffer);
    return Image(image);
}

// The image fitted into width x height (aspect kept, never enlarged); the
// image itself when it fits or no box is given.
Image fitted(ZNImageRef image, int32_t width, int32_t height, int threads)
{
    const int32_t w = ZNImageGetWidth(image);
    const int32_t h = ZNImageGetHeight(image);
    if (width <= 0 || height <= 0 || (w <= width && h <= height))
        return Image(ZNImageRetain(image));
    const double scale = std::min(double(width) / w, double(height) / h);
    const ZNRect target{0, 0, std::max(1, int(w * scale + 0.5)), std::max(1, int(h * scale + 0.5))};
    ZNImageCreateParams params;
    ZNImageGetCreateParams(image, &params);
    params.bounds = target;
    ZNImageRef scaled = nullptr;
    if (ZNImageCreateWithParams3(params, &scaled) != 0)
        return nullptr;
    if (ZNImageBlit3(image, ZNImageGetBounds(image), scaled, target, threads, 2, nullptr) != 0) {
        ZNImageRelease(scaled);
        return nullptr;
    }
    return Image(scaled);
}

bool isImageSuffix(const QString &suffix)
{
    static const QStringList suffixes = {"jpg", "jpeg", "jpe", "jfif", "png", "tif", "tiff",
                                         "heic", "heif", "hif", "avif", "webp", "znphoto",
                                         "jp2", "j2k", "jxl"};
    return suffixes.contains(suffix.toLower()) || ZNDocIsRawExtension(suffix);
}

// --- What a read asks for ---------------------------------------------------------

// What the native reader takes, and whether to add a transparency plane.
struct Request : ZNDocNative::Request {
    bool addTransparency = false;

    bool needsPixels() const { return thumbnail() || (!metaDataOnly && !structureOnly()); }
};

Request requestFrom(ZNImageFormatOptionsRef options)
{
    Request r;
    static_cast<ZNDocNative::Request &>(r) = ZNDocNative::requestFrom(options);
    r.addTransparency = ZNImageFormatOptionsGetAddTransparency(options);
    return r;
}

// --- Building the document ------------------------------------------------------------

// Format, profile, metadata, resolution, path and name of a new document.
// The resolution: the file's own fields (JFIF, pHYs, the TIFF tags) when
// it has them, else the EXIF resolution of its metadata, else 72 pixels per
// inch.
Doc makeDoc(const ZNRect &bounds, int model, int depth, int planes, ZNColorProfileRef profile, ZNMetaDataRef metaData,
            CFURLRef url, const ZNDocPixels *file = nullptr)
{
    int unit = kZNDocDensityUnitInch;
    double x = 72.0, y = 72.0;
    double mx = 0, my = 0;
    if (file && file->densityUnit != kZNDocPixelsDensityUnknown) {
        unit = file->densityUnit == kZNDocPixelsDensityCentimeter ? kZNDocDensityUnitCentimeter
               : file->densityUnit == kZNDocPixelsDensityNone     ? kZNDocDensityUnitNone
                                                                  : kZNDocDensityUnitInch;
        x = file->densityX;
        y = file->densityY;
    } else if (metaData && ZNMetaDataGetResolution(metaData, &mx, &my) && mx > 0 && my > 0) {
        x = mx;
        y = my;
        switch (ZNMetaDataGetResolutionUnits(metaData)) {
        case kZNMetaDataResolutionUnitCentimeter:
            unit = kZNDocDensityUnitCentimeter;
            break;
        case kZNMetaDataResolutionUnitNone:
            unit = kZNDocDensityUnitNone;
            break;
        default:
            unit = kZNDocDensityUnitInch;
        }
    }
    Doc doc(ZNDocCreateWithParams(bounds, model, depth, planes, unit, x, y));
    if (!doc)
        return nullptr;
    ZNDocSetOriginalDepth(doc.get(), depth);
    if (profile)
        ZNDocSetColorProfile(doc.get(), profile);
    if (metaData)
        ZNDocSetMetaData(doc.get(), metaData);
    ZNDocSetPath(doc.get(), url);
    CFStringRef name = CFURLCopyLastPathComponent(url);
    if (name) {
        ZNDocSetName(doc.get(), name);
        CFRelease(name);
    }
    return doc;
}

// Puts the decoded picture where the request wants it.
int placePixels(ZNDocRef doc, ZNImageRef image, bool alpha, const Request &request)
{
    if (request.thumbnail() && image) {
        Image thumbnail = fitted(image, request.thumbnailWidth(), request.thumbnailHeight(), request.threads);
        if (!thumbnail)
            return kCorrupt;
        ZNDocSetThumbnail(doc, thumbnail.get());
    }
    if (request.metaDataOnly)
        return kOK;
    if (request.preview() && image) {
        Image preview = fitted(image, request.previewWidth, request.previewHeight, request.threads);
        if (!preview)
            return kCorrupt;
        ZNDocAddPreview(doc, preview.get());
    }
    if (request.full() || request.structureOnly()) {
        if (request.compositeOnly && !request.structureOnly())
            return ZNDocSetCompositeImage(doc, image);
        ZNLayerRef layer = ZNDocAddLayerParams(doc, ZNDocGetName(doc), ZNDocGetBounds(doc), alpha ? 0 : 1,
                                               alpha ? 1 : 0, 0, -1);
        if (!layer)
            return kCorrupt;
        if (!request.structureOnly() && image)
            return ZNLayerSetImage(layer, image);
    }
    return kOK;
}

// Turns the pixels (or their header) into the document.
int buildDoc(ZNDocPixels &pixels, const Request &request, ZNMetaDataRef metaData, CFURLRef url, ZNDocRef *outDoc)
{
    ZNColorProfileRef profile = ZNDocProfileFromICC(pixels.icc);
    Image image;
    if (!pixels.data.empty()) {
        image = imageFrom(pixels);
        if (!image) {
            ZNColorProfileRelease(profile);
            return kCorrupt;
        }
        if (request.addTransparency && !pixels.alpha) {
            ZNImageRef withAlpha = nullptr;
            if (ZNImageCreateNormalizedCopy(image.get(), pixels.depth, 1, &withAlpha) == 0) {
                image.reset(withAlpha);
                pixels.alpha = true;
                pixels.planes += 1;
            }
        }
    }
    // The bounds are the picture's, also when a preview read decoded it
    // reduced.
    Doc doc = makeDoc(ZNRect{0, 0, pixels.fullWidth, pixels.fullHeight},
                      pixels.cmyk ? kZNImageModelCMYK : kZNImageModelRGB, pixels.depth, pixels.planes, profile,
                      metaData, url, &pixels);
    ZNColorProfileRelease(profile);
    if (!doc)
        return kNotSupported;
    const int code = placePixels(doc.get(), image.get(), pixels.alpha, request);
    if (code != kOK)
        return code;
    *outDoc = doc.release();
    return kOK;
}

// A document of what the raw provider decoded.
int buildRawDoc(ZNImageFormatRawDecodeResult &result, const Request &request, ZNMetaDataRef metaData, CFURLRef url,
                ZNDocRef *outDoc)
{
    Image image(result.image);
    result.image = nullptr;
    if (!image) {
        if (result.rawData && result.releaseRawData)
            result.releaseRawData(result.rawData);
        ZNColorProfileRelease(result.profile);
        return kCorrupt;
    }
    Doc doc = makeDoc(ZNRect{0, 0, ZNImageGetWidth(image.get()), ZNImageGetHeight(image.get())},
                      ZNImageGetColorSpaceType(image.get()), ZNImageGetDepth(image.get()),
                      ZNImageGetNumPlanes(image.get()), result.profile, metaData, url);
    ZNColorProfileRelease(result.profile);
    result.profile = nullptr;
    if (!doc) {
        if (result.rawData && result.releaseRawData)
            result.releaseRawData(result.rawData);
        return kNotSupported;
    }
    if (result.rawData)
        ZNDocSetRawData(doc.get(), result.rawData, result.releaseRawData);
    const int code = placePixels(doc.get(), image.get(), ZNImageGetTransparency(image.get()), request);
    if (code != kOK)
        return code;
    *outDoc = doc.release();
    return kOK;
}

// What the decoders are asked for a read: reads of previews or thumbnails
// only are decoded no larger than they need (JPEG, WebP and HEIF reduce
// while decoding).
ZNDocDecodeRequest decodeRequest(const Request &request, ZNProgressRef progress)
{
    ZNDocDecodeRequest decoding;
    decoding.headerOnly = !request.needsPixels();
    decoding.threads = request.threads;
    decoding.progress = progress;
    if (request.full() || request.structureOnly())
        return decoding;
    int32_t width = 0, height = 0;
    if (request.preview() && !request.metaDataOnly) {
        if (request.previewWidth <= 0 || request.previewHeight <= 0)
            return decoding;  // the preview at full size
        width = request.previewWidth;
        height = request.previewHeight;
    }
    if (request.thumbnail()) {
        width = std::max(width, request.thumbnailWidth());
        height = std::max(height, request.thumbnailHeight());
    }
    decoding.boxWidth = width;
    decoding.boxHeight = height;
    return decoding;
}

struct MetaReleaser {
    void operator()(ZNMetaData *m) const { ZNMetaDataRelease(m); }
};
using MetaData = std::unique_ptr<ZNMetaData, MetaReleaser>;

// A smart photo written as TIFF or JPEG carries its settings in its XMP:
// they become the document's photo settings again (and leave the
// metadata, so that they never travel on into another file by mistake).
void adoptSmartPhotoSettings(ZNDocRef doc)
{
    ZNMetaDataRef metaData = ZNDocGetMetaData(doc);
    CFDataRef data = nullptr;
    CFStringRef version = nullptr;
    double modified = 0;
    if (!ZNMetaDataCopySmartPhotoSettings(metaData, &data, &version, &modified))
        return;
    ZNDocPhotoSettingsRef settings = ZNDocPhotoSettingsCreate(data, version, modified);
    ZNDocSetPhotoSettings(doc, settings);
    ZNDocSetSmartPhoto(doc, true);
    ZNDocPhotoSettingsRelease(settings);
    if (data)
        CFRelease(data);
    if (version)
        CFRelease(version);
    ZNMetaDataRemoveSmartPhotoSettings(metaData);
}

int readDoc(CFURLRef url, ZNProgressRef progress, const Request &request, ZNDocRef *outDoc)
{
    if (outDoc)
        *outDoc = nullptr;
    if (!url || !outDoc)
        return kNullArgument;
    const QString path = ZNDocPathOfURL(url);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return kFileNotFound;
    if (!info.isFile())
        return kNotSupported;
    if (progress && ZNProgressGetCancel(progress))
        return kCancelled;

    const FileInProgress reading(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kCorrupt;
    const QByteArray head = file.read(256);
    if (head.isEmpty())
        return isImageSuffix(info.suffix()) ? kCorrupt : kNotSupported;
    if (ZNDocNativeIsNativeData(head.constData(), size_t(head.size()))) {
        file.close();
        const int code = ZNDocNative::readFile(path, url, request, progress, outDoc);
        if (code != kOK && code != kCancelled)
            ZNLogUTF8("ZNImageFormatCreateDocFromFile: \"%s\" (%d): native document\n", path.toUtf8().constData(),
                      code);
        return code;
    }
    if (ZNDocPSD::typeOfData(head.constData(), size_t(head.size()))) {
        const int code = ZNDocPSD::readFile(path, url, request, request.addTransparency, progress, outDoc);
        if (code == kOK)
            adoptSmartPhotoSettings(*outDoc);
        return code;
    }
    ZNDocFileKind kind = ZNDocDetectFileKind(head, info.suffix());
    if (kind == ZNDocFileKind::Unknown) {
        if (ZNDocIsRawExtension(info.suffix()) && ZNDocExiv2Recognises(path))
            kind = ZNDocFileKind::Raw;
        else
            return isImageSuffix(info.suffix()) ? kCorrupt : kNotSupported;
    }

    MetaData metaData;
    if (!request.noMetaData) {
        ZNMetaDataRef read = nullptr;
        if (ZNMetaDataCreateFromFile(url, &read) == 0)
            metaData.reset(read);
    }
    if (!metaData)
        metaData.reset(ZNMetaDataCreate());
    const ZNDocDecodeRequest decoding = decodeRequest(request, progress);

    if (kind == ZNDocFileKind::Raw) {
        file.close();
        const auto provider = currentProvider();
        if (provider && provider->decode && request.full() && (!provider->recognises || provider->recognises(path))) {
            ZNImageFormatRawDecodeResult result;
            ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
            ZNImageFormatOptionsSetThreadCount(options, request.threads);
            ZNImageFormatOptionsSetCompositeOnly(options, request.compositeOnly);
            const int code = provider->decode(path, options, progress, &result);
            ZNImageFormatOptionsRelease(options);
            if (code == kOK)
                return buildRawDoc(result, request, metaData.get(), url, outDoc);
            if (code != kNoUsablePreview)
                return code;
            // The provider does not know this camera: the camera's own
            // preview still shows the photo.
        }
        ZNDocPixels pixels = ZNDocDecodeRawPreview(path, decoding);
        if (pixels.code == kCancelled)
            return kCancelled;
        if (pixels.code != kOK) {
            // Whatever kept the previews from showing, the raw has none to
            // give.
            ZNLogUTF8("ZNImageFormatCreateDocFromFile: \"%s\" (%d): %s\n", path.toUtf8().constData(), kNoUsablePreview,
                      pixels.reason.constData());
            return kNoUsablePreview;
        }
        return buildDoc(pixels, request, metaData.get(), url, outDoc);
    }

    ZNDocPixels pixels;
    if (kind == ZNDocFileKind::Tiff) {
        file.close();
        pixels = ZNDocDecodeTiffFile(path, decoding);
    } else {
        file.seek(0);
        const QByteArray bytes = file.readAll();
        file.close();
        pixels = ZNDocDecodePixels(kind, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                                   decoding);
    }
    if (pixels.code != kOK) {
        if (pixels.code != kCancelled)
            ZNLogUTF8("ZNImageFormatCreateDocFromFile: \"%s\" (%d): %s\n", path.toUtf8().constData(), pixels.code,
                      pixels.reason.constData());
        return pixels.code;
    }
    // The HEIF decoder has already turned the picture upright.
    if (kind == ZNDocFileKind::Heif)
        ZNMetaDataSetOrientation(metaData.get(), kZNMetaDataOrientationNormal);
    const int code = buildDoc(pixels, request, metaData.get(), url, outDoc);
    if (code == kOK)
        adoptSmartPhotoSettings(*outDoc);
    return code;
}

ZNImageFormatType typeOfKind(ZNDocFileKind kind, const QString &suffix)
{
    switch (kind) {
    case ZNDocFileKind::Jpeg:
        return kZNImageFormatTypeJPEG;
    case ZNDocFileKind::Png:
        return kZNImageFormatTypePNG;
    case ZNDocFileKind::Tiff:
        return kZNImageFormatTypeTIFF;
    case ZNDocFileKind::Heif:
        return kZNImageFormatTypeHEIC;
    case ZNDocFileKind::Webp:
        return kZNImageFormatTypeWebP;
    case ZNDocFileKind::Jp2:
        return kZNImageFormatTypeJPEG2000;
    case ZNDocFileKind::Jxl:
        return kZNImageFormatTypeJPEGXL;
    case ZNDocFileKind::Raw:
        if (suffix.compare(QLatin1String("dng"), Qt::CaseInsensitive) == 0)
            return kZNImageFormatTypeDNG;
        return kZNImageFormatTypeCameraRaw;
    case ZNDocFileKind::Unknown:
        break;
    }
    return kZNImageFormatTypeUnknown;
}

ZNDocFileKind kindOfType(ZNImageFormatType type)
{
    switch (type) {
    case kZNImageFormatTypeJPEG:
        return ZNDocFileKind::Jpeg;
    case kZNImageFormatTypePNG:
        return ZNDocFileKind::Png;
    case kZNImageFormatTypeTIFF:
        return ZNDocFileKind::Tiff;
    case kZNImageFormatTypeHEIC:
        return ZNDocFileKind::Heif;
    case kZNImageFormatTypeWebP:
        return ZNDocFileKind::Webp;
    case kZNImageFormatTypeJPEG2000:
        return ZNDocFileKind::Jp2;
    case kZNImageFormatTypeJPEGXL:
        return ZNDocFileKind::Jxl;
    default:
        return ZNDocFileKind::Unknown;
    }
}

// The photometric interpretations of sensor data in a DNG: the colour-
// filter mosaic and linear (demosaiced) raw.
constexpr uint16_t kPhotometricCFA = 32803;
constexpr uint16_t kPhotometricLinearRaw = 34892;

// libtiff's messages are dropped: the answer is the result code.
int tiffQuiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

} // namespace

// --- Format ----------------------------------------------------------------------------

int ZNImageFormatTypeFromData(CFDataRef data, ZNImageFormatType *outType)
{
    if (outType)
        *outType = kZNImageFormatTypeUnknown;
    if (!data || !outType)
        return kNullArgument;
    const QByteArray head(reinterpret_cast<const char *>(CFDataGetBytePtr(data)),
                          qsizetype(std::min<CFIndex>(CFDataGetLength(data), 256)));
    if (ZNDocNativeIsNativeData(head.constData(), size_t(head.size()))) {
        *outType = kZNImageFormatTypeZNPhoto;
        return kOK;
    }
    if ((*outType = ZNDocPSD::typeOfData(head.constData(), size_t(head.size()))) != kZNImageFormatTypeUnknown)
        return kOK;
    *outType = typeOfKind(ZNDocDetectFileKind(head, QString()), QString());
    return *outType == kZNImageFormatTypeUnknown ? kNotSupported : kOK;
}

namespace {

// The first bytes of a file, by which its kind is known: 1059 for nothing
// (or a folder) there, 1025 for what cannot be opened as a file.
int readHead(const QFileInfo &info, QByteArray *head)
{
    if (!info.exists() || info.isDir())
        return kFileNotFound;
    QFile file(info.filePath());
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return kNotSupported;
    *head = file.read(256);
    return kOK;
}

} // namespace

int ZNImageFormatTypeFromFile(CFURLRef fileURL, ZNImageFormatType *outType)
{
    if (outType)
        *outType = kZNImageFormatTypeUnknown;
    if (!fileURL || !outType)
        return kNullArgument;
    const QString path = ZNDocPathOfURL(fileURL);
    const QFileInfo info(path);
    QByteArray head;
    if (const int code = readHead(info, &head))
        return code;
    if (ZNDocNativeIsNativeData(head.constData(), size_t(head.size()))) {
        *outType = kZNImageFormatTypeZNPhoto;
        return kOK;
    }
    if ((*outType = ZNDocPSD::typeOfData(head.constData(), size_t(head.size()))) != kZNImageFormatTypeUnknown)
        return kOK;
    ZNDocFileKind kind = ZNDocDetectFileKind(head, info.suffix());
    if (kind == ZNDocFileKind::Unknown && !head.isEmpty() && ZNDocIsRawExtension(info.suffix())
        && ZNDocExiv2Recognises(path))
        kind = ZNDocFileKind::Raw;
    *outType = typeOfKind(kind, info.suffix());
    return *outType == kZNImageFormatTypeUnknown ? kNotSupported : kOK;
}

// --- Documents from files ------------------------------------------------------------------

int ZNImageFormatCreateDocFromFile(CFURLRef fileURL, ZNProgressRef progress, ZNImageFormatOptionsRef options,
                                   ZNDocRef *outDoc)
{
    return readDoc(fileURL, progress, requestFrom(options), outDoc);
}

int ZNImageFormatCreateDocFromFile(const QString &path, ZNProgressRef progress, ZNImageFormatOptionsRef options,
                                   ZNDocRef *outDoc)
{
    if (outDoc)
        *outDoc = nullptr;
    if (path.isEmpty())
        return outDoc ? kFileNotFound : kNullArgument;
    CFURLRef url = ZNDocCreateURLForPath(path);
    const int code = ZNImageFormatCreateDocFromFile(url, progress, options, outDoc);
    if (url)
        CFRelease(url);
    return code;
}

int ZNImageFormatGetPreviews2(CFURLRef fileURL, ZNImageFormatOptionsRef options, ZNProgressRef progress,
                              ZNDocRef *outDoc)
{
    Request request = requestFrom(options);
    // Previews only: without a kind asked for, the best one.
    request.previewTypes &= ~(kZNImageFormatPreviewCompositeOnly | kZNImageFormatPreviewStructureOnly);
    request.compositeOnly = false;
    if (request.previewTypes == 0)
        request.previewTypes = kZNImageFormatPreviewBest;
    return readDoc(fileURL, progress, request, outDoc);
}

int ZNImageFormatGetPreviews(CFURLRef fileURL, int previewTypes, int requestedSize, ZNProgressRef progress,
                             ZNDocRef *outDoc)
{
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetPreviewTypes(options, previewTypes);
    ZNImageFormatOptionsSetRequestedPreviewSize(options, requestedSize, requestedSize);
    const int code = ZNImageFormatGetPreviews2(fileURL, options, progress, outDoc);
    ZNImageFormatOptionsRelease(options);
    return code;
}

// --- Images from bytes -------------------------------------------------------------------

int ZNImageFormatCreateImageFromData2(CFDataRef data, ZNImageFormatType type, ZNImageFormatOptionsRef options,
                                      ZNImageRef *outImage, ZNColorProfileRef *outProfile)
{
    if (outImage)
        *outImage = nullptr;
    if (outProfile)
        *outProfile = nullptr;
    if (!data || !outImage)
        return kNullArgument;
    if (type == kZNImageFormatTypeUnknown && ZNImageFormatTypeFromData(data, &type) != kOK)
        return CFDataGetLength(data) == 0 ? kCorrupt : kNotSupported;
    const ZNDocFileKind kind = kindOfType(type);
    if (kind == ZNDocFileKind::Unknown)
        return kNotSupported;
    ZNDocDecodeRequest decoding;
    decoding.threads = ZNImageFormatOptionsGetThreadCount(options);
    ZNDocPixels pixels = ZNDocDecodePixels(kind, CFDataGetBytePtr(data), size_t(CFDataGetLength(data)), decoding);
    if (pixels.code != kOK)
        return pixels.code;
    const QByteArray icc = pixels.icc;
    Image image = imageFrom(pixels);
    if (!image)
        return kCorrupt;
    if (ZNImageFormatOptionsGetAddTransparency(options) && !ZNImageGetTransparency(image.get())) {
        ZNImageRef withAlpha = nullptr;
        if (ZNImageCreateNormalizedCopy(image.get(), ZNImageGetDepth(image.get()), 1, &withAlpha) == 0)
            image.reset(withAlpha);
    }
    if (outProfile)
        *outProfile = ZNDocProfileFromICC(icc);
    *outImage = image.release();
    return kOK;
}

int ZNImageFormatCreateImageFromData(CFDataRef data, int option, ZNImageRef *outImage)
{
    const int code = ZNImageFormatCreateImageFromData2(data, kZNImageFormatTypeUnknown, nullptr, outImage, nullptr);
    if (code == kOK && (option & kZNImageFormatImageFrom8Bit) && ZNImageGetDepth(*outImage) != 8) {
        const int converted = ZNImageConvertToDepth(*outImage, 8);
        if (converted != kOK) {
            ZNImageRelease(*outImage);
            *outImage = nullptr;
            return converted;
        }
    }
    return code;
}

// --- Raw files ---------------------------------------------------------------------------

int ZNImageFormatIsDNGRaw(CFURLRef fileURL, bool *outIsRaw)
{
    if (outIsRaw)
        *outIsRaw = false;
    if (!fileURL || !outIsRaw)
        return kNullArgument;
    const QString path = ZNDocPathOfURL(fileURL);
    const QFileInfo info(path);
    QByteArray head;
    if (const int code = readHead(info, &head))
        return code;
    const ZNDocFileKind kind = ZNDocDetectFileKind(head, QString());
    if (kind != ZNDocFileKind::Tiff)
        return head.isEmpty() ? kCorrupt : kNotSupported;

    const FileInProgress reading(path);
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    TIFF *tif = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return kCorrupt;
    auto isRawIFD = [tif] {
        uint16_t photometric = 0;
        return TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)
               && (photometric == kPhotometricCFA || photometric == kPhotometricLinearRaw);
    };
    bool raw = isRawIFD();
    uint16_t count = 0;
    toff_t *offsets = nullptr;
    // The offsets belong to the directory: copied before moving on.
    std::vector<toff_t> subIFDs;
    if (TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets) && offsets)
        subIFDs.assign(offsets, offsets + count);
    for (toff_t offset : subIFDs) {
        if (raw)
            break;
        if (TIFFSetSubDirectory(tif, offset))
            raw = isRawIFD();
    }
    TIFFClose(tif);
    *outIsRaw = raw;
    return kOK;
}

int ZNImageFormatIsTier1(CFStringRef make, CFStringRef model, bool *outIsTier1)
{
    if (outIsTier1)
        *outIsTier1 = false;
    if (!outIsTier1)
        return kNullArgument;
    const auto provider = currentProvider();
    if (provider && provider->cameraSupported && make && model)
        *outIsTier1 = provider->cameraSupported(ZNCFStringToQString(make), ZNCFStringToQString(model));
    return kOK;
}

int ZNImageFormatGetLensCorrectionData(CFURLRef fileURL, ZNImageFormatLensCorrectionData *outData)
{
    if (!fileURL || !outData)
        return kNullArgument;
    *outData = ZNImageFormatLensCorrectionData();
    const auto provider = currentProvider();
    if (!provider || !provider->lensData)
        return kNotFound;
    return provider->lensData(ZNDocPathOfURL(fileURL), outData);
}

void ZNImageFormatSetRawProvider(const ZNImageFormatRawProvider *provider)
{
    auto copy = provider ? std::make_shared<const ZNImageFormatRawProvider>(*provider) : nullptr;
    {
        std::lock_guard<std::mutex> lock(gProviderMutex);
        gProvider = copy;
    }
    // The configuration set before the provider came is its too.
    if (copy && copy->configure)
        copy->configure(ZNImageFormatGetRawConfig());
}

void ZNImageFormatRawConfigChanged()
{
    const auto provider = currentProvider();
    if (provider && provider->configure)
        provider->configure(ZNImageFormatGetRawConfig());
}

QString ZNImageFormatRawProviderVersion()
{
    const auto provider = currentProvider();
    return provider && provider->version ? provider->version() : QString();
}
