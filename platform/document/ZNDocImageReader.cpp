#include "platform/document/ZNDocImageReader.h"

#include "platform/document/ZNDocJpegError.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNDocInProgress.h"
#include "platform/document/ZNImageFormatExportPrivate.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QtEndian>
#include <QtGui/QImageReader>
#include <QtGui/QTransform>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <csetjmp>
#include <memory>
#include <mutex>

// libjpeg's headers need FILE and size_t declared first.
#include <jpeglib.h>
#include <exiv2/exiv2.hpp>

namespace {

enum : int {
    kOK = 0,
    kCannotOpen = 1002,
    kNoObject = 1026,
    kNotSupported = 1025,
    kFileNotFound = 1059,
    kCorrupt = 1068,
};

enum class Format { Unknown, Jpeg, Png, Tiff, Heif, Webp, Raw };

struct Decoded {
    QImage image;         // 8-bit, not yet scaled to its final size nor turned
    int orientation = 1;  // EXIF orientation still to apply
    QByteArray iccProfile;  // the colour profile the file embeds, if any
    int code = kOK;
    QByteArray reason;    // for the log line
};

Decoded failure(int code, const QByteArray &reason)
{
    Decoded d;
    d.code = code;
    d.reason = reason;
    return d;
}

bool wantsScaling(const QSize &maxSize)
{
    return maxSize.isValid() && !maxSize.isEmpty();
}

// The box the stored (not yet turned) image must fit in: turning by 90
// degrees swaps width and height.
QSize boxFor(const QSize &maxSize, int orientation)
{
    return orientation >= 5 ? maxSize.transposed() : maxSize;
}

// The size the image ends up with: fitted into the box, never enlarged.
QSize fitWithin(const QSize &size, const QSize &box)
{
    if (!wantsScaling(box) || (size.width() <= box.width() && size.height() <= box.height()))
        return size;
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Applies an EXIF orientation: afterwards the image shows as the camera was
// held.
QImage oriented(const QImage &image, int orientation)
{
    QTransform rotate90;
    rotate90.rotate(90);
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(rotate90).mirrored(true, false);
    case 6:
        return image.transformed(rotate90);
    case 7:
        return image.transformed(rotate90).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

bool hasTransparency(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

struct ImageReleaser {
    void operator()(ZNImage *image) const { ZNImageRelease(image); }
};
using WrappedImage = std::unique_ptr<ZNImage, ImageReleaser>;

// An image of the core library over the pixels of an RGBA8888 QImage
// (whose rows are always packed), so that the library works in place.
WrappedImage wrap(QImage &image)
{
    ZNImageRef wrapped = nullptr;
    ZNImageCreateMemory(ZNRect{0, 0, image.width(), image.height()}, 8, 4, kZNImageModelRGB, 1, image.bits(), &wrapped);
    return WrappedImage(wrapped);
}

bool isSRGB(ZNColorProfileRef profile)
{
    CFStringRef name = ZNColorProfileGetDisplayNameCopy(profile);
    const bool same = name && CFStringCompare(name, kZNColorProfileDisplayNameSRGB, kCFCompareCaseInsensitive) == 0;
    if (name)
        CFRelease(name);
    return same;
}

// Brings the pixels from the file's own colour profile into sRGB, the
// space the screen and the rest of the program take 8-bit pixels to be in.
// A profile that cannot be read or does not fit the pixels (a CMYK
// profile of a JPEG already turned into RGB, a grey one) leaves them as
// they are.
void toSRGB(QImage &image, const QByteArray &icc)
{
    if (icc.isEmpty())
        return;
    ZNColorProfileRef from = ZNColorProfileCreate();
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(icc.constData()), icc.size());
    if (from && ZNColorProfileSetICCData(from, data) == 0 && !isSRGB(from)) {
        ZNColorProfileRef to = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
        WrappedImage pixels = wrap(image);
        if (pixels && to)
            ZNColorProfileConvertProfile2(from, to, pixels.get(), pixels.get(), ZNImageGetBounds(pixels.get()), 0,
                                          kZNColorProfileIntentPerceptual);
        ZNColorProfileRelease(to);
    }
    if (data)
        CFRelease(data);
    ZNColorProfileRelease(from);
}

// Scaled down by area averaging, which keeps fine detail from aliasing.
QImage scaledDown(QImage &image, const QSize &want)
{
    QImage scaled(want, QImage::Format_RGBA8888);
    WrappedImage from = wrap(image);
    WrappedImage to = wrap(scaled);
    if (scaled.isNull() || !from || !to
        || ZNImageBlit3(from.get(), ZNImageGetBounds(from.get()), to.get(), ZNImageGetBounds(to.get()), 0, 2, nullptr))
        return image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled;
}

// Puts the pixels into sRGB, scales into maxSize, turns upright and
// settles on the output format.
QImage finish(Decoded &decoded, const QSize &maxSize)
{
    QImage image = std::move(decoded.image).convertToFormat(QImage::Format_RGBA8888);
    toSRGB(image, decoded.iccProfile);
    const QSize want = fitWithin(image.size(), boxFor(maxSize, decoded.orientation));
    if (want != image.size())
        image = scaledDown(image, want);
    image = oriented(image, decoded.orientation);
    return image.convertToFormat(hasTransparency(image) ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// ---------------------------------------------------------------------------
// Format recognition

bool startsWith(const QByteArray &head, int offset, const char *magic, int length)
{
    return head.size() >= offset + length && std::memcmp(head.constData() + offset, magic, size_t(length)) == 0;
}

bool isHeifBrand(const QByteArray &brand)
{
    static const QSet<QByteArray> brands = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm",
                                            "hevs", "mif1", "msf1", "mif2", "avif", "avis"};
    return brands.contains(brand);
}

Format detectFormat(const QByteArray &head)
{
    if (startsWith(head, 0, "\xFF\xD8\xFF", 3))
        return Format::Jpeg;
    if (startsWith(head, 0, "\x89PNG\r\n\x1A\n", 8))
        return Format::Png;
    if (startsWith(head, 0, "RIFF", 4) && startsWith(head, 8, "WEBP", 4))
        return Format::Webp;
    if (startsWith(head, 4, "ftyp", 4) && head.size() >= 12) {
        const QByteArray major = head.mid(8, 4);
        if (major == "crx ")
            return Format::Raw;  // Canon CR3
        if (isHeifBrand(major))
            return Format::Heif;
        // A file may name a generic major brand and list the HEIF ones
        // among its compatible brands.
        const int boxSize = int(qFromBigEndian<quint32>(head.constData()));
        for (int at = 16; at + 4 <= std::min<int>(boxSize, int(head.size())); at += 4)
            if (isHeifBrand(head.mid(at, 4)))
                return Format::Heif;
        return Format::Unknown;
    }
    // Raw containers whose header is not a plain TIFF one.
    if (startsWith(head, 0, "IIRO", 4) || startsWith(head, 0, "IIRS", 4) || startsWith(head, 0, "MMOR", 4)
        || startsWith(head, 0, "IIU\0", 4) || startsWith(head, 0, "FUJIFILMCCD-RAW", 15)
        || startsWith(head, 0, "\0MRM", 4) || startsWith(head, 0, "FOVb", 4)
        || (startsWith(head, 0, "II\x1A\0\0\0", 6) && startsWith(head, 6, "HEAPCCDR", 8)))
        return Format::Raw;
    if (startsWith(head, 0, "II*\0", 4) || startsWith(head, 0, "MM\0*", 4) || startsWith(head, 0, "II+\0", 4)
        || startsWith(head, 0, "MM\0+", 4))
        return Format::Tiff;
    return Format::Unknown;
}

// Canon's CR2 is a TIFF that marks itself right after the TIFF header.
bool isCanonRawHeader(const QByteArray &head)
{
    return startsWith(head, 0, "II*\0", 4) && startsWith(head, 8, "CR\x02", 3);
}

// Camera raw file suffixes, lower case; paths (ZNQtPath::isRawPhoto) ask here too.
const QSet<QString> &rawSuffixes()
{
    static const QSet<QString> suffixes = {
        QStringLiteral("3fr"), QStringLiteral("ari"), QStringLiteral("arw"), QStringLiteral("bay"),
        QStringLiteral("cr2"), QStringLiteral("cr3"), QStringLiteral("crw"), QStringLiteral("dcr"),
        QStringLiteral("dng"), QStringLiteral("erf"), QStringLiteral("fff"), QStringLiteral("gpr"),
        QStringLiteral("iiq"), QStringLiteral("k25"), QStringLiteral("kdc"), QStringLiteral("mef"),
        QStringLiteral("mos"), QStringLiteral("mrw"), QStringLiteral("nef"), QStringLiteral("nrw"),
        QStringLiteral("orf"), QStringLiteral("ori"), QStringLiteral("pef"), QStringLiteral("raf"),
        QStringLiteral("raw"), QStringLiteral("rw2"), QStringLiteral("rwl"), QStringLiteral("sr2"),
        QStringLiteral("srf"), QStringLiteral("srw"), QStringLiteral("x3f"),
    };
    return suffixes;
}

// Names under which a file claims to be a picture: content we cannot
// recognise behind one of these means a damaged file.
bool isImageSuffix(const QString &suffix)
{
    static const QSet<QString> suffixes = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif"),
        QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("hif"), QStringLiteral("avif"), QStringLiteral("webp"),
    };
    const QString lower = suffix.toLower();
    return suffixes.contains(lower) || rawSuffixes().contains(lower);
}

// ---------------------------------------------------------------------------
// Decoding, through the decoders that documents use too: 8 bits, CMYK as
// RGB, a PNG's gamma for the screen, reduced while decoding where the codec
// can.

ZNDocDecodeRequest displayRequest(const QSize &maxSize)
{
    ZNDocDecodeRequest request;
    if (wantsScaling(maxSize)) {
        request.boxWidth = maxSize.width();
        request.boxHeight = maxSize.height();
    }
    request.boxIsUpright = true;
    request.eightBit = true;
    request.cmykAsRgb = true;
    request.pngGamma = true;
    return request;
}

void releasePixels(void *buffer)
{
    delete static_cast<ZNDocPixelBuffer *>(buffer);
}

// The decoder's codes in this reader's terms: its damage is 1068 here.
int displayCode(int code)
{
    return code == kNotSupported ? kNotSupported : kCorrupt;
}

// A QImage over the decoded 8-bit RGB or RGBA rows, which it takes over
// without copying.
Decoded fromPixels(ZNDocPixels &&p)
{
    if (p.code != kOK)
        return failure(displayCode(p.code), p.reason);
    if (p.depth != 8 || p.cmyk || (p.planes != 3 && p.planes != 4) || p.data.empty())
        return failure(kCorrupt, "unexpected pixel layout");
    auto *buffer = new ZNDocPixelBuffer(std::move(p.data));
    Decoded d;
    d.image = QImage(buffer->data(), p.width, p.height, qsizetype(size_t(p.width) * size_t(p.planes)),
                     p.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888, releasePixels, buffer);
    if (d.image.isNull()) {
        delete buffer;
        return failure(kCorrupt, "out of memory");
    }
    d.orientation = p.orientation;
    d.iccProfile = p.icc;
    return d;
}

Decoded decodeMemory(ZNDocFileKind kind, const uchar *data, size_t size, const QSize &maxSize)
{
    return fromPixels(ZNDocDecodePixels(kind, data, size, displayRequest(maxSize)));
}

Decoded decodeTiffFile(const QString &path, const QSize &maxSize)
{
    return fromPixels(ZNDocDecodeTiffFile(path, displayRequest(maxSize)));
}

// A raw through its largest embedded preview; a raw without one is not a
// picture this reader shows (1025), one whose previews fail is damaged.
Decoded decodeRawPreview(const QString &path, const QSize &maxSize)
{
    ZNDocPixels p = ZNDocDecodeRawPreview(path, displayRequest(maxSize));
    if (p.code == 1068)
        return failure(kNotSupported, p.reason);
    return fromPixels(std::move(p));
}

// ---------------------------------------------------------------------------
// JPEG encoding (libjpeg-turbo)

struct JpegEncodeJob {
    const QImage *rgb = nullptr;
    int quality = 90;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
};

bool runJpegEncode(JpegEncodeJob *job, jpeg_compress_struct *info, ZNDocJpegError *error)
{
    if (setjmp(error->jump))
        return false;
    jpeg_create_compress(info);
    jpeg_mem_dest(info, &job->buffer, &job->size);
    info->image_width = JDIMENSION(job->rgb->width());
    info->image_height = JDIMENSION(job->rgb->height());
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, job->quality, TRUE);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(job->rgb->constScanLine(int(info->next_scanline)))};
        jpeg_write_scanlines(info, rows, 1);
    }
    jpeg_finish_compress(info);
    return true;
}


