// Reading native documents: the archive opened from a file or memory, its
// manifest checked, and of its entries only those the request needs read
// (a structure read touches no pixel entry). The document is built apart
// and handed out only when every entry it needed was there and sound.

#include "platform/document/ZNDocNativePrivate.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMask.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

#include <zip.h>

#include <cstring>
#include <memory>

namespace ZNDocNative {

namespace {

// The manifest is small: a document with thousands of layers stays far
// below this.
constexpr int64_t kMaxManifestBytes = int64_t(16) << 20;

struct DocReleaser {
    void operator()(ZNDoc *doc) const { ZNDocRelease(doc); }
};
using Doc = std::unique_ptr<ZNDoc, DocReleaser>;

struct ImageReleaser {
    void operator()(ZNImage *image) const { ZNImageRelease(image); }
};
using Image = std::unique_ptr<ZNImage, ImageReleaser>;

struct LayerReleaser {
    void operator()(ZNLayer *layer) const { ZNLayerRelease(layer); }
};
using Layer = std::unique_ptr<ZNLayer, LayerReleaser>;

struct CFReleaser {
    void operator()(const void *object) const
    {
        if (object)
            CFRelease(object);
    }
};

struct ZipCloser {
    void operator()(zip_t *zip) const { zip_discard(zip); }
};

class Reader
{
public:
    Reader(zip_t *zip, const Request &request, ZNProgressRef progress)
        : mZip(zip), mRequest(request), mProgress(progress)
    {
    }

    int read(CFURLRef url, ZNDocRef *outDoc);

private:
    int checkMimeType();
    int readManifest();
    // An entry's bytes; 1003 when it is missing, broken or larger than its
    // compressed bytes can hold.
    int fetch(const QString &name, QByteArray *out, int64_t limit = kMaxEntryBytes);
    int pixels(const QJsonValue &record, Image *out);
    int makeDoc(CFURLRef url, Doc *out);
    int readSettings(ZNDocRef doc);
    int readLayers(ZNDocRef doc, bool withPixels);
    int readLayer(ZNDocRef doc, const QJsonObject &json, bool withPixels);
    int readPictures(ZNDocRef doc);
    bool cancelled() const { return mProgress && ZNProgressGetCancel(mProgress); }

