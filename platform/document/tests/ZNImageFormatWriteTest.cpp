#include "platform/document/ZNImageFormatWrite.h"

#include "platform/document/ZNImageFormatRead.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNProgress.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDocURLPath.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/mount.h>

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace {

// A smooth picture (so that JPEG keeps it closely) whose planes all differ;
// the transparency plane, when there is one, fades along the rows.
uint32_t sampleAt(int x, int y, int plane, int width, int height, int maxValue)
{
    switch (plane) {
    case 0: return uint32_t(maxValue * x / std::max(1, width - 1));
    case 1: return uint32_t(maxValue * y / std::max(1, height - 1));
    case 2: return uint32_t(maxValue * (x + y) / std::max(1, width + height - 2));
    default: return uint32_t(maxValue - maxValue * y / std::max(1, 2 * (height - 1)));
    }
}

ZNImageRef makeImage(int width, int height, int depth, bool alpha)
{
    const int planes = alpha ? 4 : 3;
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(ZNRect{0, 0, width, height}, depth, planes, kZNImageModelRGB, alpha ? 1 : 0, 0, &image);
    const int maxValue = depth == 16 ? 65535 : 255;
    std::vector<uint16_t> wide(size_t(width) * planes);
    std::vector<uint8_t> narrow(size_t(width) * planes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < planes; ++p) {
                const uint32_t v = sampleAt(x, y, p, width, height, maxValue);
                wide[size_t(x) * planes + p] = uint16_t(v);
                narrow[size_t(x) * planes + p] = uint8_t(v);
            }
        const void *row = depth == 16 ? static_cast<const void *>(wide.data()) : narrow.data();
        ZNImageWrite(image, ZNRect{0, y, width, 1}, 0, -1, row, 0);
    }
    return image;
}

// What a document is written with in the round trips.
constexpr double kDensity = 240.0;
constexpr int kOrientation = kZNMetaDataOrientationRotate90CW;
const char kRawXmp[] =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
    "photoshop:City=\"Lyon\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// A document of the image: as its composite, or (layerOnly) as its only
// layer without a composite.
ZNDocRef makeDoc(ZNImageRef image, ZNColorProfileRef profile, bool layerOnly,
                 int densityUnit = kZNDocDensityUnitInch)
{
    const ZNRect bounds = ZNImageGetBounds(image);
    ZNDocRef doc = ZNDocCreateWithParams(bounds, kZNImageModelRGB, ZNImageGetDepth(image), ZNImageGetNumPlanes(image),
                                         densityUnit, kDensity, kDensity);
    if (layerOnly) {
        ZNLayerRef layer = ZNLayerCreateWithParams(nullptr, kZNImageModelRGB, ZNImageGetDepth(image), bounds,
                                                   ZNImageGetTransparency(image) ? 1 : 0, 0);
        ZNLayerSetImage(layer, image);
        ZNDocAddLayer(doc, layer, -1, 0);
        ZNLayerRelease(layer);
    } else {
        ZNDocSetCompositeImage(doc, image);
    }
    if (profile)
        ZNDocSetColorProfile(doc, profile);
    ZNMetaDataRef meta = ZNMetaDataCreate();
    ZNMetaDataSetOrientation(meta, ZNMetaDataOrientation(kOrientation));
    ZNMetaDataSetRating(meta, 3);
    CFDataRef xmp = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(kRawXmp), CFIndex(sizeof(kRawXmp) - 1));
    ZNMetaDataSetRawXMP(meta, xmp, kZNMetaDataRawXMPForFile);
    CFRelease(xmp);
    ZNDocSetMetaData(doc, meta);
    ZNMetaDataRelease(meta);
    return doc;
}

// A file read back with the codecs: samples as stored (8 or 16 bits),
// the embedded profile and the resolution in pixels per inch.
struct Decoded {
    int width = 0, height = 0, depth = 0, planes = 0;
    std::vector<uint16_t> samples;
    QByteArray icc;
    double ppi = 0;
    int tiffCompression = 0;
};

