#include "platform/document/ZNDocImageReader.h"

#include "platform/core/ZNLog.h"
#include "platform/document/tests/DocTestFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QColorSpace>
#include <QtGui/QColorTransform>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <jpeglib.h>
#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <exiv2/exiv2.hpp>

namespace {

// ---------------------------------------------------------------------------
// Fixtures: a picture whose four quadrants have their own colour, so that
// any wrong turn or mirror shows, written with each codec.

const QColor kRed(220, 30, 30);
const QColor kGreen(30, 200, 40);
const QColor kBlue(30, 40, 220);
const QColor kYellow(230, 220, 40);

// Top-left red, top-right green, bottom-left blue, bottom-right yellow;
// with alpha the bottom-right quadrant is fully transparent.
QImage quadrants(int width, int height, bool alpha = false)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            QColor c = bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
            if (alpha && right && bottom)
                c.setAlpha(0);
            image.setPixelColor(x, y, c);
        }
    return image;
}

QByteArray exifWithOrientation(int orientation)
{
    // "Exif\0\0", a little-endian TIFF header and IFD0 holding the one tag.
    QByteArray exif("Exif\0\0", 6);
    const unsigned char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,                          // header
                                  1, 0,                                                 // one entry
                                  0x12, 0x01, 3, 0, 1, 0, 0, 0, uchar(orientation), 0, 0, 0,  // Orientation
                                  0, 0, 0, 0};                                          // no next IFD
    exif.append(reinterpret_cast<const char *>(tiff), sizeof tiff);
    return exif;
}

bool writeJpeg(const QString &path, const QImage &image, int orientation = 0)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (orientation) {
        const QByteArray exif = exifWithOrientation(orientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET *>(exif.constData()),
                          unsigned(exif.size()));
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return true;
}

bool writePng(const QString &path, const QImage &image, int = 0)
{
    return image.save(path, "PNG");
}

// The plainer formats, read through Qt's own readers.
bool writeBmp(const QString &path, const QImage &image, int = 0)
{
    return image.save(path, "BMP");
}

bool writeTiff(const QString &path, const QImage &image, int orientation = 0)
{
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(pixels.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(pixels.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, alpha ? 4 : 3);
    if (alpha) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(pixels.height()));
    if (orientation)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(orientation));
    bool ok = true;
    for (int y = 0; y < pixels.height() && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uchar *>(pixels.constScanLine(y)), uint32_t(y), 0) == 1;
    TIFFClose(tif);
    return ok;
}

bool writeWebp(const QString &path, const QImage &image, int = 0)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    uint8_t *out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba.constBits(), rgba.width(), rgba.height(),
                                               int(rgba.bytesPerLine()), &out);
    const bool ok = size > 0 && writeBytes(path, QByteArray(reinterpret_cast<const char *>(out), qsizetype(size)));
    WebPFree(out);
    return ok;
}

bool heifEncoderAvailable()
{
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

bool writeHeif(const QString &path, const QImage &image, int = 0)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *picture = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
              && heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                   &picture).code == heif_error_Ok
              && heif_image_add_plane(picture, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code
                     == heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 90);
        ok = heif_context_encode_image(context, picture, encoder, nullptr, nullptr).code == heif_error_Ok
             && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    }
    if (picture)
        heif_image_release(picture);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

using Writer = std::function<bool(const QString &, const QImage &, int)>;

