#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNDocJpegError.h"

#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

// libjpeg's headers need FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <libheif/heif.h>
#include <webp/decode.h>

// Decoding at the file's own depth, for documents. Every decoder keeps its
// error state in the call (libjpeg's and libpng's jumps land in the frame
// that started them, libtiff's handlers get the call's message buffer), so
// any number of threads may decode at once.

namespace {

enum : int {
    kOK = 0,
    kCorrupt = 1003,
    kCancelled = 1007,
    kNotSupported = 1025,
};

// A damaged header can claim any size; more than this (1 GiB of samples
// at 4 planes) is refused instead of allocated.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

bool tooLarge(int64_t width, int64_t height)
{
    return width <= 0 || height <= 0 || width * height > kMaxPixels;
}

ZNDocPixels failure(int code, const QByteArray &reason)
{
    ZNDocPixels p;
    p.code = code;
    p.reason = reason;
    return p;
}

size_t rowBytesOf(const ZNDocPixels &p)
{
    return size_t(p.width) * size_t(p.planes) * size_t(p.depth / 8);
}

// Allocates the pixel buffer; false when memory runs out.
bool allocate(ZNDocPixels &p)
{
    try {
        p.data.assign(rowBytesOf(p) * size_t(p.height), 0);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// JPEG (libjpeg-turbo)

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    ZNDocJpegError *error = reinterpret_cast<ZNDocJpegError *>(info->err);
    (*error->mgr.format_message)(info, error->message);
    switch (error->mgr.msg_code) {
    case JERR_SOF_UNSUPPORTED:  // lossless and other processes libjpeg lacks
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NOT_COMPILED:
        error->code = error->unsupportedCode;
        break;
    default:
        error->code = error->corruptCode;
    }
    longjmp(error->jump, 1);
}

void jpegEmitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;  // trace output
    ZNDocJpegError *error = reinterpret_cast<ZNDocJpegError *>(info->err);
    if (error->mgr.msg_code == JWRN_JPEG_EOF) {
        (*error->mgr.format_message)(info, error->message);
        error->code = error->corruptCode;
        longjmp(error->jump, 1);
    }
    error->mgr.num_warnings++;
}

void jpegOutputMessage(j_common_ptr)
{
    // Silent: failures reach the log through the result instead.
}

} // namespace

void ZNDocSetUpJpegError(ZNDocJpegError *error, int corruptCode, int unsupportedCode)
{
    jpeg_std_error(&error->mgr);
    error->mgr.error_exit = jpegErrorExit;
    error->mgr.emit_message = jpegEmitMessage;
    error->mgr.output_message = jpegOutputMessage;
    error->message[0] = 0;
    error->code = 0;
    error->corruptCode = corruptCode;
    error->unsupportedCode = unsupportedCode;
}

namespace {

struct JpegJob {
    const uint8_t *data = nullptr;
    size_t size = 0;
    bool headerOnly = false;
    const ZNDocCancelCheck *cancelled = nullptr;
    ZNDocPixels out;
};

// No object with a destructor lives in this frame: libjpeg may jump back
// into it from any depth.
bool runJpeg(JpegJob *job, jpeg_decompress_struct *info, ZNDocJpegError *error)
{
    if (setjmp(error->jump))
        return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, job->data, static_cast<unsigned long>(job->size));
    jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF);  // the ICC profile's chunks
    jpeg_read_header(info, TRUE);
    JOCTET *icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(info, &icc, &iccLength) && icc) {
        job->out.icc = QByteArray(reinterpret_cast<const char *>(icc), int(iccLength));
        std::free(icc);
    }
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    // Grey photos open as RGB: the rest of the program works on colour.
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_calc_output_dimensions(info);
    ZNDocPixels &out = job->out;
    out.width = int(info->output_width);
    out.height = int(info->output_height);
    out.depth = 8;
    out.cmyk = cmyk;
    out.planes = cmyk ? 4 : 3;
    if (tooLarge(out.width, out.height)) {
        std::snprintf(error->message, sizeof error->message, "image too large");
        error->code = kNotSupported;
        return false;
    }
    if (job->headerOnly)
        return true;
    if (!allocate(out)) {
        std::snprintf(error->message, sizeof error->message, "out of memory");
        error->code = kCorrupt;
        return false;
    }
    const size_t rowBytes = rowBytesOf(out);
    jpeg_start_decompress(info);
    while (info->output_scanline < info->output_height) {
        if (job->cancelled && *job->cancelled && (*job->cancelled)()) {
            std::snprintf(error->message, sizeof error->message, "cancelled");
            error->code = kCancelled;
            return false;
        }
        JSAMPROW rows[1] = {out.data.data() + size_t(info->output_scanline) * rowBytes};
        if (jpeg_read_scanlines(info, rows, 1) != 1)
            break;
    }
    // CMYK JPEGs with the APP14 colour marker store their inks inverted
    // (0 is full ink).
    if (cmyk && info->saw_Adobe_marker)
        for (uint8_t &v : out.data)
            v = uint8_t(255 - v);
    jpeg_finish_decompress(info);
    return true;
}

