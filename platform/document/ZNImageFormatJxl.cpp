// JPEG XL files (libjxl, written against the 0.7 interface): 8 or 16
// bits, alpha, the document's profile, Exif and XMP in boxes of the
// container.
//
// Quality maps to the encoder's distance as its own command-line tool maps
// it: 100 is lossless, 90 is distance 1 (visually lossless), each point
// below adds 0.09 down to quality 30, and the distance rises faster below
// that. The picture's orientation goes into the codestream, where readers
// take it from; the Exif block carries the same value.

#include "platform/document/ZNImageFormatExportPrivate.h"

#include "platform/core/ZNProgress.h"

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace ZNImageFormatExport {

namespace {

struct EncoderFree {
    void operator()(JxlEncoder *e) const { JxlEncoderDestroy(e); }
};
struct DecoderFree {
    void operator()(JxlDecoder *d) const { JxlDecoderDestroy(d); }
};
struct RunnerFree {
    void operator()(void *r) const { JxlThreadParallelRunnerDestroy(r); }
};
using Runner = std::unique_ptr<void, RunnerFree>;

Runner makeRunner(int threads)
{
    const size_t workers = threads > 0 ? size_t(threads) : JxlThreadParallelRunnerDefaultNumWorkerThreads();
    return Runner(JxlThreadParallelRunnerCreate(nullptr, workers));
}

float distanceOfQuality(int quality)
{
    if (quality >= 30)
        return 0.1f + float(100 - quality) * 0.09f;
    return 6.24f + float(std::pow(2.5, (30.0 - quality) / 5.0)) / 6.25f;
}

// The highest level of the codestream (5) holds at most 2^18 pixels a side
// and 2^28 in all; larger pictures need level 10.
bool needsLevel10(int64_t width, int64_t height)
{
    return width > (int64_t(1) << 18) || height > (int64_t(1) << 18) || width * height > (int64_t(1) << 28);
}

ZNDocPixels failure(int code, const char *reason)
{
    ZNDocPixels p;
    p.code = code;
    p.reason = QByteArray("JPEG XL: ") + reason;
    return p;
}

uint32_t bigEndian32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

QByteArray profileOf(JxlDecoder *dec, JxlColorProfileTarget target)
{
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(dec, nullptr, target, &size) != JXL_DEC_SUCCESS || size == 0
        || size > (size_t(1) << 26))
        return QByteArray();
    QByteArray icc(qsizetype(size), '\0');
    if (JxlDecoderGetColorAsICCProfile(dec, nullptr, target, reinterpret_cast<uint8_t *>(icc.data()), size)
        != JXL_DEC_SUCCESS)
        return QByteArray();
    return icc;
}

} // namespace

