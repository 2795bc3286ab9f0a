#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNDocJpegError.h"
#include "platform/document/ZNImageFormatExportPrivate.h"

#include "platform/core/ZNProgress.h"
#include "platform/document/ZNDocImageReader.h"

#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

// libjpeg's headers need FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <exiv2/exiv2.hpp>

// One decoder per codec, for documents and for the screen alike. Every
// decoder keeps its error state in the call (libjpeg's and libpng's jumps
// land in the frame that started them, libtiff's handlers get the call's
// message buffer), so any number of threads may decode at once.

namespace {

enum : int {
    kOK = 0,
    kCorrupt = 1003,
    kCancelled = 1007,
    kNotSupported = 1025,
    kNoUsablePreview = 1068,
};

// A damaged header can claim any size; more than this (1 GiB of samples
// at 4 planes) is refused instead of allocated.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

// The shortest longer side of an embedded raw preview worth showing: files
// stripped of their pictures keep stand-ins of a few pixels.
constexpr int kSmallestRawPreview = 64;

const QString kReadingStage = QStringLiteral("Reading");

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
        p.data.resize(rowBytesOf(p) * size_t(p.height));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// The size a reducing decoder must still reach: the picture fitted into
// the request's box (turned for a picture on its side), never enlarged;
// the full size without a box.
void coverSize(const ZNDocDecodeRequest &request, int orientation, int64_t fullWidth, int64_t fullHeight,
               int64_t *outWidth, int64_t *outHeight)
{
    *outWidth = fullWidth;
    *outHeight = fullHeight;
    int64_t boxWidth = request.boxWidth;
    int64_t boxHeight = request.boxHeight;
    if (boxWidth <= 0 || boxHeight <= 0 || fullWidth <= 0 || fullHeight <= 0)
        return;
    if (request.boxIsUpright && orientation >= 5)
        std::swap(boxWidth, boxHeight);
    if (fullWidth <= boxWidth && fullHeight <= boxHeight)
        return;
    // The same sums as Qt's fit of sizes (QSize::scaled), which the
    // display reader's final fit uses: a decoder that scales exactly (WebP)
    // then leaves nothing to fit.
    const int64_t widthForHeight = boxHeight * fullWidth / fullHeight;
    if (widthForHeight <= boxWidth) {
        *outWidth = widthForHeight;
        *outHeight = boxHeight;
    } else {
        *outWidth = boxWidth;
        *outHeight = boxWidth * fullHeight / fullWidth;
    }
    *outWidth = std::max<int64_t>(1, *outWidth);
    *outHeight = std::max<int64_t>(1, *outHeight);
}

// The 16-bit samples brought to 8 bits, to the nearest value.
inline uint8_t to8(uint16_t v)
{
    return uint8_t((uint32_t(v) * 255u + 32767u) / 65535u);
}

// One row of CMYK inks (0 none) turned into RGB by the plain complement:
// each colour is what its ink and the black leave of the paper.
template <typename T>
void inksToRgb(const T *inks, T *rgb, size_t pixels, int inPlanes, int outPlanes, uint32_t maxValue)
{
    for (size_t x = 0; x < pixels; ++x, inks += inPlanes, rgb += outPlanes) {
        const uint32_t paper = maxValue - inks[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = T((maxValue - inks[c]) * paper / maxValue);
        if (outPlanes == 4)
            rgb[3] = inks[4];
    }
}

// What the request asks beyond the decoder's own output: CMYK shown as
// RGB and 8 bits. Also applied to a header-only result, whose planes and
// depth must tell what a full read would give.
void finishPixels(ZNDocPixels &p, const ZNDocDecodeRequest &request)
{
    if (p.code != kOK)
        return;
    if (p.cmyk && request.cmykAsRgb) {
        const int outPlanes = p.alpha ? 4 : 3;
        if (!p.data.empty()) {
            const size_t pixels = size_t(p.width) * size_t(p.height);
            // Written over the inks in place: each pixel's colours land at
            // or before where its inks were.
            if (p.depth == 16) {
                uint16_t *samples = reinterpret_cast<uint16_t *>(p.data.data());
                inksToRgb<uint16_t>(samples, samples, pixels, p.planes, outPlanes, 65535u);
            } else {
                inksToRgb<uint8_t>(p.data.data(), p.data.data(), pixels, p.planes, outPlanes, 255u);
            }
            p.data.resize(pixels * size_t(outPlanes) * size_t(p.depth / 8));
            p.data.shrink_to_fit();
        }
        p.cmyk = false;
        p.planes = outPlanes;
    }
    if (p.depth == 16 && request.eightBit) {
        if (!p.data.empty()) {
            const size_t count = p.data.size() / 2;
            const uint16_t *wide = reinterpret_cast<const uint16_t *>(p.data.data());
            for (size_t i = 0; i < count; ++i)
                p.data[i] = to8(wide[i]);
            p.data.resize(count);
            p.data.shrink_to_fit();
        }
        p.depth = 8;
    }
}

// Reads tag 0x0112 of IFD0 from a TIFF-structured EXIF block; 1 when the
// block is absent, damaged or holds a value outside 1-8.
int exifOrientation(const uint8_t *tiff, size_t size)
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
    auto u16 = [&](size_t at) -> uint32_t {
        return little ? qFromLittleEndian<quint16>(tiff + at) : qFromBigEndian<quint16>(tiff + at);
    };
    auto u32 = [&](size_t at) -> uint32_t {
        return little ? qFromLittleEndian<quint32>(tiff + at) : qFromBigEndian<quint32>(tiff + at);
    };
    if (u16(2) != 42)
        return 1;
    const size_t ifd = u32(4);
    if (ifd > size - 2)
        return 1;
    const uint32_t count = u16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + size_t(i) * 12;
        if (entry + 12 > size)
            break;
        if (u16(entry) != 0x0112)
            continue;
        const uint32_t type = u16(entry + 2);
        uint32_t value = 0;
        if (type == 3)  // SHORT, the type the standard gives the tag
            value = u16(entry + 8);
        else if (type == 4)
            value = u32(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

} // namespace

int ZNDocExifOrientation(const uint8_t *data, size_t size)
{
    if (data && size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0)
        return exifOrientation(data + 6, size - 6);
    return exifOrientation(data, size);
}

// ---------------------------------------------------------------------------
// Pixel memory

void *ZNDocAllocatePixels(size_t bytes)
{
#ifdef __linux__
    constexpr size_t kHugePage = size_t(2) << 20;
    if (bytes >= 2 * kHugePage) {
        void *memory = nullptr;
        if (posix_memalign(&memory, kHugePage, bytes) != 0)
            return nullptr;
        madvise(memory, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
        return memory;
    }
#endif
    return std::malloc(bytes ? bytes : 1);
}

void ZNDocFreePixels(void *memory)
{
    std::free(memory);
}

// ---------------------------------------------------------------------------
// Progress

ZNDocProgressStage::ZNDocProgressStage(ZNProgressRef progress, const QString &name, int count)
    : mProgress(progress), mCount(std::max(count, 0)), mStep(std::max(1, count / 32))
{
    if (!mProgress)
        return;
    mSavedStage = ZNProgressGetStage(mProgress);
    mSavedCount = ZNProgressGetStageCount(mProgress);
    mSavedValue = ZNProgressGetStageValue(mProgress);
    mSavedName = ZNProgressGetStageName(mProgress);
    // A stage of the caller's is only there to put back when it says
    // something (a fresh progress has nothing to restore).
    mRestore = mSavedCount > 0 || mSavedValue > 0 || !mSavedName.isEmpty();
    ZNProgressDoProgressBeginNextStage(mProgress, name, mCount);
}

ZNDocProgressStage::~ZNDocProgressStage()
{
    if (!mProgress)
        return;
    ZNProgressSetStageValue(mProgress, mCount);
    ZNProgressDoProgressEndStage(mProgress);
    if (mRestore) {
        ZNProgressDoProgressBeginStage(mProgress, mSavedStage, mSavedName, mSavedCount);
        ZNProgressDoProgressUpdateStage(mProgress, mSavedValue);
    }
}

bool ZNDocProgressStage::advance(int value)
{
    if (!mProgress || value < mNextReport)
        return false;
    mNextReport = value + mStep;
    return ZNProgressDoProgressUpdateStage(mProgress, value) == kCancelled;
}

void ZNDocProgressStage::setCount(int count)
{
    mCount = std::max(count, 0);
    mStep = std::max(1, mCount / 32);
    if (mProgress)
        ZNProgressSetStageCount(mProgress, mCount);
}

bool ZNDocProgressStage::cancelled() const
{
    return mProgress && ZNProgressGetCancel(mProgress);
}

// ---------------------------------------------------------------------------
// JPEG (libjpeg-turbo)

namespace {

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
    const ZNDocDecodeRequest *request = nullptr;
    ZNDocProgressStage *stage = nullptr;
    ZNDocPixels out;
    std::vector<uint8_t> inks;  // one CMYK row, when it is shown as RGB
};

// No object with a destructor lives in this frame: libjpeg may jump back
// into it from any depth.
bool runJpeg(JpegJob *job, jpeg_decompress_struct *info, ZNDocJpegError *error)
{
    if (setjmp(error->jump))
        return false;
    const ZNDocDecodeRequest &request = *job->request;
    ZNDocPixels &out = job->out;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, job->data, static_cast<unsigned long>(job->size));
    jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);  // EXIF, for the orientation
    jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF);  // the ICC profile's chunks
    jpeg_read_header(info, TRUE);
    JOCTET *icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(info, &icc, &iccLength) && icc) {
        out.icc = QByteArray(reinterpret_cast<const char *>(icc), int(iccLength));
        std::free(icc);
    }
    out.orientation = request.forcedOrientation;
    if (out.orientation == 0) {
        out.orientation = 1;
        for (jpeg_saved_marker_ptr m = info->marker_list; m; m = m->next)
            if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
                out.orientation = ZNDocExifOrientation(m->data, m->data_length);
                break;
            }
    }
    // JFIF's density when it has a unit; unit 0 only gives the aspect of
    // the pixels, and then the EXIF resolution (the reader's metadata) is
    // the one to take.
    if (info->saw_JFIF_marker && (info->density_unit == 1 || info->density_unit == 2) && info->X_density > 0
        && info->Y_density > 0) {
        out.densityUnit = info->density_unit == 1 ? kZNDocPixelsDensityInch : kZNDocPixelsDensityCentimeter;
        out.densityX = info->X_density;
        out.densityY = info->Y_density;
    }
    out.fullWidth = int(info->image_width);
    out.fullHeight = int(info->image_height);
    if (tooLarge(info->image_width, info->image_height)) {
        std::snprintf(error->message, sizeof error->message, "image too large");
        error->code = kNotSupported;
        return false;
    }
    // The decoder scales by M/8 to the smallest size still covering the
    // wanted one; the caller's final fit smooths the rest.
    int64_t wantWidth = 0, wantHeight = 0;
    coverSize(request, out.orientation, info->image_width, info->image_height, &wantWidth, &wantHeight);
    if (wantWidth < int64_t(info->image_width) || wantHeight < int64_t(info->image_height)) {
        for (unsigned m = 1; m <= 8; ++m) {
            const int64_t w = (int64_t(info->image_width) * m + 7) / 8;
            const int64_t h = (int64_t(info->image_height) * m + 7) / 8;
            if (w >= wantWidth && h >= wantHeight) {
                info->scale_num = m;
                info->scale_denom = 8;
                break;
            }
        }
    }
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    const bool asRgb = cmyk && request.cmykAsRgb;
    // Grey photos open as RGB: the rest of the program works on colour.
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_calc_output_dimensions(info);
    out.width = int(info->output_width);
    out.height = int(info->output_height);
    out.depth = 8;
    out.cmyk = cmyk && !asRgb;
    out.planes = out.cmyk ? 4 : 3;
    if (request.headerOnly)
        return true;
    if (!allocate(out)) {
        std::snprintf(error->message, sizeof error->message, "out of memory");
        error->code = kCorrupt;
        return false;
    }
    job->stage->setCount(out.height);
    if (asRgb)
        job->inks.resize(size_t(out.width) * 4);
    const size_t rowBytes = rowBytesOf(out);
    jpeg_start_decompress(info);
    // CMYK JPEGs with the APP14 colour marker store their inks inverted
    // (0 is full ink).
    const bool inverted = cmyk && info->saw_Adobe_marker;
    // Several rows a call where the decoder fills them straight into the
    // buffer: it then upsamples whole row groups without copies of its own.
    constexpr int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (info->output_scanline < info->output_height) {
        const JDIMENSION first = info->output_scanline;
        if (job->stage->advance(int(first))) {
            std::snprintf(error->message, sizeof error->message, "cancelled");
            error->code = kCancelled;
            return false;
        }
        uint8_t *target = out.data.data() + size_t(first) * rowBytes;
        JDIMENSION wanted = 1;
        if (asRgb) {
            rows[0] = job->inks.data();
        } else {
            wanted = std::min<JDIMENSION>(kRowsPerCall, info->output_height - first);
            for (JDIMENSION r = 0; r < wanted; ++r)
                rows[r] = target + size_t(r) * rowBytes;
        }
        const JDIMENSION read = jpeg_read_scanlines(info, rows, wanted);
        if (read == 0)
            break;
        if (cmyk && inverted)
            for (JDIMENSION r = 0; r < read; ++r)
                for (size_t i = 0, n = size_t(out.width) * 4; i < n; ++i)
                    rows[r][i] = uint8_t(255 - rows[r][i]);
        if (asRgb)
            inksToRgb<uint8_t>(job->inks.data(), target, size_t(out.width), 4, 3, 255u);
    }
    if (info->output_scanline < info->output_height) {
        // Never a picture with rows nobody wrote.
        std::snprintf(error->message, sizeof error->message, "image data end early");
        error->code = kCorrupt;
        return false;
    }
    jpeg_finish_decompress(info);
    return true;
}

