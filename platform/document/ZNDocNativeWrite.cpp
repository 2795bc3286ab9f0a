// Writing native documents: the document's pixels encoded in parallel,
// the manifest and the other entries, all put into a zip archive in
// memory, which then goes to a temporary file beside the target (renamed
// over it at the end) or to the caller's stream.

#include "platform/document/ZNDocNativePrivate.h"

#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMask.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimeZone>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <list>
#include <memory>
#include <unistd.h>

// Defined with the other writers (ZNImageFormatWrite.cpp).
int ZNImageFormatCreateTemporaryBeside(const QString &target, QString &outPath);

namespace ZNDocNative {

namespace {

const QString kWritingStage = QStringLiteral("Writing");
constexpr int kDefaultQuality = 90;
// Seconds from 1970-01-01 to 2001-01-01, the settings' epoch.
constexpr double kSettingsEpoch = 978307200.0;

struct Image {
    ZNImageRef image = nullptr;
    Image() = default;
    explicit Image(ZNImageRef i) : image(i) {}
    ~Image() { ZNImageRelease(image); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;
};

int codecOf(ZNImageFormatOptionsRef options)
{
    switch (options ? ZNImageFormatOptionsGetCompressType(options) : 0) {
    case kZNDocNativeCodecJPEG2000:
        return kZNDocNativeCodecJPEG2000;
    case kZNDocNativeCodecDeflatePredicted:
        return kZNDocNativeCodecDeflatePredicted;
    case kZNDocNativeCodecDeflateShuffled:
        return kZNDocNativeCodecDeflateShuffled;
    default:
        return kZNDocNativeCodecDeflate;
    }
}

// Everything the archive will hold, in the order it is written.
struct Archive {
    QJsonObject manifest;
    // Entries other than pixels: name, bytes, stored (not compressed).
    struct Entry {
        QString name;
        QByteArray bytes;
        bool stored = false;
    };
    std::list<Entry> entries;
    std::vector<PixelJob> jobs;
    std::vector<QString> jobNames;
    std::list<Image> owned;  // previews made for the write

