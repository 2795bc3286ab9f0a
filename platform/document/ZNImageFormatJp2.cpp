// JPEG 2000 files (".jp2", openjpeg): written with the document's profile
// in the colour box, read whole or at a reduced resolution for previews.
//
// Quality 100 writes the reversible (lossless) wavelet; below it the
// irreversible one at a compression ratio of 1 + (100 - quality) x 0.4 of
// the uncompressed samples (5:1 at 90, about 40:1 at 1), the same scale
// the native container's JPEG 2000 pixel entries use.

#include "platform/document/ZNImageFormatExportPrivate.h"

#include "platform/core/ZNProgress.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace ZNImageFormatExport {

namespace {

void opjQuiet(const char *, void *) {}

struct OpjCodecFree {
    void operator()(opj_codec_t *c) const { opj_destroy_codec(c); }
};
struct OpjImageFree {
    void operator()(opj_image_t *i) const { opj_image_destroy(i); }
};
struct OpjStreamFree {
    void operator()(opj_stream_t *s) const { opj_stream_destroy(s); }
};
using Codec = std::unique_ptr<opj_codec_t, OpjCodecFree>;
using Image = std::unique_ptr<opj_image_t, OpjImageFree>;
using Stream = std::unique_ptr<opj_stream_t, OpjStreamFree>;

void quiet(opj_codec_t *codec)
{
    opj_set_info_handler(codec, opjQuiet, nullptr);
    opj_set_warning_handler(codec, opjQuiet, nullptr);
    opj_set_error_handler(codec, opjQuiet, nullptr);
}

// --- Writing into the output file ---------------------------------------------------

// The codestream goes into the file after the boxes that come before it:
// openjpeg's offsets count from its own start.
struct CodestreamOut {
    Output *out;
    off_t base;
};

OPJ_SIZE_T fileWrite(void *buffer, OPJ_SIZE_T bytes, void *user)
{
    auto *cs = static_cast<CodestreamOut *>(user);
    return cs->out->write(buffer, bytes) ? bytes : OPJ_SIZE_T(-1);
}

OPJ_OFF_T fileSkip(OPJ_OFF_T bytes, void *user)
{
    auto *cs = static_cast<CodestreamOut *>(user);
    return fseeko(cs->out->file, off_t(bytes), SEEK_CUR) == 0 ? bytes : -1;
}

OPJ_BOOL fileSeek(OPJ_OFF_T offset, void *user)
{
    auto *cs = static_cast<CodestreamOut *>(user);
    return fseeko(cs->out->file, cs->base + off_t(offset), SEEK_SET) == 0 ? OPJ_TRUE : OPJ_FALSE;
}

void put32(std::string &box, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        box += char((v >> shift) & 0xFF);
}

void put16(std::string &box, uint16_t v)
{
    box += char(v >> 8);
    box += char(v & 0xFF);
}

std::string box(const char *type, const std::string &payload)
{
    std::string out;
    put32(out, uint32_t(8 + payload.size()));
    out.append(type, 4);
    return out + payload;
}

// The boxes of a JP2 file before its codestream: signature, file type and
// the header with the picture's size, its colour (the ICC profile, or sRGB
// by name) and, with alpha, which channel is which. openjpeg's own JP2
// writer cannot embed a profile, so the boxes are ours and openjpeg writes
// the codestream only.
std::string headerBoxes(const Source &source)
{
    static const char signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, char(0x87), 0x0A};
    std::string out(signature, sizeof(signature));
    std::string ftyp("jp2 ", 4);
    put32(ftyp, 0);
    ftyp.append("jp2 ", 4);
    out += box("ftyp", ftyp);
    std::string ihdr;
    put32(ihdr, uint32_t(source.bounds.height));
    put32(ihdr, uint32_t(source.bounds.width));
    put16(ihdr, uint16_t(source.planes()));
    ihdr += char(source.depth - 1);
    ihdr += char(7);  // wavelet compression
    ihdr += char(0);  // colour space known
    ihdr += char(0);  // no intellectual property box
    std::string colr;
    if (!source.icc.isEmpty()) {
        colr += char(2);  // restricted ICC
        colr += char(0);
        colr += char(0);
        colr.append(source.icc.constData(), size_t(source.icc.size()));
    } else {
        colr += char(1);  // enumerated
        colr += char(0);
        colr += char(0);
        put32(colr, 16);  // sRGB
    }
    std::string header = box("ihdr", ihdr) + box("colr", colr);
    if (source.alpha) {
        std::string cdef;
        put16(cdef, 4);
        for (uint16_t c = 0; c < 4; ++c) {
            put16(cdef, c);
            put16(cdef, c < 3 ? 0 : 1);      // colour, or opacity
            put16(cdef, c < 3 ? c + 1 : 0);  // its colour, or the whole picture
        }
        header += box("cdef", cdef);
    }
    return out + box("jp2h", header);
}