ZNDocPixels decodeJpeg(const uint8_t *data, size_t size, const ZNDocDecodeRequest &request)
{
    ZNDocProgressStage stage(request.headerOnly ? nullptr : request.progress, kReadingStage, 0);
    JpegJob job;
    job.data = data;
    job.size = size;
    job.request = &request;
    job.stage = &stage;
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
// PNG (libpng's row reader, for 16-bit samples as stored)

struct PngJob {
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t position = 0;
    const ZNDocDecodeRequest *request = nullptr;
    ZNDocProgressStage *stage = nullptr;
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

// pHYs counts pixels per metre. Files written for a whole number of pixels
// per inch (the usual case) round to the nearest pixel per metre, which
// moves the inch value by at most 0.0127: such values are given back as
// the whole number they were.
double pngInchDensity(png_uint_32 perMetre)
{
    const double perInch = double(perMetre) * 0.0254;
    const double whole = std::round(perInch);
    return std::abs(perInch - whole) <= 0.0128 ? whole : perInch;
}

bool runPng(PngJob *job, png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const ZNDocDecodeRequest &request = *job->request;
    ZNDocPixels &out = job->out;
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
        out.icc = QByteArray(reinterpret_cast<const char *>(profile), int(profileLength));
    out.orientation = request.forcedOrientation;
    if (out.orientation == 0) {
        png_uint_32 exifLength = 0;
        png_bytep exif = nullptr;
        out.orientation = png_get_eXIf_1(png, info, &exifLength, &exif) && exif ? ZNDocExifOrientation(exif, exifLength)
                                                                                 : 1;
    }
    png_uint_32 resX = 0, resY = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX > 0 && resY > 0) {
        out.densityUnit = kZNDocPixelsDensityInch;
        out.densityX = pngInchDensity(resX);
        out.densityY = pngInchDensity(resY);
    }
    if (request.pngGamma && !png_get_valid(png, info, PNG_INFO_iCCP) && !png_get_valid(png, info, PNG_INFO_sRGB)) {
        png_fixed_point fileGamma = 0;
        if (png_get_gAMA_fixed(png, info, &fileGamma) && fileGamma > 0)
            png_set_gamma_fixed(png, PNG_DEFAULT_sRGB, fileGamma);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    if (bitDepth == 16 && request.eightBit)
        png_set_scale_16(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    else if (bitDepth == 16)
        png_set_swap(png);
#endif
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = out.fullWidth = int(width);
    out.height = out.fullHeight = int(height);
    out.depth = png_get_bit_depth(png, info) == 16 ? 16 : 8;
    out.planes = png_get_channels(png, info);
    out.alpha = out.planes == 4;
    if (tooLarge(width, height)) {
        job->code = kNotSupported;
        std::snprintf(job->message, sizeof job->message, "image too large");
        return false;
    }
    if (request.headerOnly)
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
            if (job->stage->advance(int(((int64_t(pass) * height + y) * 1000) / (int64_t(passes) * height)))) {
                job->code = kCancelled;
                std::snprintf(job->message, sizeof job->message, "cancelled");
                return false;
            }
            png_read_row(png, job->rows[y], nullptr);
        }
    // The whole image is checked: a CRC error in the data is damage.
    png_read_end(png, nullptr);
    return true;
}

ZNDocPixels decodePng(const uint8_t *data, size_t size, const ZNDocDecodeRequest &request)
{
    ZNDocProgressStage stage(request.headerOnly ? nullptr : request.progress, kReadingStage, 1000);
    PngJob job;
    job.data = data;
    job.size = size;
    job.request = &request;
    job.stage = &stage;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return failure(kCorrupt, "PNG: out of memory");
    }
    const bool ok = runPng(&job, png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return failure(job.code, QByteArray("PNG: ") + job.message);
    return std::move(job.out);
}

// ---------------------------------------------------------------------------
// TIFF (libtiff): RGB, grey and CMYK in 8 or 16-bit integers or 32-bit
// floats, in strips or tiles, interleaved or in separate planes, read at
// full depth; other layouts (palettes, bilevel, YCbCr, ...) through
// libtiff's 8-bit RGBA reader.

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

// More samples per pixel than this are not a photo's.
constexpr uint16_t kMaxTiffSamples = 16;

enum class TiffSample { U8, U16, F32 };

// 32-bit float samples are read with 0 as black and 1.0 as white, the
// range floating-point photo files use: values are clamped to [0, 1]
// (highlights above 1 cannot be kept in integers, negatives are out of
// gamut) and scaled to the full 16-bit range (0-65535; 0-255 for 8 bits)
// with rounding; NaN reads as 0. No tone curve is applied: the samples
// keep their encoding, which the file's profile describes.
inline double unitFloat(float v)
{
    return std::isnan(v) ? 0.0 : std::clamp(double(v), 0.0, 1.0);
}

// One output plane of a run of pixels: from every srcStride-th byte of src
// to every dstStride-th byte of dst, converted to the output depth;
// inverted (grey stored with white as 0) when asked.
void convertTiffSamples(const uint8_t *src, size_t srcStride, uint8_t *dst, size_t dstStride, size_t count,
                        TiffSample type, int outDepth, bool invert)
{
    switch (type) {
    case TiffSample::U8:
        for (size_t i = 0; i < count; ++i, src += srcStride, dst += dstStride)
            *dst = invert ? uint8_t(255 - *src) : *src;
        return;
    case TiffSample::U16:
        for (size_t i = 0; i < count; ++i, src += srcStride, dst += dstStride) {
            uint16_t v;
            std::memcpy(&v, src, 2);
            if (invert)
                v = uint16_t(65535 - v);
            if (outDepth == 8)
                *dst = to8(v);
            else
                std::memcpy(dst, &v, 2);
        }
        return;
    case TiffSample::F32:
        for (size_t i = 0; i < count; ++i, src += srcStride, dst += dstStride) {
            float f;
            std::memcpy(&f, src, 4);
            double v = unitFloat(f);
            if (invert)
                v = 1.0 - v;
            if (outDepth == 8) {
                *dst = uint8_t(v * 255.0 + 0.5);
            } else {
                const uint16_t wide = uint16_t(v * 65535.0 + 0.5);
                std::memcpy(dst, &wide, 2);
            }
        }
        return;
    }
}

struct TiffLayout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT, inkSet = INKSET_CMYK;
    uint16_t extraCount = 0;
    uint16_t *extraTypes = nullptr;
};

// The pixels band by band (a strip's or a row of tiles' rows), each band
// decoded once for every plane stored apart.
ZNDocPixels decodeTiffDirect(TIFF *tif, TiffMessages &messages, const TiffLayout &l, int colours, bool invert,
                             ZNDocPixels out, const ZNDocDecodeRequest &request)
{
    const TiffSample type = l.sampleFormat == SAMPLEFORMAT_IEEEFP ? TiffSample::F32
                            : l.bits == 16                         ? TiffSample::U16
                                                                   : TiffSample::U8;
    // Alpha: the first extra sample, when it is one.
    const bool alpha = l.samples > colours && l.extraCount > 0 && l.extraTypes
                       && (l.extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || l.extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
    out.depth = type == TiffSample::U8 || request.eightBit ? 8 : 16;
    out.cmyk = colours == 4;
    out.alpha = alpha;
    out.planes = (colours == 4 ? 4 : 3) + (alpha ? 1 : 0);
    if (request.headerOnly)
        return out;
    if (!allocate(out))
        return failure(kCorrupt, "TIFF: out of memory");

    const uint32_t width = l.width, height = l.height;
    const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.samples > 1;
    const size_t sampleBytes = l.bits / 8;
    const size_t pixelBytes = (separate ? 1 : l.samples) * sampleBytes;  // of one stored plane
    // The stored samples the output takes: the colours, then alpha.
    std::vector<uint16_t> used;
    for (int c = 0; c < colours; ++c)
        used.push_back(uint16_t(c));
    if (alpha)
        used.push_back(uint16_t(colours));
    const std::vector<uint16_t> readPlanes = separate ? used : std::vector<uint16_t>{0};

    const bool tiled = TIFFIsTiled(tif);
    uint32_t tileWidth = 0, bandRows = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &bandRows);
        if (tileWidth == 0 || bandRows == 0 || int64_t(tileWidth) * bandRows > kMaxPixels)
            return tiffFailure(kCorrupt, messages, "bad tile size");
    } else {
        uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        bandRows = std::clamp<uint32_t>(rowsPerStrip, 1, height);
    }
    const size_t planeBandBytes = size_t(width) * bandRows * pixelBytes;
    std::vector<uint8_t> band, tile;
    try {
        band.resize(planeBandBytes * readPlanes.size());
        if (tiled) {
            const size_t tileBytes = size_t(TIFFTileSize64(tif));
            if (tileBytes < size_t(tileWidth) * bandRows * pixelBytes)
                return tiffFailure(kCorrupt, messages, "tile size");
            tile.resize(tileBytes);
        }
    } catch (const std::bad_alloc &) {
        return failure(kCorrupt, "TIFF: out of memory");
    }

    ZNDocProgressStage stage(request.progress, kReadingStage, int(height));
    const size_t rowBytes = rowBytesOf(out);
    const size_t outSampleBytes = size_t(out.depth / 8);
    const size_t outPixelBytes = size_t(out.planes) * outSampleBytes;
    const int colourPlanes = colours == 4 ? 4 : 3;
    for (uint32_t y0 = 0; y0 < height; y0 += bandRows) {
        if (stage.advance(int(y0)))
            return failure(kCancelled, "TIFF: cancelled");
        const uint32_t rows = std::min(bandRows, height - y0);
        for (size_t k = 0; k < readPlanes.size(); ++k) {
            uint8_t *dest = band.data() + k * planeBandBytes;
            const uint16_t plane = readPlanes[k];
            if (tiled) {
                for (uint32_t x0 = 0; x0 < width; x0 += tileWidth) {
                    if (TIFFReadTile(tif, tile.data(), x0, y0, 0, plane) < 0)
                        return tiffFailure(kCorrupt, messages, "unreadable tile");
                    const size_t columns = std::min(tileWidth, width - x0);
                    for (uint32_t r = 0; r < rows; ++r)
                        std::memcpy(dest + (size_t(r) * width + x0) * pixelBytes,
                                    tile.data() + size_t(r) * tileWidth * pixelBytes, columns * pixelBytes);
                }
            } else {
                const tmsize_t wanted = tmsize_t(size_t(rows) * width * pixelBytes);
                if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, plane), dest, wanted) < wanted)
                    return tiffFailure(kCorrupt, messages, "unreadable strip");
            }
        }
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t *target = out.data.data() + size_t(y0 + r) * rowBytes;
            for (int o = 0; o < out.planes; ++o) {
                const bool isAlpha = alpha && o == out.planes - 1;
                // Grey fills the three colour planes from its one sample.
                const uint16_t sample = isAlpha ? uint16_t(colours) : colours == 1 ? 0 : uint16_t(o);
                const uint8_t *source;
                if (separate) {
                    const size_t k = size_t(std::find(used.begin(), used.end(), sample) - used.begin());
                    source = band.data() + k * planeBandBytes + size_t(r) * width * pixelBytes;
                } else {
                    source = band.data() + size_t(r) * width * pixelBytes + sample * sampleBytes;
                }
                convertTiffSamples(source, pixelBytes, target + o * outSampleBytes, outPixelBytes, width, type,
                                   out.depth, invert && o < colourPlanes);
            }
        }
    }
    return out;
}