bool readJpeg(const QString &path, Decoded &out)
{
    FILE *file = fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&info, TRUE);
    JOCTET *icc = nullptr;
    unsigned iccLength = 0;
    if (jpeg_read_icc_profile(&info, &icc, &iccLength)) {
        out.icc = QByteArray(reinterpret_cast<const char *>(icc), int(iccLength));
        free(icc);
    }
    if (info.density_unit == 1)
        out.ppi = info.X_density;
    else if (info.density_unit == 2)
        out.ppi = info.X_density * 2.54;
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.planes = info.output_components;
    out.depth = 8;
    std::vector<uint8_t> row(size_t(out.width) * out.planes);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        out.samples.insert(out.samples.end(), row.begin(), row.end());
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    fclose(file);
    return true;
}

bool readPng(const QString &path, Decoded &out)
{
    FILE *file = fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    out.depth = png_get_bit_depth(png, info);
    out.planes = png_get_channels(png, info);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength))
        out.icc = QByteArray(reinterpret_cast<const char *>(profile), int(profileLength));
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER)
        out.ppi = resX * 0.0254;
    if (out.depth == 16)
        png_set_swap(png);
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    for (int y = 0; y < out.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int i = 0; i < out.width * out.planes; ++i)
            out.samples.push_back(out.depth == 16 ? reinterpret_cast<const uint16_t *>(row.data())[i] : row[size_t(i)]);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return true;
}

bool readTiff(const QString &path, Decoded &out)
{
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return false;
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, planes = 0, compression = 0, unit = RESUNIT_INCH;
    float resolution = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &planes);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution))
        out.ppi = unit == RESUNIT_CENTIMETER ? resolution * 2.54 : resolution;
    uint32_t iccLength = 0;
    void *icc = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccLength, &icc))
        out.icc = QByteArray(static_cast<const char *>(icc), int(iccLength));
    out.width = int(width);
    out.height = int(height);
    out.depth = bits;
    out.planes = planes;
    out.tiffCompression = compression;
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tiff)));
    for (uint32_t y = 0; y < height; ++y) {
        TIFFReadScanline(tiff, row.data(), y, 0);
        for (int i = 0; i < out.width * out.planes; ++i)
            out.samples.push_back(bits == 16 ? reinterpret_cast<const uint16_t *>(row.data())[i] : row[size_t(i)]);
    }
    TIFFClose(tiff);
    return true;
}

QByteArray fileHead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
}

// ---------------------------------------------------------------------------
// Round trips: the file written holds the document's pixels, profile,
// resolution and metadata, in the format asked for whatever the name says.

struct RoundTrip {
    const char *name;
    int type;
    int depth;            // of the document
    bool alpha;           // of the document
    bool profile;         // the document carries Adobe RGB
    bool layerOnly;       // pixels in a layer, no composite
    int compress;         // TIFF compression asked for
    const char *fileName; // what the caller names the file
    int writtenDepth;
    int writtenPlanes;
    int tiffCompression;  // expected in the file (TIFF only)
    int densityUnit = kZNDocDensityUnitInch;  // of the document
};

void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.name; }

class ZNImageFormatWriteRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(ZNImageFormatWriteRoundTrip, FileHoldsTheDocument)
{
    const RoundTrip &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(c.fileName));
    constexpr int kWidth = 37, kHeight = 23;

    ZNImageRef image = makeImage(kWidth, kHeight, c.depth, c.alpha);
    ZNColorProfileRef profile = c.profile ? ZNColorProfileCreateStandard(kZNColorProfileStandardAdobeRGB) : nullptr;
    ZNDocRef doc = makeDoc(image, profile, c.layerOnly, c.densityUnit);
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetJpegQuality(options, 95);
    ZNImageFormatOptionsSetCompressType(options, c.compress);
    CFURLRef url = ZNDocCreateURLForPath(path);

    ASSERT_EQ(ZNImageFormatSaveDoc(url, c.type, options, doc, nullptr), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(c.fileName)})
        << "only the target is left in the folder";
    {
        // The written file is an ordinary file of the user, as any other
        // file made in that folder.
        QFile plain(dir.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        EXPECT_EQ(QFileInfo(path).permissions(), QFileInfo(plain.fileName()).permissions());
        plain.remove();
    }

    Decoded file;
    const QByteArray head = fileHead(path);
    switch (c.type) {
    case kZNImageFormatTypeJPEG:
        ASSERT_TRUE(head.startsWith("\xFF\xD8")) << "not a JPEG";
        ASSERT_TRUE(readJpeg(path, file));
        break;
    case kZNImageFormatTypePNG:
        ASSERT_TRUE(head.startsWith("\x89PNG")) << "not a PNG";
        ASSERT_TRUE(readPng(path, file));
        break;
    default:
        ASSERT_TRUE(head.startsWith("II*") || head.startsWith("MM")) << "not a TIFF";
        ASSERT_TRUE(readTiff(path, file));
        EXPECT_EQ(file.tiffCompression, c.tiffCompression);
        break;
    }

    EXPECT_EQ(file.width, kWidth);
    EXPECT_EQ(file.height, kHeight);
    EXPECT_EQ(file.depth, c.writtenDepth);
    ASSERT_EQ(file.planes, c.writtenPlanes);
    ASSERT_EQ(file.samples.size(), size_t(kWidth) * kHeight * c.writtenPlanes);
    const int docMax = c.depth == 16 ? 65535 : 255;
    const bool lossy = c.type == kZNImageFormatTypeJPEG;
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int p = 0; p < c.writtenPlanes; ++p) {
                uint32_t expected = sampleAt(x, y, p, kWidth, kHeight, docMax);
                if (c.writtenDepth == 8 && c.depth == 16)
                    expected = (expected + 128) / 257;
                const int got = file.samples[(size_t(y) * kWidth + x) * c.writtenPlanes + p];
                worst = std::max(worst, std::abs(got - int(expected)));
            }
    // JPEG at quality 95 with chroma subsampling stays within a few levels;
    // a swapped plane or a missed depth conversion is off by far more.
    EXPECT_LE(worst, lossy ? 10 : 0);

    CFDataRef icc = profile ? ZNColorProfileCopyICCData(profile) : nullptr;
    const QByteArray iccBytes = ZNCFDataToByteArray(icc);
    EXPECT_EQ(file.icc, iccBytes);
    if (icc)
        CFRelease(icc);
    const bool centimetres = c.densityUnit == kZNDocDensityUnitCentimeter;
    EXPECT_NEAR(file.ppi, centimetres ? kDensity * 2.54 : kDensity, 0.5);

    // The document reader finds what was written: depth, profile,
    // resolution (PNG counts per metre, which reads back per inch) and
    // orientation.
    {
        ZNDocRef back = nullptr;
        ASSERT_EQ(ZNImageFormatCreateDocFromFile(url, nullptr, nullptr, &back), 0);
        EXPECT_EQ(ZNDocGetDepth(back), c.writtenDepth);
        const bool perMetre = c.type == kZNImageFormatTypePNG && centimetres;
        EXPECT_EQ(ZNDocGetDensityUnit(back), perMetre ? kZNDocDensityUnitInch : c.densityUnit);
        EXPECT_NEAR(ZNDocGetDensityX(back), perMetre ? kDensity * 2.54 : kDensity, 0.01);
        EXPECT_NEAR(ZNDocGetDensityY(back), perMetre ? kDensity * 2.54 : kDensity, 0.01);
        CFDataRef backIcc = ZNDocGetColorProfile(back) ? ZNColorProfileCopyICCData(ZNDocGetColorProfile(back)) : nullptr;
        EXPECT_EQ(ZNCFDataToByteArray(backIcc), iccBytes);
        if (backIcc)
            CFRelease(backIcc);
        EXPECT_EQ(int(ZNMetaDataGetOrientation(ZNDocGetMetaData(back))), kOrientation);
        ZNDocRelease(back);
    }

    auto meta = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    meta->readMetadata();
    const auto orientation = meta->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    ASSERT_NE(orientation, meta->exifData().end());
    EXPECT_EQ(orientation->toLong(), kOrientation);
    const auto city = meta->xmpData().findKey(Exiv2::XmpKey("Xmp.photoshop.City"));
    ASSERT_NE(city, meta->xmpData().end()) << "the packet for files is written";
    EXPECT_EQ(city->toString(), "Lyon");
    const auto rating = meta->xmpData().findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
    ASSERT_NE(rating, meta->xmpData().end()) << "the object's own values are written";
    EXPECT_EQ(rating->toString(), "3");

    CFRelease(url);
    ZNImageFormatOptionsRelease(options);
    ZNDocRelease(doc);
    ZNColorProfileRelease(profile);
    ZNImageRelease(image);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ZNImageFormatWriteRoundTrip,
    testing::Values(
        RoundTrip{"Jpeg8", kZNImageFormatTypeJPEG, 8, false, true, false, 0, "export.temp", 8, 3, 0},
        // JPEG has neither transparency nor 16 bits: both go on the way.
        RoundTrip{"Jpeg16AlphaDropped", kZNImageFormatTypeJPEG, 16, true, true, false, 0, "temp1", 8, 3, 0},
        RoundTrip{"Tiff8AlphaLZW", kZNImageFormatTypeTIFF, 8, true, true, false, kZNImageFormatCompressLZW,
                  "x.png", 8, 4, COMPRESSION_LZW},
        RoundTrip{"Tiff16Deflate", kZNImageFormatTypeTIFF, 16, false, true, false, kZNImageFormatCompressDeflate,
                  "x.tif", 16, 3, COMPRESSION_ADOBE_DEFLATE},
        RoundTrip{"Tiff8Centimetres", kZNImageFormatTypeTIFF, 8, false, true, false, kZNImageFormatCompressLZW,
                  "x.tif", 8, 3, COMPRESSION_LZW, kZNDocDensityUnitCentimeter},
        RoundTrip{"Jpeg8Centimetres", kZNImageFormatTypeJPEG, 8, false, false, false, 0, "x.jpg", 8, 3, 0,
                  kZNDocDensityUnitCentimeter},
        RoundTrip{"Png8Centimetres", kZNImageFormatTypePNG, 8, false, false, false, 0, "x.png", 8, 3, 0,
                  kZNDocDensityUnitCentimeter},
        RoundTrip{"Tiff16AlphaLayerNoProfile", kZNImageFormatTypeTIFF, 16, true, false, true, 0, "x.jpg", 16, 4,
                  COMPRESSION_NONE},
        RoundTrip{"Png8Alpha", kZNImageFormatTypePNG, 8, true, true, false, 0, "x.tif", 8, 4, 0},
        RoundTrip{"Png16Layer", kZNImageFormatTypePNG, 16, false, true, true, 0, "x.png", 16, 3, 0}),
    [](const testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

// A document asking for 8 bits (option 2) is written in 8 bits.
TEST(ZNImageFormatWrite, EightBitOptionNarrowsSixteenBitDocument)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eight.png"));
    ZNImageRef image = makeImage(5, 4, 16, false);
    ZNDocRef doc = makeDoc(image, nullptr, false);
    ZNDocSetOptions(doc, 2);
    CFURLRef url = ZNDocCreateURLForPath(path);
    ASSERT_EQ(ZNImageFormatSaveDoc(url, kZNImageFormatTypePNG, nullptr, doc, nullptr), 0);
    Decoded file;
    ASSERT_TRUE(readPng(path, file));
    EXPECT_EQ(file.depth, 8);
    EXPECT_EQ(file.samples[3 * 4], 255) << "the last column's red is full scale";
    CFRelease(url);
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

// A 16-bit JPEG write reduces the rows to 8 bits a band at a time, on
// several threads, while the encoder works: the file must hold exactly what
// the write of the image's 8-bit copy holds, across the band edges (three
// bands, the last one short) and without the transparency plane.
TEST(ZNImageFormatWrite, SixteenBitJpegEqualsTheWriteOfItsEightBitCopy)
{
    QTemporaryDir dir;
    ZNImageRef wide = makeImage(61, 300, 16, true);
    ZNImageRef narrow = nullptr;
    ASSERT_EQ(ZNImageConvertToDepth(wide, 8, &narrow), 0);
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetJpegQuality(options, 90);
    ZNImageFormatOptionsSetThreadCount(options, 4);
    Decoded files[2];
    ZNImageRef images[2] = {wide, narrow};
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("out%1.jpg").arg(i));
        ZNDocRef doc = makeDoc(images[i], nullptr, false);
        CFURLRef url = ZNDocCreateURLForPath(path);
        ASSERT_EQ(ZNImageFormatSaveDoc(url, kZNImageFormatTypeJPEG, options, doc, nullptr), 0);
        ASSERT_TRUE(readJpeg(path, files[i]));
        CFRelease(url);
        ZNDocRelease(doc);
    }
    EXPECT_EQ(files[0].planes, 3);
    EXPECT_EQ(files[0].height, 300);
    EXPECT_TRUE(files[0].samples == files[1].samples);
    ZNImageFormatOptionsRelease(options);
    ZNImageRelease(narrow);
    ZNImageRelease(wide);
}