    zip_t *mZip;
    const Request &mRequest;
    ZNProgressRef mProgress;
    QJsonObject mManifest;
    QJsonObject mDocument;
};

int Reader::checkMimeType()
{
    const char *first = zip_get_name(mZip, 0, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    if (!first || std::strcmp(first, "mimetype") != 0 || zip_stat_index(mZip, 0, 0, &stat) != 0
        || !(stat.valid & ZIP_STAT_COMP_METHOD) || stat.comp_method != ZIP_CM_STORE)
        return kCorrupt;
    QByteArray mime;
    if (fetch(QStringLiteral("mimetype"), &mime, 256) != kOK || mime != QByteArray(kZNDocNativeMimeType))
        return kCorrupt;
    return kOK;
}

int Reader::fetch(const QString &name, QByteArray *out, int64_t limit)
{
    out->clear();
    const zip_int64_t index = zip_name_locate(mZip, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        return kCorrupt;
    zip_stat_t stat;
    if (zip_stat_index(mZip, zip_uint64_t(index), 0, &stat) != 0)
        return kCorrupt;
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((stat.valid & needed) != needed || stat.size > zip_uint64_t(limit))
        return kCorrupt;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return kCorrupt;
    // The declared size is believed only as far as the entry's bytes can
    // give it.
    if (stat.comp_method == ZIP_CM_STORE ? stat.size != stat.comp_size
                                         : stat.size > stat.comp_size * zip_uint64_t(kMaxDeflateRatio) + 1024)
        return kCorrupt;
    zip_file_t *file = zip_fopen_index(mZip, zip_uint64_t(index), 0);
    if (!file)
        return kCorrupt;
    out->resize(qsizetype(stat.size));
    zip_uint64_t done = 0;
    while (done < stat.size) {
        const zip_int64_t n = zip_fread(file, out->data() + done, stat.size - done);
        if (n <= 0)
            break;
        done += zip_uint64_t(n);
    }
    char extra = 0;
    const bool exact = done == stat.size && zip_fread(file, &extra, 1) == 0;
    zip_fclose(file);
    if (!exact) {
        out->clear();
        return kCorrupt;
    }
    return kOK;
}

int Reader::readManifest()
{
    QByteArray bytes;
    if (fetch(QStringLiteral("manifest.json"), &bytes, kMaxManifestBytes) != kOK)
        return kCorrupt;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return kCorrupt;
    mManifest = json.object();
    int major = 0, minor = 0;
    if (!parseFormatVersion(mManifest.value(QStringLiteral("formatVersion")).toString(), &major, &minor))
        return kCorrupt;
    if (major > kZNDocNativeFormatMajor)
        return kNotSupported;
    const QJsonValue document = mManifest.value(QStringLiteral("document"));
    if (!document.isObject())
        return kCorrupt;
    mDocument = document.toObject();
    const QJsonValue layers = mManifest.value(QStringLiteral("layers"));
    if (!layers.isUndefined() && !layers.isArray())
        return kCorrupt;
    return kOK;
}

int Reader::pixels(const QJsonValue &value, Image *out)
{
    PixelRecord record;
    if (!pixelRecordFromJson(value, &record))
        return kCorrupt;
    QByteArray entry;
    if (const int code = fetch(record.entry, &entry))
        return code;
    if (cancelled())
        return kCancelled;
    ZNImageRef image = nullptr;
    if (const int code = decodePixelEntry(entry, record, mRequest.threads, &image))
        return code;
    out->reset(image);
    return kOK;
}

int Reader::makeDoc(CFURLRef url, Doc *out)
{
    ZNRect bounds;
    if (!rectFromJson(mDocument.value(QStringLiteral("bounds")), &bounds))
        return kCorrupt;
    const QJsonObject density = mDocument.value(QStringLiteral("density")).toObject();
    Doc doc(ZNDocCreateWithParams(bounds, mDocument.value(QStringLiteral("colorModel")).toInt(-1),
                                  mDocument.value(QStringLiteral("depth")).toInt(-1),
                                  mDocument.value(QStringLiteral("planes")).toInt(-1),
                                  density.value(QStringLiteral("unit")).toInt(kZNDocDensityUnitInch),
                                  density.value(QStringLiteral("x")).toDouble(72.0),
                                  density.value(QStringLiteral("y")).toDouble(72.0)));
    if (!doc)
        return kCorrupt;
    ZNDocRef d = doc.get();
    const int originalDepth = mDocument.value(QStringLiteral("originalDepth")).toInt(0);
    if (originalDepth == 8 || originalDepth == 16 || originalDepth == 32)
        ZNDocSetOriginalDepth(d, originalDepth);
    ZNDocSetOptions(d, mDocument.value(QStringLiteral("options")).toInt(0));
    const QJsonArray sizeUnits = mDocument.value(QStringLiteral("sizeUnits")).toArray();
    if (sizeUnits.size() == 2) {
        ZNDocSetSizeUnitX(d, sizeUnits[0].toInt(0));
        ZNDocSetSizeUnitY(d, sizeUnits[1].toInt(0));
    }
    ZNDocSetStatus(d, mDocument.value(QStringLiteral("status")).toInt(0));
    const QJsonObject flags = mDocument.value(QStringLiteral("flags")).toObject();
    ZNDocSetZNPhoto(d, true);
    ZNDocSetSmartPhoto(d, flags.value(QStringLiteral("smartPhoto")).toBool(false));
    ZNDocSetScaledProxy(d, flags.value(QStringLiteral("scaledProxy")).toBool(false));
    ZNDocSetLensCorrectionBurned(d, flags.value(QStringLiteral("lensCorrectionBurned")).toBool(false));

    if (url) {
        ZNDocSetPath(d, url);
        std::unique_ptr<const void, CFReleaser> fileName(CFURLCopyLastPathComponent(url));
        ZNDocSetName(d, static_cast<CFStringRef>(fileName.get()));
    }
    const QString name = mDocument.value(QStringLiteral("name")).toString();
    if (!name.isEmpty()) {
        std::unique_ptr<const void, CFReleaser> text(ZNCFStringCreateFromQString(name));
        ZNDocSetName(d, static_cast<CFStringRef>(text.get()));
    }

    const QJsonValue profileEntry = mDocument.value(QStringLiteral("profile"));
    if (!profileEntry.isUndefined()) {
        QByteArray icc;
        if (fetch(profileEntry.toString(), &icc) != kOK || icc.isEmpty())
            return kCorrupt;
        std::unique_ptr<const void, CFReleaser> data(
            CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(icc.constData()), icc.size()));
        ZNColorProfileRef profile = ZNColorProfileCreate();
        const bool ok = profile && data && ZNColorProfileSetICCData(profile, static_cast<CFDataRef>(data.get())) == 0;
        if (ok)
            ZNDocSetColorProfile(d, profile);
        ZNColorProfileRelease(profile);
        if (!ok)
            return kCorrupt;
    }

    ZNMetaDataRef metaData = nullptr;
    const QJsonValue metaJson = mDocument.value(QStringLiteral("metadata"));
    if (!mRequest.noMetaData && metaJson.isObject()) {
        const int code = metaDataFromEntries(
            metaJson.toObject(), [this](const QString &entry, QByteArray *bytes) { return fetch(entry, bytes); },
            &metaData);
        if (code != kOK)
            return code;
    } else if (!metaJson.isUndefined() && !metaJson.isObject()) {
        return kCorrupt;
    }
    if (!metaData)
        metaData = ZNMetaDataCreate();
    ZNDocSetMetaData(d, metaData);
    ZNMetaDataRelease(metaData);
    *out = std::move(doc);
    return kOK;
}

int Reader::readSettings(ZNDocRef doc)
{
    const QJsonValue value = mDocument.value(QStringLiteral("settings"));
    if (value.isUndefined())
        return kOK;
    if (!value.isObject())
        return kCorrupt;
    const QJsonObject json = value.toObject();
    std::unique_ptr<const void, CFReleaser> data;
    const QJsonValue entry = json.value(QStringLiteral("entry"));
    if (!entry.isUndefined()) {
        QByteArray bytes;
        if (fetch(entry.toString(), &bytes) != kOK)
            return kCorrupt;
        data.reset(CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size()));
    }
    std::unique_ptr<const void, CFReleaser> version(
        ZNCFStringCreateFromQString(json.value(QStringLiteral("version")).toString()));
    ZNDocPhotoSettingsRef settings =
        ZNDocPhotoSettingsCreate(static_cast<CFDataRef>(data.get()), static_cast<CFStringRef>(version.get()),
                                 json.value(QStringLiteral("modified")).toDouble(0));
    ZNDocSetPhotoSettings(doc, settings);
    ZNDocPhotoSettingsRelease(settings);
    return kOK;
}

int Reader::readLayer(ZNDocRef doc, const QJsonObject &json, bool withPixels)
{
    ZNRect bounds;
    uint32_t blend = kZNLayerBlendNormal;
    if (!rectFromJson(json.value(QStringLiteral("bounds")), &bounds)
        || (json.contains(QStringLiteral("blend")) && !blendFromJson(json.value(QStringLiteral("blend")), &blend)))
        return kCorrupt;
    std::unique_ptr<const void, CFReleaser> name(
        ZNCFStringCreateFromQString(json.value(QStringLiteral("name")).toString()));
    Layer layer(ZNLayerCreateWithParams(static_cast<CFStringRef>(name.get()),
                                        json.value(QStringLiteral("colorModel")).toInt(-1),
                                        json.value(QStringLiteral("depth")).toInt(-1), bounds,
                                        json.value(QStringLiteral("transparency")).toBool(false) ? 1 : 0,
                                        json.value(QStringLiteral("type")).toInt(0)));
    if (!layer)
        return kCorrupt;
    ZNLayerRef l = layer.get();
    if (ZNLayerSetOpacity(l, json.value(QStringLiteral("opacity")).toInt(255)) != 0)
        return kCorrupt;
    ZNLayerSetBlend(l, blend);
    ZNLayerSetVisible(l, json.value(QStringLiteral("visible")).toBool(true));
    ZNLayerSetPSLayerID(l, uint32_t(json.value(QStringLiteral("psLayerID")).toDouble(0)));
    ZNLayerSetBackground(l, json.value(QStringLiteral("background")).toBool(false) ? 1 : 0);
    ZNLayerSetCreateEmpty(l, json.value(QStringLiteral("createEmpty")).toBool(false) ? 1 : 0);

    if (withPixels && json.contains(QStringLiteral("image"))) {
        Image image;
        if (const int code = pixels(json.value(QStringLiteral("image")), &image))
            return code;
        ZNLayerSetImage(l, image.get());
    }
    const QJsonValue maskValue = json.value(QStringLiteral("mask"));
    if (!maskValue.isUndefined() && !maskValue.isObject())
        return kCorrupt;
    // A mask is pixels: structure reads leave it out.
    if (withPixels && maskValue.isObject()) {
        const QJsonObject maskJson = maskValue.toObject();
        ZNRect maskBounds;
        if (!rectFromJson(maskJson.value(QStringLiteral("bounds")), &maskBounds))
            return kCorrupt;
        if (maskJson.contains(QStringLiteral("image"))) {
            Image image;
            if (const int code = pixels(maskJson.value(QStringLiteral("image")), &image))
                return code;
            if (ZNLayerCreateLayerMask2(l, image.get()) != 0)
                return kCorrupt;
        } else if (ZNLayerCreateLayerMask(l) != 0 || ZNMaskSetImage(ZNLayerGetLayerMask(l), nullptr) != 0) {
            return kCorrupt;
        }
        ZNMaskRef mask = ZNLayerGetLayerMask(l);
        ZNMaskSetBounds(mask, maskBounds);
        ZNMaskSetEnabled(mask, maskJson.value(QStringLiteral("enabled")).toBool(true));
    }
    const QJsonValue items = json.value(QStringLiteral("smartItems"));
    if (!items.isUndefined()) {
        if (!items.isArray())
            return kCorrupt;
        std::unique_ptr<const void, CFReleaser> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (const QJsonValue &item : items.toArray()) {
            QByteArray bytes;
            if (!validEntryName(item.toString()) || fetch(item.toString(), &bytes) != kOK)
                return kCorrupt;
            std::unique_ptr<const void, CFReleaser> data(
                CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size()));
            CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void *>(array.get())), data.get());
        }
        if (ZNLayerSetSmartItems(l, static_cast<CFArrayRef>(array.get())) != 0)
            return kCorrupt;
    }
    if (ZNDocAddLayer(doc, l, -1, 0) != 0)
        return kCorrupt;
    if (json.value(QStringLiteral("target")).toBool(false))
        ZNDocSetTargetLayer(doc, l);
    return kOK;
}

