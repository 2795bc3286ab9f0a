// Writing documents as JPEG, TIFF and PNG files.
//
// The pixels go out through the codecs into a temporary file beside the
// target; exiv2 then lays the document's metadata into that file, and a
// rename makes it the target. Readers therefore never see a half-written
// file, and a failure removes the temporary file and leaves the target as
// it was.

#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNDocNativePrivate.h"
#include "platform/document/ZNImageFormatExportPrivate.h"
#include "platform/document/ZNImageFormatPSD.h"
#include "platform/document/ZNMetaDataPrivate.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNProgress.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSysInfo>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <unistd.h>
#include <limits>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

using namespace ZNMetaDataInternal;


namespace {

enum : int {
    kDiskFull = 112,
    kCodecFailed = 1002,
    kCancelled = 1007,
    kTooLarge = 1029,
};

constexpr int kDefaultJpegQuality = 90;
// Side limits of the formats: JPEG stores sides in 16 bits, PNG in 31.
constexpr int64_t kJpegMaxSide = 65535;
constexpr int64_t kPngMaxSide = 0x7fffffff;
// Classic TIFF addresses its file with 32-bit offsets.
constexpr int64_t kTiffMaxBytes = int64_t(1) << 32;
// Rows the JPEG writer reads at a time (a multiple of the tallest MCU).
constexpr int32_t kJpegBandRows = 128;

// What one write needs of the document, in the form the codecs take.
struct Pixels {
    // One reference: in the depth written, or 16-bit pixels that reduceOnRead
    // brings to 8 bits row by row, so the whole image is never copied.
    ZNImageRef image = nullptr;
    ZNRect bounds;
    int depth = 8;
    int colorPlanes = 3;          // 1 grey or 3 RGB
    bool alpha = false;           // written with a transparency plane
    bool reduceOnRead = false;
    int threads = 1;              // for the rows reduced a band at a time
    QByteArray icc;
    int densityUnit = kZNDocDensityUnitInch;
    double densityX = 72, densityY = 72;
    int jpegQuality = kDefaultJpegQuality;
    int compressType = 0;
    // A smart photo's settings, which travel in the file's XMP.
    ZNDocPhotoSettingsRef smartSettings = nullptr;
    ZNDocProgressStage *stage = nullptr;  // the rows written, and the caller's cancel

    ~Pixels() { ZNImageRelease(image); }
    int writtenPlanes() const { return colorPlanes + (alpha ? 1 : 0); }
    int64_t rowBytes() const { return int64_t(bounds.width) * writtenPlanes() * (depth / 8); }

    // count rows from row on, packed one after the other into buffer, the
    // reduced ones over up to workers threads. The 16-to-8-bit reduction
    // rounds as the image library's depth conversion does.
    int readRows(int32_t row, int32_t count, uint8_t *buffer, int workers) const
    {
        if (!reduceOnRead) {
            for (int32_t i = 0; i < count; ++i) {
                const ZNRect rect{bounds.x, bounds.y + row + i, bounds.width, 1};
                uint8_t *out = buffer + int64_t(i) * rowBytes();
                const int result = (alpha || ZNImageGetNumPlanes(image) == colorPlanes)
                                       ? ZNImageRead(image, rect, 0, -1, out, 0)
                                       : ZNImageRead(image, rect, 0, colorPlanes - 1, out, 0);
                if (result != 0)
                    return result;
            }
            return 0;
        }
        const ZNRect rect{bounds.x, bounds.y + row, bounds.width, count};
        ZNImageRef band = nullptr;
        if (const int result = ZNImageCreateMemory(rect, 8, writtenPlanes(), ZNImageGetColorSpaceType(image),
                                                   alpha ? 1 : 0, buffer, &band))
            return result;
        const int result = ZNColorProfileConvertProfileToDepth(nullptr, nullptr, image, band, rect, workers, 0);
        ZNImageRelease(band);
        return result;
    }
    // One row of the written planes, packed.
    int readRow(int32_t row, std::vector<uint8_t> &buffer) const { return readRows(row, 1, buffer.data(), 1); }
    bool cancelled(int32_t row) const { return stage && stage->advance(row); }
};

// The errno of the first failed write, for the disk-full code.
struct Sink {
    FILE *file = nullptr;
    int error = 0;
    void noteError()
    {
        if (error == 0)
            error = errno ? errno : EIO;
    }
};

int failureCode(const Sink &sink, int fallback)
{
    return sink.error ? ZNImageFormatErrorFromErrno(sink.error) : fallback;
}

// --- JPEG ------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    Sink *sink;
};