bool exiv2Recognises(const QString &path)
{
    ZNDocSetUpExiv2();
    try {
        return Exiv2::ImageFactory::getType(std::string(QFile::encodeName(path).constData())) != Exiv2::ImageType::none;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------

ZNDocFileKind kindOf(Format format)
{
    switch (format) {
    case Format::Jpeg:
        return ZNDocFileKind::Jpeg;
    case Format::Png:
        return ZNDocFileKind::Png;
    case Format::Tiff:
        return ZNDocFileKind::Tiff;
    case Format::Heif:
        return ZNDocFileKind::Heif;
    case Format::Webp:
        return ZNDocFileKind::Webp;
    default:
        return ZNDocFileKind::Unknown;
    }
}

Decoded decodeMemory(Format format, const QByteArray &bytes, const QSize &maxSize)
{
    return decodeMemory(kindOf(format), reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()),
                        maxSize);
}

// Of two failed ways to read one file, the one that says the file is
// damaged tells more than "not supported".
Decoded worse(Decoded first, Decoded second)
{
    return first.code == kNotSupported && second.code != kNotSupported ? std::move(second) : std::move(first);
}

Decoded readFile(const QString &path, const QSize &maxSize)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return failure(kFileNotFound, "no such file");
    // A pipe or a device would block the read or never end.
    if (!info.isFile())
        return failure(kNotSupported, "not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(kCannotOpen, file.errorString().toUtf8());
    const QByteArray head = file.read(256);
    const Format format = detectFormat(head);
    const bool rawName = ZNDocIsRawExtension(info.suffix());

    switch (format) {
    case Format::Jpeg:
    case Format::Png:
    case Format::Heif:
    case Format::Webp: {
        file.seek(0);
        const QByteArray bytes = file.readAll();
        return decodeMemory(format, bytes, maxSize);
    }
    case Format::Tiff: {
        file.close();
        // Raw files are TIFFs too, but their first image is the sensor data
        // (or a tiny thumbnail): the embedded preview is what to show.
        if (rawName || isCanonRawHeader(head)) {
            Decoded d = decodeRawPreview(path, maxSize);
            if (d.code == kOK)
                return d;
            Decoded t = decodeTiffFile(path, maxSize);
            return t.code == kOK ? std::move(t) : worse(std::move(d), std::move(t));
        }
        Decoded t = decodeTiffFile(path, maxSize);
        if (t.code == kOK)
            return t;
        // A raw under a plain name still has its preview.
        Decoded d = decodeRawPreview(path, maxSize);
        return d.code == kOK ? std::move(d) : std::move(t);
    }
    case Format::Raw:
        file.close();
        return decodeRawPreview(path, maxSize);
    case Format::Unknown:
        break;
    }
    file.close();
    // Raw containers of other kinds may still hold a preview.
    if (rawName && !head.isEmpty() && exiv2Recognises(path))
        return decodeRawPreview(path, maxSize);
    // The plainer formats (BMP, GIF and the like) through Qt's own readers,
    // chosen by content; scaled as they are read.
    if (!head.isEmpty()) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        if (reader.canRead()) {
            const QSize full = reader.size();
            if (full.isValid() && wantsScaling(maxSize))
                reader.setScaledSize(fitWithin(full, maxSize));
            Decoded d;
            d.image = reader.read();
            if (!d.image.isNull())
                return d;
            return failure(kCorrupt, reader.errorString().toUtf8());
        }
    }
    if (!head.isEmpty() && exiv2Recognises(path))
        return decodeRawPreview(path, maxSize);
    if (isImageSuffix(info.suffix()))
        return failure(kCorrupt, head.isEmpty() ? "empty file" : "content is not the image its name claims");
    return failure(kNotSupported, "not an image");
}

} // namespace