ZNDocPixels decodeTiff(TIFF *tif, TiffMessages &messages, const ZNDocDecodeRequest &request)
{
    TiffLayout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &l.inkSet);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extraCount, &l.extraTypes);
    if (l.width == 0 || l.height == 0)
        return tiffFailure(kCorrupt, messages, "no image size");
    if (tooLarge(l.width, l.height))
        return failure(kNotSupported, "TIFF: image too large");

    ZNDocPixels out;
    uint32_t iccLength = 0;
    const void *icc = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0)
        out.icc = QByteArray(static_cast<const char *>(icc), int(iccLength));
    out.width = out.fullWidth = int(l.width);
    out.height = out.fullHeight = int(l.height);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    out.orientation = request.forcedOrientation ? request.forcedOrientation
                      : orientation >= 1 && orientation <= 8 ? orientation
                                                             : ORIENTATION_TOPLEFT;
    float resolutionX = 0, resolutionY = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resolutionX) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &resolutionY)
        && std::isfinite(resolutionX) && std::isfinite(resolutionY) && resolutionX > 0 && resolutionY > 0) {
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        out.densityUnit = unit == RESUNIT_CENTIMETER ? kZNDocPixelsDensityCentimeter
                          : unit == RESUNIT_NONE     ? kZNDocPixelsDensityNone
                                                     : kZNDocPixelsDensityInch;
        out.densityX = resolutionX;
        out.densityY = resolutionY;
    }

    int colours = 0;
    bool invert = false;
    if (l.photometric == PHOTOMETRIC_RGB && l.samples >= 3) {
        colours = 3;
    } else if ((l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE) && l.samples >= 1) {
        colours = 1;
        invert = l.photometric == PHOTOMETRIC_MINISWHITE;
    } else if (l.photometric == PHOTOMETRIC_SEPARATED && l.inkSet == INKSET_CMYK && l.samples >= 4) {
        colours = 4;
    }
    const bool integer = l.sampleFormat == SAMPLEFORMAT_UINT && (l.bits == 8 || l.bits == 16);
    const bool floating = l.sampleFormat == SAMPLEFORMAT_IEEEFP && l.bits == 32;
    if (colours > 0 && (integer || floating) && l.samples <= kMaxTiffSamples)
        return decodeTiffDirect(tif, messages, l, colours, invert, std::move(out), request);

    char message[1024] = {0};
    if (!TIFFRGBAImageOK(tif, message))
        return failure(kNotSupported, QByteArray("TIFF: ") + message);
    out.depth = 8;
    out.alpha = l.extraCount > 0;
    out.planes = out.alpha ? 4 : 3;
    if (request.headerOnly)
        return out;
    ZNDocProgressStage stage(request.progress, kReadingStage, 1);
    if (stage.advance(0))
        return failure(kCancelled, "TIFF: cancelled");
    std::vector<uint32_t> rgba;
    try {
        rgba.resize(size_t(l.width) * l.height);
    } catch (const std::bad_alloc &) {
        return failure(kCorrupt, "TIFF: out of memory");
    }
    // Asking for the file's own orientation keeps the rows as stored.
    if (!TIFFReadRGBAImageOriented(tif, l.width, l.height, rgba.data(), orientation >= 1 && orientation <= 8 ? orientation : 1, 1))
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

