#include "platform/document/ZNDocImageReader.h"

#include "platform/document/ZNDocJpegError.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNDocInProgress.h"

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
#include <jerror.h>
#include <libheif/heif.h>
#include <webp/decode.h>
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

// Larger images are refused instead of allocated: a damaged header can
// claim any size, and a photo this large (1 GiB of pixels) is not one we
// could show anyway.
constexpr qint64 kMaxPixels = qint64(1) << 28;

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

bool tooLarge(qint64 width, qint64 height)
{
    return width <= 0 || height <= 0 || width * height > kMaxPixels;
}

// ---------------------------------------------------------------------------
// EXIF orientation

// Reads tag 0x0112 of IFD0 from a TIFF-structured EXIF block; 1 when the
// block is absent, damaged or holds a value outside 1-8.
int exifOrientation(const uchar *tiff, size_t size)
{
    if (!tiff || size < 8)
        return 1;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 1;
    auto u16 = [&](size_t at) -> quint32 {
        return little ? qFromLittleEndian<quint16>(tiff + at) : qFromBigEndian<quint16>(tiff + at);
    };
    auto u32 = [&](size_t at) -> quint32 {
        return little ? qFromLittleEndian<quint32>(tiff + at) : qFromBigEndian<quint32>(tiff + at);
    };
    if (u16(2) != 42)
        return 1;
    const size_t ifd = u32(4);
    if (ifd > size - 2)
        return 1;
    const quint32 count = u16(ifd);
    for (quint32 i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + size_t(i) * 12;
        if (entry + 12 > size)
            break;
        if (u16(entry) != 0x0112)
            continue;
        const quint32 type = u16(entry + 2);
        quint32 value = 0;
        if (type == 3)  // SHORT, the type the standard gives the tag
            value = u16(entry + 8);
        else if (type == 4)
            value = u32(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

// An EXIF payload as containers store it, with or without the "Exif\0\0"
// prefix of JPEG's APP1 segment.
int exifPayloadOrientation(const uchar *data, size_t size)
{
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0)
        return exifOrientation(data + 6, size - 6);
    return exifOrientation(data, size);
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
// JPEG (libjpeg-turbo)

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kJpegRGB32 = JCS_EXT_BGRA;  // the byte order of QImage::Format_RGB32
#else
constexpr J_COLOR_SPACE kJpegRGB32 = JCS_EXT_ARGB;
#endif

struct JpegJob {
    const uchar *data = nullptr;
    size_t size = 0;
    QSize maxSize;
    int forcedOrientation = 0;  // 0: read the file's own EXIF
    Decoded result;
    std::vector<uchar> row;  // CMYK scanline
};

// Holds no object that needs destroying, so that libjpeg may jump back into
// it from any depth; everything lives in the job and in the caller's frame.
bool runJpegDecode(JpegJob *job, jpeg_decompress_struct *info, ZNDocJpegError *error)
{
    if (setjmp(error->jump))
        return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, job->data, static_cast<unsigned long>(job->size));
    jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF);  // the ICC profile's chunks
    jpeg_read_header(info, TRUE);
    JOCTET *icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(info, &icc, &iccLength) && icc) {
        job->result.iccProfile = QByteArray(reinterpret_cast<const char *>(icc), int(iccLength));
        std::free(icc);
    }

    int orientation = job->forcedOrientation;
    if (orientation == 0) {
        orientation = 1;
        for (jpeg_saved_marker_ptr m = info->marker_list; m; m = m->next)
            if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
                orientation = exifOrientation(m->data + 6, m->data_length - 6);
                break;
            }
    }
    job->result.orientation = orientation;

    // Let the decoder scale by M/8 to the smallest size still at least as
    // large as the wanted one; the final smoothing is done afterwards.
    const QSize full(int(info->image_width), int(info->image_height));
    const QSize want = fitWithin(full, boxFor(job->maxSize, orientation));
    if (want != full) {
        for (unsigned m = 1; m <= 8; ++m) {
            const qint64 w = (qint64(full.width()) * m + 7) / 8;
            const qint64 h = (qint64(full.height()) * m + 7) / 8;
            if (w >= want.width() && h >= want.height()) {
                info->scale_num = m;
                info->scale_denom = 8;
                break;
            }
        }
    }
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : kJpegRGB32;
    jpeg_calc_output_dimensions(info);
    if (tooLarge(info->output_width, info->output_height)) {
        std::snprintf(error->message, sizeof error->message, "image too large (%u x %u)", info->output_width,
                      info->output_height);
        error->code = kNotSupported;
        return false;
    }
    job->result.image = QImage(int(info->output_width), int(info->output_height), QImage::Format_RGB32);
    if (job->result.image.isNull()) {
        std::snprintf(error->message, sizeof error->message, "out of memory");
        error->code = kCorrupt;
        return false;
    }
    if (cmyk)
        job->row.resize(size_t(info->output_width) * 4);
    jpeg_start_decompress(info);
    while (info->output_scanline < info->output_height) {
        QRgb *line = reinterpret_cast<QRgb *>(job->result.image.scanLine(int(info->output_scanline)));
        JSAMPROW rows[1] = {cmyk ? job->row.data() : reinterpret_cast<JSAMPROW>(line)};
        if (jpeg_read_scanlines(info, rows, 1) != 1)
            break;
        if (cmyk) {
            // CMYK JPEGs in the wild store their inks inverted (0 is full
            // ink), so the product with K gives the RGB value directly.
            const uchar *p = job->row.data();
            for (unsigned x = 0; x < info->output_width; ++x, p += 4) {
                const int k = p[3];
                line[x] = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

Decoded decodeJpeg(const uchar *data, size_t size, const QSize &maxSize, int forcedOrientation = 0)
{
    JpegJob job;
    job.data = data;
    job.size = size;
    job.maxSize = maxSize;
    job.forcedOrientation = forcedOrientation;
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    ZNDocJpegError error;
    ZNDocSetUpJpegError(&error, kCorrupt, kNotSupported);
    info.err = &error.mgr;
    const bool ok = runJpegDecode(&job, &info, &error);
    jpeg_destroy_decompress(&info);
    if (!ok)
        return failure(error.code ? error.code : kCorrupt, QByteArray("JPEG: ") + error.message);
    return std::move(job.result);
}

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

// ---------------------------------------------------------------------------
// PNG (libpng's simplified reader, which keeps its longjmp to itself)

// The first chunk of the type that comes before the image data (where
// the chunks that describe the image must be); false when there is none.
bool pngChunkBeforeImage(const uchar *data, size_t size, const char *wanted, const uchar **outPayload,
                         size_t *outLength)
{
    size_t at = 8;
    while (at + 12 <= size) {
        const size_t length = qFromBigEndian<quint32>(data + at);
        const uchar *type = data + at + 4;
        if (length > size - at - 12)
            break;
        if (std::memcmp(type, wanted, 4) == 0) {
            *outPayload = data + at + 8;
            *outLength = length;
            return true;
        }
        if (std::memcmp(type, "IDAT", 4) == 0)
            break;
        at += 12 + length;
    }
    return false;
}

// The EXIF orientation of an "eXIf" chunk.
int pngOrientation(const uchar *data, size_t size)
{
    const uchar *payload = nullptr;
    size_t length = 0;
    return pngChunkBeforeImage(data, size, "eXIf", &payload, &length) ? exifPayloadOrientation(payload, length) : 1;
}

// An 8-bit QImage of pixels decoded at their stored depth (RGB or RGBA;
// 16-bit samples keep their top bits).
QImage qimageOf(const ZNDocPixels &p)
{
    if (p.cmyk) {
        // Inks (0 none) to RGB by the naive complement; the profile, when
        // there is one, is left aside as for CMYK JPEGs.
        QImage image(p.width, p.height, QImage::Format_RGB32);
        if (image.isNull())
            return image;
        const int bytes = p.depth / 8;
        const uchar *s = p.data.data() + (bytes - 1) * (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 1 : 0);
        for (int y = 0; y < p.height; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < p.width; ++x, s += size_t(p.planes) * bytes) {
                const int k = 255 - s[3 * bytes];
                line[x] = qRgb((255 - s[0]) * k / 255, (255 - s[bytes]) * k / 255, (255 - s[2 * bytes]) * k / 255);
            }
        }
        return image;
    }
    if (p.depth == 8) {
        const QImage view(p.data.data(), p.width, p.height, qsizetype(size_t(p.width) * p.planes),
                          p.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        return view.convertToFormat(p.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);  // a deep copy
    }
    QImage image(p.width, p.height, p.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // To the nearest 8-bit value, as the image library converts depths.
    const auto to8 = [](uint16_t v) { return int((unsigned(v) * 255u + 32767u) / 65535u); };
    const uint16_t *samples = reinterpret_cast<const uint16_t *>(p.data.data());
    for (int y = 0; y < p.height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < p.width; ++x, samples += p.planes)
            line[x] = qRgba(to8(samples[0]), to8(samples[1]), to8(samples[2]), p.alpha ? to8(samples[3]) : 255);
    }
    return image;
}

// Through the decoder that documents use too, then down to 8 bits.
Decoded decodePng(const uchar *data, size_t size)
{
    ZNDocPixels p = ZNDocDecodePixels(ZNDocFileKind::Png, data, size, false, nullptr);
    if (p.code != kOK)
        return failure(p.code == kNotSupported ? kNotSupported : kCorrupt, p.reason);
    Decoded d;
    d.image = qimageOf(p);
    if (d.image.isNull())
        return failure(kCorrupt, "PNG: out of memory");
    d.orientation = pngOrientation(data, size);
    d.iccProfile = p.icc;
    return d;
}

// ---------------------------------------------------------------------------
// TIFF, through the decoder that documents use too

Decoded fromTiff(const ZNDocPixels &p)
{
    if (p.code != kOK)
        return failure(p.code == kNotSupported ? kNotSupported : kCorrupt, p.reason);
    Decoded d;
    d.image = qimageOf(p);
    if (d.image.isNull())
        return failure(kCorrupt, "TIFF: out of memory");
    d.orientation = p.orientation;
    d.iccProfile = p.icc;
    return d;
}

Decoded decodeTiffFile(const QString &path)
{
    return fromTiff(ZNDocDecodeTiffFile(path, false, nullptr));
}

Decoded decodeTiffMemory(const uchar *data, size_t size)
{
    return fromTiff(ZNDocDecodePixels(ZNDocFileKind::Tiff, data, size, false, nullptr));
}

// ---------------------------------------------------------------------------
// HEIF / HEIC / AVIF (libheif). libheif applies the container's rotation
// and mirroring itself, so the EXIF orientation (which repeats them) is not
// applied again.

void setUpHeif()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

int heifCode(const heif_error &error)
{
    switch (error.code) {
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
        return kNotSupported;
    default:
        return kCorrupt;
    }
}

Decoded heifFailure(const heif_error &error)
{
    return failure(heifCode(error), QByteArray("HEIF: ") + (error.message ? error.message : ""));
}

struct HeifContextDeleter {
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct HeifImageDeleter {
    void operator()(heif_image *i) const { heif_image_release(i); }
};
struct HeifOptionsDeleter {
    void operator()(heif_decoding_options *o) const { heif_decoding_options_free(o); }
};
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleDeleter>;

// The smallest of the file's thumbnails that still covers the wanted size,
// or null when the main image must be decoded.
HeifHandle heifThumbnailFor(heif_image_handle *primary, const QSize &maxSize)
{
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0 || !wantsScaling(maxSize))
        return nullptr;
    const QSize full(heif_image_handle_get_width(primary), heif_image_handle_get_height(primary));
    const QSize want = fitWithin(full, maxSize);
    const int wantLong = std::max(want.width(), want.height());
    const int wantShort = std::min(want.width(), want.height());
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    HeifHandle best;
    qint64 bestArea = 0;
    for (heif_item_id id : ids) {
        heif_image_handle *thumb = nullptr;
        if (heif_image_handle_get_thumbnail(primary, id, &thumb).code != heif_error_Ok || !thumb)
            continue;
        HeifHandle handle(thumb);
        const int w = heif_image_handle_get_width(thumb);
        const int h = heif_image_handle_get_height(thumb);
        const qint64 area = qint64(w) * h;
        if (std::max(w, h) >= wantLong && std::min(w, h) >= wantShort && (!best || area < bestArea)) {
            best = std::move(handle);
            bestArea = area;
        }
    }
    return best;
}

Decoded decodeHeif(const uchar *data, size_t size, const QSize &maxSize)
{
    setUpHeif();
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    if (!context)
        return failure(kCorrupt, "HEIF: out of memory");
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    if (error.code != heif_error_Ok)
        return heifFailure(error);
    heif_image_handle *primaryHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primaryHandle);
    if (error.code != heif_error_Ok)
        return heifFailure(error);
    HeifHandle primary(primaryHandle);
    HeifHandle thumbnail = heifThumbnailFor(primary.get(), maxSize);
    heif_image_handle *handle = thumbnail ? thumbnail.get() : primary.get();
    if (tooLarge(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)))
        return failure(kNotSupported, "HEIF: image too large");

    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    std::unique_ptr<heif_decoding_options, HeifOptionsDeleter> options(heif_decoding_options_alloc());
    if (!options)
        return failure(kCorrupt, "HEIF: out of memory");
    // Strict: a truncated file is an error, not an image with grey tiles.
    options->strict_decoding = 1;
    options->convert_hdr_to_8bit = 1;
    heif_image *decoded = nullptr;
    error = heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    if (error.code != heif_error_Ok)
        return heifFailure(error);
    std::unique_ptr<heif_image, HeifImageDeleter> image(decoded);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!plane || w <= 0 || h <= 0)
        return failure(kCorrupt, "HEIF: no image data");
    const QImage view(plane, w, h, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    Decoded d;
    d.image = view.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);  // a deep copy
    if (d.image.isNull())
        return failure(kCorrupt, "HEIF: out of memory");
    const heif_color_profile_type profileType = heif_image_handle_get_color_profile_type(handle);
    if (profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC) {
        d.iccProfile.resize(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)));
        if (d.iccProfile.isEmpty()
            || heif_image_handle_get_raw_color_profile(handle, d.iccProfile.data()).code != heif_error_Ok)
            d.iccProfile.clear();
    }
    return d;
}