// --- Reading from memory -----------------------------------------------------------

struct Input {
    const uint8_t *data;
    size_t size;
    size_t position = 0;
};

OPJ_SIZE_T memoryRead(void *buffer, OPJ_SIZE_T bytes, void *user)
{
    auto *in = static_cast<Input *>(user);
    if (in->position >= in->size)
        return OPJ_SIZE_T(-1);
    const size_t n = std::min(size_t(bytes), in->size - in->position);
    std::memcpy(buffer, in->data + in->position, n);
    in->position += n;
    return n;
}

OPJ_OFF_T memorySkip(OPJ_OFF_T bytes, void *user)
{
    auto *in = static_cast<Input *>(user);
    if (bytes < 0 && size_t(-bytes) > in->position)
        return -1;
    if (bytes > 0 && size_t(bytes) > in->size - in->position)
        return -1;
    in->position = size_t(OPJ_OFF_T(in->position) + bytes);
    return bytes;
}

OPJ_BOOL memorySeek(OPJ_OFF_T offset, void *user)
{
    auto *in = static_cast<Input *>(user);
    if (offset < 0 || size_t(offset) > in->size)
        return OPJ_FALSE;
    in->position = size_t(offset);
    return OPJ_TRUE;
}

// Pixels a codestream of any length may claim, and past that the most
// pixels one byte of codestream can plausibly describe.
constexpr int64_t kPlausibleAnySize = int64_t(1) << 22;
constexpr uint64_t kMostPixelsPerByte = 16384;

float ratioOfQuality(int quality)
{
    return 1.0f + float(100 - std::clamp(quality, 1, 100)) * 0.4f;
}

// The most wavelet levels the picture's shorter side takes (openjpeg
// refuses a level that would leave less than one sample).
int resolutionsFor(int64_t width, int64_t height)
{
    int resolutions = 6;
    while (resolutions > 1 && (std::min(width, height) >> (resolutions - 1)) == 0)
        --resolutions;
    return resolutions;
}

// The ICC profile in the colour box of a JP2 file's header (methods 2 and
// 3); empty for a codestream, a named colour space or damaged boxes.
QByteArray iccOfBoxes(const uint8_t *data, size_t size)
{
    QByteArray icc;
    forEachBox(data, size, [&](const char *type, const uint8_t *payload, size_t length) {
        if (std::memcmp(type, "jp2h", 4) != 0)
            return true;
        forEachBox(payload, length, [&](const char *inner, const uint8_t *colr, size_t colrLength) {
            if (std::memcmp(inner, "colr", 4) != 0 || colrLength < 4 || (colr[0] != 2 && colr[0] != 3))
                return true;
            icc = QByteArray(reinterpret_cast<const char *>(colr + 3), qsizetype(colrLength - 3));
            return false;
        });
        return false;
    });
    return icc;
}

ZNDocPixels failure(int code, const char *reason)
{
    ZNDocPixels p;
    p.code = code;
    p.reason = QByteArray("JPEG 2000: ") + reason;
    return p;
}

} // namespace