bool colourNear(const QColor &actual, const QColor &expected, int tolerance = 40)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
           && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QString colourName(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The colours at the centres of the top-left, top-right and bottom-left
// quadrants.
void expectCorners(const QImage &image, const QColor &topLeft, const QColor &topRight, const QColor &bottomLeft)
{
    const int w = image.width();
    const int h = image.height();
    const QColor tl = image.pixelColor(w / 4, h / 4);
    const QColor tr = image.pixelColor(3 * w / 4, h / 4);
    const QColor bl = image.pixelColor(w / 4, 3 * h / 4);
    EXPECT_TRUE(colourNear(tl, topLeft)) << "top left " << colourName(tl).toStdString();
    EXPECT_TRUE(colourNear(tr, topRight)) << "top right " << colourName(tr).toStdString();
    EXPECT_TRUE(colourNear(bl, bottomLeft)) << "bottom left " << colourName(bl).toStdString();
}

QString testData(const QString &relative)
{
    return QStringLiteral(HD_TESTDATA_DIR) + QLatin1Char('/') + relative;
}

// Runs the read with the log captured; every failure must leave exactly one
// line, and it must name the file.
int readLogged(const QString &path, const QSize &maxSize, QImage &out)
{
    ZNLogCapture::clear();
    ZNLogCapture::start();
    const int code = ZNDocReadImage(path, maxSize, out);
    ZNLogCapture::stop();
    const QStringList lines = ZNLogCapture::lines();
    ZNLogCapture::clear();
    if (code == 0) {
        EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    } else {
        EXPECT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        if (!lines.isEmpty()) {
            EXPECT_TRUE(lines.first().contains(path)) << lines.first().toStdString();
            EXPECT_TRUE(lines.first().contains(QString::number(code))) << lines.first().toStdString();
        }
        EXPECT_TRUE(out.isNull());
    }
    return code;
}

class ZNDocImageReader : public ::testing::Test {
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// ---------------------------------------------------------------------------

struct FormatCase {
    const char *name;      // what ZNDocImageFormatName reports
    const char *fileName;  // the extension need not match the content
    Writer write;
    bool alpha;            // the fixture has a transparent quadrant
    bool lossless;
};

TEST_F(ZNDocImageReader, EachFormatDecodesScaledAndIsRejectedWhenTruncated)
{
    const std::vector<FormatCase> cases = {
        {"jpeg", "photo.jpg", writeJpeg, false, false},
        {"png", "photo.png", writePng, true, true},
        {"tiff", "photo.tif", writeTiff, true, true},
        {"webp", "photo.webp", writeWebp, true, true},
        {"heif", "photo.heic", writeHeif, false, false},
        // Content decides, not the name.
        {"png", "actually-a-png.jpg", writePng, false, true},
        {"jpeg", "actually-a-jpeg.webp", writeJpeg, false, false},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.fileName);
        // A libheif built without an encoder cannot make this fixture; the
        // real HEIC photos still cover decoding.
        if (QByteArray(c.name) == "heif" && !heifEncoderAvailable())
            continue;
        const QString path = file(QString::fromLatin1(c.fileName));
        ASSERT_TRUE(c.write(path, quadrants(128, 64, c.alpha), 0));
        EXPECT_EQ(ZNDocImageFormatName(path), QString::fromLatin1(c.name));

        QImage image;
        ASSERT_EQ(readLogged(path, QSize(48, 48), image), 0);
        EXPECT_EQ(image.size(), QSize(48, 24));
        expectCorners(image, kRed, kGreen, kBlue);
        if (c.alpha) {
            EXPECT_EQ(image.format(), QImage::Format_ARGB32);
            EXPECT_EQ(image.pixelColor(36, 18).alpha(), 0);
            EXPECT_EQ(image.pixelColor(12, 6).alpha(), 255);
        } else {
            EXPECT_EQ(image.format(), QImage::Format_RGB32);
        }
        if (c.lossless && !c.alpha)
            EXPECT_EQ(image.pixelColor(0, 0), kRed);

        // The first half of the same file.
        const QByteArray bytes = readBytes(path);
        const QString cut = file(QStringLiteral("cut-") + QString::fromLatin1(c.fileName));
        ASSERT_TRUE(writeBytes(cut, bytes.left(bytes.size() / 2)));
        EXPECT_EQ(readLogged(cut, QSize(48, 48), image), 1068);
    }
}

TEST_F(ZNDocImageReader, SizeFitsWithinTheBoxAndIsNeverEnlarged)
{
    struct Case {
        QSize maxSize;
        QSize expected;
    };
    const std::vector<Case> cases = {
        {QSize(), QSize(128, 64)},            // invalid: full size
        {QSize(0, 0), QSize(128, 64)},        // empty: full size
        {QSize(1000, 1000), QSize(128, 64)},  // larger: not enlarged
        {QSize(50, 50), QSize(50, 25)},       // the decoder's 1/2 then smoothing
        {QSize(64, 8), QSize(16, 8)},         // the height limits
        {QSize(1, 1), QSize(1, 1)},
    };
    // JPEG scales while decoding, WebP too, PNG and BMP afterwards: all must
    // agree.
    for (const auto &[name, write] : {std::pair<const char *, Writer>{"a.jpg", writeJpeg},
                                      {"a.webp", writeWebp}, {"a.png", writePng}, {"a.bmp", writeBmp}}) {
        const QString path = file(QString::fromLatin1(name));
        ASSERT_TRUE(write(path, quadrants(128, 64), 0));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + " box " + std::to_string(c.maxSize.width()) + "x"
                         + std::to_string(c.maxSize.height()));
            QImage image;
            ASSERT_EQ(ZNDocReadImage(path, c.maxSize, image), 0);
            EXPECT_EQ(image.size(), c.expected);
            if (c.expected.width() >= 8)
                expectCorners(image, kRed, kGreen, kBlue);
        }
    }
}