bool ZNDocIsRawExtension(const QString &suffix)
{
    return !suffix.isEmpty() && rawSuffixes().contains(suffix.toLower());
}

int ZNDocReadImage(const QString &path, const QSize &maxSize, QImage &out)
{
    out = QImage();
    // Bracketed for the crash record: a file whose decoding (or colour
    // conversion) takes the program down is known at the next start.
    // The bracket ends however the decoding ends (exceptions included).
    struct InProgress {
        const QByteArray native;
        explicit InProgress(const QString &file) : native(QFile::encodeName(file)) { ZNDocBeginFileInProgress(native.constData()); }
        ~InProgress() { ZNDocEndFileInProgress(native.constData()); }
    };
    Decoded decoded;
    {
        const InProgress reading(path);
        decoded = readFile(path, maxSize);
        if (decoded.code == kOK) {
            out = finish(decoded, maxSize);
            if (out.isNull())
                decoded = failure(kCorrupt, "out of memory");
        }
    }
    if (decoded.code != kOK)
        ZNLogUTF8("ZNDocReadImage: cannot read \"%s\" (%d): %s\n", path.toUtf8().constData(), decoded.code,
                  decoded.reason.constData());
    return decoded.code;
}

int ZNDocDecodeImageData(const QByteArray &data, const QSize &maxSize, QImage &out)
{
    out = QImage();
    const Format format = detectFormat(data.left(256));
    if (format == Format::Unknown || format == Format::Raw)
        return data.isEmpty() ? kCorrupt : kNotSupported;
    Decoded decoded = decodeMemory(format, data, maxSize);
    if (decoded.code != kOK)
        return decoded.code;
    out = finish(decoded, maxSize);
    return out.isNull() ? kCorrupt : kOK;
}

