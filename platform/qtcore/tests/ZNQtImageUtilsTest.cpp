#include "platform/qtcore/ZNQtImageUtils.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QRgba64>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An odd width, so that every 8-bit and 16-bit format has padded rows.
constexpr int kWidth = 7;
constexpr int kHeight = 3;

struct ImageReleaser {
    void operator()(ZNImage *image) const { ZNImageRelease(image); }
};
using ImagePtr = std::unique_ptr<ZNImage, ImageReleaser>;

// The colour of pixel i in 16-bit components: distinct values everywhere;
// alpha, when the image has it, cycles through opaque, half and most.
struct Rgba16 {
    uint16_t r, g, b, a;
};
Rgba16 referenceColor(int i, bool alpha, bool eightBit, bool grey)
{
    uint16_t r = uint16_t(i * 7919 + 101);
    uint16_t g = uint16_t(i * 104729 + 30000);
    uint16_t b = uint16_t(i * 15485 + 999);
    static const uint16_t alphas[] = {0xFFFF, 0x8080, 200 * 257};
    uint16_t a = alpha ? alphas[i % 3] : uint16_t(0xFFFF);
    if (grey)
        g = b = r;
    if (eightBit) {
        // Values an 8-bit channel holds exactly.
        r = uint16_t((r >> 8) * 257);
        g = uint16_t((g >> 8) * 257);
        b = uint16_t((b >> 8) * 257);
        a = uint16_t((a >> 8) * 257);
    }
    return Rgba16{r, g, b, a};
}

// Every sample of the image, packed.
std::vector<uint8_t> readAll(ZNImageRef image)
{
    std::vector<uint8_t> buffer(size_t(ZNImageGetRowBytes(image)) * size_t(ZNImageGetHeight(image)));
    EXPECT_EQ(ZNImageRead2(image, ZNImageGetBounds(image), 0, -1, buffer.data(), -1, 0), 0);
    return buffer;
}

int sampleAt(const std::vector<uint8_t> &buffer, int depth, size_t index)
{
    if (depth == 8)
        return buffer[index];
    uint16_t v;
    std::memcpy(&v, buffer.data() + index * 2, 2);
    return v;
}

ImagePtr makeImage(int depth, int planes, int model, int transparency, const void *samples,
                   const ZNRect &bounds = ZNRect{0, 0, kWidth, kHeight})
{
    ZNImageRef image = nullptr;
    EXPECT_EQ(ZNImageCreateWithParams2(bounds, depth, planes, model, transparency, 0, &image), 0);
    EXPECT_EQ(ZNImageWrite2(image, bounds, 0, -1, samples, -1, 0), 0);
    return ImagePtr(image);
}

// --- QImage to image --------------------------------------------------------

struct FromQImageCase {
    const char *name;
    QImage::Format format;
    int depth;
    int planes;
    int model;
    bool transparency;
    // The largest difference from the reference colour: the format's own
    // precision, or the rounding of premultiplied colour.
    int tolerance;
};

bool holdsEightBits(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return false;
    default:
        return true;
    }
}

QImage makeReferenceQImage(const FromQImageCase &c)
{
    const bool grey = c.model == kZNImageModelGray;
    const bool eightBit = holdsEightBits(c.format);
    if (c.format == QImage::Format_Indexed8) {
        QImage image(kWidth, kHeight, QImage::Format_Indexed8);
        image.setColorCount(kWidth * kHeight);
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const Rgba16 v = referenceColor(i, c.transparency, true, false);
            image.setColor(i, qRgba(v.r >> 8, v.g >> 8, v.b >> 8, v.a >> 8));
            image.setPixel(i % kWidth, i / kWidth, uint(i));
        }
        return image;
    }
    QImage image(kWidth, kHeight, c.format);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba16 v = referenceColor(y * kWidth + x, c.transparency, eightBit, grey);
            // Grey samples are set directly: colour setters go through a
            // luminance formula.
            if (c.format == QImage::Format_Grayscale8)
                image.scanLine(y)[x] = uchar(v.r >> 8);
            else if (c.format == QImage::Format_Grayscale16)
                reinterpret_cast<uint16_t *>(image.scanLine(y))[x] = v.r;
            else
                image.setPixelColor(x, y, QColor::fromRgba64(v.r, v.g, v.b, v.a));
        }
    }
    return image;
}

