// The decoders behind both readers: TIFF layouts at full depth, the
// resolution files carry, WebP's colour profile, progress and cancel, and
// the raw configuration handed to the raw provider.

#include "platform/document/ZNDocImageReader.h"
#include "platform/document/ZNImageFormat.h"
#include "platform/document/ZNImageFormatRead.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/tests/DocTestFiles.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QColor>
#include <QtGui/QColorSpace>
#include <QtGui/QColorTransform>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <exiv2/exiv2.hpp>

namespace {

struct ReadDoc {
    ZNDocRef doc = nullptr;
    int code = -1;
    explicit ReadDoc(const QString &path, ZNProgressRef progress = nullptr)
    {
        code = ZNImageFormatCreateDocFromFile(path, progress, nullptr, &doc);
    }
    ~ReadDoc() { ZNDocRelease(doc); }
};

QByteArray iccOf(ZNColorProfileRef profile)
{
    CFDataRef data = profile ? ZNColorProfileCopyICCData(profile) : nullptr;
    const QByteArray bytes = ZNCFDataToByteArray(data);
    if (data)
        CFRelease(data);
    return bytes;
}

// ---------------------------------------------------------------------------
// TIFF layouts

constexpr int kTiffWidth = 40, kTiffHeight = 30;

// The stored samples: every plane, row and column different, so that a
// mixed-up plane, tile or row shows.
uint16_t intSample(int x, int y, int s, int bits)
{
    const uint32_t v = uint32_t(x * 1009 + y * 3001 + s * 20011);
    return bits == 8 ? uint16_t((x * 5 + y * 3 + s * 60) & 0xFF) : uint16_t(v & 0xFFFF);
}

// Floats from below black to above white, and one NaN.
float floatSample(int x, int y, int s)
{
    if (x == 1 && y == 0 && s == 0)
        return std::numeric_limits<float>::quiet_NaN();
    return float(x + y * kTiffWidth + s * 17) / float(kTiffWidth * kTiffHeight) * 1.5f - 0.25f;
}

struct TiffCase {
    const char *name;
    int bits;        // 8, 16 or 32 (float)
    bool tiled;
    bool separate;
    int samples;     // 1 grey, 3 RGB, 4 RGB with alpha
    uint16_t photometric;
    uint16_t compression;
};

bool writeTiffCase(const QString &path, const TiffCase &c)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const int bytes = c.bits / 8;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kTiffWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kTiffHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(c.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(c.samples));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    if (c.samples == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    auto sampleBytes = [&](int x, int y, int s, uint8_t *to) {
        if (c.bits == 32) {
            const float f = floatSample(x, y, s);
            std::memcpy(to, &f, 4);
        } else if (c.bits == 16) {
            const uint16_t v = intSample(x, y, s, 16);
            std::memcpy(to, &v, 2);
        } else {
            *to = uint8_t(intSample(x, y, s, 8));
        }
    };
    const int planes = c.separate ? c.samples : 1;
    const int perPixel = c.separate ? 1 : c.samples;
    bool ok = true;
    if (c.tiled) {
        constexpr int kTile = 16;  // tiles overhang the right and bottom edges
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(kTile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(kTile));
        std::vector<uint8_t> tile(size_t(kTile) * kTile * perPixel * bytes);
        for (int p = 0; p < planes && ok; ++p)
            for (int ty = 0; ty < kTiffHeight && ok; ty += kTile)
                for (int tx = 0; tx < kTiffWidth && ok; tx += kTile) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = 0; y < kTile; ++y)
                        for (int x = 0; x < kTile; ++x)
                            for (int k = 0; k < perPixel; ++k)
                                if (tx + x < kTiffWidth && ty + y < kTiffHeight)
                                    sampleBytes(tx + x, ty + y, c.separate ? p : k,
                                                tile.data() + ((size_t(y) * kTile + x) * perPixel + k) * bytes);
                    ok = TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(p)) >= 0;
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(7));  // the last strip is short
        std::vector<uint8_t> row(size_t(kTiffWidth) * perPixel * bytes);
        for (int p = 0; p < planes && ok; ++p)
            for (int y = 0; y < kTiffHeight && ok; ++y) {
                for (int x = 0; x < kTiffWidth; ++x)
                    for (int k = 0; k < perPixel; ++k)
                        sampleBytes(x, y, c.separate ? p : k, row.data() + (size_t(x) * perPixel + k) * bytes);
                ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(p)) >= 0;
            }
    }
    TIFFClose(tif);
    return ok;
}