void jpegErrorExit(j_common_ptr info)
{
    auto *error = reinterpret_cast<JpegError *>(info->err);
    if (ferror(error->sink->file))
        error->sink->noteError();
    longjmp(error->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

// The rows of a write in bands: while the encoder takes one band, the next
// is read (and reduced to 8 bits) on other threads. Lives outside the
// encoder's setjmp frame, so a jump out of the codec still frees the
// buffers and waits for the band being read.
class JpegBands
{
public:
    explicit JpegBands(const Pixels &pixels)
        : mPixels(pixels),
          mRows(std::max<int32_t>(1, std::min<int32_t>(pixels.bounds.height, kJpegBandRows))),
          mRowBytes(size_t(pixels.rowBytes()))
    {
        for (auto &buffer : mBuffers)
            buffer.resize(mRowBytes * size_t(mRows));
    }
    ~JpegBands()
    {
        if (mNext.valid())
            mNext.wait();
    }
    int32_t rows() const { return mRows; }
    size_t rowBytes() const { return mRowBytes; }

    // The band that starts at row first (bands are taken in order from row
    // 0), after starting to read the one after it; null when it could not
    // be read.
    const uint8_t *take(int32_t first)
    {
        const int read = first == 0 ? readBand(0) : mNext.get();
        if (first + mRows < mPixels.bounds.height) {
            const auto readNext = [this, next = first + mRows] { return readBand(next); };
            try {
                mNext = std::async(std::launch::async, readNext);
            } catch (const std::system_error &) {
                // No thread to spare: the band is read when it is taken.
                mNext = std::async(std::launch::deferred, readNext);
            }
        }
        return read == 0 ? buffer(first) : nullptr;
    }

private:
    uint8_t *buffer(int32_t first) { return mBuffers[(first / mRows) & 1].data(); }
    int readBand(int32_t first)
    {
        return mPixels.readRows(first, std::min(mRows, mPixels.bounds.height - first), buffer(first),
                                mPixels.threads);
    }

    const Pixels &mPixels;
    const int32_t mRows;
    const size_t mRowBytes;
    std::vector<uint8_t> mBuffers[2];
    std::future<int> mNext;
};

int encodeJpeg(const Pixels &pixels, Sink &sink, JpegBands &bands)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegErrorExit;
    error.mgr.emit_message = jpegSilence;
    error.sink = &sink;
    volatile int result = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return result ? result : failureCode(sink, kCodecFailed);
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, sink.file);
    info.image_width = JDIMENSION(pixels.bounds.width);
    info.image_height = JDIMENSION(pixels.bounds.height);
    info.input_components = pixels.colorPlanes;
    info.in_color_space = pixels.colorPlanes == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(pixels.jpegQuality, 1, 100), TRUE);
    if (pixels.densityUnit == kZNDocDensityUnitInch || pixels.densityUnit == kZNDocDensityUnitCentimeter) {
        // JFIF keeps whole numbers up to 65535; EXIF carries the exact value.
        info.write_JFIF_header = TRUE;
        info.density_unit = UINT8(pixels.densityUnit);
        info.X_density = UINT16(std::clamp(pixels.densityX + 0.5, 1.0, 65535.0));
        info.Y_density = UINT16(std::clamp(pixels.densityY + 0.5, 1.0, 65535.0));
    }
    jpeg_start_compress(&info, TRUE);
    if (!pixels.icc.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(pixels.icc.constData()),
                               unsigned(pixels.icc.size()));
    const int32_t height = pixels.bounds.height;
    for (int32_t first = 0; first < height; first += bands.rows()) {
        const uint8_t *band = bands.take(first);
        if (!band) {
            result = kCodecFailed;
            longjmp(error.jump, 1);
        }
        const int32_t rows = std::min(bands.rows(), height - first);
        for (int32_t i = 0; i < rows; ++i) {
            if (pixels.cancelled(first + i)) {
                result = kCancelled;
                longjmp(error.jump, 1);
            }
            JSAMPROW row[1] = {const_cast<JSAMPLE *>(band + size_t(i) * bands.rowBytes())};
            jpeg_write_scanlines(&info, row, 1);
        }
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

int writeJpeg(const Pixels &pixels, Sink &sink)
{
    JpegBands bands(pixels);
    return encodeJpeg(pixels, sink, bands);
}

// --- PNG -------------------------------------------------------------------

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto *sink = static_cast<Sink *>(png_get_io_ptr(png));
    if (fwrite(data, 1, length, sink->file) != length) {
        sink->noteError();
        png_error(png, "write failed");
    }
}

void pngFlush(png_structp png)
{
    auto *sink = static_cast<Sink *>(png_get_io_ptr(png));
    if (fflush(sink->file) != 0) {
        sink->noteError();
        png_error(png, "flush failed");
    }
}