// EXIF orientation: stored red|green over blue|yellow, shown as the camera
// was held. Expected: the displayed top-left, top-right and bottom-left.
TEST_F(ZNDocImageReader, ExifOrientationTurnsTheImageUpright)
{
    struct Case {
        int orientation;
        QColor topLeft, topRight, bottomLeft;
    };
    const std::vector<Case> cases = {
        {1, kRed, kGreen, kBlue},     {2, kGreen, kRed, kYellow},  // mirrored
        {3, kYellow, kBlue, kGreen},  {4, kBlue, kYellow, kRed},   // upside down, flipped
        {5, kRed, kBlue, kGreen},     {6, kBlue, kRed, kYellow},   // transposed, 90 CW
        {7, kYellow, kGreen, kBlue},  {8, kGreen, kYellow, kRed},  // transverse, 90 CCW
    };
    for (const auto &[name, write] : {std::pair<const char *, Writer>{"o.jpg", writeJpeg}, {"o.tif", writeTiff}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + " orientation " + std::to_string(c.orientation));
            const QString path = file(QString::fromLatin1(name));
            ASSERT_TRUE(write(path, quadrants(64, 32), c.orientation));
            QImage image;
            ASSERT_EQ(ZNDocReadImage(path, QSize(), image), 0);
            EXPECT_EQ(image.size(), c.orientation >= 5 ? QSize(32, 64) : QSize(64, 32));
            expectCorners(image, c.topLeft, c.topRight, c.bottomLeft);
            // The box applies to the upright image.
            ASSERT_EQ(ZNDocReadImage(path, QSize(16, 16), image), 0);
            EXPECT_EQ(image.size(), c.orientation >= 5 ? QSize(8, 16) : QSize(16, 8));
        }
    }
}

TEST_F(ZNDocImageReader, UnreadableFilesGiveTheirCodeAndOneLogLine)
{
    struct Case {
        const char *name;
        QByteArray content;  // null: nothing is created
        int expected;
    };
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) & 0xff));
    const std::vector<Case> cases = {
        {"missing.jpg", QByteArray(), 1059},
        {"notes.txt", QByteArray("just some text, not a picture\n"), 1025},
        {"noise.bin", garbage, 1025},
        // Content that is no image under a name that claims one: damaged.
        {"noise.jpg", garbage, 1068},
        {"empty.png", QByteArray(""), 1068},
        // A JPEG header and nothing more.
        {"header-only.jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12), 1068},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name));
        if (!c.content.isNull())
            ASSERT_TRUE(writeBytes(path, c.content));
        QImage image;
        EXPECT_EQ(readLogged(path, QSize(64, 64), image), c.expected);
    }
    QImage image;
    EXPECT_EQ(readLogged(dir.path(), QSize(64, 64), image), 1059) << "a folder is no file";
#ifdef Q_OS_UNIX
    // Reading a pipe would wait for a writer forever.
    const QString pipe = file(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(readLogged(pipe, QSize(64, 64), image), 1025);
    EXPECT_TRUE(ZNDocImageFormatName(pipe).isEmpty());
#endif
}

TEST_F(ZNDocImageReader, ARealJpegCutInHalfIsCorrupt)
{
    const QString photo = testData(QStringLiteral("photos/olympus_pen_e-p3_iso1600.jpg"));
    if (!QFileInfo::exists(photo))
        GTEST_SKIP() << "no test photos";
    const QByteArray bytes = readBytes(photo);
    const QString cut = file(QStringLiteral("cut.jpg"));
    ASSERT_TRUE(writeBytes(cut, bytes.left(bytes.size() / 2)));
    QImage image;
    EXPECT_EQ(readLogged(cut, QSize(200, 200), image), 1068);
    EXPECT_EQ(readLogged(cut, QSize(), image), 1068) << "also at full size, without the decoder's scaling";
}

TEST_F(ZNDocImageReader, RealPhotosOfEachFormat)
{
    struct Case {
        const char *file;
        const char *format;
        bool portrait;
    };
    const std::vector<Case> cases = {
        {"photos/canon_powershot_sx60hs_iso800_night_orient6.jpg", "jpeg", true},  // stored landscape
        {"photos/canon_eos_1300d_iso400_underexposed.jpg", "jpeg", false},
        {"photos/apple_iphonexr_iso400_gps_orient6.heic", "heif", true},
        {"photos/kodak_kodim23_parrots.png", "png", false},
        {"photos/libvips_sample_16bit.tif", "tiff", true},
    };
    int found = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = testData(QString::fromLatin1(c.file));
        if (!QFileInfo::exists(path))
            continue;
        ++found;
        EXPECT_EQ(ZNDocImageFormatName(path), QString::fromLatin1(c.format));
        QImage image;
        ASSERT_EQ(ZNDocReadImage(path, QSize(160, 160), image), 0);
        EXPECT_EQ(std::max(image.width(), image.height()), 160);
        EXPECT_EQ(image.height() > image.width(), c.portrait);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
    }
    if (found == 0)
        GTEST_SKIP() << "no test photos";
}