ZNDocPixels decodeTiffMemory(const uint8_t *data, size_t size, const ZNDocDecodeRequest &request)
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
    ZNDocPixels p = decodeTiff(tif, messages, request);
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

struct HeifHandleDeleter {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleDeleter>;

// The smallest of the file's thumbnails that still covers the wanted size,
// or null when the main image must be decoded.
HeifHandle heifThumbnailFor(heif_image_handle *primary, int64_t wantWidth, int64_t wantHeight)
{
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0 || (wantWidth >= heif_image_handle_get_width(primary)
                       && wantHeight >= heif_image_handle_get_height(primary)))
        return nullptr;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    HeifHandle best;
    int64_t bestArea = 0;
    for (heif_item_id id : ids) {
        heif_image_handle *thumb = nullptr;
        if (heif_image_handle_get_thumbnail(primary, id, &thumb).code != heif_error_Ok || !thumb)
            continue;
        HeifHandle handle(thumb);
        const int64_t w = heif_image_handle_get_width(thumb);
        const int64_t h = heif_image_handle_get_height(thumb);
        if (w >= wantWidth && h >= wantHeight && (!best || w * h < bestArea)) {
            best = std::move(handle);
            bestArea = w * h;
        }
    }
    return best;
}

QByteArray heifProfile(heif_image_handle *handle)
{
    QByteArray icc;
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        icc.resize(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)));
        if (icc.isEmpty() || heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
            icc.clear();
    }
    return icc;
}

