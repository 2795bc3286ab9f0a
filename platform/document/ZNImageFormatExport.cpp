// What the JPEG 2000, DNG, HEIC and JPEG XL writers share: the pixels and
// options of one write, the metadata the file carries, and the temporary
// file that becomes the target only when it is complete.
//
// HEIC, JPEG XL and DNG take their metadata blocks while they encode (exiv2
// writes neither of the first two, and would copy a DNG's whole image data
// once more to add them); JPEG 2000 files are finished by exiv2
// afterwards, as the TIFF writer's files are.

#include "platform/document/ZNImageFormatExportPrivate.h"

#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNMetaDataPrivate.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

// Defined with the other writers (ZNImageFormatWrite.cpp).
int ZNImageFormatCreateTemporaryBeside(const QString &target, QString &outPath);
bool ZNImageFormatIsLayoutTag(const std::string &key);

using namespace ZNMetaDataInternal;

namespace ZNImageFormatExport {

namespace {

// Side limits of the containers: HEVC pictures past 16384 pixels a side
// are refused by common decoders; classic TIFF (DNG) addresses 4 GiB; JPEG
// XL's highest codestream level and JPEG 2000's codestream take 2^30.
constexpr int64_t kHeicMaxSide = 16384;
constexpr int64_t kDngMaxBytes = (int64_t(1) << 32) - (int64_t(1) << 20);
constexpr int64_t kMaxSide = int64_t(1) << 30;

const QString kWritingStage = QStringLiteral("Writing");

// The tags that describe how a file stores its pixels (the other writers'
// list) and, for a DNG, the colour and crop tags of the raw that the
// document came from: they belong to the file being written, never to the
// values carried over.
bool isLayoutTag(const Exiv2::Exifdatum &datum, bool dng)
{
    if (ZNImageFormatIsLayoutTag(datum.key()))
        return true;
    // The DNG tags (50706 and up) describe the raw data they came with.
    return dng && datum.groupName() == "Image" && datum.tag() >= 0xC612 && datum.tag() < 0xD000;
}

Exiv2::URational rational(double value)
{
    if (value <= 0)
        return {0, 1};
    return {uint32_t(value * 10000.0 + 0.5), 10000};
}

// The document's metadata laid over what the file already holds.
void compose(ZNDocRef doc, int fileType, Exiv2::ExifData &exif, Exiv2::IptcData &iptc, Exiv2::XmpData &xmp)
{
    setUp();
    Snapshot values;
    if (ZNMetaDataRef metaData = ZNDocGetMetaData(doc))
        values = snapshot(metaData);
    const bool dng = fileType == kZNImageFormatTypeDNG;
    Exiv2::ExifData own;
    for (const auto &datum : values.exif) {
        if (!isLayoutTag(datum, dng))
            own.add(datum);
    }
    overlayExif(exif, own);
    const int unit = ZNDocGetDensityUnit(doc);
    exif["Exif.Image.XResolution"] = rational(ZNDocGetDensityX(doc));
    exif["Exif.Image.YResolution"] = rational(ZNDocGetDensityY(doc));
    exif["Exif.Image.ResolutionUnit"] = uint16_t(unit == kZNDocDensityUnitInch ? 2 : unit == kZNDocDensityUnitCentimeter ? 3 : 1);
    overlayIptc(iptc, values.iptc);
    overlayDocumentXmp(xmp, values.rawForFile, values.xmp,
                       ZNDocGetSmartPhoto(doc) ? ZNDocGetPhotoSettings(doc) : nullptr);
    if (fileType == kZNImageFormatTypeHEIC) {
        // The container turns the picture; a second turn by the Exif value
        // would be one too many.
        exif["Exif.Image.Orientation"] = uint16_t(1);
        if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end())
            xmp["Xmp.tiff.Orientation"] = "1";
    }
}

// The blocks HEIC and JPEG XL embed.
int embeddedBlocks(ZNDocRef doc, int fileType, std::string &exifBlock, std::string &xmpPacket,
                   std::string &iptcBlock)
{
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    try {
        compose(doc, fileType, exif, iptc, xmp);
        if (!exif.empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
            exifBlock.assign(reinterpret_cast<const char *>(blob.data()), blob.size());
        }
        if (!xmp.empty() && !encodeXmp(xmp, xmpPacket, false))
            return kCodecFailed;
        if (!iptc.empty()) {
            const Exiv2::DataBuf records = Exiv2::IptcParser::encode(iptc);
            iptcBlock.assign(reinterpret_cast<const char *>(records.pData_), size_t(records.size_));
        }
    } catch (...) {
        return kCodecFailed;
    }
    return kOK;
}

// exiv2 lays the metadata into a finished JPEG 2000 file, on disk or in
// memory (bytes then hold the result).
int layMetadata(const QString &path, QByteArray *bytes, ZNDocRef doc, int fileType)
{
    errno = 0;
    try {
        auto image = bytes ? Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes->constData()),
                                                       long(bytes->size()))
                           : Exiv2::ImageFactory::open(nativePath(path));
        if (!image.get())
            return kCodecFailed;
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        Exiv2::IptcData iptc = image->iptcData();
        Exiv2::XmpData xmp = image->xmpData();
        compose(doc, fileType, exif, iptc, xmp);
        if (!storeMetadata(*image, exif, iptc, xmp, bytes))
            return kCodecFailed;
    } catch (...) {
        const int error = errno;
        return error ? ZNImageFormatErrorFromErrno(error) : kCodecFailed;
    }
    return kOK;
}