int encodeJp2(const Source &source, Output &out)
{
    if (source.cancelled(0))
        return kCancelled;
    const uint32_t width = uint32_t(source.bounds.width), height = uint32_t(source.bounds.height);
    const int planes = source.planes();
    opj_image_cmptparm_t params[4];
    std::memset(params, 0, sizeof(params));
    for (int c = 0; c < planes; ++c) {
        params[c].dx = params[c].dy = 1;
        params[c].w = width;
        params[c].h = height;
        params[c].prec = OPJ_UINT32(source.depth);
        params[c].sgnd = 0;
    }
    Image image(opj_image_create(OPJ_UINT32(planes), params, OPJ_CLRSPC_SRGB));
    if (!image)
        return kCodecFailed;
    image->x0 = image->y0 = 0;
    image->x1 = width;
    image->y1 = height;
    if (source.alpha)
        image->comps[3].alpha = 1;
    // The rows go into the component planes in bands.
    const int32_t band = 64;
    std::vector<uint8_t> rows(source.rowBytes() * size_t(band));
    for (int32_t y = 0; y < int32_t(height); y += band) {
        const int32_t count = std::min<int32_t>(band, int32_t(height) - y);
        if (source.readRows(y, count, rows.data()) != 0)
            return kCodecFailed;
        const size_t pixels = size_t(width) * size_t(count);
        for (int c = 0; c < planes; ++c) {
            OPJ_INT32 *target = image->comps[c].data + size_t(y) * width;
            if (source.depth == 8) {
                const uint8_t *s = rows.data() + c;
                for (size_t i = 0; i < pixels; ++i, s += planes)
                    target[i] = *s;
            } else {
                const uint16_t *s = reinterpret_cast<const uint16_t *>(rows.data()) + c;
                for (size_t i = 0; i < pixels; ++i, s += planes)
                    target[i] = *s;
            }
        }
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    const bool lossless = source.quality >= 100;
    parameters.irreversible = lossless ? 0 : 1;
    parameters.tcp_rates[0] = lossless ? 0.0f : ratioOfQuality(source.quality);
    parameters.tcp_mct = 1;
    parameters.numresolution = resolutionsFor(width, height);
    Codec codec(opj_create_compress(OPJ_CODEC_J2K));
    if (!codec)
        return kCodecFailed;
    quiet(codec.get());
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        return kCodecFailed;
    if (source.threads != 1) {
        const int threads = source.threads > 0 ? source.threads : opj_get_num_cpus();
        opj_codec_set_threads(codec.get(), threads);
    }
    // The boxes, then the codestream box with its length written once the
    // codestream is complete.
    const std::string header = headerBoxes(source);
    if (!out.write(header.data(), header.size()))
        return out.failure(kCodecFailed);
    const off_t codestreamBox = ftello(out.file);
    static const char placeholder[8] = {0, 0, 0, 0, 'j', 'p', '2', 'c'};
    if (codestreamBox < 0 || !out.write(placeholder, sizeof(placeholder)))
        return out.failure(kCodecFailed);
    CodestreamOut target{&out, codestreamBox + off_t(sizeof(placeholder))};
    Stream stream(opj_stream_create(1 << 20, OPJ_FALSE));
    if (!stream)
        return kCodecFailed;
    opj_stream_set_user_data(stream.get(), &target, nullptr);
    opj_stream_set_write_function(stream.get(), fileWrite);
    opj_stream_set_skip_function(stream.get(), fileSkip);
    opj_stream_set_seek_function(stream.get(), fileSeek);
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get())
        || !opj_end_compress(codec.get(), stream.get()))
        return out.failure(kCodecFailed);
    stream.reset();
    if (fseeko(out.file, 0, SEEK_END) != 0)
        return out.failure(kCodecFailed);
    const off_t end = ftello(out.file);
    const int64_t length = int64_t(end) - int64_t(codestreamBox);
    // A box past 4 GiB would need the long form; 0 means "to the end of
    // the file", which the codestream box is.
    std::string size;
    put32(size, length <= int64_t(UINT32_MAX) ? uint32_t(length) : 0u);
    if (fseeko(out.file, codestreamBox, SEEK_SET) != 0 || !out.write(size.data(), 4)
        || fseeko(out.file, 0, SEEK_END) != 0)
        return out.failure(kCodecFailed);
    if (source.cancelled(int32_t(height)))
        return kCancelled;
    return out.error ? out.failure(kCodecFailed) : kOK;
}