// ---------------------------------------------------------------------------
// Failures leave nothing behind (and an existing file untouched).

struct Failure {
    const char *name;
    int type;
    int width;
    bool pixels;      // the document has a composite
    bool cancelled;   // the progress is cancelled before the write
    bool missingFolder;
    int code;
};

void PrintTo(const Failure &c, std::ostream *os) { *os << c.name; }

class ZNImageFormatWriteFailure : public testing::TestWithParam<Failure>
{
};

TEST_P(ZNImageFormatWriteFailure, LeavesNoFile)
{
    const Failure &c = GetParam();
    QTemporaryDir dir;
    const QString folder = c.missingFolder ? dir.filePath(QStringLiteral("gone")) : dir.path();
    const QString path = folder + QStringLiteral("/out.jpg");
    if (!c.missingFolder) {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ZNImageRef image = makeImage(c.width, 1, 8, false);
    ZNDocRef doc = c.pixels ? makeDoc(image, nullptr, false)
                            : ZNDocCreateWithParams(ZNRect{0, 0, 4, 4}, kZNImageModelRGB, 8, 3,
                                                    kZNDocDensityUnitInch, 72, 72);
    ZNProgressRef progress = ZNProgressCreate();
    ZNProgressSetCancel(progress, c.cancelled);
    CFURLRef url = ZNDocCreateURLForPath(path);

    EXPECT_EQ(ZNImageFormatSaveDoc(url, c.type, nullptr, doc, progress), c.code);
    if (c.missingFolder) {
        EXPECT_FALSE(QFileInfo::exists(path));
    } else {
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.jpg")});
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old"));
    }
    CFRelease(url);
    ZNProgressRelease(progress);
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ZNImageFormatWriteFailure,
    testing::Values(Failure{"MissingFolder", kZNImageFormatTypeJPEG, 8, true, false, true, 1001},
                    Failure{"NoPixels", kZNImageFormatTypeTIFF, 8, false, false, false, 1005},
                    Failure{"JpegTooWide", kZNImageFormatTypeJPEG, 70000, true, false, false, 1029},
                    Failure{"Cancelled", kZNImageFormatTypePNG, 8, true, true, false, 1007},
                    Failure{"WebPNotWritten", kZNImageFormatTypeWebP, 8, true, false, false, 1025}),
    [](const testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

// A full disk must read as "out of space" to export, which stops the whole
// run on it; 2 (a missing file) must never come out of a write.
TEST(ZNImageFormatWrite, ErrnoMapsToDiskFullOrUnwritable)
{
    EXPECT_EQ(ZNImageFormatErrorFromErrno(ENOSPC), 112);
    EXPECT_EQ(ZNImageFormatErrorFromErrno(EDQUOT), 112);
    EXPECT_EQ(ZNImageFormatErrorFromErrno(ENOENT), 1001);
    EXPECT_EQ(ZNImageFormatErrorFromErrno(EACCES), 1001);
    EXPECT_EQ(ZNImageFormatErrorFromErrno(EROFS), 1001);
}

// The same on a real full disk, where one can be made (root only).
TEST(ZNImageFormatWrite, FullDiskGivesDiskFullAndNoFile)
{
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString path = dir.filePath(QStringLiteral("big.tif"));
    ZNImageRef image = makeImage(256, 256, 8, false);   // 192 KiB uncompressed
    ZNDocRef doc = makeDoc(image, nullptr, false);
    CFURLRef url = ZNDocCreateURLForPath(path);
    EXPECT_EQ(ZNImageFormatSaveDoc(url, kZNImageFormatTypeTIFF, nullptr, doc, nullptr), 112);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    CFRelease(url);
    ZNDocRelease(doc);
    ZNImageRelease(image);
    umount(mountPoint.constData());
}

// ---------------------------------------------------------------------------
// Streams: the same file, in memory (uploads and proxies)

TEST(ZNImageFormatWrite, StreamGetsTheSameFileAsADiskWrite)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(37, 23, 8, false);
    ZNColorProfileRef profile = ZNColorProfileCreateStandard(kZNColorProfileStandardAdobeRGB);
    ZNDocRef doc = makeDoc(image, profile, false);
    for (int type : {kZNImageFormatTypeJPEG, kZNImageFormatTypeTIFF, kZNImageFormatTypePNG}) {
        SCOPED_TRACE(type);
        const QString path = dir.filePath(QStringLiteral("on-disk"));
        CFURLRef url = ZNDocCreateURLForPath(path);
        ASSERT_EQ(ZNImageFormatSaveDoc(url, type, nullptr, doc, nullptr), 0);
        ZNStreamRef stream = ZNStreamCreateForData(nullptr);
        ASSERT_EQ(ZNImageFormatSaveDocToStream(stream, type, nullptr, doc, nullptr), 0);
        const QByteArray streamed = ZNCFDataToByteArray(ZNStreamGetData(stream));
        QFile disk(path);
        ASSERT_TRUE(disk.open(QIODevice::ReadOnly));
        EXPECT_EQ(streamed, disk.readAll()) << "pixels and metadata alike";
        ZNStreamRelease(stream);
        CFRelease(url);
    }
    // Failures leave the stream as it was.
    const struct {
        int type;
        bool cancelled;
        int code;
    } failures[] = {{kZNImageFormatTypeWebP, false, 1025}, {kZNImageFormatTypeJPEG, true, 1007}};
    for (const auto &f : failures) {
        ZNStreamRef stream = ZNStreamCreateForData(nullptr);
        ZNProgressRef progress = ZNProgressCreate();
        ZNProgressSetCancel(progress, f.cancelled);
        EXPECT_EQ(ZNImageFormatSaveDocToStream(stream, f.type, nullptr, doc, progress), f.code);
        EXPECT_TRUE(ZNCFDataToByteArray(ZNStreamGetData(stream)).isEmpty());
        ZNProgressRelease(progress);
        ZNStreamRelease(stream);
    }
    EXPECT_EQ(ZNImageFormatSaveDocToStream(nullptr, kZNImageFormatTypeJPEG, nullptr, doc, nullptr), 1005);
    ZNDocRelease(doc);
    ZNColorProfileRelease(profile);
    ZNImageRelease(image);
}

// A thumbnail set on the metadata lands in a written JPEG's Exif block, and
// only there.
TEST(ZNImageFormatWrite, MetadataThumbnailReachesJpegOnly)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(64, 48, 8, false);
    ZNDocRef doc = makeDoc(image, nullptr, false);
    ZNMetaDataRef meta = ZNMetaDataCreate();
    ASSERT_EQ(ZNMetaDataSetThumbnail(meta, image), 0);
    ASSERT_EQ(ZNDocSetMetaData(doc, meta), 0);
    for (int type : {kZNImageFormatTypeJPEG, kZNImageFormatTypeTIFF}) {
        SCOPED_TRACE(type);
        const QString path = dir.filePath(QStringLiteral("thumb-%1").arg(type));
        CFURLRef url = ZNDocCreateURLForPath(path);
        ASSERT_EQ(ZNImageFormatSaveDoc(url, type, nullptr, doc, nullptr), 0);
        CFRelease(url);
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        Exiv2::ExifThumbC thumb(file->exifData());
        EXPECT_EQ(thumb.copy().size_ > 0, type == kZNImageFormatTypeJPEG);
    }
    ZNMetaDataRelease(meta);
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

// Writing reports its rows as a stage of its own, gives the caller's stage
// back, and stops on a cancel that comes while it writes.
int cancelOnFirstRow(ZNProgressRef progress, ZNProgressCmdType command, void *refCon)
{
    auto *stages = static_cast<QStringList *>(refCon);
    if (command == kZNProgressCmdBeginStage)
        *stages << ZNProgressGetStageName(progress);
    if (command == kZNProgressCmdUpdateStage && ZNProgressGetStageName(progress) == QLatin1String("Writing"))
        ZNProgressSetCancel(progress, true);
    return 0;
}

TEST(ZNImageFormatWrite, CancelWhileWritingLeavesNoFile)
{
    QTemporaryDir dir;
    ZNImageRef image = makeImage(64, 300, 16, false);
    ZNDocRef doc = makeDoc(image, nullptr, false);
    for (int type : {kZNImageFormatTypeJPEG, kZNImageFormatTypeTIFF, kZNImageFormatTypePNG}) {
        SCOPED_TRACE(type);
        ZNProgressRef progress = ZNProgressCreate();
        ZNProgressDoProgressBeginStage(progress, 2, QStringLiteral("Exporting..."), 7);
        QStringList stages;
        ZNProgressAddCB(progress, cancelOnFirstRow, &stages);
        CFURLRef url = ZNDocCreateURLForPath(dir.filePath(QStringLiteral("out")));
        EXPECT_EQ(ZNImageFormatSaveDoc(url, type, nullptr, doc, progress), 1007);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(stages, QStringList({QStringLiteral("Writing"), QStringLiteral("Exporting...")}));
        EXPECT_EQ(ZNProgressGetStage(progress), 2);
        EXPECT_EQ(ZNProgressGetStageCount(progress), 7);
        CFRelease(url);
        ZNProgressRemoveCB(progress, cancelOnFirstRow, &stages);
        ZNProgressRelease(progress);
    }
    ZNDocRelease(doc);
    ZNImageRelease(image);
}

// ---------------------------------------------------------------------------
// Thumbnails

struct Thumb {
    int width, height, boxWidth, boxHeight, expectWidth, expectHeight;
};

TEST(ZNImageFormatWrite, ThumbnailFitsTheBoxKeepingAspect)
{
    const Thumb cases[] = {
        {400, 200, 160, 120, 160, 80},
        {100, 300, 160, 120, 40, 120},
        {160, 120, 160, 120, 160, 120},
        {40, 20, 160, 120, 160, 80},   // a small image grows to the box
        {3000, 2, 160, 120, 160, 1},   // never thinner than a pixel
    };
    for (const Thumb &c : cases) {
        ZNImageRef image = nullptr;
        ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{10, 20, c.width, c.height}, 8, 3, kZNImageModelRGB, &image), 0);
        ZNImageFillColor(image, ZNColor{0.2f, 0.6f, 0.8f, 1.0f}, 0, -1);
        ZNImageRef thumb = ZNImageFormatCreateThumbnailFromImage(image, c.boxWidth, c.boxHeight);
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(ZNImageGetWidth(thumb), c.expectWidth) << c.width << "x" << c.height;
        EXPECT_EQ(ZNImageGetHeight(thumb), c.expectHeight) << c.width << "x" << c.height;
        uint8_t pixel[3] = {};
        const ZNRect b = ZNImageGetBounds(thumb);
        ZNImageRead(thumb, ZNRect{b.x + b.width / 2, b.y + b.height / 2, 1, 1}, 0, -1, pixel, 0);
        EXPECT_NEAR(pixel[1], 153, 1) << "the colour survives the scaling";
        ZNImageRelease(thumb);
        ZNImageRelease(image);
    }
    EXPECT_EQ(ZNImageFormatCreateThumbnailFromImage(nullptr, 160, 120), nullptr);
}

