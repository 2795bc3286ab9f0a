// rawprobe FILE...: prints the IFD tree of each raw file and the decoder
// class that the raw parser chooses for it (or why none fits).
// rawprobe --png OUT.png FILE: decodes FILE and writes its cropped raw
// samples (the mosaic) as a 16-bit grey PNG, or a three-layer image as a
// 16-bit RGB PNG.
// rawprobe --engine [--data DIR] FILE...: runs each file through the
// engine's raw file support with the camera support data of DIR (the
// build's generated data by default) and prints the parse status, the
// camera entry found and the result of the decode.
// rawprobe --source [--data DIR] OUTDIR FILE...: the engine's raw source of
// each file (RawprobeSource.cpp).
//
// rawprobe --lut LOOK IN OUT.png: applies a .cube or .3dl look to an image
// through the engine's lookup table and writes a PNG.
//
// rawprobe --setup [--data DIR] FILE...: the proxy builder's source set-up
// of each file beside its raw source (RawprobeSetup.cpp).
//
// rawprobe --tables [--data DIR] FILE PLOT.png: the develop tables of FILE
// at three temperatures, with a plot of the curves (RawprobeTables.cpp).
//
// rawprobe --demosaic [--data DIR] [--hot] OUTDIR FILE...: each file
// demosaiced to a viewable PNG (RawprobeDemosaic.cpp).

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/LibRawDecoder.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/TiffBasedDecoder.h"
#include "rawengine/decoders/TiffParser.h"
#include "rawengine/decoders/X3fDecoder.h"

#include "RawprobeCommon.h"
#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/decoders/RawDecoder.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QString>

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
        else if (dynamic_cast<const X3fDecoder *>(decoder.get()))
            name = "X3fDecoder";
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
        // Without a camera list some decoders refuse every named camera; the
        // pixels are still worth looking at.
        try {
            decoder->verifySupport(nullptr);
        } catch (const RawDecoderException &e) {
            std::fprintf(stderr, "camera check: %s\n", e.what());
        }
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
    // Three-layer images (X3F) are written as RGB, everything else as grey
    // samples side by side.
    const bool rgb = raw->getCpp() == 3;
    const uint32_t width = uint32_t(raw->dim.x) * (rgb ? 1 : raw->getCpp());
    png_set_IHDR(png, info, width, uint32_t(raw->dim.y), 16, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE,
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

int engineProbe(const char *path)
{
    std::printf("== %s\n", path);
    ZNRawFileSupport support;
    const bool parsed = support.parseFile(QString::fromLocal8Bit(path));
    std::printf("parse: %s, status %d%s\n", parsed ? "ok" : "failed", support.lastError(),
                support.isDNG() ? ", DNG" : "");
    RawDecoder *decoder = support.decoder();
    if (!decoder || !decoder->mRaw.get())
        return parsed ? 0 : 1;
    // The camera as the file names it; the metadata step fills these in.
    bool decoded = false;
    if (parsed)
        decoded = support.decodeFile();
    const ImageMetaData &meta = decoder->mRaw->metadata;
    const QString make = QString::fromStdString(meta.make);
    const QString model = QString::fromStdString(meta.model);
    const bool found = support.fetchCameraInfoAlt(make, model)
                       || support.fetchCameraInfo(make + QLatin1Char(' ') + model);
    std::printf("camera: \"%s\" \"%s\" -> %s\n", meta.make.c_str(), meta.model.c_str(),
                found ? (support.altId().isEmpty() ? "DNG data" : qPrintable(support.altId())) : "no entry");
    if (found && !support.cameraInfo().isEmpty())
        std::printf("  %s\n", QJsonDocument(support.cameraInfo()).toJson(QJsonDocument::Compact).constData());
    if (parsed) {
        std::printf("decode: %s", decoded ? "ok" : "failed");
        if (decoded)
            std::printf(", %d x %d, ISO %d, white %d", decoder->mRaw->dim.x, decoder->mRaw->dim.y, meta.isoSpeed,
                        decoder->mRaw->whitePoint);
        std::printf("\n");
    }
    return parsed && decoded ? 0 : 1;
}

int engineMain(int argc, char **argv)
{
    QString dir;
    const int first = rawprobeDataOption(argc, argv, dir);
    if (!rawprobeLoadCameraData(dir))
        return 2;
    int rc = 0;
    for (int i = first; i < argc; ++i)
        rc |= engineProbe(argv[i]);
    return rc;
}

} // namespace

// RawprobeLook.cpp
int rawprobeApplyLook(const char *lookPath, const char *inPath, const char *outPath);
// RawprobeSource.cpp
int rawprobeSource(int argc, char **argv);
// RawprobeSetup.cpp
int rawprobeSetup(int argc, char **argv);
// RawprobeTables.cpp
int rawprobeTables(int argc, char **argv);
// RawprobeDemosaic.cpp
int rawprobeDemosaic(int argc, char **argv);

int main(int argc, char **argv)
{
    if (argc == 5 && std::string(argv[1]) == "--lut")
        return rawprobeApplyLook(argv[2], argv[3], argv[4]);
    if (argc >= 3 && std::string(argv[1]) == "--engine")
        return engineMain(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--source")
        return rawprobeSource(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--setup")
        return rawprobeSetup(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--tables")
        return rawprobeTables(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--demosaic")
        return rawprobeDemosaic(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--png")
        return writePng(argv[2], argv[3]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rawprobe FILE... | rawprobe --png OUT.png FILE | rawprobe --engine [--data DIR] FILE...\n");
        return 2;
    }
    int rc = 0;
    for (int i = 1; i < argc; ++i)
        rc |= probe(argv[i]);
    return rc;
}