ZNDocPixels decodeJpeg(const uint8_t *data, size_t size, bool headerOnly, const ZNDocCancelCheck &cancelled)
{
    JpegJob job;
    job.data = data;
    job.size = size;
    job.headerOnly = headerOnly;
    job.cancelled = &cancelled;
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    ZNDocJpegError error;
    ZNDocSetUpJpegError(&error, kCorrupt, kNotSupported);
    info.err = &error.mgr;
    const bool ok = runJpeg(&job, &info, &error);
    jpeg_destroy_decompress(&info);
    if (!ok)
        return failure(error.code ? error.code : kCorrupt, QByteArray("JPEG: ") + error.message);
    return std::move(job.out);
}

// ---------------------------------------------------------------------------
// PNG (libpng's progressive-free reader, for 16-bit samples as stored)

struct PngJob {
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t position = 0;
    bool headerOnly = false;
    const ZNDocCancelCheck *cancelled = nullptr;
    ZNDocPixels out;
    std::vector<png_bytep> rows;
    char message[256] = {0};
    int code = kCorrupt;
};

[[noreturn]] void pngError(png_structp png, png_const_charp message)
{
    PngJob *job = static_cast<PngJob *>(png_get_error_ptr(png));
    if (job && job->message[0] == 0)
        std::snprintf(job->message, sizeof job->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp)
{
}

void pngRead(png_structp png, png_bytep buffer, size_t length)
{
    PngJob *job = static_cast<PngJob *>(png_get_io_ptr(png));
    if (length > job->size - job->position)
        png_error(png, "the file ends early");
    std::memcpy(buffer, job->data + job->position, length);
    job->position += length;
}

bool runPng(PngJob *job, png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, job, pngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) && profile && profileLength)
        job->out.icc = QByteArray(reinterpret_cast<const char *>(profile), int(profileLength));
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (bitDepth == 16)
        png_set_swap(png);
#endif
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    ZNDocPixels &out = job->out;
    out.width = int(width);
    out.height = int(height);
    out.depth = png_get_bit_depth(png, info) == 16 ? 16 : 8;
    out.planes = png_get_channels(png, info);
    out.alpha = out.planes == 4;
    if (tooLarge(width, height)) {
        job->code = kNotSupported;
        std::snprintf(job->message, sizeof job->message, "image too large");
        return false;
    }
    if (job->headerOnly)
        return true;
    if (!allocate(out)) {
        std::snprintf(job->message, sizeof job->message, "out of memory");
        return false;
    }
    const size_t rowBytes = rowBytesOf(out);
    job->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        job->rows[y] = out.data.data() + size_t(y) * rowBytes;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            if ((y & 63) == 0 && job->cancelled && *job->cancelled && (*job->cancelled)()) {
                job->code = kCancelled;
                std::snprintf(job->message, sizeof job->message, "cancelled");
                return false;
            }
            png_read_row(png, job->rows[y], nullptr);
        }
    png_read_end(png, nullptr);
    return true;
}

ZNDocPixels decodePng(const uint8_t *data, size_t size, bool headerOnly, const ZNDocCancelCheck &cancelled)
{
    PngJob job;
    job.data = data;
    job.size = size;
    job.headerOnly = headerOnly;
    job.cancelled = &cancelled;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return failure(kCorrupt, "PNG: out of memory");
    }
    // The whole image is checked: a CRC error in the data is damage.
    const bool ok = runPng(&job, png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return failure(job.code, QByteArray("PNG: ") + job.message);
    return std::move(job.out);
}

// ---------------------------------------------------------------------------
// TIFF (libtiff): 8 and 16-bit RGB, grey and CMYK strips as stored; other
// layouts through libtiff's 8-bit RGBA reader.

struct TiffMessages {
    QByteArray error;
};

int tiffErrorHandler(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    TiffMessages *messages = static_cast<TiffMessages *>(user);
    if (messages && messages->error.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        messages->error = QByteArray(module ? module : "") + ": " + text;
    }
    return 1;
}