int ZNDocEncodeJPEG(const QImage &image, int quality, QByteArray &out)
{
    out.clear();
    if (image.isNull())
        return kNoObject;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    JpegEncodeJob job;
    job.rgb = &rgb;
    job.quality = std::clamp(quality, 1, 100);
    jpeg_compress_struct info;
    std::memset(&info, 0, sizeof info);
    ZNDocJpegError error;
    ZNDocSetUpJpegError(&error, kCorrupt, kNotSupported);
    info.err = &error.mgr;
    const bool ok = runJpegEncode(&job, &info, &error);
    jpeg_destroy_compress(&info);
    if (ok)
        out = QByteArray(reinterpret_cast<const char *>(job.buffer), qsizetype(job.size));
    std::free(job.buffer);
    return ok ? kOK : kCorrupt;
}

QString ZNDocImageFormatName(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray head = file.read(256);
    switch (detectFormat(head)) {
    case Format::Jpeg:
        return QStringLiteral("jpeg");
    case Format::Png:
        return QStringLiteral("png");
    case Format::Heif:
        return QStringLiteral("heif");
    case Format::Webp:
        return QStringLiteral("webp");
    case Format::Raw:
        return QStringLiteral("raw");
    case Format::Tiff:
        return ZNDocIsRawExtension(info.suffix()) || isCanonRawHeader(head) ? QStringLiteral("raw")
                                                                           : QStringLiteral("tiff");
    case Format::Unknown:
        break;
    }
    return QString();
}