int Reader::readLayers(ZNDocRef doc, bool withPixels)
{
    for (const QJsonValue &value : mManifest.value(QStringLiteral("layers")).toArray()) {
        if (cancelled())
            return kCancelled;
        if (!value.isObject())
            return kCorrupt;
        if (const int code = readLayer(doc, value.toObject(), withPixels))
            return code;
    }
    return kOK;
}

// The previews and thumbnail a request asks for, from the stored preview
// and thumbnail where they serve, from the full picture otherwise.
int Reader::readPictures(ZNDocRef doc)
{
    const bool preview = mRequest.preview() && !mRequest.metaDataOnly;
    const bool thumbnail = mRequest.thumbnail();
    if (!preview && !thumbnail)
        return kOK;
    // The full picture: the composite, else the bottom layer's image.
    Image picture;
    auto loadPicture = [&]() -> int {
        if (picture)
            return kOK;
        QJsonValue record = mDocument.value(QStringLiteral("composite"));
        if (record.isUndefined()) {
            const QJsonArray layers = mManifest.value(QStringLiteral("layers")).toArray();
            if (!layers.isEmpty())
                record = layers[0].toObject().value(QStringLiteral("image"));
        }
        if (record.isUndefined())
            return kCorrupt;
        return pixels(record, &picture);
    };
    // The stored picture under key (when useStored and there is one), else
    // the full picture, fitted into w x h.
    auto fitted = [&](const char *key, bool useStored, int32_t w, int32_t h, Image *out) -> int {
        Image source;
        const QJsonValue record = mDocument.value(QLatin1String(key));
        if (useStored && !record.isUndefined()) {
            if (const int code = pixels(record, &source))
                return code;
        }
        if (!source) {
            if (const int code = loadPicture())
                return code;
            source.reset(ZNImageRetain(picture.get()));
        }
        out->reset(fittedCopy(source.get(), w, h));
        return *out ? kOK : kCodecFailed;
    };
    if (preview) {
        const int32_t w = mRequest.previewWidth, h = mRequest.previewHeight;
        // The stored preview serves a box it fills, and every read of the
        // stored previews; a larger box (or full size) takes the picture.
        const bool embedded =
            mRequest.wants(kZNImageFormatPreviewEmbedded) || mRequest.wants(kZNImageFormatPreviewEmbeddedOnly);
        const bool small = w > 0 && h > 0 && w <= kZNDocNativePreviewSide && h <= kZNDocNativePreviewSide;
        Image image;
        if (const int code = fitted("preview", embedded || small, w, h, &image))
            return code;
        ZNDocAddPreview(doc, image.get());
    }
    if (thumbnail) {
        Image image;
        if (const int code =
                fitted("thumbnail", true, mRequest.thumbnailWidth(), mRequest.thumbnailHeight(), &image))
            return code;
        ZNDocSetThumbnail(doc, image.get());
    }
    return kOK;
}