    void add(const QString &name, const QByteArray &bytes, bool stored = false)
    {
        entries.push_back(Entry{name, bytes, stored});
    }
    // A pixel entry for image; its record for the manifest.
    QJsonObject addPixels(ZNImageRef image, const QString &name, int codec, int quality)
    {
        PixelJob job;
        job.image = image;
        job.codec = codec;
        job.quality = quality;
        jobs.push_back(job);
        jobNames.push_back(name);
        return pixelRecordToJson(recordOf(image, name));
    }
};

QJsonObject layerJson(ZNLayerRef layer, int index, int codec, int quality, Archive &archive)
{
    const QString prefix = QStringLiteral("layers/%1/").arg(index);
    QJsonObject json;
    json.insert(QStringLiteral("id"), double(ZNLayerGetID(layer)));
    json.insert(QStringLiteral("name"), ZNCFStringToQString(ZNLayerGetName(layer)));
    json.insert(QStringLiteral("visible"), ZNLayerGetVisible(layer));
    json.insert(QStringLiteral("opacity"), ZNLayerGetOpacity(layer));
    const uint32_t blend = ZNLayerGetBlend(layer);
    const QString blendText = blendToText(blend);
    json.insert(QStringLiteral("blend"), blendText.isEmpty() ? QJsonValue(double(blend)) : QJsonValue(blendText));
    json.insert(QStringLiteral("bounds"), rectToJson(ZNLayerGetBounds(layer)));
    json.insert(QStringLiteral("colorModel"), ZNLayerGetColorSpaceType(layer));
    json.insert(QStringLiteral("depth"), ZNLayerGetDepth(layer));
    json.insert(QStringLiteral("transparency"), ZNLayerGetTransparency(layer));
    json.insert(QStringLiteral("type"), ZNLayerGetLayerType(layer));
    json.insert(QStringLiteral("psLayerID"), double(ZNLayerGetPSLayerID(layer)));
    json.insert(QStringLiteral("target"), ZNLayerGetTarget(layer) != 0);
    json.insert(QStringLiteral("background"), ZNLayerGetBackground(layer) != 0);
    json.insert(QStringLiteral("createEmpty"), ZNLayerGetCreateEmpty(layer) != 0);
    if (ZNImageRef image = ZNLayerGetImage(layer))
        json.insert(QStringLiteral("image"), archive.addPixels(image, prefix + QStringLiteral("image.px"), codec, quality));
    if (ZNMaskRef mask = ZNLayerGetLayerMask(layer)) {
        QJsonObject maskJson;
        maskJson.insert(QStringLiteral("bounds"), rectToJson(ZNMaskGetBounds(mask)));
        maskJson.insert(QStringLiteral("enabled"), ZNMaskGetEnabled(mask));
        // Masks are kept exactly whatever the images' codec.
        if (ZNImageRef image = ZNMaskGetImage(mask))
            maskJson.insert(QStringLiteral("image"),
                            archive.addPixels(image, prefix + QStringLiteral("mask.px"),
                                              kZNDocNativeCodecDeflatePredicted, 100));
        json.insert(QStringLiteral("mask"), maskJson);
    }
    if (CFArrayRef items = ZNLayerGetSmartItems(layer)) {
        QJsonArray names;
        for (CFIndex k = 0; k < CFArrayGetCount(items); ++k) {
            const QString name = prefix + QStringLiteral("smart-%1.bin").arg(k);
            archive.add(name, ZNCFDataToByteArray(ZNLayerSmartItemGetData(CFArrayGetValueAtIndex(items, k))));
            names.append(name);
        }
        json.insert(QStringLiteral("smartItems"), names);
    }
    return json;
}

// Collects every entry of doc; the pixels are encoded later.
int collect(ZNDocRef doc, ZNImageFormatOptionsRef options, Archive &archive)
{
    ZNImageRef picture = ZNDocGetCompositeOrFirstLayerImage(doc);
    if (!picture && ZNDocGetLayerCount(doc) == 0)
        return kNullArgument;
    const int codec = codecOf(options);
    int quality = options ? ZNImageFormatOptionsGetJpegQuality(options) : kDefaultQuality;
    if (quality <= 0)
        quality = kDefaultQuality;

    QJsonObject document;
    document.insert(QStringLiteral("bounds"), rectToJson(ZNDocGetBounds(doc)));
    document.insert(QStringLiteral("depth"), ZNDocGetDepth(doc));
    document.insert(QStringLiteral("colorModel"), ZNDocGetColorSpaceType(doc));
    document.insert(QStringLiteral("planes"), ZNDocGetImagePlanes(doc));
    document.insert(QStringLiteral("originalDepth"), ZNDocGetOriginalDepth(doc));
    document.insert(QStringLiteral("options"), ZNDocGetOptions(doc));
    document.insert(QStringLiteral("density"), QJsonObject{{QStringLiteral("x"), ZNDocGetDensityX(doc)},
                                                           {QStringLiteral("y"), ZNDocGetDensityY(doc)},
                                                           {QStringLiteral("unit"), ZNDocGetDensityUnit(doc)}});
    document.insert(QStringLiteral("sizeUnits"), QJsonArray{ZNDocGetSizeUnitX(doc), ZNDocGetSizeUnitY(doc)});
    if (CFStringRef name = ZNDocGetName(doc))
        document.insert(QStringLiteral("name"), ZNCFStringToQString(name));
    document.insert(QStringLiteral("status"), ZNDocGetStatus(doc));
    document.insert(QStringLiteral("flags"),
                    QJsonObject{{QStringLiteral("znPhoto"), true},
                                {QStringLiteral("smartPhoto"), ZNDocGetSmartPhoto(doc)},
                                {QStringLiteral("scaledProxy"), ZNDocGetScaledProxy(doc)},
                                {QStringLiteral("lensCorrectionBurned"), ZNDocGetLensCorrectionBurned(doc)}});

    if (ZNImageRef composite = ZNDocGetCompositeImage(doc))
        document.insert(QStringLiteral("composite"),
                        archive.addPixels(composite, QStringLiteral("composite.px"), codec, quality));
    if (picture) {
        // The stored preview only where it is smaller than the picture:
        // readers fall back to the composite or first layer.
        ZNImageRef preview = fittedCopy(picture, kZNDocNativePreviewSide, kZNDocNativePreviewSide);
        ZNImageRef thumbnail = fittedCopy(picture, kZNDocNativeThumbnailWidth, kZNDocNativeThumbnailHeight);
        archive.owned.emplace_back(preview);
        archive.owned.emplace_back(thumbnail);
        if (!preview || !thumbnail)
            return kCodecFailed;
        if (preview != picture)
            document.insert(QStringLiteral("preview"),
                            archive.addPixels(preview, QStringLiteral("preview.px"), codec, quality));
        document.insert(QStringLiteral("thumbnail"),
                        archive.addPixels(thumbnail, QStringLiteral("thumbnail.px"), codec, quality));
    }
    if (CFDataRef icc = ZNColorProfileCopyICCData(ZNDocGetColorProfile(doc))) {
        archive.add(QStringLiteral("profile.icc"), ZNCFDataToByteArray(icc));
        document.insert(QStringLiteral("profile"), QStringLiteral("profile.icc"));
        CFRelease(icc);
    }
    if (ZNMetaDataRef metaData = ZNDocGetMetaData(doc)) {
        std::map<QString, QByteArray> entries;
        QJsonObject json;
        metaDataToEntries(metaData, entries, &json);
        for (const auto &entry : entries)
            archive.add(entry.first, entry.second);
        document.insert(QStringLiteral("metadata"), json);
    }
    if (CFDataRef raw = ZNDocGetOriginalRawBytes(doc)) {
        // Raw files are compressed already.
        archive.add(QStringLiteral("raw/original.bin"), ZNCFDataToByteArray(raw), true);
        document.insert(QStringLiteral("raw"), QStringLiteral("raw/original.bin"));
    }
    if (ZNDocPhotoSettingsRef settings = ZNDocGetPhotoSettings(doc)) {
        QJsonObject json;
        if (CFDataRef data = ZNDocPhotoSettingsGetData(settings)) {
            archive.add(QStringLiteral("settings/archive.bin"), ZNCFDataToByteArray(data));
            json.insert(QStringLiteral("entry"), QStringLiteral("settings/archive.bin"));
        }
        json.insert(QStringLiteral("version"), ZNCFStringToQString(ZNDocPhotoSettingsGetVersion(settings)));
        const double modified = ZNDocPhotoSettingsGetModified(settings);
        json.insert(QStringLiteral("modified"), modified);
        json.insert(QStringLiteral("date"),
                    QDateTime::fromMSecsSinceEpoch(qint64((modified + kSettingsEpoch) * 1000.0), QTimeZone::utc())
                        .toString(Qt::ISODateWithMs));
        document.insert(QStringLiteral("settings"), json);
    }

    QJsonArray layers;
    for (CFIndex i = 0; i < ZNDocGetLayerCount(doc); ++i)
        layers.append(layerJson(ZNDocGetLayerAtIndex(doc, i), int(i), codec, quality, archive));

    archive.manifest.insert(QStringLiteral("formatVersion"), QString::fromLatin1(kZNDocNativeFormatVersion));
    archive.manifest.insert(QStringLiteral("document"), document);
    archive.manifest.insert(QStringLiteral("layers"), layers);
    return kOK;
}

int zipError(zip_t *zip)
{
    const zip_error_t *error = zip_get_error(zip);
    if (zip_error_code_zip(error) == ZIP_ER_CANCELLED)
        return kCancelled;
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        return ZNImageFormatErrorFromErrno(zip_error_code_system(error));
    return kCodecFailed;
}

int addEntry(zip_t *zip, const QString &name, const QByteArray &bytes, bool stored)
{
    zip_source_t *source = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (!source)
        return kCodecFailed;
    const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return kCodecFailed;
    }
    if (zip_set_file_compression(zip, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
        return kCodecFailed;
    return kOK;
}

int cancelCallback(zip_t *, void *progress)
{
    return ZNProgressGetCancel(static_cast<ZNProgressRef>(progress)) ? 1 : 0;
}

// The whole archive in memory.
int buildArchive(ZNDocRef doc, ZNImageFormatOptionsRef options, ZNProgressRef progress, QByteArray *out)
{
    if (!doc)
        return kNullArgument;
    if (progress && ZNProgressGetCancel(progress))
        return kCancelled;
    Archive archive;
    int code = collect(doc, options, archive);
    if (code != kOK)
        return code;
    ZNDocProgressStage stage(progress, kWritingStage, 3);
    const int threads = options ? ZNImageFormatOptionsGetThreadCount(options) : 0;
    code = encodePixelJobs(archive.jobs, threads, [progress] { return progress && ZNProgressGetCancel(progress); });
    if (code != kOK)
        return code;
    if (stage.advance(1))
        return kCancelled;

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!target)
        return kCodecFailed;
    zip_source_keep(target);
    zip_t *zip = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    if (!zip) {
        zip_source_free(target);
        return kCodecFailed;
    }
    const QByteArray mime(kZNDocNativeMimeType);
    const QByteArray manifest = QJsonDocument(archive.manifest).toJson(QJsonDocument::Indented);
    code = addEntry(zip, QStringLiteral("mimetype"), mime, true);
    if (code == kOK)
        code = addEntry(zip, QStringLiteral("manifest.json"), manifest, false);
    for (auto it = archive.entries.begin(); code == kOK && it != archive.entries.end(); ++it)
        code = addEntry(zip, it->name, it->bytes, it->stored);
    // Pixel entries are compressed already.
    for (size_t j = 0; code == kOK && j < archive.jobs.size(); ++j)
        code = addEntry(zip, archive.jobNames[j], archive.jobs[j].entry, true);
    if (code == kOK && progress)
        zip_register_cancel_callback_with_state(zip, cancelCallback, nullptr, progress);
    if (code == kOK && zip_close(zip) != 0)
        code = zipError(zip);
    if (code != kOK) {
        zip_discard(zip);
        zip_source_free(target);
        return code;
    }
    if (stage.advance(2)) {
        zip_source_free(target);
        return kCancelled;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(target, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size > uint64_t(kMaxEntryBytes)
        || zip_source_open(target) != 0) {
        zip_source_free(target);
        return kCodecFailed;
    }
    out->resize(qsizetype(stat.size));
    const zip_int64_t read = zip_source_read(target, out->data(), stat.size);
    zip_source_close(target);
    zip_source_free(target);
    if (read != zip_int64_t(stat.size))
        return kCodecFailed;
    return kOK;
}

} // namespace

int writeFile(const QString &target, ZNDocRef doc, ZNImageFormatOptionsRef options, ZNProgressRef progress)
{
    QByteArray bytes;
    int code = buildArchive(doc, options, progress, &bytes);
    if (code != kOK)
        return code;
    QString temporary;
    const int fd = ZNImageFormatCreateTemporaryBeside(target, temporary);
    if (fd < 0)
        return ZNImageFormatErrorFromErrno(errno);
    const QByteArray native = QFile::encodeName(temporary);
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (code == kOK && left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            code = ZNImageFormatErrorFromErrno(written < 0 ? errno : EIO);
        else {
            data += written;
            left -= size_t(written);
        }
    }
    // A file system may report a failed write only when the file closes.
    if (::close(fd) != 0 && code == kOK)
        code = ZNImageFormatErrorFromErrno(errno);
    if (code == kOK && progress && ZNProgressGetCancel(progress))
        code = kCancelled;
    if (code == kOK && ::rename(native.constData(), QFile::encodeName(target).constData()) != 0)
        code = ZNImageFormatErrorFromErrno(errno);
    if (code != kOK)
        ::unlink(native.constData());
    return code;
}

int writeStream(ZNStreamRef stream, ZNDocRef doc, ZNImageFormatOptionsRef options, ZNProgressRef progress)
{
    QByteArray bytes;
    const int code = buildArchive(doc, options, progress, &bytes);
    if (code != kOK)
        return code;
    return ZNStreamWrite(stream, bytes.constData(), uint64_t(bytes.size()));
}

} // namespace ZNDocNative