void pngWarning(png_structp, png_const_charp) {}
void pngErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }

int writePng(const Pixels &pixels, Sink &sink)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorFn, pngWarning);
    if (!png)
        return kCodecFailed;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return kCodecFailed;
    }
    std::vector<uint8_t> row(size_t(pixels.rowBytes()));
    volatile int result = 0;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return result ? result : failureCode(sink, kCodecFailed);
    }
    png_set_write_fn(png, &sink, pngWrite, pngFlush);
    int colorType = pixels.colorPlanes == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    if (pixels.alpha)
        colorType |= PNG_COLOR_MASK_ALPHA;
    png_set_IHDR(png, info, png_uint_32(pixels.bounds.width), png_uint_32(pixels.bounds.height), pixels.depth,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!pixels.icc.isEmpty())
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(pixels.icc.constData()), png_uint_32(pixels.icc.size()));
    if (pixels.densityUnit == kZNDocDensityUnitInch || pixels.densityUnit == kZNDocDensityUnitCentimeter) {
        const double perMetre = pixels.densityUnit == kZNDocDensityUnitInch ? 100.0 / 2.54 : 100.0;
        png_set_pHYs(png, info, png_uint_32(pixels.densityX * perMetre + 0.5),
                     png_uint_32(pixels.densityY * perMetre + 0.5), PNG_RESOLUTION_METER);
    } else if (pixels.densityX > 0 && pixels.densityY > 0) {
        png_set_pHYs(png, info, png_uint_32(pixels.densityX + 0.5), png_uint_32(pixels.densityY + 0.5),
                     PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(png, info);
    if (pixels.depth == 16 && QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_swap(png);
    for (int32_t y = 0; y < pixels.bounds.height; ++y) {
        if (pixels.cancelled(y)) {
            result = kCancelled;
            png_longjmp(png, 1);
        }
        if (pixels.readRow(y, row) != 0) {
            result = kCodecFailed;
            png_longjmp(png, 1);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 0;
}

// --- TIFF ------------------------------------------------------------------

tsize_t tiffRead(thandle_t, tdata_t, tsize_t) { return 0; }

tsize_t tiffWrite(thandle_t handle, tdata_t data, tsize_t size)
{
    auto *sink = static_cast<Sink *>(handle);
    const size_t written = fwrite(data, 1, size_t(size), sink->file);
    if (written != size_t(size))
        sink->noteError();
    return tsize_t(written);
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *sink = static_cast<Sink *>(handle);
    if (fseeko(sink->file, off_t(offset), whence) != 0)
        return toff_t(-1);
    return toff_t(ftello(sink->file));
}

int tiffClose(thandle_t) { return 0; }

toff_t tiffSize(thandle_t handle)
{
    auto *sink = static_cast<Sink *>(handle);
    const off_t here = ftello(sink->file);
    fseeko(sink->file, 0, SEEK_END);
    const off_t end = ftello(sink->file);
    fseeko(sink->file, here, SEEK_SET);
    return toff_t(end);
}

int tiffMap(thandle_t, tdata_t *, toff_t *) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

int tiffQuiet(TIFF *, void *, const char *, const char *, va_list) { return 1; }

int writeTiff(const Pixels &pixels, Sink &sink)
{
    // Messages stay with this write (the result codes tell what went
    // wrong); the process-wide handlers are left to whoever set them.
    TIFFOpenOptions *tiffOptions = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(tiffOptions, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(tiffOptions, tiffQuiet, nullptr);
    TIFF *tiff = TIFFClientOpenExt("document", "w", &sink, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                   tiffMap, tiffUnmap, tiffOptions);
    TIFFOpenOptionsFree(tiffOptions);
    if (!tiff)
        return failureCode(sink, kCodecFailed);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(pixels.bounds.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(pixels.bounds.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(pixels.depth));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(pixels.writtenPlanes()));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, pixels.colorPlanes == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (pixels.alpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    uint16_t compression = COMPRESSION_NONE;
    if (pixels.compressType == kZNImageFormatCompressLZW)
        compression = COMPRESSION_LZW;
    else if (pixels.compressType == kZNImageFormatCompressDeflate)
        compression = COMPRESSION_ADOBE_DEFLATE;
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    if (compression != COMPRESSION_NONE)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    const uint16_t unit = pixels.densityUnit == kZNDocDensityUnitInch ? RESUNIT_INCH
                          : pixels.densityUnit == kZNDocDensityUnitCentimeter ? RESUNIT_CENTIMETER
                                                                               : RESUNIT_NONE;
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, unit);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(pixels.densityX));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(pixels.densityY));
    if (!pixels.icc.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(pixels.icc.size()), pixels.icc.constData());

    std::vector<uint8_t> row(size_t(pixels.rowBytes()));
    int result = 0;
    for (int32_t y = 0; y < pixels.bounds.height && result == 0; ++y) {
        if (pixels.cancelled(y))
            result = kCancelled;
        else if (pixels.readRow(y, row) != 0)
            result = kCodecFailed;
        else if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0)
            result = failureCode(sink, kCodecFailed);
    }
    if (result == 0 && !TIFFWriteDirectory(tiff))
        result = failureCode(sink, kCodecFailed);
    TIFFClose(tiff);
    if (result == 0 && sink.error)
        result = failureCode(sink, kCodecFailed);
    return result;
}

// --- Metadata ----------------------------------------------------------------

// Tags that describe how a file stores its pixels: they belong to the file
// just written, never to what the metadata object carried over from the
// photo it was read from.
bool isLayoutTag(const std::string &key)
{
    static const char *const keys[] = {
        "Exif.Image.NewSubfileType", "Exif.Image.ImageWidth", "Exif.Image.ImageLength",
        "Exif.Image.BitsPerSample", "Exif.Image.Compression", "Exif.Image.PhotometricInterpretation",
        "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel", "Exif.Image.RowsPerStrip",
        "Exif.Image.StripByteCounts", "Exif.Image.PlanarConfiguration", "Exif.Image.Predictor",
        "Exif.Image.TileWidth", "Exif.Image.TileLength", "Exif.Image.TileOffsets",
        "Exif.Image.TileByteCounts", "Exif.Image.ExtraSamples", "Exif.Image.SampleFormat",
        "Exif.Image.InterColorProfile", "Exif.Image.XResolution", "Exif.Image.YResolution",
        "Exif.Image.ResolutionUnit", "Exif.Image.JPEGInterchangeFormat",
        "Exif.Image.JPEGInterchangeFormatLength", "Exif.Image.SubIFDs", "Exif.Image.XMLPacket",
        "Exif.Image.IPTCNAA", "Exif.Image.ImageResources",
    };
    for (const char *k : keys) {
        if (key == k)
            return true;
    }
    return key.rfind("Exif.SubImage", 0) == 0 || key.rfind("Exif.Thumbnail", 0) == 0;
}

Exiv2::URational rational(double value)
{
    if (value <= 0)
        return {0, 1};
    // Enough precision for 72, 300 or 118.11 pixels per unit.
    return {uint32_t(value * 10000.0 + 0.5), 10000};
}

// Lays the document's metadata into the file just encoded, a file on disk
// or one in memory (bytes, which then hold the result).
int writeMetadata(const QString &path, QByteArray *bytes, ZNMetaDataRef metaData, const Pixels &pixels)
{
    setUp();
    Snapshot values;
    if (metaData)
        values = snapshot(metaData);
    errno = 0;
    try {
        auto image = bytes ? Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes->constData()),
                                                       long(bytes->size()))
                           : Exiv2::ImageFactory::open(nativePath(path));
        if (!image.get())
            return kCodecFailed;
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        Exiv2::ExifData own;
        for (const auto &datum : values.exif) {
            if (!isLayoutTag(datum.key()))
                own.add(datum);
        }
        overlayExif(exif, own);
        // A thumbnail set on the metadata travels in JPEG's Exif block; the
        // other formats keep their own previews.
        if (image->imageType() == Exiv2::ImageType::jpeg && !values.thumbnailJpeg.empty())
            applyThumbnail(exif, values.thumbnailJpeg);
        // The document's resolution is the one the pixels are meant for.
        const uint16_t unit = pixels.densityUnit == kZNDocDensityUnitInch ? 2
                              : pixels.densityUnit == kZNDocDensityUnitCentimeter ? 3
                                                                                  : 1;
        exif["Exif.Image.XResolution"] = rational(pixels.densityX);
        exif["Exif.Image.YResolution"] = rational(pixels.densityY);
        exif["Exif.Image.ResolutionUnit"] = unit;
        Exiv2::IptcData iptc = image->iptcData();
        overlayIptc(iptc, values.iptc);
        Exiv2::XmpData xmp = image->xmpData();
        overlayDocumentXmp(xmp, values.rawForFile, values.xmp, pixels.smartSettings);
        if (!storeMetadata(*image, exif, iptc, xmp, bytes))
            return kCodecFailed;
    } catch (...) {
        const int error = errno;
        return error ? ZNImageFormatErrorFromErrno(error) : kCodecFailed;
    }
    return 0;
}

