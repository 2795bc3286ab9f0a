// The saving stage: writing each output through a temporary file with its
// metadata, moving it into place, sidecars and the catalog; and copying the
// original file instead.

#include "export/document/ZNCoreDocExporter.h"
#include "export/outside/BREmbedMetaData.h"
#include "export/outside/ELExportDocumentLibrary.h"
#include "export/outside/ELExportSettingsService.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportRunnerPrivate.h"
#include "platform/core/ZNFileMgrTransfer.h"
#include "platform/core/ZNProcess.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNMetaDataXMPFilter.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNPerfMark.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreItemLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

using namespace ELExportRunnerPrivate;

namespace {

// The writer's compression codes of the preset's compression choice.
constexpr int kCompressionLZW = 205;
constexpr int kCompressionDeflate = 204;
// Document option: write 8 bits per channel.
constexpr int kDocOptionEightBit = 2;
// Settings stored for a photo by an original export.
constexpr int kSettingsUsage = 1;

struct CatalogRef {
    ZNExploreService *service = ZNExploreService::sharedInstanceAddRef();
    ~CatalogRef()
    {
        if (service)
            service->Release();
    }
};

struct CFHolder {
    CFTypeRef ref = nullptr;
    ~CFHolder()
    {
        if (ref)
            CFRelease(ref);
    }
};

QByteArray urlText(CFURLRef url)
{
    CFStringRef text = url ? CFURLGetString(url) : nullptr;
    return text ? ZNCFStringToQString(text).toUtf8() : QByteArray();
}

// Where each switched-off category of the metadata choices lives in an XMP
// packet. The photo's own packet is carried into the file, so these are
// taken out of it: a value the user chose to leave out must not come back
// through it.
struct XMPCategory {
    bool ELExportMetadataFilter::*keep;
    const char *const *prefixes;
};
const char *const kKeywordKeys[] = {"Xmp.dc.subject", "Xmp.lr.hierarchicalSubject", nullptr};
const char *const kDescriptionKeys[] = {"Xmp.dc.description", "Xmp.photoshop.CaptionWriter", nullptr};
const char *const kRatingKeys[] = {"Xmp.xmp.Rating", "Xmp.xmp.Label", nullptr};
const char *const kCommentKeys[] = {"Xmp.exif.UserComment", nullptr};
const char *const kGPSKeys[] = {"Xmp.exif.GPS", nullptr};
const char *const kCameraKeys[] = {"Xmp.tiff.Make", "Xmp.tiff.Model", "Xmp.aux.", "Xmp.exifEX.BodySerialNumber",
                                   "Xmp.exifEX.Lens", "Xmp.exif.ExposureTime", "Xmp.exif.FNumber",
                                   "Xmp.exif.ExposureProgram", "Xmp.exif.ISOSpeedRatings",
                                   "Xmp.exifEX.PhotographicSensitivity", "Xmp.exif.ExposureBiasValue",
                                   "Xmp.exif.FocalLength", "Xmp.exif.ApertureValue", "Xmp.exif.ShutterSpeedValue",
                                   "Xmp.exif.Flash", "Xmp.exif.MeteringMode", "Xmp.exif.WhiteBalance",
                                   "Xmp.exif.SubjectDistance", nullptr};
const char *const kContactKeys[] = {"Xmp.dc.creator", "Xmp.photoshop.AuthorsPosition",
                                    "Xmp.iptc.CreatorContactInfo", nullptr};
const char *const kContentKeys[] = {"Xmp.photoshop.Headline", "Xmp.iptc.SubjectCode", "Xmp.photoshop.CaptionWriter",
                                    nullptr};
const char *const kImageKeys[] = {"Xmp.iptc.IntellectualGenre", "Xmp.iptc.Scene", "Xmp.iptc.Location",
                                  "Xmp.photoshop.City", "Xmp.photoshop.State", "Xmp.photoshop.Country",
                                  "Xmp.iptc.CountryCode", nullptr};
const char *const kStatusKeys[] = {"Xmp.dc.title", "Xmp.photoshop.TransmissionReference",
                                   "Xmp.photoshop.Instructions", "Xmp.photoshop.Credit", "Xmp.photoshop.Source",
                                   nullptr};
const char *const kCopyrightKeys[] = {"Xmp.dc.rights", "Xmp.xmpRights.", nullptr};
const XMPCategory kXMPCategories[] = {
    {&ELExportMetadataFilter::keywords, kKeywordKeys},
    {&ELExportMetadataFilter::descriptions, kDescriptionKeys},
    {&ELExportMetadataFilter::ratingsLabels, kRatingKeys},
    {&ELExportMetadataFilter::EXIF_UserComments, kCommentKeys},
    {&ELExportMetadataFilter::EXIF_GPS, kGPSKeys},
    {&ELExportMetadataFilter::cameraInfo, kCameraKeys},
    {&ELExportMetadataFilter::IPTC_Contact, kContactKeys},
    {&ELExportMetadataFilter::IPTC_Content, kContentKeys},
    {&ELExportMetadataFilter::IPTC_Image, kImageKeys},
    {&ELExportMetadataFilter::IPTC_Status, kStatusKeys},
    {&ELExportMetadataFilter::IPTC_Copyright, kCopyrightKeys},
};

// The key prefixes of every category the preset's choices leave out.
QStringList filteredXMPKeys(ELExportParams2 &params)
{
    QStringList prefixes;
    if (!params.hasMetadataParams() || !params.metadataParams()->enabled)
        return prefixes;
    const ELExportMetadataFilter &filter = params.metadataParams()->filter;
    for (const XMPCategory &category : kXMPCategories) {
        if (filter.*category.keep)
            continue;
        for (const char *const *key = category.prefixes; *key; ++key)
            prefixes << QString::fromLatin1(*key);
    }
    return prefixes;
}

// The EXIF unit of the preset's resolution unit (1 per inch, 2 per
// centimetre, anything else none).
int exifResolutionUnit(int densityUnit)
{
    switch (densityUnit) {
    case kZNDocDensityUnitInch:
        return kZNMetaDataResolutionUnitInch;
    case kZNDocDensityUnitCentimeter:
        return kZNMetaDataResolutionUnitCentimeter;
    default:
        return kZNMetaDataResolutionUnitNone;
    }
}

// The catalog item of a written file (one reference), or a code.
int discover(ZNExploreService *catalog, const ZNQtPath &path, ZNExploreBaseItem *&item)
{
    item = nullptr;
    if (const int code = catalog->discoverPhoto(path, item))
        return code == kErrCancelled ? code : EL_RUNNER_LOG(code);
    if (!item)
        return EL_RUNNER_LOG(kErrNotMade);
    return 0;
}

QString itemId(ZNExploreBaseItem *item)
{
    ZNExploreItemLocker lock(item);
    return item->guid();
}

int writeSettingsSidecar(const QString &id)
{
    const ZNCoreRef<ZNNDService> settings = ELExportSettingsService::acquire();
    if (!settings)
        return EL_RUNNER_LOG(kErrNoCatalog);
    return EL_RUNNER_LOG(settings->updateSidecar(id, true, false));
}

// A document of an open editor is written through a copy: the export
// gives its output new metadata, options and layers.
ZNDocRef writableDocument(const ELExportRunner::PhotoPtr &photo, ZNDocRef doc, int &code)
{
    code = 0;
    if (doc != photo->doc())
        return ZNDocRetain(doc);
    ZNDocRef copy = nullptr;
    code = EL_RUNNER_LOG(ZNDocCreateCopy(doc, &copy));
    return copy;
}

} // namespace