int Reader::read(CFURLRef url, ZNDocRef *outDoc)
{
    if (const int code = checkMimeType())
        return code;
    if (const int code = readManifest())
        return code;
    Doc doc;
    if (const int code = makeDoc(url, &doc))
        return code;
    if (cancelled())
        return kCancelled;
    ZNDocRef d = doc.get();
    const bool layers = (mRequest.full() && !mRequest.compositeOnly) || mRequest.structureOnly();
    const bool settings = mRequest.full() || mRequest.structureOnly();
    if (settings) {
        if (const int code = readSettings(d))
            return code;
    }
    if (layers) {
        if (const int code = readLayers(d, !mRequest.structureOnly()))
            return code;
    }
    if (mRequest.full()) {
        const QJsonValue composite = mDocument.value(QStringLiteral("composite"));
        QJsonValue record = composite;
        // A composite-only read of a document without a composite gives
        // its bottom layer's picture as the composite.
        if (record.isUndefined() && mRequest.compositeOnly) {
            const QJsonArray layerArray = mManifest.value(QStringLiteral("layers")).toArray();
            if (!layerArray.isEmpty())
                record = layerArray[0].toObject().value(QStringLiteral("image"));
        }
        if (!record.isUndefined()) {
            Image image;
            if (const int code = pixels(record, &image))
                return code;
            ZNDocSetCompositeImage(d, image.get());
        }
        const QJsonValue raw = mDocument.value(QStringLiteral("raw"));
        if (!mRequest.compositeOnly && !raw.isUndefined()) {
            QByteArray bytes;
            if (fetch(raw.toString(), &bytes) != kOK)
                return kCorrupt;
            std::unique_ptr<const void, CFReleaser> data(
                CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size()));
            ZNDocSetOriginalRawBytes(d, static_cast<CFDataRef>(data.get()));
        }
    }
    if (const int code = readPictures(d))
        return code;
    if (cancelled())
        return kCancelled;
    *outDoc = doc.release();
    return kOK;
}