// --- Preparing the pixels ------------------------------------------------------

int preparePixels(ZNDocRef doc, int fileType, ZNImageFormatOptionsRef options, Pixels &pixels)
{
    ZNImageRef source = ZNDocGetCompositeOrFirstLayerImage(doc);
    if (!source)
        return 1005;
    const int model = ZNImageGetColorSpaceType(source);
    const int planes = ZNImageGetNumPlanes(source);
    const bool hasAlpha = ZNImageGetTransparency(source);
    const int colorPlanes = planes - (hasAlpha ? 1 : 0);
    if (!((model == kZNImageModelRGB && colorPlanes == 3) || (model == kZNImageModelGray && colorPlanes == 1)))
        return 1025;

    pixels.bounds = ZNImageGetBounds(source);
    pixels.colorPlanes = colorPlanes;
    pixels.alpha = hasAlpha && fileType != kZNImageFormatTypeJPEG;
    const int sourceDepth = ZNImageGetDepth(source);
    const bool eightBit = fileType == kZNImageFormatTypeJPEG || sourceDepth == 8 || (ZNDocGetOptions(doc) & 2) != 0;
    pixels.depth = eightBit ? 8 : 16;

    const int64_t width = pixels.bounds.width, height = pixels.bounds.height;
    if (width <= 0 || height <= 0)
        return 1005;
    if (fileType == kZNImageFormatTypeJPEG && (width > kJpegMaxSide || height > kJpegMaxSide))
        return kTooLarge;
    if (fileType == kZNImageFormatTypePNG && (width > kPngMaxSide || height > kPngMaxSide))
        return kTooLarge;
    if (fileType == kZNImageFormatTypeTIFF && width * height * pixels.writtenPlanes() * (pixels.depth / 8) >= kTiffMaxBytes)
        return kTooLarge;

    if (sourceDepth == pixels.depth) {
        pixels.image = ZNImageRetain(source);
    } else if (sourceDepth == 16 && pixels.depth == 8) {
        pixels.image = ZNImageRetain(source);
        pixels.reduceOnRead = true;
    } else {
        const int result = ZNImageConvertToDepth(source, pixels.depth, &pixels.image);
        if (result != 0)
            return result;
    }

    if (CFDataRef icc = ZNColorProfileCopyICCData(ZNDocGetColorProfile(doc))) {
        pixels.icc = QByteArray(reinterpret_cast<const char *>(CFDataGetBytePtr(icc)), int(CFDataGetLength(icc)));
        CFRelease(icc);
    }
    if (ZNDocGetSmartPhoto(doc))
        pixels.smartSettings = ZNDocGetPhotoSettings(doc);
    pixels.densityUnit = ZNDocGetDensityUnit(doc);
    pixels.densityX = ZNDocGetDensityX(doc);
    pixels.densityY = ZNDocGetDensityY(doc);
    if (options) {
        const int quality = ZNImageFormatOptionsGetJpegQuality(options);
        pixels.jpegQuality = quality > 0 ? quality : kDefaultJpegQuality;
        pixels.compressType = ZNImageFormatOptionsGetCompressType(options);
        pixels.threads = std::max(1, ZNImageFormatOptionsGetThreadCount(options));
    }
    return 0;
}