ZNDocPixels decodeHeif(const uint8_t *data, size_t size, const ZNDocDecodeRequest &request)
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
    std::unique_ptr<heif_context, void (*)(heif_context *)> context(heif_context_alloc(), heif_context_free);
    if (!context)
        return failure(kCorrupt, "HEIF: out of memory");
    if (request.threads > 0)
        heif_context_set_max_decoding_threads(context.get(), request.threads);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    if (error.code != heif_error_Ok)
        return heifFailure(error);
    heif_image_handle *primaryHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primaryHandle);
    if (error.code != heif_error_Ok)
        return heifFailure(error);
    HeifHandle primary(primaryHandle);
    ZNDocPixels out;
    // The sizes are those of the turned picture, which is what comes out.
    out.fullWidth = heif_image_handle_get_width(primaryHandle);
    out.fullHeight = heif_image_handle_get_height(primaryHandle);
    if (tooLarge(out.fullWidth, out.fullHeight))
        return failure(kNotSupported, "HEIF: image too large");
    int64_t wantWidth = 0, wantHeight = 0;
    coverSize(request, 1, out.fullWidth, out.fullHeight, &wantWidth, &wantHeight);
    HeifHandle thumbnail = heifThumbnailFor(primaryHandle, wantWidth, wantHeight);
    heif_image_handle *handle = thumbnail ? thumbnail.get() : primaryHandle;
    out.width = heif_image_handle_get_width(handle);
    out.height = heif_image_handle_get_height(handle);
    if (tooLarge(out.width, out.height))
        return failure(kNotSupported, "HEIF: image too large");
    const int lumaBits = heif_image_handle_get_luma_bits_per_pixel(handle);
    out.depth = lumaBits > 8 && !request.eightBit ? 16 : 8;
    out.alpha = heif_image_handle_has_alpha_channel(handle);
    out.planes = out.alpha ? 4 : 3;
    out.icc = heifProfile(handle);
    if (out.icc.isEmpty() && handle != primaryHandle)
        out.icc = heifProfile(primaryHandle);
    if (request.headerOnly)
        return out;

    ZNDocProgressStage stage(request.progress, kReadingStage, 1);
    if (stage.advance(0))
        return failure(kCancelled, "HEIF: cancelled");
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options *)> options(heif_decoding_options_alloc(),
                                                                                        heif_decoding_options_free);
    if (!options)
        return failure(kCorrupt, "HEIF: out of memory");
    // Strict: a truncated file is an error, not an image with grey tiles.
    options->strict_decoding = 1;
    options->convert_hdr_to_8bit = out.depth == 8 ? 1 : 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const heif_chroma wide = out.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE;