int readArchive(zip_t *zip, CFURLRef url, const Request &request, ZNProgressRef progress, ZNDocRef *outDoc)
{
    std::unique_ptr<zip_t, ZipCloser> closer(zip);
    Reader reader(zip, request, progress);
    return reader.read(url, outDoc);
}

} // namespace

Request requestFrom(ZNImageFormatOptionsRef options)
{
    Request r;
    r.previewTypes = ZNImageFormatOptionsGetPreviewTypes(options);
    ZNImageFormatOptionsGetRequestedPreviewSize(options, &r.previewWidth, &r.previewHeight);
    r.metaDataOnly = ZNImageFormatOptionsGetMetaDataOnly(options);
    r.noMetaData = ZNImageFormatOptionsGetNoMetaData(options);
    r.compositeOnly = ZNImageFormatOptionsGetCompositeOnly(options)
                      || (r.previewTypes & kZNImageFormatPreviewCompositeOnly) != 0;
    r.threads = ZNImageFormatOptionsGetThreadCount(options);
    return r;
}

int readFile(const QString &path, CFURLRef url, const Request &request, ZNProgressRef progress, ZNDocRef *outDoc)
{
    *outDoc = nullptr;
    if (progress && ZNProgressGetCancel(progress))
        return kCancelled;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip)
        return kCorrupt;
    return readArchive(zip, url, request, progress, outDoc);
}