bool laysMetadataAfterwards(int fileType)
{
    return fileType == kZNImageFormatTypeJPEG2000;
}

int prepare(ZNDocRef doc, int fileType, ZNImageFormatOptionsRef options, ZNProgressRef progress, Source &source)
{
    if (!writes(fileType))
        return kNotSupported;
    if (!doc)
        return kNullHandle;
    if (progress && ZNProgressGetCancel(progress))
        return kCancelled;
    ZNImageRef image = ZNDocGetCompositeOrFirstLayerImage(doc);
    if (!image)
        return kNullHandle;
    const int model = ZNImageGetColorSpaceType(image);
    const bool hasAlpha = ZNImageGetTransparency(image);
    const int colorPlanes = ZNImageGetNumPlanes(image) - (hasAlpha ? 1 : 0);
    if (!((model == kZNImageModelRGB && colorPlanes == 3) || (model == kZNImageModelGray && colorPlanes == 1)))
        return kNotSupported;
    source.doc = doc;
    source.bounds = ZNImageGetBounds(image);
    source.colorPlanes = colorPlanes;
    const int64_t width = source.bounds.width, height = source.bounds.height;
    if (width <= 0 || height <= 0)
        return kNullHandle;
    // A DNG holds linear 16-bit samples and no transparency; the others
    // keep the document's depth unless option 2 asks for 8 bits.
    const bool dng = fileType == kZNImageFormatTypeDNG;
    source.alpha = hasAlpha && !dng;
    const int sourceDepth = ZNImageGetDepth(image);
    source.depth = !dng && (sourceDepth == 8 || (ZNDocGetOptions(doc) & 2) != 0) ? 8 : 16;
    if (width > kMaxSide || height > kMaxSide)
        return kTooLarge;
    if (fileType == kZNImageFormatTypeHEIC && (width > kHeicMaxSide || height > kHeicMaxSide))
        return kTooLarge;
    if (dng && width * height * 6 >= kDngMaxBytes)
        return kTooLarge;
    if (sourceDepth == source.depth) {
        source.image = ZNImageRetain(image);
    } else if (const int code = ZNImageConvertToDepth(image, source.depth, &source.image)) {
        return code;
    }
    source.srgb = ZNColorProfileGetStandard(ZNDocGetColorProfile(doc)) == kZNColorProfileStandardSRGB;
    if (CFDataRef icc = ZNColorProfileCopyICCData(ZNDocGetColorProfile(doc))) {
        source.icc = QByteArray(reinterpret_cast<const char *>(CFDataGetBytePtr(icc)), int(CFDataGetLength(icc)));
        CFRelease(icc);
    }
    if (options) {
        source.quality = std::clamp(ZNImageFormatOptionsGetJpegQuality(options), 1, 100);
        source.threads = ZNImageFormatOptionsGetThreadCount(options);
    }
    if (ZNMetaDataRef metaData = ZNDocGetMetaData(doc)) {
        const int orientation = ZNMetaDataGetOrientation(metaData);
        source.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    if (!laysMetadataAfterwards(fileType))
        return embeddedBlocks(doc, fileType, source.exif, source.xmp, source.iptc);
    return kOK;
}

int encode(int fileType, const Source &source, Output &out)
{
    int result = kNotSupported;
    switch (fileType) {
    case kZNImageFormatTypeJPEG2000:
        result = encodeJp2(source, out);
        break;
    case kZNImageFormatTypeDNG:
        result = encodeDng(source, out);
        break;
    case kZNImageFormatTypeHEIC:
        result = encodeHeic(source, out);
        break;
    case kZNImageFormatTypeJPEGXL:
        result = encodeJxl(source, out);
        break;
    default:
        break;
    }
    if (result == kOK && (fflush(out.file) != 0 || ferror(out.file))) {
        out.noteError();
        result = out.failure(kUnwritable);
    }
    return result;
}

} // namespace

// --- Output and Source ------------------------------------------------------------

void Output::noteError()
{
    if (error == 0)
        error = errno ? errno : EIO;
}

bool Output::write(const void *data, size_t size)
{
    if (size == 0)
        return true;
    if (fwrite(data, 1, size, file) != size) {
        noteError();
        return false;
    }
    return true;
}

int Output::failure(int fallback) const
{
    return error ? ZNImageFormatErrorFromErrno(error) : fallback;
}

Source::~Source()
{
    ZNImageRelease(image);
}

