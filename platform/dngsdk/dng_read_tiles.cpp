#include "platform/dngsdk/dng_read_tiles.h"

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/LJpegDecompressor.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawImage.h"

#include <jxl/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

using namespace RawSpeed;

namespace {

// Where one tile lands: the full tile (x0, y0, tw, th) and the part of it
// inside the image (cw x ch).
struct TilePlace {
    uint32_t x0, y0, tw, th, cw, ch;
};

// Copies a decoded tile (tw x th pixels of cpp samples) into the image.
void placeTile(RawImageData &image, const TilePlace &t, const uint16_t *tile, size_t tilePitch)
{
    const uint32_t cpp = image.getCpp();
    for (uint32_t y = 0; y < t.ch; ++y)
        std::memcpy(image.getData(t.x0, t.y0 + y), tile + size_t(y) * tilePitch, size_t(t.cw) * cpp * 2);
}

void decodeLosslessTile(const uint8_t *data, uint32_t size, RawImageData &image, const TilePlace &t,
                        std::vector<uint16_t> &scratch)
{
    const uint32_t cpp = image.getCpp();
    LJpegDecompressor dec(data, size);
    dec.readHeader();
    const uint32_t rowSamples = t.tw * cpp;
    if (t.cw == t.tw && t.ch == t.th) {
        // A tile wholly inside the image is decoded in place.
        auto *out = reinterpret_cast<uint16_t *>(image.getData(t.x0, t.y0));
        dec.decode(out, image.pitch / 2, rowSamples, t.th);
        return;
    }
    scratch.assign(size_t(rowSamples) * t.th, 0);
    dec.decode(scratch.data(), rowSamples, rowSamples, t.th);
    placeTile(image, t, scratch.data(), rowSamples);
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

void decodeLossyTile(const uint8_t *data, uint32_t size, RawImageData &image, const TilePlace &t,
                     std::vector<uint16_t> &scratch)
{
    const uint32_t cpp = image.getCpp();
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilence;
    err.message[0] = 0;
    std::vector<uint8_t> row;
    // Everything that lives across the jump is declared above it.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        throwDecoderError("DNG reader: lossy JPEG tile: %s", err.message);
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = cpp == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const uint32_t w = cinfo.output_width, h = cinfo.output_height;
    const bool full = w == t.tw && h == t.th;
    const bool clipped = w == t.cw && h == t.ch;
    if ((!full && !clipped) || uint32_t(cinfo.output_components) != cpp) {
        jpeg_destroy_decompress(&cinfo);
        throwDecoderError("DNG reader: lossy JPEG tile of %ux%u with %d components does not fit a %ux%u tile",
                          w, h, cinfo.output_components, t.tw, t.th);
    }
    row.resize(size_t(w) * cpp);
    while (cinfo.output_scanline < h) {
        const uint32_t y = cinfo.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (y >= t.ch)
            continue;
        auto *out = reinterpret_cast<uint16_t *>(image.getData(t.x0, t.y0 + y));
        for (size_t i = 0; i < size_t(t.cw) * cpp; ++i)
            out[i] = row[i];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    (void)scratch;
}

struct JxlDecoderFree {
    void operator()(JxlDecoder *d) const { JxlDecoderDestroy(d); }
};

void decodeJxlTile(const uint8_t *data, uint32_t size, RawImageData &image, const TilePlace &t, uint32_t bits,
                   std::vector<uint16_t> &scratch)
{
    const uint32_t cpp = image.getCpp();
    std::unique_ptr<JxlDecoder, JxlDecoderFree> dec(JxlDecoderCreate(nullptr));
    if (!dec)
        throwDecoderError("DNG reader: JPEG XL decoder could not be made");
    if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS)
        throwDecoderError("DNG reader: JPEG XL decoder refused its events");
    JxlDecoderSetInput(dec.get(), data, size);
    JxlDecoderCloseInput(dec.get());
    const JxlPixelFormat format{cpp, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info{};
    bool haveInfo = false, done = false;
    uint32_t w = 0, h = 0, codedBits = 16;
    while (!done) {
        switch (JxlDecoderProcessInput(dec.get())) {
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS)
                throwDecoderError("DNG reader: JPEG XL tile header unreadable");
            w = info.xsize;
            h = info.ysize;
            codedBits = info.bits_per_sample;
            const bool full = w == t.tw && h == t.th;
            const bool clipped = w == t.cw && h == t.ch;
            if ((!full && !clipped) || info.num_color_channels != cpp || info.exponent_bits_per_sample != 0 ||
                codedBits < 1 || codedBits > 16)
                throwDecoderError("DNG reader: JPEG XL tile of %ux%u, %u channels, %u bits does not fit a %ux%u "
                                  "tile of %u samples",
                                  w, h, info.num_color_channels, codedBits, t.tw, t.th, cpp);
            haveInfo = true;
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            if (!haveInfo)
                throwDecoderError("DNG reader: JPEG XL tile without header");
            size_t bytes = 0;
            if (JxlDecoderImageOutBufferSize(dec.get(), &format, &bytes) != JXL_DEC_SUCCESS ||
                bytes != size_t(w) * h * cpp * 2)
                throwDecoderError("DNG reader: JPEG XL tile buffer size does not match");
            scratch.assign(size_t(w) * h * cpp, 0);
            if (JxlDecoderSetImageOutBuffer(dec.get(), &format, scratch.data(), bytes) != JXL_DEC_SUCCESS)
                throwDecoderError("DNG reader: JPEG XL tile buffer refused");
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            done = true;
            break;
        case JXL_DEC_SUCCESS:
            if (scratch.empty())
                throwDecoderError("DNG reader: JPEG XL tile has no image");
            done = true;
            break;
        case JXL_DEC_NEED_MORE_INPUT:
            throwIOError("DNG reader: JPEG XL tile truncated");
        default:
            throwDecoderError("DNG reader: JPEG XL tile could not be decoded");
        }
    }
    // 16-bit output spans the full range; bring it back to the stored
    // code values.
    (void)bits;
    const uint32_t target = codedBits >= 16 ? 65535u : (1u << codedBits) - 1u;
    if (target != 65535)
        for (uint16_t &v : scratch)
            v = uint16_t((uint32_t(v) * target + 32767) / 65535);
    const size_t pitch = size_t(w) * cpp;
    const TilePlace part{t.x0, t.y0, w, h, std::min(t.cw, w), std::min(t.ch, h)};
    placeTile(image, part, scratch.data(), pitch);
}

} // namespace

void readTiles(const FileMap &file, const dng_ifd &ifd, RawImageData &image)
{
    if (image.dim.x != int(ifd.fImageWidth) || image.dim.y != int(ifd.fImageLength) ||
        image.getCpp() != ifd.fSamplesPerPixel || image.getDataType() != TYPE_USHORT16)
        throwDecoderError("DNG reader: stage 1 image does not match the directory");
    const uint32_t across = ifd.TilesAcross(), down = ifd.TilesDown();
    if (uint64_t(across) * down != ifd.fTileOffsets.size() || ifd.fTileOffsets.size() != ifd.fTileByteCounts.size())
        throwDecoderError("DNG reader: tile count does not match the image");
    std::vector<uint16_t> scratch;
    for (uint32_t ty = 0; ty < down; ++ty) {
        for (uint32_t tx = 0; tx < across; ++tx) {
            const size_t i = size_t(ty) * across + tx;
            const uint64_t offset = ifd.fTileOffsets[i], count = ifd.fTileByteCounts[i];
            if (offset > 0xFFFFFFFFu || count == 0 || count > 0xFFFFFFFFu || !file.isValid(uint32_t(offset), uint32_t(count)) ||
                offset + count > file.getSize())
                throwIOError("DNG reader: tile %zu lies outside the file", i);
            const uint8_t *data = file.getData(uint32_t(offset), uint32_t(count));
            TilePlace t;
            t.x0 = tx * ifd.fTileWidth;
            t.y0 = ty * ifd.fTileLength;
            t.tw = ifd.fTileWidth;
            t.th = ifd.fTileLength;
            t.cw = std::min(t.tw, ifd.fImageWidth - t.x0);
            t.ch = std::min(t.th, ifd.fImageLength - t.y0);
            switch (ifd.fCompression) {
            case 7:
                decodeLosslessTile(data, uint32_t(count), image, t, scratch);
                break;
            case 34892:
                decodeLossyTile(data, uint32_t(count), image, t, scratch);
                break;
            case 52546:
                decodeJxlTile(data, uint32_t(count), image, t, ifd.fBitsPerSample, scratch);
                break;
            default:
                throwDecoderError("DNG reader: compression %u not read here", ifd.fCompression);
            }
        }
    }
}