// ---------------------------------------------------------------------------
// WebP (libwebp)

// The EXIF orientation of the "EXIF" chunk of an extended WebP file.
int webpOrientation(const uchar *data, size_t size)
{
    size_t at = 12;
    while (at + 8 <= size) {
        const size_t length = qFromLittleEndian<quint32>(data + at + 4);
        if (length > size - at - 8)
            break;
        if (std::memcmp(data + at, "EXIF", 4) == 0)
            return exifPayloadOrientation(data + at + 8, length);
        at += 8 + length + (length & 1);
    }
    return 1;
}

Decoded decodeWebp(const uchar *data, size_t size, const QSize &maxSize)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return failure(kCorrupt, "WebP: decoder version mismatch");
    VP8StatusCode status = WebPGetFeatures(data, size, &config.input);
    if (status != VP8_STATUS_OK)
        return failure(status == VP8_STATUS_UNSUPPORTED_FEATURE ? kNotSupported : kCorrupt, "WebP: unreadable header");
    if (config.input.has_animation)
        return failure(kNotSupported, "WebP: animations are not supported");
    if (tooLarge(config.input.width, config.input.height))
        return failure(kNotSupported, "WebP: image too large");

    Decoded d;
    d.orientation = webpOrientation(data, size);
    const QSize full(config.input.width, config.input.height);
    const QSize want = fitWithin(full, boxFor(maxSize, d.orientation));
    if (want != full) {
        // The decoder scales while it decodes, which costs less than
        // decoding the full size first.
        config.options.use_scaling = 1;
        config.options.scaled_width = want.width();
        config.options.scaled_height = want.height();
    }
    d.image = QImage(want, QImage::Format_ARGB32);
    if (d.image.isNull())
        return failure(kCorrupt, "WebP: out of memory");
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    config.output.colorspace = MODE_BGRA;  // the byte order of QImage::Format_ARGB32
#else
    config.output.colorspace = MODE_ARGB;
