// Metadata in files: XMP sidecars beside photos, and metadata written into
// existing JPEGs. Files are replaced through a temporary file in the same
// folder and a rename, so a reader sees the old file or the new one, never
// a half-written one.

#include "platform/document/ZNMetaData.h"
#include "platform/document/ZNMetaDataPrivate.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/core/ZNImage.h"
#include "platform/document/ZNDocImageReader.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtGui/QImage>

#include <cstring>

using namespace ZNMetaDataInternal;

namespace {

QString sidecarPathFor(const QString &imagePath)
{
    const QFileInfo info(imagePath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".xmp");
}

// The sidecar of an existing photo: "photo.xmp", or "photo.XMP" as some
// cameras and file systems spell it.
QString existingSidecarFor(const QString &imagePath)
{
    const QString sidecar = sidecarPathFor(imagePath);
    if (QFileInfo(sidecar).isFile())
        return sidecar;
    QString upper = sidecar;
    upper.replace(upper.size() - 3, 3, QStringLiteral("XMP"));
    if (QFileInfo(upper).isFile())
        return upper;
    return QString();
}

int readWholeFile(const QString &path, QByteArray &out)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return kMissing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kUnwritable;
    out = file.readAll();
    return 0;
}

// Replaces (or makes) the file at path with bytes, atomically.
int replaceFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return kUnwritable;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return kUnwritable;
    }
    return file.commit() ? 0 : kUnwritable;
}

} // namespace

CFURLRef ZNMetaDataCreateSidecarURLForImage(CFURLRef imageURL)
{
    const QString path = ZNDocPathOfURL(imageURL);
    if (path.isEmpty())
        return nullptr;
    CFStringRef sidecar = createString(sidecarPathFor(path));
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, sidecar, kCFURLPOSIXPathStyle, false);
    CFRelease(sidecar);
    return url;
}

int ZNMetaDataWriteXMPSidecar2(ZNMetaDataRef metaData, CFURLRef sidecarURL, CFStringRef imageSuffix,
                               uint32_t options, bool *outWritten)
{
    (void)options;
    if (outWritten)
        *outWritten = false;
    if (!metaData || !sidecarURL)
        return kNullHandle;
    const QString path = ZNDocPathOfURL(sidecarURL);
    if (path.isEmpty())
        return kNullHandle;
    if (!QFileInfo(QFileInfo(path).path()).isDir())
        return kUnwritable;
    setUp();

    // What another program put into the sidecar stays unless we set it; a
    // sidecar that is not XMP is replaced.
    QByteArray existing;
    Exiv2::XmpData xmp;
    const bool exists = readWholeFile(path, existing) == 0;
    if (exists)
        decodeXmp(existing.toStdString(), xmp);

    const Snapshot values = snapshot(metaData);
    try {
        // The camera's values go along in XMP form: a sidecar often
        // belongs to a raw that other programs cannot write into.
        Exiv2::XmpData fromExif;
        Exiv2::copyExifToXmp(values.exif, fromExif);
        overlayXmp(xmp, fromExif);
    } catch (...) {
    }
    if (!values.rawForFile.empty()) {
        Exiv2::XmpData raw;
        if (decodeXmp(values.rawForFile, raw))
            overlayXmp(xmp, raw);
    }
    overlayXmp(xmp, values.xmp);
    const QString suffix = ZNCFStringToQString(imageSuffix);
    if (!suffix.isEmpty()) {
        Exiv2::XmpData sidecarFor;
        sidecarFor["Xmp.photoshop.SidecarForExtension"] = std::string(suffix.toUtf8().constData());
        overlayXmp(xmp, sidecarFor);
    }

    std::string packet;
    if (!encodeXmp(xmp, packet, true))
        return kCorrupt;
    const QByteArray bytes = QByteArray::fromStdString(packet);
    if (exists && bytes == existing)
        return 0;
    const int result = replaceFile(path, bytes);
    if (result == 0 && outWritten)
        *outWritten = true;
    return result;
}

int ZNMetaDataReadXMPSidecar(ZNMetaDataRef metaData, CFURLRef sidecarURL)
{
    if (!metaData || !sidecarURL)
        return kNullHandle;
    QByteArray bytes;
    const int result = readWholeFile(ZNDocPathOfURL(sidecarURL), bytes);
    if (result != 0)
        return result;
    Exiv2::XmpData sidecar;
    if (!decodeXmp(bytes.toStdString(), sidecar))
        return kCorrupt;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    if (!metaData->sidecarRead) {
        metaData->replacedHierarchy = hierarchicalKeywords(*metaData);
        metaData->sidecarRead = true;
    }
    overlayXmp(metaData->xmp, sidecar);
    syncOrientationFromXmp(*metaData);
    return 0;
}