// A new file beside target that nobody else uses; its descriptor, or -1
// with errno set. It gets the permissions any new file of the user gets
// (the umask applies), since the rename makes it the user's file.
int createTemporary(const QString &target, QString &outPath)
{
    const QFileInfo info(target);
    const QString stem = info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = stem + QString::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            outPath = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

int ZNImageFormatCreateTemporaryBeside(const QString &target, QString &outPath)
{
    return createTemporary(target, outPath);
}

bool ZNImageFormatIsLayoutTag(const std::string &key)
{
    return isLayoutTag(key);
}

int ZNImageFormatErrorFromErrno(int error)
{
    return (error == ENOSPC || error == EDQUOT) ? kDiskFull : 1001;
}

namespace {

bool writesType(int fileType)
{
    return fileType == kZNImageFormatTypeJPEG || fileType == kZNImageFormatTypeTIFF || fileType == kZNImageFormatTypePNG;
}

// Encodes the pixels into the sink's file, flushed; the caller closes it.
int encodeInto(int fileType, const Pixels &pixels, Sink &sink)
{
    int result;
    if (fileType == kZNImageFormatTypeJPEG)
        result = writeJpeg(pixels, sink);
    else if (fileType == kZNImageFormatTypePNG)
        result = writePng(pixels, sink);
    else
        result = writeTiff(pixels, sink);
    if (result == 0 && (fflush(sink.file) != 0 || ferror(sink.file))) {
        sink.noteError();
        result = failureCode(sink, 1001);
    }
    return result;
}

// What both targets check and prepare before any byte is written.
int begin(int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc, ZNProgressRef progress, Pixels &pixels)
{
    if (!writesType(fileType))
        return 1025;
    if (progress && ZNProgressGetCancel(progress))
        return kCancelled;
    return preparePixels(doc, fileType, options, pixels);
}

const QString kWritingStage = QStringLiteral("Writing");

} // namespace

int ZNImageFormatSaveDoc(CFURLRef fileURL, int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc,
                         ZNProgressRef progress)
{
    if (!fileURL || !doc)
        return 1005;
    const QString target = ZNDocPathOfURL(fileURL);
    if (target.isEmpty())
        return 1005;
    if (fileType == kZNImageFormatTypeZNPhoto)
        return ZNDocNative::writeFile(target, doc, options, progress);
    if (fileType == kZNImageFormatTypePSD || fileType == kZNImageFormatTypePSB)
        return ZNDocPSD::writeFile(target, fileType, options, doc, progress);
    if (ZNImageFormatExport::writes(fileType))
        return ZNImageFormatExport::writeFile(target, fileType, options, doc, progress);
    Pixels pixels;
    int result = begin(fileType, options, doc, progress, pixels);
    if (result != 0)
        return result;

    QString temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0)
        return ZNImageFormatErrorFromErrno(errno);
    Sink sink;
    sink.file = fdopen(fd, "wb");
    if (!sink.file) {
        const int error = errno;
        ::close(fd);
        ::unlink(QFile::encodeName(temporary).constData());
        return ZNImageFormatErrorFromErrno(error);
    }
    {
        ZNDocProgressStage stage(progress, kWritingStage, pixels.bounds.height);
        pixels.stage = &stage;
        result = encodeInto(fileType, pixels, sink);
        pixels.stage = nullptr;
    }
    // A file system may report a failed write only when the file closes.
    if (fclose(sink.file) != 0 && result == 0)
        result = ZNImageFormatErrorFromErrno(errno);
    if (result == 0 && progress && ZNProgressGetCancel(progress))
        result = kCancelled;
    if (result == 0)
        result = writeMetadata(temporary, nullptr, ZNDocGetMetaData(doc), pixels);
    if (result == 0 && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        result = ZNImageFormatErrorFromErrno(errno);
    if (result != 0)
        ::unlink(QFile::encodeName(temporary).constData());
    return result;
}

int ZNImageFormatSaveDocToStream(ZNStreamRef stream, int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc,
                                 ZNProgressRef progress)
{
    if (!stream || !doc)
        return 1005;
    if (fileType == kZNImageFormatTypeZNPhoto)
        return ZNDocNative::writeStream(stream, doc, options, progress);
    if (fileType == kZNImageFormatTypePSD || fileType == kZNImageFormatTypePSB)
        return ZNDocPSD::writeStream(stream, fileType, options, doc, progress);
    if (ZNImageFormatExport::writes(fileType))
        return ZNImageFormatExport::writeStream(stream, fileType, options, doc, progress);
    Pixels pixels;
    int result = begin(fileType, options, doc, progress, pixels);
    if (result != 0)
        return result;

    // The file is made whole first (in an unnamed temporary file, which
    // TIFF's writer may go back in) and then read into memory, where its
    // metadata is laid in: the stream gets it only complete, or not at all.
    Sink sink;
    sink.file = std::tmpfile();
    if (!sink.file)
        return ZNImageFormatErrorFromErrno(errno);
    {
        ZNDocProgressStage stage(progress, kWritingStage, pixels.bounds.height);
        pixels.stage = &stage;
        result = encodeInto(fileType, pixels, sink);
        pixels.stage = nullptr;
    }
    QByteArray bytes;
    if (result == 0) {
        const off_t length = fseeko(sink.file, 0, SEEK_END) == 0 ? ftello(sink.file) : off_t(-1);
        if (length < 0 || length > off_t(std::numeric_limits<qsizetype>::max()) || fseeko(sink.file, 0, SEEK_SET) != 0) {
            result = kCodecFailed;
        } else {
            bytes.resize(qsizetype(length));
            if (fread(bytes.data(), 1, size_t(length), sink.file) != size_t(length))
                result = kCodecFailed;
        }
    }
    fclose(sink.file);
    if (result == 0 && progress && ZNProgressGetCancel(progress))
        result = kCancelled;
    if (result == 0)
        result = writeMetadata(QString(), &bytes, ZNDocGetMetaData(doc), pixels);
    if (result == 0)
        result = ZNStreamWrite(stream, bytes.constData(), uint64_t(bytes.size()));
    return result;
}

namespace {

// Where one output column or row of an area average takes its source
// pixels: the whole ones [first, end) and the cut ones either side with
// their covered fractions (0: none).
struct AreaSpan {
    int32_t first = 0, end = 0;
    double leadWeight = 0, trailWeight = 0;
};

std::vector<AreaSpan> areaSpans(int32_t sourceSize, int32_t outSize)
{
    const double step = double(sourceSize) / outSize;
    std::vector<AreaSpan> spans(static_cast<size_t>(outSize));
    for (int32_t i = 0; i < outSize; ++i) {
        const double from = i * step;
        const double to = i + 1 == outSize ? double(sourceSize) : (i + 1) * step;
        AreaSpan &span = spans[size_t(i)];
        span.first = std::min(sourceSize, int32_t(std::ceil(from)));
        span.end = std::max(span.first, std::min(sourceSize, int32_t(std::floor(to))));
        span.leadWeight = span.first > 0 ? double(span.first) - from : 0.0;
        span.trailWeight = span.end < sourceSize ? to - double(span.end) : 0.0;
    }
    return spans;
}

// Rows [firstRow, endRow) of the area average of a whole image: every
// output pixel the mean of the source area it covers, cut pixels at its
// edges weighed by the part they cover (the weights of the image library's
// area resampling). Whole pixels of a source row are summed exactly; the
// row's share goes into the output row in double precision.
template <typename T, typename Sum, int Planes>
void areaAverageRows(const uint8_t *base, int64_t sourceRowBytes, const std::vector<AreaSpan> &columns,
                     const std::vector<AreaSpan> &rows, double area, uint8_t *outBase, int64_t outRowBytes,
                     int32_t firstRow, int32_t endRow)
{
    const size_t outWidth = columns.size();
    std::vector<double> rowShare(outWidth * Planes);
    std::vector<double> sums(outWidth * Planes);
    const auto addRow = [&](int32_t y, double weight) {
        const T *in = reinterpret_cast<const T *>(base + int64_t(y) * sourceRowBytes);
        for (size_t ox = 0; ox < outWidth; ++ox) {
            const AreaSpan &span = columns[ox];
            Sum whole[Planes] = {};
            for (const T *pixel = in + int64_t(span.first) * Planes, *last = in + int64_t(span.end) * Planes;
                 pixel < last; pixel += Planes)
                for (int p = 0; p < Planes; ++p)
                    whole[p] += pixel[p];
            for (int p = 0; p < Planes; ++p) {
                double share = double(whole[p]);
                if (span.leadWeight > 0)
                    share += span.leadWeight * double(in[int64_t(span.first - 1) * Planes + p]);
                if (span.trailWeight > 0)
                    share += span.trailWeight * double(in[int64_t(span.end) * Planes + p]);
                sums[ox * Planes + size_t(p)] += weight * share;
            }
        }
    };
    for (int32_t oy = firstRow; oy < endRow; ++oy) {
        std::fill(sums.begin(), sums.end(), 0.0);
        const AreaSpan &span = rows[size_t(oy)];
        if (span.leadWeight > 0)
            addRow(span.first - 1, span.leadWeight);
        for (int32_t y = span.first; y < span.end; ++y)
            addRow(y, 1.0);
        if (span.trailWeight > 0)
            addRow(span.end, span.trailWeight);
        T *out = reinterpret_cast<T *>(outBase + int64_t(oy) * outRowBytes);
        for (size_t i = 0; i < sums.size(); ++i) {
            const double mean = sums[i] / area;
            if constexpr (std::is_floating_point_v<T>)
                out[i] = T(mean);
            else
                out[i] = T(std::clamp(std::floor(mean + 0.5), 0.0, double(std::numeric_limits<T>::max())));
        }
    }
}

template <typename T, typename Sum>
void areaAverageRows(int planes, const uint8_t *base, int64_t sourceRowBytes, const std::vector<AreaSpan> &columns,
                     const std::vector<AreaSpan> &rows, double area, uint8_t *outBase, int64_t outRowBytes,
                     int32_t firstRow, int32_t endRow)
{
    const auto run = [&](auto planesConstant) {
        areaAverageRows<T, Sum, decltype(planesConstant)::value>(base, sourceRowBytes, columns, rows, area, outBase,
                                                                  outRowBytes, firstRow, endRow);
    };
    switch (planes) {
    case 1: run(std::integral_constant<int, 1>()); break;
    case 2: run(std::integral_constant<int, 2>()); break;
    case 3: run(std::integral_constant<int, 3>()); break;
    default: run(std::integral_constant<int, 4>()); break;
    }
}

// The whole image area-averaged into target (a reduction: target no
// larger than the image on either side, same depth and planes), the
// output rows shared among up to threads threads. Each output pixel is
// computed the same way whatever the split. False when the image's kind
// is not handled here.
bool areaAverage(ZNImageRef image, ZNImageRef target, int threads)
{
    const int planes = ZNImageGetNumPlanes(image);
    const int depth = ZNImageGetDepth(image);
    if (planes < 1 || planes > 4 || (depth != 8 && depth != 16 && depth != 32) || ZNImageGetDepth(target) != depth
        || ZNImageGetNumPlanes(target) != planes)
        return false;
    const ZNRect bounds = ZNImageGetBounds(image);
    const ZNRect outBounds = ZNImageGetBounds(target);
    const std::vector<AreaSpan> columns = areaSpans(bounds.width, outBounds.width);
    const std::vector<AreaSpan> rows = areaSpans(bounds.height, outBounds.height);
    const double area = (double(bounds.width) / outBounds.width) * (double(bounds.height) / outBounds.height);
    // 32-bit sums hold the whole pixels of one output column of one row.
    const double widest = std::ceil(double(bounds.width) / outBounds.width) + 1;
    const bool narrowSums = depth != 32 && widest * double((1 << depth) - 1) < 4294967295.0;

    const auto *base = static_cast<const uint8_t *>(ZNImageLockBuffer(image));
    auto *outBase = static_cast<uint8_t *>(ZNImageLockBuffer(target));
    bool done = base && outBase;
    if (done) {
        const int64_t sourceRowBytes = ZNImageGetRowBytes(image);
        const int64_t outRowBytes = ZNImageGetRowBytes(target);
        const auto averageRows = [&](int32_t first, int32_t end) {
            const auto run = [&](auto sample, auto sum) {
                areaAverageRows<decltype(sample), decltype(sum)>(planes, base, sourceRowBytes, columns, rows, area,
                                                                 outBase, outRowBytes, first, end);
            };
            if (depth == 8)
                narrowSums ? run(uint8_t(), uint32_t()) : run(uint8_t(), uint64_t());
            else if (depth == 16)
                narrowSums ? run(uint16_t(), uint32_t()) : run(uint16_t(), uint64_t());
            else
                run(float(), double());
        };
        const int32_t outHeight = outBounds.height;
        const int32_t parts = std::clamp<int32_t>(threads, 1, outHeight);
        std::vector<std::future<void>> others;
        for (int32_t part = 1; part < parts; ++part) {
            const int32_t first = int32_t(int64_t(outHeight) * part / parts);
            const int32_t end = int32_t(int64_t(outHeight) * (part + 1) / parts);
            const auto task = [&averageRows, first, end] { averageRows(first, end); };
            try {
                others.push_back(std::async(std::launch::async, task));
            } catch (const std::system_error &) {
                // No thread to spare: this part runs on the calling thread.
                others.push_back(std::async(std::launch::deferred, task));
            }
        }
        averageRows(0, int32_t(int64_t(outHeight) / parts));
        for (auto &other : others)
            other.get();
    }
    ZNImageUnlockBuffer(target);
    ZNImageUnlockBuffer(image);
    return done;
}

} // namespace

ZNImageRef ZNImageFormatCreateThumbnailFromImage(ZNImageRef image, int32_t width, int32_t height, int threads)
{
    if (!image || width <= 0 || height <= 0)
        return nullptr;
    const ZNRect bounds = ZNImageGetBounds(image);
    if (bounds.width <= 0 || bounds.height <= 0)
        return nullptr;
    const double scale = std::min(double(width) / bounds.width, double(height) / bounds.height);
    ZNImageCreateParams params;
    if (ZNImageGetCreateParams(image, &params) != 0)
        return nullptr;
    params.bounds = ZNRect{0, 0, std::max(1, int32_t(bounds.width * scale + 0.5)),
                           std::max(1, int32_t(bounds.height * scale + 0.5))};
    // Keep the box: rounding must not push a side past it.
    params.bounds.width = std::min(params.bounds.width, width);
    params.bounds.height = std::min(params.bounds.height, height);
    ZNImageRef thumbnail = nullptr;
    if (ZNImageCreateWithParams3(params, &thumbnail) != 0)
        return nullptr;
    // Area averaging for reductions, bicubic when the image grows. The
    // image library's area averaging of a large image into a thumbnail runs
    // as one piece of work; the same averaging here shares the rows among
    // the threads.
    if (scale < 1.0) {
        const int workers = threads > 0 ? threads : std::max(1, int(std::thread::hardware_concurrency()));
        if (areaAverage(image, thumbnail, workers))
            return thumbnail;
    }
    const int quality = scale < 1.0 ? 2 : 3;
    if (ZNImageBlit3(image, bounds, thumbnail, params.bounds, 0, quality, nullptr) != 0) {
        ZNImageRelease(thumbnail);
        return nullptr;
    }
    return thumbnail;
}
