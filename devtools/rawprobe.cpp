// rawprobe FILE...: prints the IFD tree of each raw file and the decoder
// class that the raw parser chooses for it (or why none fits).
// rawprobe --png OUT.png FILE: decodes FILE and writes its cropped raw
// samples (the mosaic) as a 16-bit grey PNG.

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/LibRawDecoder.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/TiffBasedDecoder.h"
#include "rawengine/decoders/TiffParser.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace RawSpeed;

namespace {

std::string preview(const TiffEntry &e)
{
    try {
        switch (e.type) {
        case TIFF_ASCII: {
            std::string s = e.getString();
            if (s.size() > 40)
                s = s.substr(0, 40) + "...";
            return "\"" + s + "\"";
        }
        case TIFF_SHORT: case TIFF_LONG: case TIFF_SSHORT: case TIFF_SLONG: case TIFF_OFFSET:
        case TIFF_RATIONAL: case TIFF_SRATIONAL: case TIFF_FLOAT: case TIFF_DOUBLE: {
            std::string s;
            for (uint32_t i = 0; i < e.count && i < 4; ++i) {
                char buf[32];
                if (e.type == TIFF_SHORT || e.type == TIFF_LONG || e.type == TIFF_OFFSET)
                    std::snprintf(buf, sizeof buf, "%u", e.getInt(i));
                else
                    std::snprintf(buf, sizeof buf, "%g", double(e.getFloat(i)));
                s += (i ? " " : "") + std::string(buf);
            }
            return e.count > 4 ? s + " ..." : s;
        }
        default:
            return std::to_string(e.getByteSize()) + " bytes";
        }
    } catch (const std::exception &ex) {
        return std::string("<") + ex.what() + ">";
    }
}

void printIfd(const TiffIFD &ifd, int indent)
{
    std::printf("%*sIFD @%u depth %u, %s, %zu entries%s\n", indent, "", ifd.getOffset(), ifd.getDepth(),
                ifd.isLittleEndian() ? "II" : "MM", ifd.mEntry.size(), ifd.wasCutShort() ? " (cut short)" : "");
    for (const auto &[tag, e] : ifd.mEntry)
        std::printf("%*s  0x%04x type %u count %u: %s\n", indent, "", tag, e->type, e->count, preview(*e).c_str());
    for (const auto &sub : ifd.mSubIFD)
        printIfd(*sub, indent + 4);
}

int probe(const char *path)
{
    std::printf("== %s\n", path);
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::printf("cannot read\n");
        return 1;
    }
    if (bytes.empty() || bytes.size() > 0xFFFFFFF0u) {
        std::printf("empty or too large\n");
        return 1;
    }
    FileMap file(uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), file.writableData());

    if (TiffParser::isTiffHeader(file.getData(0, 1), file.getSize() >= 4 ? 4 : 0)) {
        try {
            TiffParser parser(&file);
            parser.parse();
            for (const auto &ifd : parser.RootIFD()->mSubIFD)
                printIfd(*ifd, 0);
        } catch (const std::exception &e) {
            std::printf("TIFF parse: %s\n", e.what());
        }
    }
    try {
        RawParser parser(&file);
        std::unique_ptr<RawDecoder> decoder = parser.makeDecoder();
        const char *name = "?";
        if (const auto *tiff = dynamic_cast<const TiffBasedDecoder *>(decoder.get()))
            name = tiff->decoderName();
        else if (const auto *libraw = dynamic_cast<const LibRawDecoder *>(decoder.get()))
            name = libraw->decoderName();
        std::printf("decoder: %s (version %d)\n", name, decoder->decoderVersion);
    } catch (const RawDecoderException &e) {
        std::printf("no decoder: %s\n", e.what());
    }
    return 0;
}

int writePng(const char *out, const char *path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty() || bytes.size() > 0xFFFFFFF0u) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    FileMap file(uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), file.writableData());
    RawImage raw;
    try {
        RawParser parser(&file);
        std::unique_ptr<RawDecoder> decoder = parser.makeDecoder();
        decoder->verifySupport(nullptr);
        raw = decoder->decodeImage();
        decoder->decodeMetadata(nullptr);
    } catch (const RawDecoderException &e) {
        std::fprintf(stderr, "decode failed: %s\n", e.what());
        return 1;
    }
    if (raw->getDataType() != TYPE_USHORT16) {
        std::fprintf(stderr, "only 16-bit images are written\n");
        return 1;
    }
    std::printf("%d x %d, %u component(s), crop offset (%d, %d), CFA %s, black %d, white %d\n", raw->dim.x,
                raw->dim.y, raw->getCpp(), raw->getCropOffset().x, raw->getCropOffset().y,
                raw->cfa.asString().c_str(), raw->blackLevelSeparate[0], raw->whitePoint);
    for (const std::string &e : raw->getErrors())
        std::printf("image error: %s\n", e.c_str());
    FILE *f = std::fopen(out, "wb");
    if (!f)
        return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 1;
    }
    png_init_io(png, f);
    const uint32_t width = uint32_t(raw->dim.x) * raw->getCpp();
    png_set_IHDR(png, info, width, uint32_t(raw->dim.y), 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_swap(png); // samples are in host (little-endian) order
    for (int y = 0; y < raw->dim.y; ++y)
        png_write_row(png, raw->getData(0, uint32_t(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--png")
        return writePng(argv[2], argv[3]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rawprobe FILE... | rawprobe --png OUT.png FILE\n");
        return 2;
    }
    int rc = 0;
    for (int i = 1; i < argc; ++i)
        rc |= probe(argv[i]);
    return rc;
}