// exiv2's XMP parser keeps global state: it is set up once per process, with
// a lock that makes it safe when several threads read metadata at once.
namespace {
std::recursive_mutex gXmpMutex;

void xmpLock(void *, bool lock)
{
    if (lock)
        gXmpMutex.lock();
    else
        gXmpMutex.unlock();
}
} // namespace

void ZNDocSetUpExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(xmpLock, nullptr);
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

ZNDocFileKind ZNDocDetectFileKind(const QByteArray &head, const QString &suffix)
{
    if (const ZNDocFileKind kind = ZNImageFormatExport::detectKind(head); kind != ZNDocFileKind::Unknown)
        return kind;
    switch (detectFormat(head)) {
    case Format::Jpeg:
        return ZNDocFileKind::Jpeg;
    case Format::Png:
        return ZNDocFileKind::Png;
    case Format::Heif:
        return ZNDocFileKind::Heif;
    case Format::Webp:
        return ZNDocFileKind::Webp;
    case Format::Raw:
        return ZNDocFileKind::Raw;
    case Format::Tiff:
        return ZNDocIsRawExtension(suffix) || isCanonRawHeader(head) ? ZNDocFileKind::Raw : ZNDocFileKind::Tiff;
    case Format::Unknown:
        break;
    }
    return ZNDocFileKind::Unknown;
}

ZNColorProfileRef ZNDocProfileFromICC(const QByteArray &icc)
{
    if (icc.isEmpty())
        return nullptr;
    ZNColorProfileRef profile = ZNColorProfileCreate();
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(icc.constData()), icc.size());
    const bool ok = profile && data && ZNColorProfileSetICCData(profile, data) == 0;
    if (data)
        CFRelease(data);
    if (!ok) {
        ZNColorProfileRelease(profile);
        return nullptr;
    }
    return profile;
}

bool ZNDocExiv2Recognises(const QString &path)
{
    return exiv2Recognises(path);
}