int readData(const uint8_t *data, size_t size, const Request &request, ZNProgressRef progress, ZNDocRef *outDoc)
{
    *outDoc = nullptr;
    if (progress && ZNProgressGetCancel(progress))
        return kCancelled;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(data, size, 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (source)
            zip_source_free(source);
        return kCorrupt;
    }
    return readArchive(zip, nullptr, request, progress, outDoc);
}

} // namespace ZNDocNative

bool ZNDocNativeIsNativeData(const void *head, size_t size)
{
    // The zip's first local header: signature, method at 8, name length
    // at 26, extra length at 28, the name at 30 and the data after it.
    const auto *bytes = static_cast<const uint8_t *>(head);
    const size_t mimeLength = std::strlen(kZNDocNativeMimeType);
    if (!bytes || size < 30 || std::memcmp(bytes, "PK\x03\x04", 4) != 0)
        return false;
    const uint16_t method = qFromLittleEndian<uint16_t>(bytes + 8);
    const uint16_t nameLength = qFromLittleEndian<uint16_t>(bytes + 26);
    const uint16_t extraLength = qFromLittleEndian<uint16_t>(bytes + 28);
    const size_t data = 30 + size_t(nameLength) + extraLength;
    return method == 0 && nameLength == 8 && size >= data + mimeLength && std::memcmp(bytes + 30, "mimetype", 8) == 0
           && std::memcmp(bytes + data, kZNDocNativeMimeType, mimeLength) == 0;
}

int ZNDocNativeCreateDocFromData(CFDataRef data, ZNProgressRef progress, ZNImageFormatOptionsRef options,
                                 ZNDocRef *outDoc)
{
    if (outDoc)
        *outDoc = nullptr;
    if (!data || !outDoc)
        return ZNDocNative::kNullArgument;
    return ZNDocNative::readData(CFDataGetBytePtr(data), size_t(CFDataGetLength(data)),
                                 ZNDocNative::requestFrom(options), progress, outDoc);
}
