#include "platform/qtcore/ZNQtImageUtils.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// How a QImage is copied into an image: the Qt format the pixels are first
// converted to (Qt does the unpremultiplying and the widening of packed
// and floating-point formats), and the image that receives them.
struct Layout {
    QImage::Format format = QImage::Format_Invalid;
    int depth = 8;
    int planes = 3;
    int model = kZNImageModelRGB;
    int transparency = 0;
    // Samples per pixel in the Qt format; one more than planes when Qt
    // keeps an unused fourth channel (RGBX64).
    int qtChannels = 3;
};

bool layoutForQImage(const QImage &image, Layout *out)
{
    const bool alpha = image.hasAlphaChannel();
    switch (image.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_Alpha8:
        return false;
    case QImage::Format_Grayscale8:
        *out = Layout{QImage::Format_Grayscale8, 8, 1, kZNImageModelGray, 0, 1};
        return true;
    case QImage::Format_Grayscale16:
        *out = Layout{QImage::Format_Grayscale16, 16, 1, kZNImageModelGray, 0, 1};
        return true;
    // More than 8 bits a channel: kept at 16 bits.
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        *out = alpha ? Layout{QImage::Format_RGBA64, 16, 4, kZNImageModelRGB, 1, 4}
                     : Layout{QImage::Format_RGBX64, 16, 3, kZNImageModelRGB, 0, 4};
        return true;
    default:
        *out = alpha ? Layout{QImage::Format_RGBA8888, 8, 4, kZNImageModelRGB, 1, 4}
                     : Layout{QImage::Format_RGB888, 8, 3, kZNImageModelRGB, 0, 3};
        return true;
    }
}

// One row of an image spread into four-channel QImage pixels: grey with
// transparency becomes grey colour channels and the alpha; RGB without
// transparency gets an opaque fourth channel.
template <typename T>
void spreadRow(const T *in, int planes, int32_t width, T opaque, T *out)
{
    if (planes == 2) {
        for (int32_t x = 0; x < width; ++x, in += 2, out += 4) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = in[1];
        }
        return;
    }
    for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = opaque;
    }
}

} // namespace

ZNImageRef ZNQtImageUtils::createZNImageFromQImage(const QImage &image)
{
    Layout layout;
    if (image.isNull() || !layoutForQImage(image, &layout))
        return nullptr;
    const QImage source = image.format() == layout.format ? image : image.convertToFormat(layout.format);
    if (source.isNull())
        return nullptr;

    const int32_t width = source.width();
    const int32_t height = source.height();
    ZNImageRef out = nullptr;
    if (ZNImageCreateWithParams2(ZNRect{0, 0, width, height}, layout.depth, layout.planes, layout.model,
                                 layout.transparency, 0, &out)
        != 0)
        return nullptr;

    // Only RGBX64 has a channel the image does not keep: those rows are
    // packed to three samples a pixel first.
    std::vector<uint16_t> packed;
    if (layout.qtChannels != layout.planes)
        packed.resize(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        const uchar *line = source.constScanLine(y);
        const void *row = line;
        if (!packed.empty()) {
            const auto *in = reinterpret_cast<const uint16_t *>(line);
            uint16_t *p = packed.data();
            for (int32_t x = 0; x < width; ++x, in += 4, p += 3) {
                p[0] = in[0];
                p[1] = in[1];
                p[2] = in[2];
            }
            row = packed.data();
        }
        if (ZNImageWrite2(out, ZNRect{0, y, width, 1}, 0, -1, row, -1, 0) != 0) {
            ZNImageRelease(out);
            return nullptr;
        }
    }
    return out;
}

QImage ZNQtImageUtils::createQImageFromZNImage(ZNImageRef image)
{
    if (!image)
        return QImage();
    // Floating-point pixels are shown through a 16-bit copy.
    ZNImageRef converted = nullptr;
    if (ZNImageGetDepth(image) == 32) {
        if (ZNImageConvertToDepth(image, 16, &converted) != 0)
            return QImage();
        image = converted;
    }
    struct Releaser {
        ZNImageRef image;
        ~Releaser() { ZNImageRelease(image); }
    } releaser{converted};

    const int depth = ZNImageGetDepth(image);
    const int planes = ZNImageGetNumPlanes(image);
    const bool transparency = ZNImageGetTransparency(image);
    const int model = ZNImageGetColorSpaceType(image);
    if (depth != 8 && depth != 16)
        return QImage();
    const bool deep = depth == 16;

    QImage::Format format = QImage::Format_Invalid;
    int channels = 0;
    if (model == kZNImageModelGray && planes == 1 && !transparency) {
        format = deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
        channels = 1;
    } else if (model == kZNImageModelGray && planes == 2 && transparency) {
        format = deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
        channels = 4;
    } else if (model == kZNImageModelRGB && planes == 3 && !transparency) {
        format = deep ? QImage::Format_RGBX64 : QImage::Format_RGB888;
        channels = deep ? 4 : 3;
    } else if (model == kZNImageModelRGB && planes == 4 && transparency) {
        format = deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
        channels = 4;
    } else {
        return QImage();
    }

    const ZNRect bounds = ZNImageGetBounds(image);
    QImage result(bounds.width, bounds.height, format);
    if (result.isNull())
        return QImage();

    const int sampleBytes = deep ? 2 : 1;
    std::vector<uint8_t> row;
    if (channels != planes)
        row.resize(size_t(bounds.width) * size_t(planes) * size_t(sampleBytes));
    for (int32_t y = 0; y < bounds.height; ++y) {
        uchar *line = result.scanLine(y);
        void *target = row.empty() ? static_cast<void *>(line) : static_cast<void *>(row.data());
        if (ZNImageRead2(image, ZNRect{bounds.x, bounds.y + y, bounds.width, 1}, 0, -1, target, -1, 0) != 0)
            return QImage();
        if (row.empty())
            continue;
        if (deep)
            spreadRow(reinterpret_cast<const uint16_t *>(row.data()), planes, bounds.width, uint16_t(0xFFFF),
                      reinterpret_cast<uint16_t *>(line));
        else
            spreadRow(row.data(), planes, bounds.width, uint8_t(0xFF), line);
    }
    return result;
}