#endif
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = d.image.bits();
    config.output.u.RGBA.stride = int(d.image.bytesPerLine());
    config.output.u.RGBA.size = size_t(d.image.sizeInBytes());
    status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return failure(status == VP8_STATUS_UNSUPPORTED_FEATURE ? kNotSupported : kCorrupt,
                       "WebP: decoding failed (" + QByteArray::number(int(status)) + ")");
    return d;
}

// ---------------------------------------------------------------------------
// Camera raws: the embedded previews, found by exiv2


// Only the standard tag: maker notes keep their rotation on other scales.
int rawOrientation(const Exiv2::ExifData &exif)
{
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it == exif.end() || it->count() == 0)
        return 1;
    const long value = it->toLong();
    return value >= 1 && value <= 8 ? int(value) : 1;
}

std::string exiv2Path(const QString &path)
{
    return std::string(QFile::encodeName(path).constData());
}

// The largest preview that decodes, JPEGs first; the raw's own
// orientation applies to it (cameras store previews as the sensor lies).
Decoded decodeRawPreview(const QString &path, const QSize &maxSize)
{
    ZNDocSetUpExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(exiv2Path(path));
        if (!image.get())
            return failure(kNotSupported, "raw: unknown container");
        image->readMetadata();
        const int orientation = rawOrientation(image->exifData());
        Exiv2::PreviewManager manager(*image);
        Exiv2::PreviewPropertiesList previews = manager.getPreviewProperties();
        auto jpeg = [](const Exiv2::PreviewProperties &p) { return p.mimeType_ == "image/jpeg"; };
        std::stable_sort(previews.begin(), previews.end(),
                         [&](const Exiv2::PreviewProperties &a, const Exiv2::PreviewProperties &b) {
                             if (jpeg(a) != jpeg(b))
                                 return jpeg(a);
                             const qint64 areaA = qint64(a.width_) * a.height_;
                             const qint64 areaB = qint64(b.width_) * b.height_;
                             if (areaA != areaB)
                                 return areaA > areaB;
                             return a.size_ > b.size_;
                         });
        Decoded last = failure(kNotSupported, "raw: no embedded preview");
        for (const Exiv2::PreviewProperties &properties : previews) {
            const bool isJpeg = jpeg(properties);
            if (!isJpeg && properties.mimeType_ != "image/tiff")
                continue;
            const Exiv2::PreviewImage preview = manager.getPreviewImage(properties);
            if (!preview.pData() || preview.size() == 0) {
                last = failure(kCorrupt, "raw: embedded preview outside the file");
                continue;
            }
            Decoded d = isJpeg ? decodeJpeg(preview.pData(), preview.size(), maxSize, orientation)
                               : decodeTiffMemory(preview.pData(), preview.size());
            if (d.code == kOK) {
                d.orientation = orientation;
                return d;
            }
            last = failure(kCorrupt, "raw preview: " + d.reason);
        }
        return last;
    } catch (const Exiv2::AnyError &e) {
        return failure(e.code() == Exiv2::kerFileContainsUnknownImageType ? kNotSupported : kCorrupt,
                       QByteArray("raw: ") + e.what());
    } catch (const std::exception &e) {
        return failure(kCorrupt, QByteArray("raw: ") + e.what());
    }
}

bool exiv2Recognises(const QString &path)
{
    ZNDocSetUpExiv2();
    try {
        return Exiv2::ImageFactory::getType(exiv2Path(path)) != Exiv2::ImageType::none;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------

Decoded decodeMemory(Format format, const QByteArray &bytes, const QSize &maxSize)
{
    const uchar *data = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    switch (format) {
    case Format::Jpeg:
        return decodeJpeg(data, size, maxSize);
    case Format::Png:
        return decodePng(data, size);
    case Format::Tiff:
        return decodeTiffMemory(data, size);
    case Format::Heif:
        return decodeHeif(data, size, maxSize);
    case Format::Webp:
        return decodeWebp(data, size, maxSize);
    default:
        return failure(kNotSupported, "not an image this reader decodes");
    }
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
            Decoded t = decodeTiffFile(path);
            return t.code == kOK ? std::move(t) : worse(std::move(d), std::move(t));
        }
        Decoded t = decodeTiffFile(path);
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

bool ZNDocExiv2Recognises(const QString &path)
{
    return exiv2Recognises(path);
}