int encodeJxl(const Source &source, Output &out)
{
    if (source.cancelled(0))
        return kCancelled;
    const uint32_t width = uint32_t(source.bounds.width), height = uint32_t(source.bounds.height);
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(source.rowBytes() * height);
    } catch (const std::bad_alloc &) {
        return kCodecFailed;
    }
    if (source.readRows(0, int32_t(height), pixels.data()) != 0)
        return kCodecFailed;

    std::unique_ptr<JxlEncoder, EncoderFree> encoder(JxlEncoderCreate(nullptr));
    Runner runner = makeRunner(source.threads);
    if (!encoder || !runner)
        return kCodecFailed;
    JxlEncoder *enc = encoder.get();
    if (JxlEncoderSetParallelRunner(enc, JxlThreadParallelRunner, runner.get()) != JXL_ENC_SUCCESS)
        return kCodecFailed;
    const bool boxes = !source.exif.empty() || !source.xmp.empty();
    if (boxes && (JxlEncoderUseContainer(enc, JXL_TRUE) != JXL_ENC_SUCCESS || JxlEncoderUseBoxes(enc) != JXL_ENC_SUCCESS))
        return kCodecFailed;
    if (needsLevel10(width, height) && JxlEncoderSetCodestreamLevel(enc, 10) != JXL_ENC_SUCCESS)
        return kTooLarge;

    const bool lossless = source.quality >= 100;
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = width;
    info.ysize = height;
    info.bits_per_sample = uint32_t(source.depth);
    info.num_color_channels = 3;
    info.num_extra_channels = source.alpha ? 1 : 0;
    info.alpha_bits = source.alpha ? uint32_t(source.depth) : 0;
    // sRGB (or no profile) is named in the codestream and lossy pictures
    // are coded in the codec's perceptual space. Another profile is
    // embedded and the picture coded in that space: the 0.7 decoder gives
    // perceptually coded pictures of such a profile back only in linear
    // sRGB, which loses what lies outside sRGB.
    // A lossless file keeps the profile's own bytes.
    const bool embedProfile = !source.icc.isEmpty() && (lossless || !source.srgb);
    info.uses_original_profile = lossless || embedProfile ? JXL_TRUE : JXL_FALSE;
    info.orientation = JxlOrientation(source.orientation);
    if (JxlEncoderSetBasicInfo(enc, &info) != JXL_ENC_SUCCESS)
        return kCodecFailed;
    if (source.alpha) {
        JxlExtraChannelInfo alpha;
        JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &alpha);
        alpha.bits_per_sample = uint32_t(source.depth);
        if (JxlEncoderSetExtraChannelInfo(enc, 0, &alpha) != JXL_ENC_SUCCESS)
            return kCodecFailed;
    }
    bool colourSet = false;
    if (embedProfile)
        colourSet = JxlEncoderSetICCProfile(enc, reinterpret_cast<const uint8_t *>(source.icc.constData()),
                                            size_t(source.icc.size()))
                    == JXL_ENC_SUCCESS;
    if (!colourSet) {
        // Without a usable profile the pixels are taken as sRGB.
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        if (JxlEncoderSetColorEncoding(enc, &srgb) != JXL_ENC_SUCCESS)
            return kCodecFailed;
    }
    // The metadata boxes go before the codestream, where readers meet them
    // first.
    if (!source.exif.empty()) {
        std::string box(4, '\0');  // no bytes between the offset word and the TIFF header
        box += source.exif;
        if (JxlEncoderAddBox(enc, "Exif", reinterpret_cast<const uint8_t *>(box.data()), box.size(), JXL_FALSE)
            != JXL_ENC_SUCCESS)
            return kCodecFailed;
    }
    if (!source.xmp.empty()
        && JxlEncoderAddBox(enc, "xml ", reinterpret_cast<const uint8_t *>(source.xmp.data()), source.xmp.size(),
                            JXL_FALSE)
               != JXL_ENC_SUCCESS)
        return kCodecFailed;
    if (boxes)
        JxlEncoderCloseBoxes(enc);

    JxlEncoderFrameSettings *settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
    if (!settings)
        return kCodecFailed;
    if (lossless) {
        if (JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS)
            return kCodecFailed;
    } else if (JxlEncoderSetFrameDistance(settings, distanceOfQuality(source.quality)) != JXL_ENC_SUCCESS) {
        return kCodecFailed;
    }
    const JxlPixelFormat format{uint32_t(source.planes()), source.depth == 8 ? JXL_TYPE_UINT8 : JXL_TYPE_UINT16,
                                JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()) != JXL_ENC_SUCCESS)
        return kCodecFailed;
    JxlEncoderCloseInput(enc);
    std::vector<uint8_t>().swap(pixels);

    std::vector<uint8_t> chunk(size_t(1) << 20);
    for (;;) {
        uint8_t *next = chunk.data();
        size_t available = chunk.size();
        const JxlEncoderStatus status = JxlEncoderProcessOutput(enc, &next, &available);
        if (!out.write(chunk.data(), size_t(next - chunk.data())))
            return out.failure(kCodecFailed);
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            return kCodecFailed;
    }
    if (source.cancelled(int32_t(height)))
        return kCancelled;
    return kOK;
}