int ELExportRunner::save(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    ELExportParams2 &params = *session->params;
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return EL_RUNNER_LOG(1001);
    const QByteArray fileName = photo->fileName().toUtf8();
    ZNPerfMark mark(0, true, "%s %s", "ELExportRunner::save", fileName.constData());

    // References of our own to the documents to write.
    QList<ELExportResult::Output> outputs = result->outputs();
    for (const ELExportResult::Output &output : std::as_const(outputs)) {
        if (output.document)
            ZNDocRetain(output.document);
    }
    struct Releaser {
        QList<ELExportResult::Output> &outputs;
        ~Releaser()
        {
            for (const ELExportResult::Output &output : std::as_const(outputs)) {
                if (output.document)
                    ZNDocRelease(output.document);
            }
        }
    } releaser{outputs};

    // The source's own XMP packet, for the values this program does not
    // manage; the categories switched off are taken out first.
    CFHolder sourceXMP;
    if (ZNDocRef source = result->document()) {
        if (CFDataRef packet = ZNMetaDataGetRawXMP(ZNDocGetMetaData(source), kZNMetaDataRawXMPSource)) {
            const QStringList leftOut = filteredXMPKeys(params);
            if (leftOut.isEmpty()) {
                sourceXMP.ref = CFRetain(packet);
            } else {
                CFDataRef kept = nullptr;
                if (EL_RUNNER_LOG(ZNMetaDataCreateXMPWithoutProperties(packet, leftOut, &kept)) == 0)
                    sourceXMP.ref = kept;
            }
        }
        ZNDocRelease(source);
    }
    const bool mergeSourceXMP = !(params.hasMetadataParams() && params.metadataParams()->enabled
                                  && params.metadataParams()->removeUnmanagedXMP);

    int writeType = params.fileType;
    for (const ELExportResult::Output &output : std::as_const(outputs)) {
        if (!output.document)
            continue;
        const QString temporaryPath = temporary.filePath(QStringLiteral("export.temp"));
        if (verbose(*session))
            ZNLogUTF8("Export: Using temporary path %s.\n", temporaryPath.toUtf8().constData());

        int code = 0;
        ZNDocRef doc = writableDocument(photo, output.document, code);
        if (code != 0)
            return code;
        const auto docHolder = std::unique_ptr<ZNDoc, void (*)(ZNDocRef)>(doc, ZNDocRelease);

        ZNExploreMetadataProperties *properties = result->metadata();
        if (!properties)
            return EL_RUNNER_LOG(kErrNotMade);
        ZNMetaDataRef record = nullptr;
        {
            ZNExploreMetadataLocker lock(properties);
            record = properties->makeZNMetadataCopy(true);
        }
        if (!record)
            return EL_RUNNER_LOG(kErrNotMade);
        const auto recordHolder = std::unique_ptr<ZNMetaData, void (*)(ZNMetaDataRef)>(record, ZNMetaDataRelease);

        const ZNRect bounds = ZNDocGetBounds(doc);
        ZNMetaDataSetDimensions(record, bounds.width, bounds.height);
        ZNMetaDataSetOrientation(record, kZNMetaDataOrientationNormal);
        {
            ZNExploreMetadataLocker lock(properties);
            if (params.hasResizeParams() && params.resizeParams()->enabled) {
                const ELExportResizeParams &resize = *params.resizeParams();
                const int unit = (resize.resUnits == 1 || resize.resUnits == 2) ? resize.resUnits : 0;
                const double resolution = double(float(resize.resolution));
                ZNMetaDataSetResolutionUnits(record, exifResolutionUnit(unit));
                ZNMetaDataSetResolution(record, resolution, resolution);
                ZNDocSetDensityUnit(doc, unit);
                ZNDocSetDensityX(doc, resolution);
                ZNDocSetDensityY(doc, resolution);
                properties->setResolution(unit == 0 ? 0 : exifResolutionUnit(unit), resolution, resolution);
            }
            properties->setDimensions(QSize(bounds.width, bounds.height));
            properties->setOrientation(kZNMetaDataOrientationNormal);
        }
        setExportData(session, photo, result, record);
        ZNDocSetMetaData(doc, record);
        if (mergeSourceXMP && sourceXMP.ref) {
            ZNMetaDataRef docMetaData = ZNDocGetMetaData(doc);
            CFDataRef merged = nullptr;
            if (EL_RUNNER_LOG(ZNMetaDataMergeXMP(docMetaData, static_cast<CFDataRef>(sourceXMP.ref), &merged)) == 0
                && merged) {
                EL_RUNNER_LOG(ZNMetaDataSetRawXMP(docMetaData, merged, kZNMetaDataRawXMPForFile));
            }
            if (merged)
                CFRelease(merged);
        }

        ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
        const auto optionsHolder =
            std::unique_ptr<ZNImageFormatOptions, void (*)(ZNImageFormatOptionsRef)>(options,
                                                                                      ZNImageFormatOptionsRelease);
        ZNImageFormatOptionsSetJpegQuality(options, params.quality);
        ZNImageFormatOptionsSetThreadCount(options, params.threads);
        if (params.saveTo16Bit) {
            ZNDocSetOptions(doc, 0);
            ZNDocSetOriginalDepth(doc, 16);
        } else {
            ZNDocSetOptions(doc, kDocOptionEightBit);
        }

        ZNImageRef composite = ZNDocGetCompositeImage(doc);
        if (ZNDocGetLayerCount(doc) == 0 && composite) {
            ZNLayerRef layer = ZNLayerCreateWithParams(CFSTR(""), ZNImageGetColorSpaceType(composite),
                                                       ZNImageGetDepth(composite), ZNImageGetBounds(composite),
                                                       ZNImageGetTransparency(composite) ? 1 : 0, 0);
            if (layer) {
                ZNLayerSetImage(layer, composite);
                ZNDocAddLayer(doc, layer, 0, 0);
                ZNLayerRelease(layer);
            }
        }
        if (!params.preserveTransparency && params.fileType == ELExportParams2::kFileTypeTIFF) {
            if (const int removed = ZNDocRemoveTransparency(doc))
                return EL_RUNNER_LOG(removed);
        }
        if (params.compressionType == 1)
            ZNImageFormatOptionsSetCompressType(options, kCompressionLZW);
        else if (params.compressionType == 2)
            ZNImageFormatOptionsSetCompressType(options, kCompressionDeflate);

        // Too large for its format: this photo (and its later outputs) goes
        // to the large Photoshop format; the preset stays as it is.
        if (writeType != ELExportParams2::kFileTypePSB && ZNCoreDocExporter::needsLargeFormat(writeType, doc)) {
            writeType = ELExportParams2::kFileTypePSB;
            result->fileName = ZNQtPath(result->fileName).baseName() + QStringLiteral(".psb");
        }
        if (writeType == ELExportParams2::kFileTypePSD || writeType == ELExportParams2::kFileTypePSB) {
            composite = ZNDocGetCompositeImage(doc);
            const ZNRect docBounds = ZNDocGetBounds(doc);
            const ZNRect compositeBounds = composite ? ZNImageGetBounds(composite) : ZNRect{};
            if (composite
                && (compositeBounds.width != docBounds.width || compositeBounds.height != docBounds.height)) {
                if (ZNDocGetLayerCount(doc) == 1) {
                    ZNDocSetCompositeImage(doc, ZNLayerGetImage(ZNDocGetLayerAtIndex(doc, 0)));
                } else if (ZNImageRef scaled = ZNImageFormatCreateThumbnailFromImage(composite, docBounds.width,
                                                                                     docBounds.height,
                                                                                     params.threads)) {
                    ZNDocSetCompositeImage(doc, scaled);
                    ZNImageRelease(scaled);
                }
            }
        }

        const ZNQtPath temporaryFile(temporaryPath);
        CFURLRef temporaryURL = temporaryFile.toUrl();
        code = ZNImageFormatSaveDoc(temporaryURL, writeType, options, doc, session->progress);
        if (code != 0) {
            if (temporaryURL)
                CFRelease(temporaryURL);
            return code == kErrCancelled ? code : EL_RUNNER_LOG(code);
        }

        ZNQtPath finalPath;
        code = resolveCollision(session, photo, result, output, finalPath);
        if (code == 0 && !result->skipped) {
            result->writtenPaths.append(finalPath);
            CFURLRef finalURL = finalPath.toUrl();
            code = EL_RUNNER_LOG(ZNFileMgrMoveFile(temporaryURL, finalURL));
            if (finalURL)
                CFRelease(finalURL);
            if (code == 0 && !result->tiled && params.createCorvelSidecar) {
                CatalogRef catalog;
                ZNExploreBaseItem *item = nullptr;
                code = catalog.service ? discover(catalog.service, finalPath, item) : EL_RUNNER_LOG(kErrNoCatalog);
                if (code == 0) {
                    code = writeSettingsSidecar(itemId(item));
                    item->Release();
                }
            }
        }
        if (temporaryURL)
            CFRelease(temporaryURL);
        if (code != 0)
            return code;
    }
    // Logged where it arises.
    return outputs.isEmpty() ? 0 : registerOutputs(session, photo, result);
}