// ---------------------------------------------------------------------------
// Formats, types and extensions

TEST(ZNImageFormatWrite, ExportDescriptorsListTheWrittenFormats)
{
    CFArrayRef descs = ZNImageFormatGetExportDescsCopy();
    ASSERT_NE(descs, nullptr);
    ASSERT_GE(CFArrayGetCount(descs), 3);  // the first three; layered and other formats follow
    const char *names[] = {"JPEG", "TIFF", "PNG"};
    const int types[] = {2, 3, 8};
    const int transparency[] = {0, 1, 1};
    for (CFIndex i = 0; i < 3; ++i) {
        auto desc = static_cast<ZNImageFormatDescRef>(CFArrayGetValueAtIndex(descs, i));
        EXPECT_EQ(ZNCFStringToQString(ZNImageFormatDescGetDisplayName(desc)), QLatin1String(names[i]));
        EXPECT_EQ(ZNImageFormatDescGetType(desc), types[i]);
        EXPECT_EQ(ZNImageFormatDescGetTransparency(desc), transparency[i]);
        CFArrayRef extensions = ZNImageFormatDescGetExtensions(desc);
        ASSERT_GT(CFArrayGetCount(extensions), 0);
        EXPECT_EQ(ZNCFStringToQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(extensions, 0))),
                  ZNCFStringToQString(ZNImageFormatGetPreferredExtensionByType(types[i])));
    }
    CFRelease(descs);
    // Every readable format has a descriptor with extensions.
    CFArrayRef all = ZNImageFormatGetImageFormatDescs();
    EXPECT_GT(CFArrayGetCount(all), 3);
}