ZNDocPixels decodeJp2(const uint8_t *data, size_t size, const ZNDocDecodeRequest &request)
{
    if (!data || size < 12)
        return failure(kCorrupt, "too short");
    // A codestream without the file's boxes starts with its SOC and SIZ
    // markers.
    const bool codestream = data[0] == 0xFF && data[1] == 0x4F;
    Codec codec(opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!codec)
        return failure(kCorrupt, "no decoder");
    quiet(codec.get());
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return failure(kCorrupt, "decoder set-up failed");
    if (request.threads != 1)
        opj_codec_set_threads(codec.get(), request.threads > 0 ? request.threads : opj_get_num_cpus());
    Input input{data, size};
    Stream stream(opj_stream_create(1 << 16, OPJ_TRUE));
    if (!stream)
        return failure(kCorrupt, "no stream");
    opj_stream_set_user_data(stream.get(), &input, nullptr);
    opj_stream_set_user_data_length(stream.get(), size);
    opj_stream_set_read_function(stream.get(), memoryRead);
    opj_stream_set_skip_function(stream.get(), memorySkip);
    opj_stream_set_seek_function(stream.get(), memorySeek);
    opj_image_t *raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw) || !raw)
        return failure(kCorrupt, "unreadable header");
    Image image(raw);

    // Everything the pixels will need is checked on the header, before
    // openjpeg allocates a sample.
    const int64_t fullWidth = int64_t(image->x1) - int64_t(image->x0);
    const int64_t fullHeight = int64_t(image->y1) - int64_t(image->y0);
    if (fullWidth <= 0 || fullHeight <= 0)
        return failure(kCorrupt, "empty picture");
    if (fullWidth * fullHeight > kMaxReadPixels)
        return failure(kTooLarge, "picture too large");
    // Even a black picture costs a few bits per code-block: a large claim
    // in a handful of bytes is a damaged header, refused before openjpeg
    // lays out its code-blocks for the claimed size.
    if (fullWidth * fullHeight > kPlausibleAnySize && uint64_t(fullWidth * fullHeight) / kMostPixelsPerByte > size)
        return failure(kCorrupt, "far too few bytes for the picture's size");
    const int numcomps = int(image->numcomps);
    if (numcomps < 1 || numcomps > 4)
        return failure(kNotSupported, "unsupported number of components");
    int precision = 0;
    for (int c = 0; c < numcomps; ++c) {
        const opj_image_comp_t &comp = image->comps[c];
        if (comp.dx != 1 || comp.dy != 1)
            return failure(kNotSupported, "subsampled components");
        if (comp.prec < 1 || comp.prec > 16)
            return failure(kNotSupported, "unsupported sample precision");
        precision = std::max(precision, int(comp.prec));
    }
    if (image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC
        || image->color_space == OPJ_CLRSPC_CMYK)
        return failure(kNotSupported, "unsupported colour space");
    // Grey with or without alpha, or RGB with or without alpha.
    const bool grey = numcomps <= 2;
    // A second grey plane or a fourth plane is taken as transparency.
    const bool alpha = numcomps == 2 || numcomps == 4;

    ZNDocPixels out;
    out.fullWidth = int(fullWidth);
    out.fullHeight = int(fullHeight);
    out.depth = precision <= 8 ? 8 : 16;
    out.alpha = alpha;
    out.planes = alpha ? 4 : 3;
    if (!codestream)
        out.icc = iccOfBoxes(data, size);

    // Previews decode at the coarsest resolution level that still covers
    // the box: each level halves the sides.
    int reduce = 0;
    if (request.boxWidth > 0 && request.boxHeight > 0) {
        opj_codestream_info_v2_t *info = opj_get_cstr_info(codec.get());
        const int levels = info ? int(info->m_default_tile_info.tccp_info
                                          ? info->m_default_tile_info.tccp_info[0].numresolutions
                                          : 1)
                                : 1;
        if (info)
            opj_destroy_cstr_info(&info);
        const double scale = std::min(double(request.boxWidth) / fullWidth, double(request.boxHeight) / fullHeight);
        const int64_t wantWidth = std::max<int64_t>(1, int64_t(fullWidth * scale));
        const int64_t wantHeight = std::max<int64_t>(1, int64_t(fullHeight * scale));
        auto sideAt = [](int64_t side, int level) { return (side + (int64_t(1) << level) - 1) >> level; };
        while (scale < 1.0 && reduce + 1 < levels && sideAt(fullWidth, reduce + 1) >= wantWidth
               && sideAt(fullHeight, reduce + 1) >= wantHeight)
            ++reduce;
    }
    const int64_t width = (fullWidth + (int64_t(1) << reduce) - 1) >> reduce;
    const int64_t height = (fullHeight + (int64_t(1) << reduce) - 1) >> reduce;
    out.width = int(width);
    out.height = int(height);
    if (request.headerOnly)
        return out;
    if (request.progress && ZNProgressGetCancel(request.progress))
        return failure(kCancelled, "cancelled");
    if (reduce > 0 && !opj_set_decoded_resolution_factor(codec.get(), OPJ_UINT32(reduce)))
        return failure(kCorrupt, "cannot reduce");
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return failure(kCorrupt, "damaged or truncated codestream");
    if (request.progress && ZNProgressGetCancel(request.progress))
        return failure(kCancelled, "cancelled");
    // A palette or channel definitions may have changed the components
    // while decoding: what the header promised is checked again.
    if (int(image->numcomps) != numcomps)
        return failure(kNotSupported, "palette or channel definitions change the components");
    for (int c = 0; c < numcomps; ++c) {
        const opj_image_comp_t &comp = image->comps[c];
        if (!comp.data || int64_t(comp.w) != width || int64_t(comp.h) != height || comp.prec < 1 || comp.prec > 16)
            return failure(kCorrupt, "component of the wrong size");
    }
    try {
        out.data.resize(size_t(width) * size_t(height) * size_t(out.planes) * size_t(out.depth / 8));
    } catch (const std::bad_alloc &) {
        return failure(kCorrupt, "out of memory");
    }
    const size_t count = size_t(width) * size_t(height);
    const int outPlanes = out.planes;
    for (int target = 0; target < outPlanes; ++target) {
        // Grey is spread over the three colours; alpha is the last plane.
        int c = target;
        if (grey)
            c = target < 3 ? 0 : 1;
        const opj_image_comp_t &comp = image->comps[c];
        const int prec = int(comp.prec);
        const int32_t offset = comp.sgnd ? (1 << (prec - 1)) : 0;
        const int32_t maxIn = (1 << prec) - 1;
        const int32_t maxOut = out.depth == 8 ? 255 : 65535;
        const OPJ_INT32 *s = comp.data;
        for (size_t i = 0; i < count; ++i) {
            int32_t v = std::clamp<int32_t>(s[i] + offset, 0, maxIn);
            if (maxIn != maxOut)
                v = int32_t((int64_t(v) * maxOut + maxIn / 2) / maxIn);
            if (out.depth == 8)
                out.data[i * size_t(outPlanes) + size_t(target)] = uint8_t(v);
            else
                reinterpret_cast<uint16_t *>(out.data.data())[i * size_t(outPlanes) + size_t(target)] = uint16_t(v);
        }
    }
    return out;
}

} // namespace ZNImageFormatExport