int tiffWarningHandler(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

ZNDocPixels tiffFailure(int code, const TiffMessages &messages, const char *what)
{
    return failure(code, QByteArray("TIFF: ") + (messages.error.isEmpty() ? QByteArray(what) : messages.error));
}

ZNDocPixels decodeTiff(TIFF *tif, TiffMessages &messages, bool headerOnly, const ZNDocCancelCheck &cancelled)
{
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT, inkSet = INKSET_CMYK;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    uint16_t extraCount = 0;
    uint16_t *extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    if (width == 0 || height == 0)
        return tiffFailure(kCorrupt, messages, "no image size");
    if (tooLarge(width, height))
        return failure(kNotSupported, "TIFF: image too large");

    ZNDocPixels out;
    uint32_t iccLength = 0;
    const void *icc = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0)
        out.icc = QByteArray(static_cast<const char *>(icc), int(iccLength));
    out.width = int(width);
    out.height = int(height);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    out.orientation = orientation >= 1 && orientation <= 8 ? orientation : ORIENTATION_TOPLEFT;

    int colours = 0;
    if (photometric == PHOTOMETRIC_RGB && samples >= 3)
        colours = 3;
    else if (photometric == PHOTOMETRIC_MINISBLACK && samples >= 1)
        colours = 1;
    else if (photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && samples >= 4)
        colours = 4;
    const bool direct = colours > 0 && (bits == 8 || bits == 16) && sampleFormat == SAMPLEFORMAT_UINT
                        && (planar == PLANARCONFIG_CONTIG || samples == 1) && !TIFFIsTiled(tif);
    if (direct) {
        // Alpha: the first extra sample, when it is one.
        const bool alpha = samples > colours && extraCount > 0
                           && (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
        out.depth = bits;
        out.cmyk = colours == 4;
        out.alpha = alpha;
        out.planes = (colours == 4 ? 4 : 3) + (alpha ? 1 : 0);
        if (headerOnly)
            return out;
        if (!allocate(out))
            return failure(kCorrupt, "TIFF: out of memory");
        const int bytes = bits / 8;
        std::vector<uint8_t> row(size_t(TIFFScanlineSize64(tif)));
        if (row.size() < size_t(width) * samples * bytes)
            return tiffFailure(kCorrupt, messages, "scanline size");
        const size_t rowBytes = rowBytesOf(out);
        for (uint32_t y = 0; y < height; ++y) {
            if ((y & 63) == 0 && cancelled && cancelled())
                return failure(kCancelled, "TIFF: cancelled");
            if (TIFFReadScanline(tif, row.data(), y, 0) < 0)
                return tiffFailure(kCorrupt, messages, "unreadable image data");
            uint8_t *target = out.data.data() + size_t(y) * rowBytes;
            const uint8_t *source = row.data();
            const size_t pixelIn = size_t(samples) * bytes;
            for (uint32_t x = 0; x < width; ++x, source += pixelIn) {
                if (colours == 1)
                    for (int c = 0; c < 3; ++c, target += bytes)
                        std::memcpy(target, source, size_t(bytes));
                else {
                    std::memcpy(target, source, size_t(colours) * bytes);
                    target += size_t(colours) * bytes;
                }
                if (alpha) {
                    std::memcpy(target, source + size_t(colours) * bytes, size_t(bytes));
                    target += bytes;
                }
            }
        }
        return out;
    }

    char message[1024] = {0};
    if (!TIFFRGBAImageOK(tif, message))
        return failure(kNotSupported, QByteArray("TIFF: ") + message);
    out.depth = 8;
    out.alpha = extraCount > 0;
    out.planes = out.alpha ? 4 : 3;
    if (headerOnly)
        return out;
    std::vector<uint32_t> rgba;
    try {
        rgba.resize(size_t(width) * height);
    } catch (const std::bad_alloc &) {
        return failure(kCorrupt, "TIFF: out of memory");
    }
    // Asking for the file's own orientation keeps the rows as stored.
    if (!TIFFReadRGBAImageOriented(tif, width, height, rgba.data(), out.orientation, 1))
        return tiffFailure(kCorrupt, messages, "unreadable image data");
    if (!allocate(out))
        return failure(kCorrupt, "TIFF: out of memory");
    uint8_t *target = out.data.data();
    for (uint32_t packed : rgba) {
        *target++ = uint8_t(TIFFGetR(packed));
        *target++ = uint8_t(TIFFGetG(packed));
        *target++ = uint8_t(TIFFGetB(packed));
        if (out.alpha)
            *target++ = uint8_t(TIFFGetA(packed));
    }
    return out;
}

struct TiffOptions {
    explicit TiffOptions(TiffMessages *messages) : options(TIFFOpenOptionsAlloc())
    {
        TIFFOpenOptionsSetErrorHandlerExtR(options, tiffErrorHandler, messages);
        TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarningHandler, nullptr);
    }
    ~TiffOptions() { TIFFOpenOptionsFree(options); }
    TIFFOpenOptions *options;
};