#else
    const heif_chroma wide = out.alpha ? heif_chroma_interleaved_RRGGBBAA_BE : heif_chroma_interleaved_RRGGBB_BE;
#endif
    const heif_chroma chroma = out.depth == 16 ? wide
                                               : (out.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image *decoded = nullptr;
    error = heif_decode_image(handle, &decoded, heif_colorspace_RGB, chroma, options.get());
    if (error.code != heif_error_Ok)
        return heifFailure(error);
    std::unique_ptr<heif_image, void (*)(const heif_image *)> image(decoded, heif_image_release);
    if (stage.advance(1))
        return failure(kCancelled, "HEIF: cancelled");
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!plane || w <= 0 || h <= 0 || tooLarge(w, h))
        return failure(kCorrupt, "HEIF: no image data");
    out.width = w;
    out.height = h;
    if (handle == primaryHandle) {
        out.fullWidth = w;
        out.fullHeight = h;
    }
    if (!allocate(out))
        return failure(kCorrupt, "HEIF: out of memory");
    const size_t rowBytes = rowBytesOf(out);
    if (size_t(std::abs(stride)) < rowBytes)
        return failure(kCorrupt, "HEIF: short rows");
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
// WebP (libwebp); the chunks of the extended format through its demuxer.

// The payload of a chunk of the file; the demuxer also reads what comes
// before the end of a file cut short.
QByteArray webpChunk(const uint8_t *data, size_t size, const char *fourcc)
{
    const WebPData whole = {data, size};
    WebPDemuxState state;
    WebPDemuxer *demux = WebPDemuxPartial(&whole, &state);
    if (!demux)
        return QByteArray();
    QByteArray payload;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
        payload = QByteArray(reinterpret_cast<const char *>(chunk.chunk.bytes), qsizetype(chunk.chunk.size));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return payload;
}