int ELExportRunner::setExportData(const SessionPtr &, const PhotoPtr &photo, const ResultPtr &,
                                  ZNMetaDataRef metaData)
{
    QJsonObject record;
    CFStringRef build = ZNProcessGetBuildString();
    record.insert(QStringLiteral("build"), build ? ZNCFStringToQString(build) : QString());
    record.insert(QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (photo && photo->location() && !photo->location()->guid().isEmpty())
        record.insert(QStringLiteral("guid"), photo->location()->guid());
    const QByteArray encoded = QJsonDocument(record).toJson(QJsonDocument::Indented).toBase64();
    CFStringRef text = ZNCFStringCreateFromQString(QString::fromLatin1(encoded));
    ZNMetaDataSetExportData(metaData, text);
    if (text)
        CFRelease(text);
    return 0;
}

int ELExportRunner::registerOutputs(const SessionPtr &session, const PhotoPtr &, const ResultPtr &result)
{
    CatalogRef catalog;
    if (!catalog.service)
        return EL_RUNNER_LOG(kErrNoCatalog);
    for (const ZNQtPath &path : std::as_const(result->writtenPaths)) {
        ZNExploreBaseItem *item = nullptr;
        if (const int code = discover(catalog.service, path, item))
            return code;
        if (result->metadata() && session->params->embedMetadata) {
            ZNExploreMetadataProperties *copy = nullptr;
            {
                ZNExploreMetadataLocker lock(result->metadata());
                copy = result->metadata()->createCopy();
            }
            item->setMetadata(copy);
            copy->Release();
            EL_RUNNER_LOG(catalog.service->update(item, 0, QStringLiteral("ELExportRunner")));
        }
        {
            ZNExploreItemLocker lock(item);
            result->guid = item->guid();
            result->fileSize = item->size() > 0 ? quint64(item->size()) : 0;
        }
        result->setItem(item);
        item->Release();
    }
    return 0;
}

int ELExportRunner::exportOriginal(const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result)
{
    const ELExportParams2 &params = *session->params;
    ZNQtPath source;
    if (const int code = photo->sourcePath(source))
        return code == kErrCancelled ? code : EL_RUNNER_LOG(code);
    CFHolder sourceURL{source.isEmpty() ? nullptr : source.toUrl()};
    if (!sourceURL.ref)
        return EL_RUNNER_LOG(kErrNotMade);

    ZNQtPath target;
    if (const int code = resolveCollision(session, photo, result, {nullptr, QString()}, target))
        return code;
    if (result->skipped)
        return 0;
    CFHolder targetURL{target.isEmpty() ? nullptr : target.toUrl()};
    if (!targetURL.ref)
        return EL_RUNNER_LOG(kErrNotMade);
    ZNLogUTF8("Export: Copying file from %s to %s.\n", urlText(static_cast<CFURLRef>(sourceURL.ref)).constData(),
              urlText(static_cast<CFURLRef>(targetURL.ref)).constData());

    result->writtenPaths.append(target);
    if (const int code = ZNFileMgrCopyFile(static_cast<CFURLRef>(sourceURL.ref), static_cast<CFURLRef>(targetURL.ref)))
        return EL_RUNNER_LOG(code);

    ZNExploreMetadataProperties *copy = nullptr;
    if (result->metadata()) {
        ZNExploreMetadataLocker lock(result->metadata());
        copy = result->metadata()->createCopy();
    }
    const ZNCoreRef<ZNExploreMetadataProperties> copyHolder = ZNCoreRef<ZNExploreMetadataProperties>::adopt(copy);

    CatalogRef catalog;
    if (!catalog.service)
        return EL_RUNNER_LOG(kErrNoCatalog);
    ZNExploreBaseItem *found = nullptr;
    if (const int code = discover(catalog.service, target, found))
        return code;
    const ZNCoreRef<ZNExploreBaseItem> item = ZNCoreRef<ZNExploreBaseItem>::adopt(found);
    if (copy && params.embedMetadata)
        item->setMetadata(copy);

    if (source.isRawPhoto()) {
        if (params.embedMetadata && copy) {
            ZNMetaDataRef record = nullptr;
            {
                ZNExploreMetadataLocker lock(copy);
                record = copy->makeZNMetadataCopy(true);
            }
            if (!record)
                return EL_RUNNER_LOG(kErrNotMade);
            CFURLRef sidecar = ZNMetaDataCreateSidecarURLForImage(static_cast<CFURLRef>(targetURL.ref));
            int code = sidecar ? 0 : EL_RUNNER_LOG(kErrNotMade);
            if (code == 0) {
                ZNLogUTF8("Export: Writing xmp sidecar %s.\n", urlText(sidecar).constData());
                CFStringRef suffix = ZNCFStringCreateFromQString(target.suffix());
                code = EL_RUNNER_LOG(ZNMetaDataWriteXMPSidecar2(record, sidecar, suffix, 0));
                if (suffix)
                    CFRelease(suffix);
                CFRelease(sidecar);
            }
            ZNMetaDataRelease(record);
            if (code != 0)
                return code;
        }
    } else if (params.embedMetadata && copy) {
        const int code = BREmbedMetaData::embedMetaData(item.get(), session->progress);
        if (code != 0)
            return code == kErrCancelled ? code : EL_RUNNER_LOG(code);
    }

    const QString id = itemId(item.get());
    if (source.isZNPhoto() || params.createCorvelSidecar) {
        QByteArray pluginId;
        CFDataRef settings = nullptr;
        photo->developSettings(pluginId, settings);
        const ZNCoreRef<ZNNDService> service = ELExportSettingsService::acquire();
        if (!service)
            return EL_RUNNER_LOG(kErrNoCatalog);
        if (!pluginId.isEmpty() && settings) {
            const ZNCoreRef<ZNNDPresetWrapper> wrapper = ZNCoreRef<ZNNDPresetWrapper>::adopt(new ZNNDPresetWrapper);
            wrapper->setPluginID({pluginId});
            wrapper->setUsage(kSettingsUsage);
            wrapper->setData(settings);
            if (const int code = service->setSettingForPhoto(id, pluginId, wrapper.get(), false, false,
                                                             QStringLiteral("ELExportRunner::exportOriginal")))
                return EL_RUNNER_LOG(code);
        }
        if (const int code = service->updateSidecar(id, true, false))
            return EL_RUNNER_LOG(code);
    }

    {
        ZNExploreItemLocker lock(item.get());
        result->guid = item->guid();
        result->fileSize = item->size() > 0 ? quint64(item->size()) : 0;
    }
    result->setItem(item.get());
    return 0;
}