TEST(ZNImageFormatWrite, TypesAndExtensionsOfPaths)
{
    const struct {
        const char *path;
        int type;
    } byPath[] = {{"/p/a.jpg", 2}, {"/p/a.JPEG", 2}, {"/p/a.tif", 3}, {"/p/a.TIFF", 3}, {"/p/a.png", 8},
                  {"/p/a.heic", 11}, {"/p/a.heif", 11}, {"/p/a.psd", 4}, {"/p/a.txt", 0}, {"/p/noext", 0},
                  {"/p/dir.png/a", 0}};
    for (const auto &c : byPath) {
        CFURLRef url = ZNDocCreateURLForPath(QString::fromLatin1(c.path));
        EXPECT_EQ(ZNImageFormatGetTypeFromPath(url), c.type) << c.path;
        CFRelease(url);
    }
    EXPECT_EQ(ZNCFStringToQString(ZNImageFormatGetPreferredExtensionByType(2)), QStringLiteral("jpg"));
    EXPECT_EQ(ZNCFStringToQString(ZNImageFormatGetPreferredExtensionByType(3)), QStringLiteral("tif"));
    EXPECT_EQ(ZNCFStringToQString(ZNImageFormatGetPreferredExtensionByType(8)), QStringLiteral("png"));
    EXPECT_EQ(ZNImageFormatGetPreferredExtensionByType(99), nullptr);

    const struct {
        const char *path;
        int type;
        const char *valid;
    } valid[] = {{"/p/a.png", 2, "/p/a.jpg"},      {"/p/a.jpeg", 2, "/p/a.jpeg"},
                 {"/p/a", 3, "/p/a.tif"},          {"/p/a.b.c.png", 3, "/p/a.b.c.tif"},
                 {"/p/a.TIF", 3, "/p/a.TIF"},      {"/p/x.y/a", 8, "/p/x.y/a.png"}};
    for (const auto &c : valid) {
        CFURLRef url = ZNDocCreateURLForPath(QString::fromLatin1(c.path));
        CFURLRef made = ZNImageFormatCreateValidPath(url, c.type);
        ASSERT_NE(made, nullptr) << c.path;
        EXPECT_EQ(ZNDocPathOfURL(made), QString::fromLatin1(c.valid));
        CFRelease(made);
        CFRelease(url);
    }
    CFURLRef url = ZNDocCreateURLForPath(QStringLiteral("/p/a.png"));
    EXPECT_EQ(ZNImageFormatCreateValidPath(url, 99), nullptr);
    CFRelease(url);
}

} // namespace