int webpCode(VP8StatusCode status)
{
    return status == VP8_STATUS_UNSUPPORTED_FEATURE ? kNotSupported : kCorrupt;
}

// How much of the file the incremental decoder is given at a time; between
// two pieces the progress is told and asked for a cancel.
constexpr size_t kWebpPiece = size_t(1) << 16;

ZNDocPixels decodeWebp(const uint8_t *data, size_t size, const ZNDocDecodeRequest &request)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return failure(kCorrupt, "WebP: decoder version mismatch");
    VP8StatusCode status = WebPGetFeatures(data, size, &config.input);
    if (status != VP8_STATUS_OK)
        return failure(webpCode(status), "WebP: unreadable header");
    if (config.input.has_animation)
        return failure(kNotSupported, "WebP: animations are not supported");
    if (tooLarge(config.input.width, config.input.height))
        return failure(kNotSupported, "WebP: image too large");
    ZNDocPixels out;
    out.width = out.fullWidth = config.input.width;
    out.height = out.fullHeight = config.input.height;
    out.alpha = config.input.has_alpha;
    out.planes = out.alpha ? 4 : 3;
    out.icc = webpChunk(data, size, "ICCP");
    out.orientation = request.forcedOrientation;
    if (out.orientation == 0) {
        const QByteArray exif = webpChunk(data, size, "EXIF");
        out.orientation = ZNDocExifOrientation(reinterpret_cast<const uint8_t *>(exif.constData()), size_t(exif.size()));
    }
    int64_t wantWidth = 0, wantHeight = 0;
    coverSize(request, out.orientation, out.fullWidth, out.fullHeight, &wantWidth, &wantHeight);
    if (wantWidth != out.fullWidth || wantHeight != out.fullHeight) {
        // The decoder scales while it decodes, which costs less than
        // decoding the full size first.
        config.options.use_scaling = 1;
        config.options.scaled_width = int(wantWidth);
        config.options.scaled_height = int(wantHeight);
        out.width = int(wantWidth);
        out.height = int(wantHeight);
    }
    if (request.headerOnly)
        return out;
    if (!allocate(out))
        return failure(kCorrupt, "WebP: out of memory");
    config.output.colorspace = out.alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.data.data();
    config.output.u.RGBA.stride = int(rowBytesOf(out));
    config.output.u.RGBA.size = out.data.size();
    WebPIDecoder *decoder = WebPIDecode(nullptr, 0, &config);
    if (!decoder)
        return failure(kCorrupt, "WebP: out of memory");
    ZNDocProgressStage stage(request.progress, kReadingStage, out.height);
    status = VP8_STATUS_SUSPENDED;
    bool cancelled = stage.advance(0);
    for (size_t fed = 0; fed < size && status == VP8_STATUS_SUSPENDED && !cancelled;) {
        const size_t piece = std::min(kWebpPiece, size - fed);
        status = WebPIAppend(decoder, data + fed, piece);
        fed += piece;
        int lastRow = 0;
        WebPIDecGetRGB(decoder, &lastRow, nullptr, nullptr, nullptr);
        if (status == VP8_STATUS_SUSPENDED && stage.advance(lastRow)) {
            cancelled = true;
            break;
        }
    }
    WebPIDelete(decoder);
    WebPFreeDecBuffer(&config.output);
    if (cancelled)
        return failure(kCancelled, "WebP: cancelled");
    if (status != VP8_STATUS_OK)
        return failure(status == VP8_STATUS_SUSPENDED ? kCorrupt : webpCode(status),
                       "WebP: decoding failed (" + QByteArray::number(int(status)) + ")");
    return out;
}