int ZNMetaDataReadXMPSidecarForImage(ZNMetaDataRef metaData, CFURLRef imageURL, uint32_t options, bool *outFound)
{
    (void)options;
    if (outFound)
        *outFound = false;
    if (!metaData || !imageURL)
        return kNullHandle;
    const QString sidecar = existingSidecarFor(ZNDocPathOfURL(imageURL));
    if (sidecar.isEmpty())
        return 0;
    CFStringRef text = createString(sidecar);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
    CFRelease(text);
    const int result = ZNMetaDataReadXMPSidecar(metaData, url);
    CFRelease(url);
    if (result == 0 && outFound)
        *outFound = true;
    return result;
}

int ZNMetaDataRemoveXMPSidecarForImage(CFURLRef imageURL)
{
    if (!imageURL)
        return kNullHandle;
    const QString sidecar = existingSidecarFor(ZNDocPathOfURL(imageURL));
    if (sidecar.isEmpty())
        return 0;
    return QFile::remove(sidecar) ? 0 : kUnwritable;
}

int ZNMetaDataReconcile(ZNMetaDataRef metaData)
{
    if (!metaData)
        return kNullHandle;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    const QStringList winning = hierarchicalKeywords(*metaData);
    if (winning.isEmpty())
        return 0;
    auto levels = [](const QStringList &paths) {
        QStringList words;
        for (const QString &path : paths) {
            for (const QString &level : path.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
                const QString word = level.trimmed();
                if (!word.isEmpty() && !words.contains(word))
                    words.append(word);
            }
        }
        return words;
    };
    const QStringList kept = levels(winning);
    const QStringList replaced = metaData->sidecarRead ? levels(metaData->replacedHierarchy) : QStringList();
    QStringList words;
    for (const QString &word : keywords(*metaData)) {
        if ((!replaced.contains(word) || kept.contains(word)) && !words.contains(word))
            words.append(word);
    }
    for (const QString &word : kept) {
        if (!words.contains(word))
            words.append(word);
    }
    writeKeywords(*metaData, words);
    metaData->replacedHierarchy = winning;
    return 0;
}

namespace {

// Rewrites the metadata of the file at path in memory (edit changes the
// opened image) and replaces the file with the result. Only files of the
// given type are accepted.
template <typename Edit> int rewriteMetadata(const QString &path, int type, Edit edit)
{
    QByteArray original;
    const int result = readWholeFile(path, original);
    if (result != 0)
        return result;
    setUp();
    QByteArray rewritten;
    try {
        // exiv2 rewrites the copy in memory; only the metadata changes, the
        // compressed pixels are carried over byte for byte.
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(original.constData()),
                                               long(original.size()));
        if (!image.get())
            return kCorrupt;
        if (image->imageType() != type)
            return kUnsupported;
        image->readMetadata();
        edit(*image);
        image->writeMetadata();
        Exiv2::BasicIo &io = image->io();
        if (io.open() != 0)
            return kCorrupt;
        io.seek(0, Exiv2::BasicIo::beg);
        const long size = long(io.size());
        rewritten.resize(size);
        const long read = io.read(reinterpret_cast<Exiv2::byte *>(rewritten.data()), size);
        io.close();
        if (read != size)
            return kCorrupt;
    } catch (...) {
        return kCorrupt;
    }
    return replaceFile(path, rewritten);
}

} // namespace

int ZNMetaDataWriteJpeg(CFURLRef fileURL, ZNMetaDataRef metaData, uint32_t options)
{
    (void)options;
    if (!fileURL || !metaData)
        return kNullHandle;
    const Snapshot values = snapshot(metaData);
    return rewriteMetadata(ZNDocPathOfURL(fileURL), Exiv2::ImageType::jpeg, [&values](Exiv2::Image &image) {
        Exiv2::ExifData exif = image.exifData();
        overlayExif(exif, values.exif);
        applyThumbnail(exif, values.thumbnailJpeg);
        Exiv2::IptcData iptc = image.iptcData();
        overlayIptc(iptc, values.iptc);
        Exiv2::XmpData xmp = image.xmpData();
        if (!values.rawForFile.empty()) {
            Exiv2::XmpData raw;
            if (decodeXmp(values.rawForFile, raw))
                overlayXmp(xmp, raw);
        }
        overlayXmp(xmp, values.xmp);
        image.setExifData(exif);
        image.setIptcData(iptc);
        image.setXmpData(xmp);
    });
}