// What the reader should give for a stored sample, at the depth it reads.
int expectedSample(const TiffCase &c, int x, int y, int s, bool colour)
{
    if (c.bits == 32) {
        const float f = floatSample(x, y, s);
        double v = std::isnan(f) ? 0.0 : std::clamp(double(f), 0.0, 1.0);
        if (colour && c.photometric == PHOTOMETRIC_MINISWHITE)
            v = 1.0 - v;
        return int(v * 65535.0 + 0.5);
    }
    const int max = c.bits == 16 ? 65535 : 255;
    const int v = intSample(x, y, s, c.bits);
    return colour && c.photometric == PHOTOMETRIC_MINISWHITE ? max - v : v;
}

TEST(ZNImageFormatDecode, TiffLayoutsReadAtFullDepth)
{
    const TiffCase cases[] = {
        {"16-bit RGB in tiles", 16, true, false, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW},
        {"16-bit RGBA in separate planes", 16, false, true, 4, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE},
        {"8-bit RGB in tiles of separate planes", 8, true, true, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE},
        {"float RGB in strips", 32, false, false, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE},
        {"float grey in tiles", 32, true, false, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE},
        {"16-bit grey, white as 0", 16, false, false, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE},
    };
    QTemporaryDir dir;
    for (const TiffCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("layout.tif"));
        ASSERT_TRUE(writeTiffCase(path, c));
        ReadDoc read(path);
        ASSERT_EQ(read.code, 0);
        const int depth = c.bits == 8 ? 8 : 16;
        const bool alpha = c.samples == 4;
        const int planes = alpha ? 4 : 3;
        EXPECT_EQ(ZNDocGetDepth(read.doc), depth);
        EXPECT_EQ(ZNDocGetImagePlanes(read.doc), planes);
        ZNImageRef image = ZNDocGetCompositeOrFirstLayerImage(read.doc);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(ZNImageGetWidth(image), kTiffWidth);
        ASSERT_EQ(ZNImageGetHeight(image), kTiffHeight);
        const int bytes = depth / 8;
        std::vector<uint8_t> pixels(size_t(kTiffWidth) * kTiffHeight * planes * bytes);
        ASSERT_EQ(ZNImageRead(image, ZNImageGetBounds(image), 0, -1, pixels.data(), 0), 0);
        int wrong = 0;
        for (int y = 0; y < kTiffHeight; ++y)
            for (int x = 0; x < kTiffWidth; ++x)
                for (int p = 0; p < planes; ++p) {
                    const bool isAlpha = alpha && p == planes - 1;
                    const int stored = isAlpha ? 3 : c.samples == 1 ? 0 : p;
                    const size_t at = (size_t(y) * kTiffWidth + x) * planes + p;
                    int got = 0;
                    if (bytes == 2) {
                        uint16_t v;
                        std::memcpy(&v, pixels.data() + at * 2, 2);
                        got = v;
                    } else {
                        got = pixels[at];
                    }
                    if (got != expectedSample(c, x, y, stored, !isAlpha) && wrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << " plane " << p << ": " << got << " want "
                                      << expectedSample(c, x, y, stored, !isAlpha);
                }
        EXPECT_EQ(wrong, 0);

        // Cut short, or with its compressed data damaged: 1003, no picture.
        const QByteArray whole = readBytes(path);
        ASSERT_TRUE(writeBytes(path, whole.left(whole.size() * 6 / 10)));
        ReadDoc cut(path);
        EXPECT_EQ(cut.code, 1003);
        EXPECT_EQ(cut.doc, nullptr);
        if (c.compression != COMPRESSION_NONE) {
            QByteArray damaged = whole;
            const quint32 directory = qFromLittleEndian<quint32>(damaged.constData() + 4);
            ASSERT_EQ(damaged.left(2), QByteArray("II"));
            damaged.replace(8 + int(directory - 8) / 3, 48, QByteArray(48, '\xFF'));
            ASSERT_TRUE(writeBytes(path, damaged));
            ReadDoc bad(path);
            EXPECT_EQ(bad.code, 1003);
        }
    }
}

