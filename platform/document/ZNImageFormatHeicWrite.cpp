// HEIC files (libheif with its HEVC encoder): 8 bits, or 10 bits for a
// 16-bit document when the encoder takes them; the quality as the
// encoder's lossy quality; the document's profile; Exif and XMP as
// metadata items; alpha as an auxiliary image. The picture's orientation
// becomes the container's rotation and mirroring, which readers apply, so
// the Exif block says 1.

#include "platform/document/ZNImageFormatExportPrivate.h"

#include "platform/core/ZNLog.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace ZNImageFormatExport {

namespace {

struct ContextFree {
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct EncoderFree {
    void operator()(heif_encoder *e) const { heif_encoder_release(e); }
};
struct ImageFree {
    void operator()(heif_image *i) const { heif_image_release(i); }
};
struct HandleFree {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct OptionsFree {
    void operator()(heif_encoding_options *o) const { heif_encoding_options_free(o); }
};

heif_error writeToOutput(heif_context *, const void *data, size_t size, void *user)
{
    auto *out = static_cast<Output *>(user);
    if (out->write(data, size))
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    return heif_error{heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "write failed"};
}

// The picture in the encoder's input form: interleaved RGB(A), 8 bits, or
// 10 bits in 16-bit little-endian samples.
std::unique_ptr<heif_image, ImageFree> makeImage(const Source &source, const std::vector<uint8_t> &pixels, int bits)
{
    const int width = source.bounds.width, height = source.bounds.height;
    heif_chroma chroma;
    if (bits == 8)
        chroma = source.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    else
        chroma = source.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE;
    heif_image *raw = nullptr;
    if (heif_image_create(width, height, heif_colorspace_RGB, chroma, &raw).code != heif_error_Ok)
        return nullptr;
    std::unique_ptr<heif_image, ImageFree> image(raw);
    if (heif_image_add_plane(raw, heif_channel_interleaved, width, height, bits).code != heif_error_Ok)
        return nullptr;
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    if (!plane)
        return nullptr;
    const size_t samples = size_t(width) * size_t(source.planes());
    for (int y = 0; y < height; ++y) {
        uint8_t *row = plane + size_t(y) * size_t(stride);
        if (source.depth == 8 && bits == 8) {
            std::memcpy(row, pixels.data() + size_t(y) * samples, samples);
        } else if (bits == 8) {
            const auto *in = reinterpret_cast<const uint16_t *>(pixels.data()) + size_t(y) * samples;
            for (size_t i = 0; i < samples; ++i)
                row[i] = uint8_t((uint32_t(in[i]) * 255u + 32767u) / 65535u);
        } else {
            const auto *in = reinterpret_cast<const uint16_t *>(pixels.data()) + size_t(y) * samples;
            for (size_t i = 0; i < samples; ++i) {
                const uint16_t v = uint16_t((uint32_t(in[i]) * 1023u + 32767u) / 65535u);
                row[2 * i] = uint8_t(v & 0xFF);
                row[2 * i + 1] = uint8_t(v >> 8);
            }
        }
    }
    if (!source.icc.isEmpty()
        && heif_image_set_raw_color_profile(raw, "prof", source.icc.constData(), size_t(source.icc.size())).code
               != heif_error_Ok)
        return nullptr;
    return image;
}

} // namespace

int encodeHeic(const Source &source, Output &out)
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
    if (source.cancelled(0))
        return kCancelled;
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return kCodecFailed;
    heif_encoder *rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok
        || !rawEncoder) {
        ZNLogUTF8("ZNImageFormatSaveDoc: HEIC (1025): the image library has no HEVC encoder\n");
        return kNotSupported;
    }
    std::unique_ptr<heif_encoder, EncoderFree> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(rawEncoder, source.quality);
    if (source.threads > 0) {
        // The x265 encoder's own thread pool; other encoders ignore it.
        const std::string pools = std::to_string(source.threads);
        heif_encoder_set_parameter_string(rawEncoder, "x265:pools", pools.c_str());
    }

    const int height = source.bounds.height;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(source.rowBytes() * size_t(height));
    } catch (const std::bad_alloc &) {
        return kCodecFailed;
    }
    if (source.readRows(0, height, pixels.data()) != 0)
        return kCodecFailed;

    std::unique_ptr<heif_encoding_options, OptionsFree> options(heif_encoding_options_alloc());
    if (!options)
        return kCodecFailed;
    options->save_alpha_channel = source.alpha ? 1 : 0;
    options->image_orientation = heif_orientation(source.orientation);

    // Ten bits where the document has more than eight and the encoder takes
    // them; eight otherwise.
    heif_image_handle *rawHandle = nullptr;
    bool encoded = false;
    for (int bits : {source.depth == 16 ? 10 : 8, 8}) {
        auto image = makeImage(source, pixels, bits);
        if (!image)
            return kCodecFailed;
        if (heif_context_encode_image(context.get(), image.get(), rawEncoder, options.get(), &rawHandle).code
            == heif_error_Ok) {
            encoded = true;
            break;
        }
        if (bits == 8)
            break;
        // A failed try leaves nothing in the context worth keeping.
        context.reset(heif_context_alloc());
        if (!context)
            return kCodecFailed;
    }
    if (!encoded || !rawHandle)
        return kCodecFailed;
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    std::vector<uint8_t>().swap(pixels);
    if (!source.exif.empty()
        && heif_context_add_exif_metadata(context.get(), rawHandle, source.exif.data(), int(source.exif.size())).code
               != heif_error_Ok)
        return kCodecFailed;
    if (!source.xmp.empty()
        && heif_context_add_XMP_metadata(context.get(), rawHandle, source.xmp.data(), int(source.xmp.size())).code
               != heif_error_Ok)
        return kCodecFailed;
    if (source.cancelled(height))
        return kCancelled;
    heif_writer writer;
    writer.writer_api_version = 1;
    writer.write = writeToOutput;
    if (heif_context_write(context.get(), &writer, &out).code != heif_error_Ok)
        return out.failure(kCodecFailed);
    return kOK;
}

} // namespace ZNImageFormatExport