int ZNMetaDataMergeDng(CFURLRef fileURL, CFDataRef xmp)
{
    if (!fileURL || !xmp)
        return kNullHandle;
    Exiv2::XmpData packet;
    if (!decodeXmp(bytesOf(xmp), packet))
        return kCorrupt;
    // A DNG is TIFF-structured; exiv2 opens it as a TIFF.
    return rewriteMetadata(ZNDocPathOfURL(fileURL), Exiv2::ImageType::tiff, [&packet](Exiv2::Image &image) {
        Exiv2::XmpData merged = image.xmpData();
        overlayXmp(merged, packet);
        image.setXmpData(merged);
    });
}

// ---------------------------------------------------------------------------
// Thumbnails of written files

namespace {

// EXIF thumbnails are conventionally 160 by 120; the whole EXIF block must
// stay within one 64 KB JPEG segment.
constexpr int kThumbnailSide = 160;
constexpr int kThumbnailQuality = 85;

// The picture of an 8- or 16-bit grey or RGB image (its transparency
// dropped), as Qt holds it; null for other images.
QImage qImageOf(ZNImageRef image)
{
    const int model = ZNImageGetColorSpaceType(image);
    if (model != kZNImageModelGray && model != kZNImageModelRGB)
        return QImage();
    ZNImageRef eightBit = nullptr;
    if (ZNImageCreateNormalizedCopy(image, 8, 0, &eightBit) != 0 || !eightBit)
        return QImage();
    const int width = ZNImageGetWidth(eightBit), height = ZNImageGetHeight(eightBit);
    const int planes = ZNImageGetNumPlanes(eightBit);
    QImage picture;
    if (width > 0 && height > 0 && (planes == 1 || planes == 3)) {
        picture = QImage(width, height, planes == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        const ZNRect bounds = ZNImageGetBounds(eightBit);
        ZNImageAccess access(eightBit);
        for (int y = 0; y < height && !picture.isNull(); ++y) {
            const uint8_t *row = access.ReadRow(bounds.y + y, bounds.x, width);
            if (!row)
                picture = QImage();
            else
                std::memcpy(picture.scanLine(y), row, size_t(width) * size_t(planes));
        }
    }
    ZNImageRelease(eightBit);
    return picture;
}

} // namespace

namespace ZNMetaDataInternal {

void overlayDocumentXmp(Exiv2::XmpData &xmp, const std::string &rawForFile, const Exiv2::XmpData &values,
                        ZNDocPhotoSettingsRef smartSettings)
{
    if (!rawForFile.empty()) {
        Exiv2::XmpData raw;
        if (decodeXmp(rawForFile, raw))
            overlayXmp(xmp, raw);
    }
    overlayXmp(xmp, values);
    removeSmartPhotoSettings(xmp);
    if (smartSettings) {
        SmartPhotoSettings settings;
        settings.archive = bytesOf(ZNDocPhotoSettingsGetData(smartSettings));
        settings.version = ZNCFStringToQString(ZNDocPhotoSettingsGetVersion(smartSettings));
        settings.modified = ZNDocPhotoSettingsGetModified(smartSettings);
        putSmartPhotoSettings(xmp, settings);
    }
}

bool storeMetadata(Exiv2::Image &image, const Exiv2::ExifData &exif, const Exiv2::IptcData &iptc,
                   const Exiv2::XmpData &xmp, QByteArray *bytes)
{
    image.setExifData(exif);
    image.setIptcData(iptc);
    image.setXmpData(xmp);
    image.writeMetadata();
    if (!bytes)
        return true;
    Exiv2::BasicIo &io = image.io();
    if (io.open() != 0)
        return false;
    const Exiv2::DataBuf written = io.read(long(io.size()));
    io.close();
    if (written.size_ != long(io.size()))
        return false;
    *bytes = QByteArray(reinterpret_cast<const char *>(written.pData_), qsizetype(written.size_));
    return true;
}

void applyThumbnail(Exiv2::ExifData &exif, const std::string &jpeg)
{
    if (jpeg.empty())
        return;
    Exiv2::ExifThumb thumb(exif);
    thumb.erase();
    thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(jpeg.data()), long(jpeg.size()));
}

} // namespace ZNMetaDataInternal

int ZNMetaDataSetThumbnail(ZNMetaDataRef metaData, ZNImageRef thumbnail)
{
    if (!metaData)
        return kNullHandle;
    std::string jpeg;
    if (thumbnail) {
        QImage picture = qImageOf(thumbnail);
        if (picture.isNull())
            return kUnsupported;
        if (picture.width() > kThumbnailSide || picture.height() > kThumbnailSide)
            picture = picture.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray bytes;
        if (ZNDocEncodeJPEG(picture, kThumbnailQuality, bytes) != 0)
            return kCorrupt;
        jpeg = bytes.toStdString();
    }
    std::lock_guard<std::mutex> lock(metaData->mutex);
    metaData->thumbnailJpeg = std::move(jpeg);
    return 0;
}