// The display reader narrows the same layouts to 8 bits: a float TIFF
// shows (white stays white, black black).
TEST(ZNImageFormatDecode, FloatTiffShowsOnScreen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("float.tif"));
    const TiffCase c{"float", 32, true, true, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE};
    ASSERT_TRUE(writeTiffCase(path, c));
    QImage image;
    ASSERT_EQ(ZNDocReadImage(path, QSize(), image), 0);
    ASSERT_EQ(image.size(), QSize(kTiffWidth, kTiffHeight));
    EXPECT_EQ(qRed(image.pixel(0, 0)), 0) << "below black clamps to black";
    EXPECT_EQ(qBlue(image.pixel(kTiffWidth - 1, kTiffHeight - 1)), 255) << "above white clamps to white";
}

// ---------------------------------------------------------------------------
// Resolution on read

// A JPEG with JFIF density unit (0 aspect only, 1 inch, 2 cm) and values.
QByteArray jpegWithDensity(int unit, int x, int y)
{
    return flatJpeg(16, 8, 3, {100, 100, 100}, 0, QByteArray(), [&](jpeg_compress_struct &info) {
        info.write_JFIF_header = TRUE;
        info.density_unit = UINT8(unit);
        info.X_density = UINT16(x);
        info.Y_density = UINT16(y);
    });
}

// An 8-bit grey or RGB PNG whose samples all hold value; setup adds its
// chunks before the header is written.
bool writeFlatPng(const QString &path, int width, int height, int colorType, uint8_t value,
                  const std::function<void(png_structp, png_infop)> &setup)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    setup(png, info);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * (colorType == PNG_COLOR_TYPE_RGB ? 3 : 1), value);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

bool writePngWithPhys(const QString &path, png_uint_32 perMetreX, png_uint_32 perMetreY)
{
    return writeFlatPng(path, 8, 4, PNG_COLOR_TYPE_RGB, 50, [&](png_structp png, png_infop info) {
        png_set_pHYs(png, info, perMetreX, perMetreY, PNG_RESOLUTION_METER);
    });
}

bool writeTiffWithResolution(const QString &path, uint16_t unit, float x, float y)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(8));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(4));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, x);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, y);
    std::vector<uint8_t> row(8 * 3, 70);
    for (uint32_t r = 0; r < 4; ++r)
        TIFFWriteScanline(tif, row.data(), r, 0);
    TIFFClose(tif);
    return true;
}

void addExifResolution(const QString &path, int unit, int x, int y)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    exif["Exif.Image.XResolution"] = Exiv2::URational(x, 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(y, 1);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(unit);
    image->writeMetadata();
}

TEST(ZNImageFormatDecode, ResolutionComesFromTheFilesOwnFieldsThenExif)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QString path;
        int unit;
        double x, y;
    } cases[] = {
        {"JFIF per centimetre", dir.filePath("jfif_cm.jpg"), kZNDocDensityUnitCentimeter, 50, 60},
        {"JFIF wins over EXIF", dir.filePath("jfif_exif.jpg"), kZNDocDensityUnitInch, 300, 300},
        {"EXIF when JFIF has no unit", dir.filePath("aspect_exif.jpg"), kZNDocDensityUnitInch, 240, 240},
        {"JFIF without unit nor EXIF", dir.filePath("aspect.jpg"), kZNDocDensityUnitInch, 72, 72},
        {"pHYs of 300 ppi", dir.filePath("phys.png"), kZNDocDensityUnitInch, 300, 300},
        {"pHYs of no whole ppi", dir.filePath("odd.png"), kZNDocDensityUnitInch, 5000 * 0.0254, 4000 * 0.0254},
        {"TIFF per centimetre", dir.filePath("cm.tif"), kZNDocDensityUnitCentimeter, 118.5, 40},
        {"TIFF without unit", dir.filePath("none.tif"), kZNDocDensityUnitNone, 2, 1},
    };
    ASSERT_TRUE(writeBytes(cases[0].path, jpegWithDensity(2, 50, 60)));
    ASSERT_TRUE(writeBytes(cases[1].path, jpegWithDensity(1, 300, 300)));
    addExifResolution(cases[1].path, 2, 96, 96);
    ASSERT_TRUE(writeBytes(cases[2].path, jpegWithDensity(0, 1, 1)));
    addExifResolution(cases[2].path, 2, 240, 240);
    ASSERT_TRUE(writeBytes(cases[3].path, jpegWithDensity(0, 1, 1)));
    ASSERT_TRUE(writePngWithPhys(cases[4].path, 11811, 11811));
    ASSERT_TRUE(writePngWithPhys(cases[5].path, 5000, 4000));
    ASSERT_TRUE(writeTiffWithResolution(cases[6].path, RESUNIT_CENTIMETER, 118.5f, 40.0f));
    ASSERT_TRUE(writeTiffWithResolution(cases[7].path, RESUNIT_NONE, 2.0f, 1.0f));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReadDoc read(c.path);
        ASSERT_EQ(read.code, 0);
        EXPECT_EQ(ZNDocGetDensityUnit(read.doc), c.unit);
        EXPECT_NEAR(ZNDocGetDensityX(read.doc), c.x, 1e-3);
        EXPECT_NEAR(ZNDocGetDensityY(read.doc), c.y, 1e-3);
    }
}