struct TiffMemory {
    const uint8_t *data = nullptr;
    toff_t size = 0;
    toff_t position = 0;
};

tmsize_t tiffMemoryRead(thandle_t handle, void *buffer, tmsize_t length)
{
    TiffMemory *m = static_cast<TiffMemory *>(handle);
    if (length <= 0 || m->position >= m->size)
        return 0;
    const toff_t n = std::min<toff_t>(toff_t(length), m->size - m->position);
    std::memcpy(buffer, m->data + m->position, size_t(n));
    m->position += n;
    return tmsize_t(n);
}

tmsize_t tiffMemoryWrite(thandle_t, void *, tmsize_t)
{
    return 0;
}

toff_t tiffMemorySeek(thandle_t handle, toff_t offset, int whence)
{
    TiffMemory *m = static_cast<TiffMemory *>(handle);
    const toff_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->size : 0;
    m->position = base + offset;
    return m->position;
}

int tiffMemoryClose(thandle_t)
{
    return 0;
}

toff_t tiffMemorySize(thandle_t handle)
{
    return static_cast<TiffMemory *>(handle)->size;
}

int tiffMemoryMap(thandle_t, void **, toff_t *)
{
    return 0;
}

void tiffMemoryUnmap(thandle_t, void *, toff_t)
{
}

ZNDocPixels decodeTiffMemory(const uint8_t *data, size_t size, bool headerOnly, const ZNDocCancelCheck &cancelled)
{
    TiffMessages messages;
    TiffOptions options(&messages);
    TiffMemory memory;
    memory.data = data;
    memory.size = size;
    TIFF *tif = TIFFClientOpenExt("memory", "rm", &memory, tiffMemoryRead, tiffMemoryWrite, tiffMemorySeek,
                                  tiffMemoryClose, tiffMemorySize, tiffMemoryMap, tiffMemoryUnmap, options.options);
    if (!tif)
        return tiffFailure(kCorrupt, messages, "cannot open");
    ZNDocPixels p = decodeTiff(tif, messages, headerOnly, cancelled);
    TIFFClose(tif);
    return p;
}

// ---------------------------------------------------------------------------
// HEIF (libheif), turned by the container's rotation while decoding.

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

ZNDocPixels heifFailure(const heif_error &error)
{
    return failure(heifCode(error), QByteArray("HEIF: ") + (error.message ? error.message : ""));
}

ZNDocPixels decodeHeif(const uint8_t *data, size_t size, bool headerOnly, int threads)
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
    std::unique_ptr<heif_context, void (*)(heif_context *)> context(heif_context_alloc(), heif_context_free);
    if (!context)
        return failure(kCorrupt, "HEIF: out of memory");
    if (threads > 0)
        heif_context_set_max_decoding_threads(context.get(), threads);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    if (error.code != heif_error_Ok)
        return heifFailure(error);
    heif_image_handle *rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    if (error.code != heif_error_Ok)
        return heifFailure(error);
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle *)> handle(rawHandle,
                                                                                   heif_image_handle_release);
    ZNDocPixels out;
    out.width = heif_image_handle_get_width(rawHandle);
    out.height = heif_image_handle_get_height(rawHandle);
    if (tooLarge(out.width, out.height))
        return failure(kNotSupported, "HEIF: image too large");
    const int lumaBits = heif_image_handle_get_luma_bits_per_pixel(rawHandle);
    out.depth = lumaBits > 8 ? 16 : 8;
    out.alpha = heif_image_handle_has_alpha_channel(rawHandle);
    out.planes = out.alpha ? 4 : 3;
    const heif_color_profile_type profileType = heif_image_handle_get_color_profile_type(rawHandle);
    if (profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC) {
        out.icc.resize(qsizetype(heif_image_handle_get_raw_color_profile_size(rawHandle)));
        if (out.icc.isEmpty() || heif_image_handle_get_raw_color_profile(rawHandle, out.icc.data()).code != heif_error_Ok)
            out.icc.clear();
    }
    if (headerOnly)
        return out;

    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options *)> options(heif_decoding_options_alloc(),
                                                                                        heif_decoding_options_free);
    if (!options)
        return failure(kCorrupt, "HEIF: out of memory");
    // Strict: a truncated file is an error, not an image with grey tiles.
    options->strict_decoding = 1;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const heif_chroma wide = out.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE;