// ---------------------------------------------------------------------------
// Camera raws

TEST_F(ZNDocImageReader, RawsShowTheirEmbeddedPreview)
{
    struct Case {
        const char *file;
        QSize expected;  // at a 320 x 320 box
    };
    const std::vector<Case> cases = {
        {"raw/canon_eos_6d_lossy_linear.dng", QSize(320, 213)},    // a whole DNG
        {"raw/canon_eos_d30.crw", QSize(320, 213)},                // not a TIFF container
        {"raw/partial/nikon_d7100_head.nef", QSize(320, 213)},     // 6000 x 4000 preview
        {"raw/partial/canon_eos-1ds_mk3_head.cr2", QSize(320, 213)},
        {"raw/partial/sony_slt-a55v_head.arw", QSize(320, 213)},
        {"raw/partial/exiv2_Canon-R6-pruned.cr3", QSize(320, 213)},
    };
    int found = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = testData(QString::fromLatin1(c.file));
        if (!QFileInfo::exists(path))
            continue;
        ++found;
        EXPECT_EQ(ZNDocImageFormatName(path), QStringLiteral("raw"));
        QImage image;
        ASSERT_EQ(ZNDocReadImage(path, QSize(320, 320), image), 0);
        EXPECT_NEAR(image.width(), c.expected.width(), 1);
        EXPECT_NEAR(image.height(), c.expected.height(), 1);
    }
    if (found == 0)
        GTEST_SKIP() << "no test raws";
}

// Truncated and metadata-only raws: a preview or an error code, never a
// crash, and a failure logged once.
TEST_F(ZNDocImageReader, EveryTestRawGivesAPreviewOrACode)
{
    QStringList files;
    for (const char *folder : {"raw", "raw/partial"})
        for (const QFileInfo &info : QDir(testData(QString::fromLatin1(folder))).entryInfoList(QDir::Files))
            files.append(info.filePath());
    if (files.isEmpty())
        GTEST_SKIP() << "no test raws";
    for (const QString &path : std::as_const(files)) {
        SCOPED_TRACE(path.toStdString());
        QImage image;
        const int code = readLogged(path, QSize(160, 160), image);
        EXPECT_TRUE(code == 0 || code == 1025 || code == 1068) << code;
        if (code == 0) {
            EXPECT_FALSE(image.isNull());
            EXPECT_LE(std::max(image.width(), image.height()), 160);
        }
    }
}