TEST(ZNQtImageUtils, QImageFormatsBecomeUnpremultipliedImages)
{
    const FromQImageCase cases[] = {
        {"Grayscale8", QImage::Format_Grayscale8, 8, 1, kZNImageModelGray, false, 0},
        {"Grayscale16", QImage::Format_Grayscale16, 16, 1, kZNImageModelGray, false, 0},
        {"RGB888", QImage::Format_RGB888, 8, 3, kZNImageModelRGB, false, 0},
        {"BGR888", QImage::Format_BGR888, 8, 3, kZNImageModelRGB, false, 0},
        {"RGB32", QImage::Format_RGB32, 8, 3, kZNImageModelRGB, false, 0},
        {"RGBX8888", QImage::Format_RGBX8888, 8, 3, kZNImageModelRGB, false, 0},
        {"Indexed8", QImage::Format_Indexed8, 8, 3, kZNImageModelRGB, false, 0},
        {"Indexed8 with alpha", QImage::Format_Indexed8, 8, 4, kZNImageModelRGB, true, 0},
        {"ARGB32", QImage::Format_ARGB32, 8, 4, kZNImageModelRGB, true, 0},
        {"RGBA8888", QImage::Format_RGBA8888, 8, 4, kZNImageModelRGB, true, 0},
        {"ARGB32_Premultiplied", QImage::Format_ARGB32_Premultiplied, 8, 4, kZNImageModelRGB, true, 1},
        {"RGBA8888_Premultiplied", QImage::Format_RGBA8888_Premultiplied, 8, 4, kZNImageModelRGB, true, 1},
        {"RGBX64", QImage::Format_RGBX64, 16, 3, kZNImageModelRGB, false, 0},
        {"RGBA64", QImage::Format_RGBA64, 16, 4, kZNImageModelRGB, true, 0},
        {"RGBA64_Premultiplied", QImage::Format_RGBA64_Premultiplied, 16, 4, kZNImageModelRGB, true, 1},
        // 10 bits a channel: within one 10-bit step.
        {"RGB30", QImage::Format_RGB30, 16, 3, kZNImageModelRGB, false, 64},
        // Floats to 16 bits: within the rounding.
        {"RGBX32FPx4", QImage::Format_RGBX32FPx4, 16, 3, kZNImageModelRGB, false, 1},
        {"RGBA32FPx4", QImage::Format_RGBA32FPx4, 16, 4, kZNImageModelRGB, true, 1},
        {"RGBA32FPx4_Premultiplied", QImage::Format_RGBA32FPx4_Premultiplied, 16, 4, kZNImageModelRGB, true, 1},
        // Half floats keep 11 significant bits.
        {"RGBA16FPx4", QImage::Format_RGBA16FPx4, 16, 4, kZNImageModelRGB, true, 16},
    };
    for (const FromQImageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage source = makeReferenceQImage(c);
        ImagePtr image(ZNQtImageUtils::createZNImageFromQImage(source));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(ZNImageGetBounds(image.get()), (ZNRect{0, 0, kWidth, kHeight}));
        EXPECT_EQ(ZNImageGetDepth(image.get()), c.depth);
        EXPECT_EQ(ZNImageGetNumPlanes(image.get()), c.planes);
        EXPECT_EQ(ZNImageGetColorSpaceType(image.get()), c.model);
        EXPECT_EQ(ZNImageGetTransparency(image.get()), c.transparency);

        const std::vector<uint8_t> samples = readAll(image.get());
        const int scale = c.depth == 8 ? 257 : 1;
        const bool eightBit = c.format == QImage::Format_Indexed8 || holdsEightBits(c.format);
        int worst = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const Rgba16 v = referenceColor(i, c.transparency, eightBit, c.model == kZNImageModelGray);
            const int expected[] = {v.r / scale, v.g / scale, v.b / scale, v.a / scale};
            for (int p = 0; p < c.planes; ++p) {
                const int got = sampleAt(samples, c.depth, size_t(i) * size_t(c.planes) + size_t(p));
                worst = std::max(worst, std::abs(got - expected[p]));
                EXPECT_NEAR(got, expected[p], c.tolerance) << "pixel " << i << " plane " << p;
            }
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

// --- Round trips ------------------------------------------------------------

TEST(ZNQtImageUtils, FormatsTheImageHoldsDirectlyRoundTripExactly)
{
    const QImage::Format formats[] = {QImage::Format_Grayscale8, QImage::Format_RGB888, QImage::Format_RGBA8888,
                                      QImage::Format_Grayscale16, QImage::Format_RGBX64, QImage::Format_RGBA64};
    for (const QImage::Format format : formats) {
        SCOPED_TRACE(int(format));
        QImage source(kWidth, kHeight, format);
        const qsizetype used = qsizetype(kWidth) * source.depth() / 8;
        // Arbitrary samples, colour under zero alpha included: nothing may
        // premultiply them on the way.
        uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y) {
            uchar *line = source.scanLine(y);
            for (qsizetype b = 0; b < source.bytesPerLine(); ++b) {
                seed = seed * 1664525u + 1013904223u;
                line[b] = uchar(seed >> 24);
            }
            if (format == QImage::Format_RGBX64) {
                for (int x = 0; x < kWidth; ++x)
                    reinterpret_cast<uint16_t *>(line)[x * 4 + 3] = 0xFFFF;
            }
        }
        ImagePtr image(ZNQtImageUtils::createZNImageFromQImage(source));
        ASSERT_NE(image, nullptr);
        const QImage back = ZNQtImageUtils::createQImageFromZNImage(image.get());
        ASSERT_EQ(back.format(), format);
        ASSERT_EQ(back.size(), source.size());
        for (int y = 0; y < kHeight; ++y)
            EXPECT_EQ(std::memcmp(back.constScanLine(y), source.constScanLine(y), size_t(used)), 0) << "row " << y;
    }
}

// --- Image to QImage --------------------------------------------------------

TEST(ZNQtImageUtils, FloatImagesAreShownClampedAt16Bits)
{
    // Two pixels: in range, and out of range on both sides.
    const float rgb[] = {0.5f, 1.0f, 0.25f, 1.5f, -0.25f, 0.0f};
    ImagePtr opaque = makeImage(32, 3, kZNImageModelRGB, 0, rgb, ZNRect{0, 0, 2, 1});
    const QImage q = ZNQtImageUtils::createQImageFromZNImage(opaque.get());
    ASSERT_EQ(q.format(), QImage::Format_RGBX64);
    const auto *line = reinterpret_cast<const uint16_t *>(q.constScanLine(0));
    const uint16_t expected[] = {32768, 65535, 16384, 65535, 65535, 0, 0, 65535};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(line[i], expected[i], 1) << "sample " << i;

    const float rgba[] = {0.0f, 0.5f, 1.0f, 0.5f};
    ImagePtr transparent = makeImage(32, 4, kZNImageModelRGB, 1, rgba, ZNRect{0, 0, 1, 1});
    const QImage t = ZNQtImageUtils::createQImageFromZNImage(transparent.get());
    ASSERT_EQ(t.format(), QImage::Format_RGBA64);
    const QRgba64 px = reinterpret_cast<const QRgba64 *>(t.constScanLine(0))[0];
    EXPECT_EQ(px.red(), 0);
    EXPECT_NEAR(px.green(), 32768, 1);
    EXPECT_EQ(px.blue(), 65535);
    EXPECT_NEAR(px.alpha(), 32768, 1);
}

TEST(ZNQtImageUtils, GreyWithTransparencyIsShownAsGreyRGBA)
{
    const uint8_t grey8[] = {10, 255, 200, 0, 77, 128};
    const uint16_t grey16[] = {1000, 65535, 51400, 0, 300, 32768};
    struct Case {
        int depth;
        const void *samples;
        QImage::Format format;
    } cases[] = {{8, grey8, QImage::Format_RGBA8888}, {16, grey16, QImage::Format_RGBA64}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        ImagePtr image = makeImage(c.depth, 2, kZNImageModelGray, 1, c.samples, ZNRect{0, 0, 3, 1});
        const QImage q = ZNQtImageUtils::createQImageFromZNImage(image.get());
        ASSERT_EQ(q.format(), c.format);
        for (int x = 0; x < 3; ++x) {
            const QRgba64 px = q.pixelColor(x, 0).rgba64();
            const int scale = c.depth == 8 ? 257 : 1;
            const int g = c.depth == 8 ? grey8[2 * x] : grey16[2 * x];
            const int a = c.depth == 8 ? grey8[2 * x + 1] : grey16[2 * x + 1];
            EXPECT_EQ(px.red() / scale, g);
            EXPECT_EQ(px.green() / scale, g);
            EXPECT_EQ(px.blue() / scale, g);
            EXPECT_EQ(px.alpha() / scale, a);
        }
    }
}

TEST(ZNQtImageUtils, ImagesAwayFromTheOriginStartAtTheQImagesCorner)
{
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ImagePtr image = makeImage(8, 3, kZNImageModelRGB, 0, rgb, ZNRect{-40, 25, 2, 2});
    const QImage q = ZNQtImageUtils::createQImageFromZNImage(image.get());
    ASSERT_EQ(q.size(), QSize(2, 2));
    EXPECT_EQ(q.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(q.pixel(1, 0), qRgb(4, 5, 6));
    EXPECT_EQ(q.pixel(0, 1), qRgb(7, 8, 9));
    EXPECT_EQ(q.pixel(1, 1), qRgb(10, 11, 12));
}

// --- What has no counterpart --------------------------------------------------

TEST(ZNQtImageUtils, ImagesWithoutACounterpartGiveNull)
{
    EXPECT_EQ(ZNQtImageUtils::createZNImageFromQImage(QImage()), nullptr);
    QImage alphaOnly(kWidth, kHeight, QImage::Format_Alpha8);
    alphaOnly.fill(128);
    EXPECT_EQ(ZNQtImageUtils::createZNImageFromQImage(alphaOnly), nullptr);

    EXPECT_TRUE(ZNQtImageUtils::createQImageFromZNImage(nullptr).isNull());
    struct Case {
        const char *name;
        int depth;
        int planes;
        int model;
        int transparency;
    } cases[] = {
        {"CMYK", 8, 4, kZNImageModelCMYK, 0},
        {"Lab", 16, 3, kZNImageModelLab, 0},
        {"Multichannel", 8, 2, kZNImageModelMultichannel, 0},
        // RGB whose fourth plane is not transparency.
        {"RGB with an extra plane", 8, 4, kZNImageModelRGB, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNImageRef image = nullptr;
        ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 4, 4}, c.depth, c.planes, c.model, c.transparency, 0, &image),
                  0);
        EXPECT_TRUE(ZNQtImageUtils::createQImageFromZNImage(image).isNull());
        ZNImageRelease(image);
    }
}

} // namespace