ZNDocPixels decode(ZNDocFileKind kind, const uint8_t *data, size_t size, const ZNDocDecodeRequest &request)
{
    if (!data || size == 0)
        return failure(kCorrupt, "no data");
    if (request.progress && ZNProgressGetCancel(request.progress))
        return failure(kCancelled, "cancelled");
    switch (kind) {
    case ZNDocFileKind::Jpeg:
        return decodeJpeg(data, size, request);
    case ZNDocFileKind::Png:
        return decodePng(data, size, request);
    case ZNDocFileKind::Tiff:
        return decodeTiffMemory(data, size, request);
    case ZNDocFileKind::Heif:
        return decodeHeif(data, size, request);
    case ZNDocFileKind::Webp:
        return decodeWebp(data, size, request);
    case ZNDocFileKind::Jp2:
        return ZNImageFormatExport::decodeJp2(data, size, request);
    case ZNDocFileKind::Jxl:
        return ZNImageFormatExport::decodeJxl(data, size, request);
    default:
        return failure(kNotSupported, "not an image this reader decodes");
    }
}

// Only the standard tag: maker notes keep their rotation on other scales.
int rawOrientation(const Exiv2::ExifData &exif)
{
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it == exif.end() || it->count() == 0)
        return 1;
    const long value = it->toLong();
    return value >= 1 && value <= 8 ? int(value) : 1;
}

} // namespace

ZNDocPixels ZNDocDecodePixels(ZNDocFileKind kind, const uint8_t *data, size_t size, const ZNDocDecodeRequest &request)
{
    ZNDocPixels p = decode(kind, data, size, request);
    finishPixels(p, request);
    return p;
}

ZNDocPixels ZNDocDecodeTiffFile(const QString &path, const ZNDocDecodeRequest &request)
{
    if (request.progress && ZNProgressGetCancel(request.progress))
        return failure(kCancelled, "cancelled");
    TiffMessages messages;
    TiffOptions options(&messages);
    TIFF *tif = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options.options);
    if (!tif)
        return tiffFailure(kCorrupt, messages, "cannot open");
    ZNDocPixels p = decodeTiff(tif, messages, request);
    TIFFClose(tif);
    finishPixels(p, request);
    return p;
}

ZNDocPixels ZNDocDecodeRawPreview(const QString &path, const ZNDocDecodeRequest &request)
{
    ZNDocPixels last = failure(kNoUsablePreview, "raw: no embedded preview");
    ZNDocSetUpExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        if (!image.get())
            return failure(kNotSupported, "raw: unknown container");
        image->readMetadata();
        // Cameras store their previews as the sensor lies: the raw's own
        // orientation turns them.
        ZNDocDecodeRequest inner = request;
        if (inner.forcedOrientation == 0)
            inner.forcedOrientation = rawOrientation(image->exifData());
        Exiv2::PreviewManager manager(*image);
        Exiv2::PreviewPropertiesList previews = manager.getPreviewProperties();
        // JPEGs first (a TIFF preview is often the camera's uncompressed
        // thumbnail), then the largest.
        auto jpeg = [](const Exiv2::PreviewProperties &p) { return p.mimeType_ == "image/jpeg"; };
        std::stable_sort(previews.begin(), previews.end(),
                         [&](const Exiv2::PreviewProperties &a, const Exiv2::PreviewProperties &b) {
                             if (jpeg(a) != jpeg(b))
                                 return jpeg(a);
                             const int64_t areaA = int64_t(a.width_) * a.height_;
                             const int64_t areaB = int64_t(b.width_) * b.height_;
                             return areaA != areaB ? areaA > areaB : a.size_ > b.size_;
                         });
        for (const Exiv2::PreviewProperties &properties : previews) {
            if (!jpeg(properties) && properties.mimeType_ != "image/tiff")
                continue;
            const Exiv2::PreviewImage preview = manager.getPreviewImage(properties);
            if (!preview.pData() || preview.size() == 0) {
                last = failure(kCorrupt, "raw: embedded preview outside the file");
                continue;
            }
            ZNDocPixels p = ZNDocDecodePixels(jpeg(properties) ? ZNDocFileKind::Jpeg : ZNDocFileKind::Tiff,
                                              preview.pData(), preview.size(), inner);
            if (p.code == kCancelled)
                return p;
            if (p.code == kOK && std::max(p.fullWidth, p.fullHeight) >= kSmallestRawPreview) {
                p.orientation = inner.forcedOrientation;
                return p;
            }
            if (p.code != kOK)
                last = failure(kCorrupt, "raw preview: " + p.reason);
            else if (last.code != kCorrupt)
                last.reason = "raw: embedded preview too small";
        }
    } catch (const Exiv2::AnyError &e) {
        return failure(e.code() == Exiv2::kerFileContainsUnknownImageType ? kNotSupported : kCorrupt,
                       QByteArray("raw: ") + e.what());
    } catch (const std::exception &e) {
        return failure(kCorrupt, QByteArray("raw: ") + e.what());
    }
    return last;
}