// ---------------------------------------------------------------------------
// WebP colour profile

QByteArray webpWithProfile(const QImage &picture, const QByteArray &icc)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    uint8_t *encoded = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba.constBits(), rgba.width(), rgba.height(),
                                               int(rgba.bytesPerLine()), &encoded);
    WebPMux *mux = WebPMuxNew();
    const WebPData image = {encoded, size};
    const WebPData profile = {reinterpret_cast<const uint8_t *>(icc.constData()), size_t(icc.size())};
    WebPMuxSetImage(mux, &image, 1);
    if (!icc.isEmpty())
        WebPMuxSetChunk(mux, "ICCP", &profile, 1);
    WebPData assembled;
    WebPDataInit(&assembled);
    QByteArray bytes;
    if (WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK)
        bytes = QByteArray(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    WebPFree(encoded);
    return bytes;
}

TEST(ZNImageFormatDecode, WebpProfileReachesTheDocumentAndTheScreen)
{
    QTemporaryDir dir;
    const QColor stored(40, 160, 60);
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(stored);
    const QByteArray icc = QColorSpace(QColorSpace::ProPhotoRgb).iccProfile();
    ASSERT_FALSE(icc.isEmpty());
    const QString path = dir.filePath(QStringLiteral("wide.webp"));
    ASSERT_TRUE(writeBytes(path, webpWithProfile(picture, icc)));

    ReadDoc read(path);
    ASSERT_EQ(read.code, 0);
    EXPECT_EQ(iccOf(ZNDocGetColorProfile(read.doc)), icc) << "the document carries the file's profile";

    // On screen the pixels are taken from the profile into sRGB.
    const QColor expected = QColorSpace(QColorSpace::ProPhotoRgb)
                                .transformationToColorSpace(QColorSpace::SRgb)
                                .map(stored);
    QImage shown;
    ASSERT_EQ(ZNDocReadImage(path, QSize(), shown), 0);
    const QColor got = shown.pixelColor(5, 5);
    EXPECT_NEAR(got.red(), expected.red(), 3);
    EXPECT_NEAR(got.green(), expected.green(), 3);
    EXPECT_NEAR(got.blue(), expected.blue(), 3);

    // Without the chunk: no profile.
    ASSERT_TRUE(writeBytes(path, webpWithProfile(picture, QByteArray())));
    ReadDoc plain(path);
    ASSERT_EQ(plain.code, 0);
    EXPECT_EQ(ZNDocGetColorProfile(plain.doc), nullptr);
}

// ---------------------------------------------------------------------------
// PNG gamma on screen

bool writeGreyPng(const QString &path, uint8_t value, double gamma)
{
    return writeFlatPng(path, 8, 8, PNG_COLOR_TYPE_GRAY, value, [&](png_structp png, png_infop info) {
        if (gamma > 0)
            png_set_gAMA(png, info, gamma);
    });
}

// A PNG's gAMA tells how its samples are encoded: on screen a linear file
// (gamma 1.0) shows brighter mid-tones, one of the screen's own gamma as it
// is; the document keeps the samples as stored.
TEST(ZNImageFormatDecode, PngGammaAppliesOnScreenOnly)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        double gamma;
        int shown;
    } cases[] = {
        {"linear", 1.0, 186},     // 255 * (128/255)^(1/2.2)
        {"screen gamma", 1 / 2.2, 128},
        {"no gAMA", 0, 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("grey.png"));
        ASSERT_TRUE(writeGreyPng(path, 128, c.gamma));
        QImage shown;
        ASSERT_EQ(ZNDocReadImage(path, QSize(), shown), 0);
        EXPECT_NEAR(qGreen(shown.pixel(3, 3)), c.shown, 1);
        ReadDoc read(path);
        ASSERT_EQ(read.code, 0);
        uint8_t pixel[3] = {};
        ZNImageRead(ZNDocGetCompositeOrFirstLayerImage(read.doc), ZNRect{0, 0, 1, 1}, 0, -1, pixel, 0);
        EXPECT_EQ(pixel[1], 128);
    }
}