// A TIFF whose first image is red and whose embedded JPEG preview is green:
// under a raw name the preview is the picture, under a TIFF name the image.
// (Previews below 64 pixels are stand-ins that show nothing.)
TEST_F(ZNDocImageReader, RawNamePrefersTheEmbeddedPreviewOfATiff)
{
    const QString tiff = file(QStringLiteral("scan.tif"));
    {
        QImage red(128, 64, QImage::Format_RGB32);
        red.fill(kRed);
        ASSERT_TRUE(writeTiff(tiff, red, 0));
        QImage green(96, 48, QImage::Format_RGB32);
        green.fill(kGreen);
        const QString jpeg = file(QStringLiteral("preview.jpg"));
        ASSERT_TRUE(writeJpeg(jpeg, green));
        const QByteArray preview = readBytes(jpeg);
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(tiff).toStdString());
        image->readMetadata();
        Exiv2::ExifThumb(image->exifData())
            .setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(preview.constData()), long(preview.size()));
        image->writeMetadata();
    }
    const QString raw = file(QStringLiteral("scan.dng"));
    ASSERT_TRUE(QFile::copy(tiff, raw));

    QImage image;
    ASSERT_EQ(ZNDocReadImage(tiff, QSize(), image), 0);
    EXPECT_EQ(image.size(), QSize(128, 64));
    EXPECT_TRUE(colourNear(image.pixelColor(8, 8), kRed));
    EXPECT_EQ(ZNDocImageFormatName(tiff), QStringLiteral("tiff"));

    ASSERT_EQ(ZNDocReadImage(raw, QSize(), image), 0);
    EXPECT_EQ(image.size(), QSize(96, 48));
    EXPECT_TRUE(colourNear(image.pixelColor(8, 8), kGreen));
    EXPECT_EQ(ZNDocImageFormatName(raw), QStringLiteral("raw"));
}

// ---------------------------------------------------------------------------
// In memory: what the image caches use.

TEST_F(ZNDocImageReader, EncodedJpegDecodesFromMemory)
{
    QByteArray jpeg;
    ASSERT_EQ(ZNDocEncodeJPEG(quadrants(64, 32, true), 90, jpeg), 0);
    QImage image;
    ASSERT_EQ(ZNDocDecodeImageData(jpeg, QSize(32, 32), image), 0);
    EXPECT_EQ(image.size(), QSize(32, 16));
    EXPECT_EQ(image.format(), QImage::Format_RGB32) << "JPEG has no alpha";
    expectCorners(image, kRed, kGreen, kBlue);

    EXPECT_EQ(ZNDocEncodeJPEG(QImage(), 90, jpeg), 1026);
    EXPECT_TRUE(jpeg.isEmpty());
    EXPECT_EQ(ZNDocDecodeImageData(QByteArray("not an image"), QSize(), image), 1025);
    EXPECT_TRUE(image.isNull());
    ASSERT_EQ(ZNDocEncodeJPEG(quadrants(64, 32), 90, jpeg), 0);
    EXPECT_EQ(ZNDocDecodeImageData(jpeg.left(jpeg.size() / 2), QSize(), image), 1068);
}

} // namespace

// Pixels of a file that embeds a colour profile are shown in sRGB: a
// saturated colour stored in a wide space comes out as sRGB renders it,
// while a file without a profile keeps its values.
TEST_F(ZNDocImageReader, EmbeddedColourProfilesAreTakenToSRGB)
{
    const QColor stored(40, 160, 60);
    const QColorTransform toSRGB = QColorSpace(QColorSpace::ProPhotoRgb).transformationToColorSpace(QColorSpace::SRgb);
    const QColor expected = toSRGB.map(stored);
    ASSERT_GT(std::abs(expected.red() - stored.red()) + std::abs(expected.green() - stored.green()), 20)
        << "the fixture colour must differ between the two spaces";

    struct Case {
        const char *fileName;
        const char *format;
        bool withProfile;
        int tolerance;
    };
    const Case cases[] = {
        {"wide.png", "PNG", true, 2},
        {"wide.jpg", "JPEG", true, 4},
        {"plain.png", "PNG", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(stored);
        if (c.withProfile)
            image.setColorSpace(QColorSpace(QColorSpace::ProPhotoRgb));
        ASSERT_TRUE(image.save(file(c.fileName), c.format, 100));
        QImage out;
        ASSERT_EQ(readLogged(file(c.fileName), QSize(32, 32), out), 0);
        const QColor got = out.pixelColor(10, 10);
        const QColor want = c.withProfile ? expected : stored;
        EXPECT_TRUE(colourNear(got, want, c.tolerance)) << colourName(got).toStdString() << " want "
                                                         << colourName(want).toStdString();
    }
}