int Source::readRows(int32_t first, int32_t count, void *buffer) const
{
    const ZNRect rect{bounds.x, bounds.y + first, bounds.width, count};
    if (colorPlanes == 3) {
        if (alpha || ZNImageGetNumPlanes(image) == 3)
            return ZNImageRead(image, rect, 0, -1, buffer, 0);
        return ZNImageRead(image, rect, 0, 2, buffer, 0);
    }
    // Grey (with its alpha) read packed at the end of the buffer, then
    // spread forwards: each pixel lands at or before where it was read.
    const int inPlanes = alpha ? 2 : 1;
    const int bytes = depth / 8;
    const size_t pixels = size_t(bounds.width) * size_t(count);
    auto *base = static_cast<uint8_t *>(buffer);
    uint8_t *packed = base + pixels * size_t(planes() - inPlanes) * size_t(bytes);
    if (const int code = ZNImageRead(image, rect, 0, alpha ? -1 : 0, packed, 0))
        return code;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t *in = packed + i * size_t(inPlanes * bytes);
        uint8_t *outPixel = base + i * size_t(planes() * bytes);
        uint8_t grey[2], a[2] = {0, 0};
        std::memcpy(grey, in, size_t(bytes));
        if (alpha)
            std::memcpy(a, in + bytes, size_t(bytes));
        for (int c = 0; c < 3; ++c)
            std::memcpy(outPixel + c * bytes, grey, size_t(bytes));
        if (alpha)
            std::memcpy(outPixel + 3 * bytes, a, size_t(bytes));
    }
    return kOK;
}

bool Source::cancelled(int32_t rows) const
{
    return stage && stage->advance(rows);
}

// --- Entry points -------------------------------------------------------------------

bool writes(int fileType)
{
    return fileType == kZNImageFormatTypeJPEG2000 || fileType == kZNImageFormatTypeDNG
           || fileType == kZNImageFormatTypeHEIC || fileType == kZNImageFormatTypeJPEGXL;
}

int writeFile(const QString &target, int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc,
              ZNProgressRef progress)
{
    Source source;
    int result = prepare(doc, fileType, options, progress, source);
    if (result != kOK)
        return result;
    QString temporary;
    const int fd = ZNImageFormatCreateTemporaryBeside(target, temporary);
    if (fd < 0)
        return ZNImageFormatErrorFromErrno(errno);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    Output out;
    out.file = fdopen(fd, "wb");
    if (!out.file) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporaryName.constData());
        return ZNImageFormatErrorFromErrno(error);
    }
    {
        ZNDocProgressStage stage(progress, kWritingStage, source.bounds.height);
        source.stage = &stage;
        result = encode(fileType, source, out);
        source.stage = nullptr;
    }
    // A file system may report a failed write only when the file closes.
    if (fclose(out.file) != 0 && result == kOK)
        result = ZNImageFormatErrorFromErrno(errno);
    if (result == kOK && progress && ZNProgressGetCancel(progress))
        result = kCancelled;
    if (result == kOK && laysMetadataAfterwards(fileType))
        result = layMetadata(temporary, nullptr, doc, fileType);
    if (result == kOK && ::rename(temporaryName.constData(), QFile::encodeName(target).constData()) != 0)
        result = ZNImageFormatErrorFromErrno(errno);
    if (result != kOK)
        ::unlink(temporaryName.constData());
    return result;
}

int writeStream(ZNStreamRef stream, int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc,
                ZNProgressRef progress)
{
    if (!stream)
        return kNullHandle;
    Source source;
    int result = prepare(doc, fileType, options, progress, source);
    if (result != kOK)
        return result;
    // Made whole in an unnamed temporary file (the DNG writer goes back in
    // its file), then read into memory: the stream gets all or nothing.
    Output out;
    out.file = std::tmpfile();
    if (!out.file)
        return ZNImageFormatErrorFromErrno(errno);
    {
        ZNDocProgressStage stage(progress, kWritingStage, source.bounds.height);
        source.stage = &stage;
        result = encode(fileType, source, out);
        source.stage = nullptr;
    }
    QByteArray bytes;
    if (result == kOK) {
        const off_t length = fseeko(out.file, 0, SEEK_END) == 0 ? ftello(out.file) : off_t(-1);
        if (length < 0 || length > off_t(std::numeric_limits<qsizetype>::max())
            || fseeko(out.file, 0, SEEK_SET) != 0) {
            result = kCodecFailed;
        } else {
            bytes.resize(qsizetype(length));
            if (fread(bytes.data(), 1, size_t(length), out.file) != size_t(length))
                result = kCodecFailed;
        }
    }
    fclose(out.file);
    if (result == kOK && progress && ZNProgressGetCancel(progress))
        result = kCancelled;
    if (result == kOK && laysMetadataAfterwards(fileType))
        result = layMetadata(QString(), &bytes, doc, fileType);
    if (result == kOK)
        result = ZNStreamWrite(stream, bytes.constData(), uint64_t(bytes.size()));
    return result;
}

} // namespace ZNImageFormatExport