// ---------------------------------------------------------------------------
// CMYK on screen

// Inks (0 none) of one colour, as a JPEG with the APP14 marker stores them
// (inverted) and as a 16-bit TIFF does (as they are).
const int kInks[4] = {10, 200, 30, 40};

QByteArray cmykJpeg()
{
    return flatJpeg(16, 16, 4, std::vector<uint8_t>(std::begin(kInks), std::end(kInks)), 98);
}

bool writeCmykTiff(const QString &path)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(16));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(16));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    std::vector<uint16_t> row(16 * 4);
    for (int x = 0; x < 16; ++x)
        for (int c = 0; c < 4; ++c)
            row[size_t(x) * 4 + c] = uint16_t(kInks[c] * 257);
    for (uint32_t y = 0; y < 16; ++y)
        TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFClose(tif);
    return true;
}

// The screen shows inks as the paper they leave (the plain complement,
// without a profile), whichever way the file stores them.
TEST(ZNImageFormatDecode, CmykShowsAsTheColourItsInksLeave)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("cmyk.jpg"));
    const QString tiff = dir.filePath(QStringLiteral("cmyk.tif"));
    ASSERT_TRUE(writeBytes(jpeg, cmykJpeg()));
    ASSERT_TRUE(writeCmykTiff(tiff));
    const double paper = (255.0 - kInks[3]) / 255.0;
    for (const QString &path : {jpeg, tiff}) {
        SCOPED_TRACE(path.toStdString());
        QImage shown;
        ASSERT_EQ(ZNDocReadImage(path, QSize(8, 8), shown), 0);
        const QRgb pixel = shown.pixel(4, 4);
        EXPECT_NEAR(qRed(pixel), (255 - kInks[0]) * paper, 3);
        EXPECT_NEAR(qGreen(pixel), (255 - kInks[1]) * paper, 3);
        EXPECT_NEAR(qBlue(pixel), (255 - kInks[2]) * paper, 3);
    }
}

// ---------------------------------------------------------------------------
// Progress and cancel

struct ProgressLog {
    QStringList stages;       // names of the stages begun
    int updates = 0;
    int cancelAtUpdate = -1;  // cancels on that update
};

int logProgress(ZNProgressRef progress, ZNProgressCmdType command, void *refCon)
{
    auto *log = static_cast<ProgressLog *>(refCon);
    if (command == kZNProgressCmdBeginStage)
        log->stages << ZNProgressGetStageName(progress);
    // Only the reader's own updates count (not the caller's stage put back).
    if (command == kZNProgressCmdUpdateStage && ZNProgressGetStageName(progress) == QLatin1String("Reading")
        && ++log->updates == log->cancelAtUpdate)
        ZNProgressSetCancel(progress, true);
    return 0;
}

bool writeJpegPhoto(const QString &path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x & 255, y & 255, (x + y) & 255));
    return picture.save(path, "JPEG", 90);
}

TEST(ZNImageFormatDecode, ReadsReportAStageAndStopWhenCancelled)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(writeJpegPhoto(jpeg, 300, 400));
    const TiffCase tiled{"tiled", 16, true, false, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE};
    const QString tiff = dir.filePath(QStringLiteral("tiled.tif"));
    ASSERT_TRUE(writeTiffCase(tiff, tiled));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(picture.save(png, "PNG"));
    const QString webp = dir.filePath(QStringLiteral("photo.webp"));
    ASSERT_TRUE(writeBytes(webp, webpWithProfile(picture, QByteArray())));

    for (const QString &path : {jpeg, tiff, png, webp}) {
        SCOPED_TRACE(path.toStdString());
        // The caller's own stage is back once the read is done.
        ZNProgressRef progress = ZNProgressCreate();
        ProgressLog log;
        ZNProgressDoProgressBeginStage(progress, 3, QStringLiteral("Opening photos"), 10);
        ZNProgressDoProgressUpdateStage(progress, 4);
        ZNProgressAddCB(progress, logProgress, &log);
        {
            ReadDoc read(path, progress);
            ASSERT_EQ(read.code, 0);
        }
        ASSERT_FALSE(log.stages.isEmpty());
        EXPECT_EQ(log.stages.first(), QStringLiteral("Reading"));
        EXPECT_GE(log.updates, 1);
        EXPECT_EQ(ZNProgressGetStage(progress), 3);
        EXPECT_EQ(ZNProgressGetStageName(progress), QStringLiteral("Opening photos"));
        EXPECT_EQ(ZNProgressGetStageCount(progress), 10);
        EXPECT_EQ(ZNProgressGetStageValue(progress), 4);

        // Cancelled while the pixels come: 1007 and no document.
        ProgressLog cancelling;
        cancelling.cancelAtUpdate = 1;
        ZNProgressRemoveCB(progress, logProgress, &log);
        ZNProgressAddCB(progress, logProgress, &cancelling);
        {
            ReadDoc read(path, progress);
            EXPECT_EQ(read.code, 1007);
            EXPECT_EQ(read.doc, nullptr);
        }
        ZNProgressRemoveCB(progress, logProgress, &cancelling);
        ZNProgressRelease(progress);
    }
}