#else
    const heif_chroma wide = out.alpha ? heif_chroma_interleaved_RRGGBBAA_BE : heif_chroma_interleaved_RRGGBB_BE;
#endif
    const heif_chroma chroma = out.depth == 16 ? wide
                                               : (out.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image *decoded = nullptr;
    error = heif_decode_image(rawHandle, &decoded, heif_colorspace_RGB, chroma, options.get());
    if (error.code != heif_error_Ok)
        return heifFailure(error);
    std::unique_ptr<heif_image, void (*)(const heif_image *)> image(decoded, heif_image_release);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!plane || w <= 0 || h <= 0)
        return failure(kCorrupt, "HEIF: no image data");
    out.width = w;
    out.height = h;
    if (!allocate(out))
        return failure(kCorrupt, "HEIF: out of memory");
    const size_t rowBytes = rowBytesOf(out);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data.data() + size_t(y) * rowBytes, plane + size_t(y) * size_t(stride), rowBytes);
    if (out.depth == 16 && lumaBits < 16) {
        // Samples of 10 or 12 bits stretched to the full 16-bit scale.
        const int shift = 16 - lumaBits;
        uint16_t *samples = reinterpret_cast<uint16_t *>(out.data.data());
        for (size_t i = 0, n = out.data.size() / 2; i < n; ++i)
            samples[i] = uint16_t((samples[i] << shift) | (samples[i] >> (lumaBits - shift)));
    }
    return out;
}

// ---------------------------------------------------------------------------
// WebP (libwebp)

// The payload of the first chunk of a kind in an extended WebP file.
QByteArray webpChunk(const uint8_t *data, size_t size, const char *kind)
{
    size_t at = 12;
    while (at + 8 <= size) {
        const size_t length = qFromLittleEndian<quint32>(data + at + 4);
        if (length > size - at - 8)
            break;
        if (std::memcmp(data + at, kind, 4) == 0)
            return QByteArray(reinterpret_cast<const char *>(data + at + 8), qsizetype(length));
        at += 8 + length + (length & 1);
    }
    return QByteArray();
}

ZNDocPixels decodeWebp(const uint8_t *data, size_t size, bool headerOnly)
{
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK)
        return failure(status == VP8_STATUS_UNSUPPORTED_FEATURE ? kNotSupported : kCorrupt, "WebP: unreadable header");
    if (features.has_animation)
        return failure(kNotSupported, "WebP: animations are not supported");
    if (tooLarge(features.width, features.height))
        return failure(kNotSupported, "WebP: image too large");
    ZNDocPixels out;
    out.width = features.width;
    out.height = features.height;
    out.alpha = features.has_alpha;
    out.planes = out.alpha ? 4 : 3;
    out.icc = webpChunk(data, size, "ICCP");
    if (headerOnly)
        return out;
    if (!allocate(out))
        return failure(kCorrupt, "WebP: out of memory");
    const int stride = int(rowBytesOf(out));
    const uint8_t *done = out.alpha ? WebPDecodeRGBAInto(data, size, out.data.data(), out.data.size(), stride)
                                    : WebPDecodeRGBInto(data, size, out.data.data(), out.data.size(), stride);
    if (!done)
        return failure(kCorrupt, "WebP: decoding failed");
    return out;
}

} // namespace

ZNDocPixels ZNDocDecodePixels(ZNDocFileKind kind, const uint8_t *data, size_t size, bool headerOnly,
                              const ZNDocCancelCheck &cancelled, int threads)
{
    if (!data || size == 0)
        return failure(kCorrupt, "no data");
    switch (kind) {
    case ZNDocFileKind::Jpeg:
        return decodeJpeg(data, size, headerOnly, cancelled);
    case ZNDocFileKind::Png:
        return decodePng(data, size, headerOnly, cancelled);
    case ZNDocFileKind::Tiff:
        return decodeTiffMemory(data, size, headerOnly, cancelled);
    case ZNDocFileKind::Heif:
        return decodeHeif(data, size, headerOnly, threads);
    case ZNDocFileKind::Webp:
        return decodeWebp(data, size, headerOnly);
    default:
        return failure(kNotSupported, "not an image this reader decodes");
    }
}

ZNDocPixels ZNDocDecodeTiffFile(const QString &path, bool headerOnly, const ZNDocCancelCheck &cancelled)
{
    TiffMessages messages;
    TiffOptions options(&messages);
    TIFF *tif = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options.options);
    if (!tif)
        return tiffFailure(kCorrupt, messages, "cannot open");
    ZNDocPixels p = decodeTiff(tif, messages, headerOnly, cancelled);
    TIFFClose(tif);
    return p;
}