ZNDocPixels decodeJxl(const uint8_t *data, size_t size, const ZNDocDecodeRequest &request)
{
    if (!data || size < 2)
        return failure(kCorrupt, "too short");
    const JxlSignature signature = JxlSignatureCheck(data, size);
    if (signature != JXL_SIG_CODESTREAM && signature != JXL_SIG_CONTAINER)
        return failure(kCorrupt, "no JPEG XL signature");
    std::unique_ptr<JxlDecoder, DecoderFree> decoder(JxlDecoderCreate(nullptr));
    Runner runner = makeRunner(request.threads);
    if (!decoder || !runner)
        return failure(kCorrupt, "no decoder");
    JxlDecoder *dec = decoder.get();
    if (JxlDecoderSetParallelRunner(dec, JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS)
        return failure(kCorrupt, "no decoder");
    const int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | (request.headerOnly ? 0 : JXL_DEC_FULL_IMAGE);
    if (JxlDecoderSubscribeEvents(dec, events) != JXL_DEC_SUCCESS)
        return failure(kCorrupt, "no decoder");
    // The pixels stay as stored; the orientation is reported, as for the
    // other formats.
    JxlDecoderSetKeepOrientation(dec, JXL_TRUE);
    if (JxlDecoderSetInput(dec, data, size) != JXL_DEC_SUCCESS)
        return failure(kCorrupt, "no input");
    JxlDecoderCloseInput(dec);

    ZNDocPixels out;
    JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
        if (status == JXL_DEC_ERROR)
            return failure(kCorrupt, "damaged file");
        if (status == JXL_DEC_NEED_MORE_INPUT)
            return failure(kCorrupt, "truncated file");
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(dec, &info) != JXL_DEC_SUCCESS)
                return failure(kCorrupt, "unreadable header");
            if (info.xsize == 0 || info.ysize == 0)
                return failure(kCorrupt, "empty picture");
            if (int64_t(info.xsize) * int64_t(info.ysize) > kMaxReadPixels)
                return failure(kTooLarge, "picture too large");
            if (info.num_color_channels != 1 && info.num_color_channels != 3)
                return failure(kNotSupported, "unsupported colour channels");
            out.width = out.fullWidth = int(info.xsize);
            out.height = out.fullHeight = int(info.ysize);
            out.alpha = info.alpha_bits > 0;
            out.planes = out.alpha ? 4 : 3;
            out.depth = info.bits_per_sample <= 8 && info.exponent_bits_per_sample == 0 ? 8 : 16;
            out.orientation = int(info.orientation) >= 1 && int(info.orientation) <= 8 ? int(info.orientation) : 1;
            format.num_channels = uint32_t(out.planes);
            format.data_type = out.depth == 8 ? JXL_TYPE_UINT8 : JXL_TYPE_UINT16;
        } else if (status == JXL_DEC_COLOR_ENCODING) {
            // A lossy file is decoded into a space of the decoder's choice
            // (linear sRGB for a profile it cannot name): the pixels then
            // come with that space's profile, in 16 bits, as linear values
            // need them.
            out.icc = profileOf(dec, JXL_COLOR_PROFILE_TARGET_DATA);
            if (out.icc != profileOf(dec, JXL_COLOR_PROFILE_TARGET_ORIGINAL)) {
                out.depth = 16;
                format.data_type = JXL_TYPE_UINT16;
            }
            if (request.headerOnly)
                return out;
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            if (request.progress && ZNProgressGetCancel(request.progress))
                return failure(kCancelled, "cancelled");
            size_t needed = 0;
            if (JxlDecoderImageOutBufferSize(dec, &format, &needed) != JXL_DEC_SUCCESS)
                return failure(kCorrupt, "no output size");
            const size_t expected = size_t(out.width) * size_t(out.height) * size_t(out.planes) * size_t(out.depth / 8);
            if (needed != expected)
                return failure(kCorrupt, "unexpected output size");
            try {
                out.data.resize(expected);
            } catch (const std::bad_alloc &) {
                return failure(kCorrupt, "out of memory");
            }
            if (JxlDecoderSetImageOutBuffer(dec, &format, out.data.data(), out.data.size()) != JXL_DEC_SUCCESS)
                return failure(kCorrupt, "output buffer refused");
        } else if (status == JXL_DEC_FULL_IMAGE) {
            // One frame is the picture; animations show their first.
            break;
        } else if (status == JXL_DEC_SUCCESS) {
            if (out.data.empty())
                return failure(kCorrupt, "no picture");
            break;
        }
    }
    if (out.data.empty())
        return failure(kCorrupt, "no picture");
    if (request.progress && ZNProgressGetCancel(request.progress))
        return failure(kCancelled, "cancelled");
    return out;
}

void forEachBox(const uint8_t *data, size_t size,
                const std::function<bool(const char *type, const uint8_t *payload, size_t length)> &visit)
{
    // A 32-bit size (1: a 64-bit size follows the type; 0: to the end), a
    // four-character type, the payload.
    size_t position = 0;
    while (data && size - position >= 8) {
        const uint8_t *box = data + position;
        uint64_t length = bigEndian32(box);
        size_t header = 8;
        if (length == 1) {
            if (size - position < 16)
                return;
            length = uint64_t(bigEndian32(box + 8)) << 32 | bigEndian32(box + 12);
            header = 16;
        } else if (length == 0) {
            length = size - position;
        }
        if (length < header || length > size - position)
            return;
        if (!visit(reinterpret_cast<const char *>(box + 4), box + header, size_t(length - header)))
            return;
        position += size_t(length);
    }
}

bool jxlMetadataBoxes(const uint8_t *data, size_t size, std::string *exif, std::string *xmp)
{
    if (!data || JxlSignatureCheck(data, size) != JXL_SIG_CONTAINER)
        return false;
    forEachBox(data, size, [&](const char *type, const uint8_t *payload, size_t length) {
        const std::string bytes(reinterpret_cast<const char *>(payload), length);
        if (exif && exif->empty() && std::memcmp(type, "Exif", 4) == 0)
            *exif = bytes;
        else if (xmp && xmp->empty() && std::memcmp(type, "xml ", 4) == 0)
            *xmp = bytes;
        return true;
    });
    return true;
}

ZNDocFileKind detectKind(const QByteArray &head)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(head.constData());
    const size_t size = size_t(head.size());
    static const uint8_t jp2[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if ((size >= 12 && std::memcmp(bytes, jp2, 12) == 0)
        || (size >= 4 && bytes[0] == 0xFF && bytes[1] == 0x4F && bytes[2] == 0xFF && bytes[3] == 0x51))
        return ZNDocFileKind::Jp2;
    if (size >= 2) {
        const JxlSignature signature = JxlSignatureCheck(bytes, size);
        if (signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER)
            return ZNDocFileKind::Jxl;
    }
    return ZNDocFileKind::Unknown;
}

} // namespace ZNImageFormatExport