// ---------------------------------------------------------------------------
// Raw configuration for the provider

QString rawVersion()
{
    CFStringRef version = ZNImageFormatCreateZNRawVersion();
    const QString text = ZNCFStringToQString(version);
    if (version)
        CFRelease(version);
    return text;
}

CFURLRef urlFor(const char *path)
{
    CFStringRef string = CFStringCreateWithCString(nullptr, path, kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, string, kCFURLPOSIXPathStyle, false);
    CFRelease(string);
    return url;
}

TEST(ZNImageFormatDecode, RawConfigurationReachesTheProvider)
{
    CFURLRef list = urlFor("/config/cameras.xml");
    CFURLRef specs = urlFor("/config/specs.xml");
    CFURLRef iso = urlFor("/config/iso.xml");
    ASSERT_EQ(ZNImageFormatSetRawConfigFiles(list, specs, iso), 0);
    ZNImageFormatDisableMatchReference(true);

    std::vector<ZNImageFormatRawConfig> told;
    ZNImageFormatRawProvider provider;
    provider.version = [] { return QStringLiteral("9.1"); };
    provider.configure = [&told](const ZNImageFormatRawConfig &config) { told.push_back(config); };
    ZNImageFormatSetRawProvider(&provider);
    // Values set before the provider came are handed over on install.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.back().cameraList, QStringLiteral("/config/cameras.xml"));
    EXPECT_EQ(told.back().cameraSpecs, QStringLiteral("/config/specs.xml"));
    EXPECT_EQ(told.back().isoSpecs, QStringLiteral("/config/iso.xml"));
    EXPECT_TRUE(told.back().matchReferenceDisabled);

    // Each later call tells it again.
    QVariantMap size;
    size.insert(QStringLiteral("x"), 5472);
    size.insert(QStringLiteral("y"), 3648);
    QVariantMap table;
    table.insert(QStringLiteral("Canon EOS 6D"), size);
    table.insert(QStringLiteral("Broken"), QStringLiteral("not a size"));
    CFDictionaryRef cfTable = static_cast<CFDictionaryRef>(ZNCFCreateFromVariant(table));
    ASSERT_EQ(ZNImageFormatSetDefaultCropSizeTable(cfTable), 0);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told.back().defaultCropSizes.value(QStringLiteral("Canon EOS 6D")), QSize(5472, 3648));
    EXPECT_FALSE(told.back().defaultCropSizes.contains(QStringLiteral("Broken")));
    ZNImageFormatDisableMatchReference(false);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_FALSE(told.back().matchReferenceDisabled);
    EXPECT_EQ(ZNImageFormatGetRawConfig().cameraList, QStringLiteral("/config/cameras.xml"));

    // The raw version names the provider's.
    EXPECT_EQ(rawVersion(), QStringLiteral("ZNRaw 9.1"));
    ZNImageFormatSetRawProvider(nullptr);
    EXPECT_TRUE(rawVersion().startsWith("ZNRaw "));
    ZNImageFormatDisableMatchReference(true);
    EXPECT_EQ(told.size(), 3u) << "a removed provider is told nothing";

    ZNImageShutdown();
    ZNImageFormatDisableMatchReference(false);
    CFRelease(cfTable);
    CFRelease(list);
    CFRelease(specs);
    CFRelease(iso);
}

} // namespace
