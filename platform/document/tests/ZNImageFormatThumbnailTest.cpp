// Thumbnails of large images: an area average computed over several
// threads. It must stay the image library's area average of the whole
// picture (within rounding), whatever the thread count.

#include "platform/document/ZNImageFormatWrite.h"

#include "platform/core/ZNImage.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Released {
    ZNImageRef image = nullptr;
    ~Released() { ZNImageRelease(image); }
};

std::vector<uint16_t> samples(ZNImageRef image)
{
    const ZNRect b = ZNImageGetBounds(image);
    const size_t count = size_t(b.width) * size_t(b.height) * size_t(ZNImageGetNumPlanes(image));
    std::vector<uint16_t> values(count);
    if (ZNImageGetDepth(image) == 16) {
        ZNImageRead(image, b, 0, -1, values.data(), 0);
    } else {
        std::vector<uint8_t> bytes(count);
        ZNImageRead(image, b, 0, -1, bytes.data(), 0);
        std::copy(bytes.begin(), bytes.end(), values.begin());
    }
    return values;
}

// The image library's area average into the thumbnail's size, the
// reference the threaded path is held to.
ZNImageRef areaAverage(ZNImageRef image, const ZNRect &size)
{
    ZNImageCreateParams params;
    ZNImageGetCreateParams(image, &params);
    params.bounds = size;
    ZNImageRef out = nullptr;
    if (ZNImageCreateWithParams3(params, &out) != 0)
        return nullptr;
    if (ZNImageBlit3(image, ZNImageGetBounds(image), out, size, 0, 2, nullptr) != 0) {
        ZNImageRelease(out);
        return nullptr;
    }
    return out;
}

struct PhotoCase {
    const char *file;
    int depth;          // the photo converted to this depth
    ZNRect crop;        // empty: the whole photo; else a part whose sides the
                        // thumbnail's do not divide
    int tolerance;      // in 8-bit code values
};

TEST(ZNImageFormatThumbnail, RealPhotosMatchAreaAveragingOfTheWholeImage)
{
    const PhotoCase cases[] = {
        {"canon_eos_1300d_iso400_underexposed.jpg", 8, {}, 1},
        {"canon_eos_1300d_iso400_underexposed.jpg", 16, {}, 1},
        {"canon_eos_1300d_iso400_underexposed.jpg", 8, {7, 3, 5171, 3443}, 1},
        {"olympus_pen_e-p3_iso1600.jpg", 16, {1, 2, 1277, 951}, 1},
    };
    for (const PhotoCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " depth " << c.depth << " crop " << c.crop.width);
        ZNDocRef doc = nullptr;
        ASSERT_EQ(ZNImageFormatCreateDocFromFile(QStringLiteral(HD_TESTDATA_DIR "/photos/") + QLatin1String(c.file),
                                                 nullptr, nullptr, &doc),
                  0);
        Released photo;
        ASSERT_EQ(ZNImageConvertToDepth(ZNDocGetCompositeOrFirstLayerImage(doc), c.depth, &photo.image), 0);
        ZNDocRelease(doc);
        if (c.crop.width > 0) {
            Released whole{photo.image};
            photo.image = nullptr;
            ASSERT_EQ(ZNImageCreateSubImageFromImage(whole.image, c.crop, &photo.image), 0);
        }

        Released one{ZNImageFormatCreateThumbnailFromImage(photo.image, 160, 120, 1)};
        Released many{ZNImageFormatCreateThumbnailFromImage(photo.image, 160, 120, 7)};
        ASSERT_NE(one.image, nullptr);
        ASSERT_NE(many.image, nullptr);
        const ZNRect size = ZNImageGetBounds(one.image);
        EXPECT_EQ(samples(one.image), samples(many.image)) << "the thread count changed the pixels";

        Released reference{areaAverage(photo.image, size)};
        ASSERT_NE(reference.image, nullptr);
        const std::vector<uint16_t> got = samples(one.image);
        const std::vector<uint16_t> want = samples(reference.image);
        ASSERT_EQ(got.size(), want.size());
        const int scale = c.depth == 16 ? 257 : 1;
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
        EXPECT_LE(worst, c.tolerance * scale);
    }
}

// One-pixel detail must average out to grey, as area averaging does; a
// reduction that picks pixels (or drops cut columns) shows stripes.
TEST(ZNImageFormatThumbnail, FineDetailAveragesWithoutAliasing)
{
    const int32_t width = 4001, height = 2999;  // pixels cut at every thumbnail edge
    Released image;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{-5, 11, width, height}, 16, 3, kZNImageModelRGB, &image.image), 0);
    std::vector<uint16_t> row(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            std::fill_n(row.begin() + x * 3, 3, ((x + y) & 1) ? 65535 : 0);
        ASSERT_EQ(ZNImageWrite(image.image, ZNRect{-5, 11 + y, width, 1}, 0, -1, row.data(), 0), 0);
    }
    Released thumb{ZNImageFormatCreateThumbnailFromImage(image.image, 160, 120, 4)};
    ASSERT_NE(thumb.image, nullptr);
    EXPECT_EQ(ZNImageGetWidth(thumb.image), 160);
    EXPECT_EQ(ZNImageGetHeight(thumb.image), 120);
    const std::vector<uint16_t> got = samples(thumb.image);
    const auto [low, high] = std::minmax_element(got.begin(), got.end());
    EXPECT_NEAR(*low, 32768, 2 * 257);
    EXPECT_NEAR(*high, 32768, 2 * 257);
}

} // namespace
