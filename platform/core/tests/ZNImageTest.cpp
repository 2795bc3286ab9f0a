#include "platform/core/ZNImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

struct ImageDeleter {
    void operator()(ZNImage *image) const { ZNImageRelease(image); }
};
using ImagePtr = std::unique_ptr<ZNImage, ImageDeleter>;

ImagePtr makeImage(const ZNRect &bounds, int depth, int planes, int transparency = 0)
{
    ZNImageRef image = nullptr;
    EXPECT_EQ(ZNImageCreateWithParams2(bounds, depth, planes, kZNImageModelRGB, transparency, 0, &image), 0);
    return ImagePtr(image);
}

// Bytes that differ from sample to sample and from row to row.
std::vector<uint8_t> pattern(size_t bytes, uint8_t seed = 1)
{
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(i * 7 + seed + i / 13);
    return data;
}

// Every sample of plane `plane` at (x, y), from the locked buffer.
template <typename T>
T sampleAt(ZNImageRef image, int32_t x, int32_t y, int plane)
{
    const auto *base = static_cast<const uint8_t *>(ZNImageLockBuffer(image));
    const ZNRect b = ZNImageGetBounds(image);
    T value;
    std::memcpy(&value,
                base + size_t(y - b.y) * size_t(ZNImageGetRowBytes(image))
                    + size_t(x - b.x) * size_t(ZNImageGetColumnBytes(image)) + size_t(plane) * sizeof(T),
                sizeof(T));
    ZNImageUnlockBuffer(image);
    return value;
}

} // namespace

// Writing a region of some planes and reading it back gives the same bytes,
// whatever the depth, the planes, the row stride and the image's origin;
// the planes outside the range stay untouched.
TEST(ZNImage, WriteThenReadRoundTrips)
{
    struct Case {
        int depth;
        int planes;
        int first;
        int last;
        int64_t rowPadding;  // -1: packed (row bytes -1); otherwise extra bytes per row
        ZNPoint origin;
    };
    const Case cases[] = {
        {8, 3, 0, -1, -1, {0, 0}},   {8, 4, 1, 2, 5, {10, -3}}, {16, 3, 0, 0, -1, {-7, 4}},
        {16, 4, 0, 3, 3, {100, 100}}, {32, 2, 1, 1, -1, {1, 1}}, {32, 5, 2, -1, 12, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " planes " << c.first << ".." << c.last << " of "
                                        << c.planes << " padding " << c.rowPadding);
        const ZNRect bounds{c.origin.x, c.origin.y, 9, 7};
        ImagePtr image = makeImage(bounds, c.depth, c.planes);
        ASSERT_TRUE(image);
        // The locked buffer is packed: row bytes are width x planes x bytes.
        EXPECT_EQ(ZNImageGetRowBytes(image.get()), int64_t(9) * c.planes * (c.depth / 8));
        const std::vector<uint8_t> before = pattern(size_t(ZNImageGetRowBytes(image.get())) * 7, 3);
        std::memcpy(ZNImageLockBuffer(image.get()), before.data(), before.size());
        ZNImageUnlockBuffer(image.get());

        const int last = c.last < 0 ? c.planes - 1 : c.last;
        const int span = (last - c.first + 1) * (c.depth / 8);
        const ZNRect rect{bounds.x + 2, bounds.y + 1, 5, 4};
        const int64_t rowBytes = c.rowPadding < 0 ? -1 : rect.width * span + c.rowPadding;
        const size_t stride = size_t(rowBytes < 0 ? rect.width * span : rowBytes);
        const std::vector<uint8_t> written = pattern(stride * size_t(rect.height), 9);
        ASSERT_EQ(ZNImageWrite2(image.get(), rect, c.first, c.last, written.data(), rowBytes, 0), 0);
        std::vector<uint8_t> read(written.size(), 0xEE);
        ASSERT_EQ(ZNImageRead2(image.get(), rect, c.first, c.last, read.data(), rowBytes, 0), 0);
        for (int y = 0; y < rect.height; ++y)
            EXPECT_EQ(0, std::memcmp(read.data() + y * stride, written.data() + y * stride, size_t(rect.width * span)))
                << "row " << y;

        // Planes and pixels outside the write kept their bytes.
        const int pix = c.planes * (c.depth / 8);
        const auto *after = static_cast<const uint8_t *>(ZNImageLockBuffer(image.get()));
        for (int y = 0; y < bounds.height; ++y)
            for (int x = 0; x < bounds.width; ++x)
                for (int b = 0; b < pix; ++b) {
                    const int plane = b / (c.depth / 8);
                    const bool inRect = x >= 2 && x < 7 && y >= 1 && y < 5;
                    if (inRect && plane >= c.first && plane <= last)
                        continue;
                    const size_t at = size_t(y) * size_t(bounds.width * pix) + size_t(x * pix + b);
                    ASSERT_EQ(after[at], before[at]) << "x " << x << " y " << y << " byte " << b;
                }
        ZNImageUnlockBuffer(image.get());
    }
}

TEST(ZNImage, BadInputChangesNothing)
{
    ImagePtr image = makeImage(ZNRect{0, 0, 4, 4}, 8, 3);
    std::vector<uint8_t> buffer(256, 0xAB);
    const std::vector<uint8_t> original(size_t(ZNImageGetRowBytes(image.get())) * 4, 0);
    struct Case {
        const char *what;
        ZNImageRef image;
        ZNRect rect;
        int first;
        int last;
        int64_t rowBytes;
    };
    const Case cases[] = {
        {"null image", nullptr, {0, 0, 1, 1}, 0, -1, -1},
        {"empty rect", image.get(), {0, 0, 0, 2}, 0, -1, -1},
        {"rect past the right edge", image.get(), {2, 0, 3, 1}, 0, -1, -1},
        {"rect above the top", image.get(), {0, -1, 1, 2}, 0, -1, -1},
        {"plane past the last", image.get(), {0, 0, 1, 1}, 0, 3, -1},
        {"first after last", image.get(), {0, 0, 1, 1}, 2, 1, -1},
        {"row bytes too small", image.get(), {0, 0, 2, 2}, 0, -1, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZNImageWrite2(c.image, c.rect, c.first, c.last, buffer.data(), c.rowBytes, 0), 1005);
        EXPECT_EQ(ZNImageRead2(c.image, c.rect, c.first, c.last, buffer.data(), c.rowBytes, 0), 1005);
    }
    EXPECT_EQ(0, std::memcmp(ZNImageLockBuffer(image.get()), original.data(), original.size()));
    ZNImageUnlockBuffer(image.get());
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xAB; }));

    // Creation: what cannot be an image, and sizes that overflow.
    struct CreateCase {
        ZNRect bounds;
        int depth;
        int planes;
        int transparency;
        int expected;
    };
    const CreateCase creates[] = {
        {{0, 0, 0, 5}, 8, 3, 0, 1005},       {{0, 0, 5, 5}, 12, 3, 0, 1025},
        {{0, 0, 5, 5}, 8, 6, 0, 1005},       {{0, 0, 5, 5}, 8, 1, 1, 1005},
        {{0, 0, 5, 5}, 8, 0, 0, 1005},       {{0, 0, 0x7fffffff, 0x7fffffff}, 32, 5, 0, 1029},
    };
    for (const CreateCase &c : creates) {
        ZNImageRef out = reinterpret_cast<ZNImageRef>(&buffer);
        EXPECT_EQ(ZNImageCreateWithParams2(c.bounds, c.depth, c.planes, kZNImageModelRGB, c.transparency, 0, &out),
                  c.expected)
            << c.bounds.width << "x" << c.bounds.height << " depth " << c.depth << " planes " << c.planes;
        EXPECT_EQ(out, nullptr);
    }
    ZNImageRef out = nullptr;
    EXPECT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 2, 2}, 8, 3, 42, 0, 0, &out), 1025);
}

// Colour written without the transparency plane into an image that has
// one is opaque with option 64, and leaves the plane alone without it.
TEST(ZNImage, WriteOptionMakesWrittenPixelsOpaque)
{
    for (const int depth : {8, 16}) {
        ImagePtr image = makeImage(ZNRect{0, 0, 2, 1}, depth, 4, 1);
        const std::vector<uint8_t> rgb(size_t(2 * 3 * depth / 8), 0x40);
        ASSERT_EQ(ZNImageWrite2(image.get(), ZNRect{0, 0, 1, 1}, 0, 2, rgb.data(), -1, 0), 0);
        ASSERT_EQ(ZNImageWrite2(image.get(), ZNRect{1, 0, 1, 1}, 0, 2, rgb.data(), -1, kZNImageOptionTargetTransparency),
                  0);
        if (depth == 8) {
            EXPECT_EQ(sampleAt<uint8_t>(image.get(), 0, 0, 3), 0);
            EXPECT_EQ(sampleAt<uint8_t>(image.get(), 1, 0, 3), 255);
        } else {
            EXPECT_EQ(sampleAt<uint16_t>(image.get(), 0, 0, 3), 0);
            EXPECT_EQ(sampleAt<uint16_t>(image.get(), 1, 0, 3), 65535);
        }
    }
}

TEST(ZNImage, DepthConversionIsExactBetween8And16)
{
    ImagePtr image = makeImage(ZNRect{0, 0, 3, 1}, 8, 1);
    const uint8_t values[3] = {0, 128, 255};
    ASSERT_EQ(ZNImageWrite2(image.get(), ZNImageGetBounds(image.get()), 0, 0, values, -1, 0), 0);
    ZNImageRef wide = nullptr;
    ASSERT_EQ(ZNImageConvertToDepth(image.get(), 16, &wide), 0);
    ImagePtr wideHolder(wide);
    EXPECT_EQ(sampleAt<uint16_t>(wide, 0, 0, 0), 0);
    EXPECT_EQ(sampleAt<uint16_t>(wide, 1, 0, 0), 128 * 257);
    EXPECT_EQ(sampleAt<uint16_t>(wide, 2, 0, 0), 65535);
    // In place, back to 8 bits: the same values again.
    ASSERT_EQ(ZNImageConvertToDepth(wide, 8), 0);
    EXPECT_EQ(ZNImageGetDepth(wide), 8);
    uint8_t back[3] = {};
    ASSERT_EQ(ZNImageRead2(wide, ZNImageGetBounds(wide), 0, -1, back, -1, 0), 0);
    EXPECT_EQ(0, std::memcmp(back, values, 3));

    // 16 -> 8 rounds to the nearest 8-bit value.
    ImagePtr deep = makeImage(ZNRect{0, 0, 3, 1}, 16, 1);
    const uint16_t deepValues[3] = {128, 129 * 257 - 100, 65535 - 100};
    ASSERT_EQ(ZNImageWrite2(deep.get(), ZNImageGetBounds(deep.get()), 0, 0, deepValues, -1, 0), 0);
    ZNImageRef narrow = nullptr;
    ASSERT_EQ(ZNImageConvertToDepth(deep.get(), 8, &narrow), 0);
    ImagePtr narrowHolder(narrow);
    EXPECT_EQ(sampleAt<uint8_t>(narrow, 0, 0, 0), 0);
    EXPECT_EQ(sampleAt<uint8_t>(narrow, 1, 0, 0), 129);
    EXPECT_EQ(sampleAt<uint8_t>(narrow, 2, 0, 0), 255);

    // A locked image keeps its buffer.
    ZNImageLockBuffer(deep.get());
    EXPECT_EQ(ZNImageConvertToDepth(deep.get(), 8), 1005);
    ZNImageUnlockBuffer(deep.get());
}

TEST(ZNImage, TransparencyIsAddedOpaqueAndRemoved)
{
    ImagePtr rgb = makeImage(ZNRect{5, 5, 2, 2}, 8, 3);
    ASSERT_EQ(ZNImageFillColor(rgb.get(), ZNColor(1.0f, 0.5f, 0.0f), 0, -1), 0);
    ZNImageRef withAlpha = nullptr;
    ASSERT_EQ(ZNImageConvertToDepthWithTransparency(rgb.get(), 16, &withAlpha), 0);
    ImagePtr alphaHolder(withAlpha);
    EXPECT_EQ(ZNImageGetNumPlanes(withAlpha), 4);
    EXPECT_TRUE(ZNImageGetTransparency(withAlpha));
    EXPECT_EQ(ZNImageGetBounds(withAlpha), ZNImageGetBounds(rgb.get()));
    EXPECT_EQ(sampleAt<uint16_t>(withAlpha, 6, 6, 0), 65535);
    EXPECT_EQ(sampleAt<uint16_t>(withAlpha, 6, 6, 1), 128 * 257);
    EXPECT_EQ(sampleAt<uint16_t>(withAlpha, 6, 6, 3), 65535);

    ZNImageRef without = nullptr;
    ASSERT_EQ(ZNImageCreateCopyRemoveTransparency(withAlpha, &without), 0);
    ImagePtr withoutHolder(without);
    EXPECT_EQ(ZNImageGetNumPlanes(without), 3);
    EXPECT_FALSE(ZNImageGetTransparency(without));
    EXPECT_EQ(sampleAt<uint16_t>(without, 5, 5, 2), 0);
}

TEST(ZNImage, FillsMeanFractionsOfFullScale)
{
    struct Case {
        double value;
        uint16_t expected16;
    };
    // 255 and 1.0 both mean white; out-of-range values clamp.
    for (const Case c : {Case{0.0, 0}, Case{1.0, 65535}, Case{255.0, 65535}, Case{0.5, 32768}, Case{-3.0, 0}}) {
        ImagePtr image = makeImage(ZNRect{0, 0, 2, 2}, 16, 3);
        ASSERT_EQ(ZNImageFill(image.get(), c.value), 0);
        EXPECT_EQ(sampleAt<uint16_t>(image.get(), 1, 1, 2), c.expected16) << c.value;
    }
    // A colour fills colour planes with its components, alpha with its alpha.
    ImagePtr gray = makeImage(ZNRect{0, 0, 1, 1}, 8, 2, 1);
    ASSERT_EQ(ZNImageFillColor(gray.get(), ZNColor(0.2f, 0.9f, 0.9f, 0.0f), 0, -1), 0);
    EXPECT_EQ(sampleAt<uint8_t>(gray.get(), 0, 0, 0), 51);
    EXPECT_EQ(sampleAt<uint8_t>(gray.get(), 0, 0, 1), 0);
    // Planes outside the range stay as they were.
    ImagePtr rgb = makeImage(ZNRect{0, 0, 1, 1}, 8, 3);
    ASSERT_EQ(ZNImageFill(rgb.get(), 1.0), 0);
    ASSERT_EQ(ZNImageFillColor(rgb.get(), ZNColor(), 1, 2), 0);
    EXPECT_EQ(sampleAt<uint8_t>(rgb.get(), 0, 0, 0), 255);
    EXPECT_EQ(sampleAt<uint8_t>(rgb.get(), 0, 0, 1), 0);
    EXPECT_EQ(ZNImageFillColor(rgb.get(), ZNColor(), 1, 3), 1005);
}

// A wrapped buffer is the caller's until a free callback takes it over;
// the callback runs exactly once, when the last reference goes.
TEST(ZNImage, WrappedBufferIsFreedOnceByItsCallback)
{
    static int freed = 0;
    static void *freedBuffer = nullptr;
    freed = 0;
    auto *pixels = new uint16_t[2 * 2 * 3]();
    ZNImageRef image = nullptr;
    ASSERT_EQ(ZNImageCreateMemory(ZNRect{0, 0, 2, 2}, 16, 3, kZNImageModelRGB, 0, pixels, &image), 0);
    ASSERT_EQ(ZNImageSetFreeCB(
                  image,
                  [](void *buffer, void *) {
                      ++freed;
                      freedBuffer = buffer;
                      delete[] static_cast<uint16_t *>(buffer);
                  },
                  nullptr),
              0);
    EXPECT_EQ(ZNImageLockBuffer(image), pixels);
    ZNImageUnlockBuffer(image);
    const uint16_t white[3] = {65535, 65535, 65535};
    ASSERT_EQ(ZNImageWrite2(image, ZNRect{1, 1, 1, 1}, 0, -1, white, -1, 0), 0);
    EXPECT_EQ(pixels[9], 65535);
    ZNImageRetain(image);
    ZNImageRelease(image);
    EXPECT_EQ(freed, 0);
    ZNImageRelease(image);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(freedBuffer, pixels);

    // Without a callback the buffer stays the caller's.
    std::vector<uint8_t> mine(12, 7);
    ASSERT_EQ(ZNImageCreateMemory(ZNRect{0, 0, 2, 2}, 8, 3, kZNImageModelRGB, 0, mine.data(), &image), 0);
    ZNImageRelease(image);
    EXPECT_EQ(mine[11], 7);
}

TEST(ZNImage, BoundsMoveWithoutTouchingPixels)
{
    ImagePtr image = makeImage(ZNRect{0, 0, 3, 2}, 8, 1);
    const uint8_t values[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(ZNImageWrite2(image.get(), ZNImageGetBounds(image.get()), 0, 0, values, -1, 0), 0);
    ASSERT_EQ(ZNImageAdjustBounds(image.get(), ZNRect{10, 20, 3, 2}, 0, -1), 0);
    EXPECT_EQ(sampleAt<uint8_t>(image.get(), 12, 21, 0), 6);
    EXPECT_EQ(ZNImageAdjustBounds(image.get(), ZNRect{0, 0, 4, 2}, 0, -1), 1005);
    const ZNPoint origin{-1, -1};
    ASSERT_EQ(ZNImageAdjustOrigin(image.get(), &origin), 0);
    EXPECT_EQ(ZNImageGetBounds(image.get()), (ZNRect{-1, -1, 3, 2}));
    EXPECT_EQ(sampleAt<uint8_t>(image.get(), -1, -1, 0), 1);
}

// Rotation, the half-size level and the sub-image keep pixels where they
// belong.
TEST(ZNImage, GeometricCopiesPlacePixels)
{
    ImagePtr image = makeImage(ZNRect{0, 0, 3, 2}, 8, 1);
    // 1 2 3
    // 4 5 6
    const uint8_t values[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(ZNImageWrite2(image.get(), ZNImageGetBounds(image.get()), 0, 0, values, -1, 0), 0);

    ZNImageRef turned = nullptr;
    ASSERT_EQ(ZNImageRotate90CW(image.get(), &turned), 0);
    ImagePtr turnedHolder(turned);
    // 4 1
    // 5 2
    // 6 3
    uint8_t got[6] = {};
    ASSERT_EQ(ZNImageRead2(turned, ZNImageGetBounds(turned), 0, 0, got, -1, 0), 0);
    const uint8_t expectedTurn[6] = {4, 1, 5, 2, 6, 3};
    EXPECT_EQ(0, std::memcmp(got, expectedTurn, 6));

    ZNImageRef mip = nullptr;
    ASSERT_EQ(ZNImageCreateOneMip(image.get(), &mip), 0);
    ImagePtr mipHolder(mip);
    EXPECT_EQ(ZNImageGetBounds(mip), (ZNRect{0, 0, 2, 1}));
    EXPECT_EQ(sampleAt<uint8_t>(mip, 0, 0, 0), 3);  // (1 + 2 + 4 + 5) / 4
    EXPECT_EQ(sampleAt<uint8_t>(mip, 1, 0, 0), 5);  // odd edge: (3 + 3 + 6 + 6) / 4 rounded

    ZNImageRef part = nullptr;
    ASSERT_EQ(ZNImageCreateSubImageFromImage(image.get(), ZNRect{1, 1, 10, 10}, &part), 0);
    ImagePtr partHolder(part);
    EXPECT_EQ(ZNImageGetBounds(part), (ZNRect{1, 1, 2, 1}));
    EXPECT_EQ(sampleAt<uint8_t>(part, 2, 1, 0), 6);
    EXPECT_EQ(ZNImageCreateSubImageFromImage(image.get(), ZNRect{5, 5, 2, 2}, &part), 1005);
    EXPECT_EQ(part, nullptr);
}

TEST(ZNImage, BlitCopiesWithClipping)
{
    // A 4 x 4 source whose value is 10 x row + column, at origin (2, 2).
    ImagePtr source = makeImage(ZNRect{2, 2, 4, 4}, 8, 1);
    uint8_t values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = uint8_t(10 * (i / 4) + i % 4);
    ASSERT_EQ(ZNImageWrite2(source.get(), ZNImageGetBounds(source.get()), 0, 0, values, -1, 0), 0);

    struct Case {
        const char *what;
        ZNRect from;
        ZNRect to;
        ZNPoint probe;      // a target pixel
        int expected;       // its value, -1 when untouched (0)
    };
    const Case cases[] = {
        {"whole source at the origin", {2, 2, 4, 4}, {0, 0, 4, 4}, {3, 3}, 33},
        {"source rect reaching left of the source", {0, 2, 4, 4}, {0, 0, 4, 4}, {2, 0}, 0},
        {"the part before the source stays", {0, 2, 4, 4}, {0, 0, 4, 4}, {1, 0}, -1},
        {"target rect limits the copy", {2, 2, 4, 4}, {1, 1, 2, 2}, {2, 2}, 11},
        {"outside the target rect untouched", {2, 2, 4, 4}, {1, 1, 2, 2}, {3, 3}, -1},
        {"clipped by the target's bounds", {2, 2, 4, 4}, {3, 3, 4, 4}, {4, 4}, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImagePtr target = makeImage(ZNRect{0, 0, 5, 5}, 8, 1);
        ASSERT_EQ(ZNImageBlit(source.get(), c.from, target.get(), c.to, 0), 0);
        EXPECT_EQ(sampleAt<uint8_t>(target.get(), c.probe.x, c.probe.y, 0), c.expected < 0 ? 0 : c.expected);
    }
    // Planes must match; unknown modes are refused.
    ImagePtr rgb = makeImage(ZNRect{0, 0, 5, 5}, 8, 3);
    EXPECT_EQ(ZNImageBlit(source.get(), ZNImageGetBounds(source.get()), rgb.get(), ZNImageGetBounds(rgb.get()), 0), 1005);
    ImagePtr gray = makeImage(ZNRect{0, 0, 5, 5}, 8, 1);
    EXPECT_EQ(ZNImageBlit(source.get(), ZNImageGetBounds(source.get()), gray.get(), ZNImageGetBounds(gray.get()), 9), 1025);
}

// Scaling a known pattern: doubling a checkerboard with nearest neighbour
// gives 2 x 2 blocks; bilinear reduction of stripes averages them; the
// same blit with 1 and 8 threads gives the same bytes.
TEST(ZNImage, ScaledBlitsOfKnownPatterns)
{
    ImagePtr board = makeImage(ZNRect{0, 0, 4, 4}, 8, 1);
    ASSERT_EQ(ZNImageFillCheckerboard(board.get(), 1, 0.0f, 0.0f, 0.0f), 0);
    ImagePtr doubled = makeImage(ZNRect{0, 0, 8, 8}, 16, 1);
    ASSERT_EQ(ZNImageBlit(board.get(), ZNImageGetBounds(board.get()), doubled.get(), ZNImageGetBounds(doubled.get()), 1),
              0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(sampleAt<uint16_t>(doubled.get(), x, y, 0), ((x / 2 + y / 2) % 2) ? 0 : 65535)
                << x << "," << y;

    // Vertical stripes 0, 200 reduced to half width by area averaging: 100.
    ImagePtr stripes = makeImage(ZNRect{0, 0, 8, 2}, 8, 3);
    std::vector<uint8_t> row(8 * 3 * 2);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = ((i / 3) % 2) ? 200 : 0;
    ASSERT_EQ(ZNImageWrite2(stripes.get(), ZNImageGetBounds(stripes.get()), 0, -1, row.data(), -1, 0), 0);
    ImagePtr half = makeImage(ZNRect{0, 0, 4, 1}, 8, 3);
    ASSERT_EQ(ZNImageBlit(stripes.get(), ZNImageGetBounds(stripes.get()), half.get(), ZNImageGetBounds(half.get()), 4), 0);
    EXPECT_EQ(sampleAt<uint8_t>(half.get(), 2, 0, 1), 100);

    // A target rect outside the target is refused.
    EXPECT_EQ(ZNImageBlit(stripes.get(), ZNImageGetBounds(stripes.get()), half.get(), ZNRect{1, 0, 4, 1}, 2), 1005);

    const std::vector<uint8_t> bytes = pattern(size_t(301) * 203 * 3);
    ImagePtr photo = makeImage(ZNRect{0, 0, 301, 203}, 8, 3);
    ASSERT_EQ(ZNImageWrite2(photo.get(), ZNImageGetBounds(photo.get()), 0, -1, bytes.data(), -1, 0), 0);
    std::vector<std::vector<uint8_t>> results;
    for (const int threads : {1, 8}) {
        for (const int quality : {0, 1, 2, 3, 4}) {
            ImagePtr small = makeImage(ZNRect{0, 0, 97, 61}, 8, 3);
            ASSERT_EQ(ZNImageBlit3(photo.get(), ZNImageGetBounds(photo.get()), small.get(), ZNImageGetBounds(small.get()),
                                   threads, quality, nullptr),
                      0);
            std::vector<uint8_t> out(size_t(ZNImageGetRowBytes(small.get())) * 61);
            ASSERT_EQ(ZNImageRead2(small.get(), ZNImageGetBounds(small.get()), 0, -1, out.data(), -1, 0), 0);
            results.push_back(out);
        }
    }
    for (size_t q = 0; q < 5; ++q)
        EXPECT_EQ(results[q], results[q + 5]) << "quality " << q;
}

TEST(ZNImage, ScaledImageAndSharpening)
{
    ImagePtr image = makeImage(ZNRect{10, 20, 100, 50}, 16, 4, 1);
    ASSERT_EQ(ZNImageFillColor(image.get(), ZNColor(0.5f, 0.5f, 0.5f, 0.25f), 0, -1), 0);
    ZNImageRef scaled = nullptr;
    ASSERT_EQ(ZNImageCreateScaledImage2(image.get(), 0.5f, 1, 2, &scaled), 0);
    ImagePtr scaledHolder(scaled);
    EXPECT_EQ(ZNImageGetBounds(scaled), (ZNRect{5, 10, 50, 25}));
    EXPECT_EQ(sampleAt<uint16_t>(scaled, 30, 20, 3), 16384);

    // A flat image stays flat when sharpened; an edge gets an overshoot.
    ZNImageRef sharp = nullptr;
    ASSERT_EQ(ZNImageCreateSharpendImage(image.get(), 1, 0, &sharp), 0);
    ImagePtr sharpHolder(sharp);
    EXPECT_EQ(sampleAt<uint16_t>(sharp, 40, 40, 0), 32768);
    EXPECT_EQ(sampleAt<uint16_t>(sharp, 40, 40, 3), 16384);
    ImagePtr edge = makeImage(ZNRect{0, 0, 10, 1}, 8, 1);
    uint8_t step[10] = {50, 50, 50, 50, 50, 150, 150, 150, 150, 150};
    ASSERT_EQ(ZNImageWrite2(edge.get(), ZNImageGetBounds(edge.get()), 0, 0, step, -1, 0), 0);
    ASSERT_EQ(ZNImageCreateSharpendImage(edge.get(), 1, 0, &sharp), 0);
    ImagePtr edgeHolder(sharp);
    EXPECT_LT(sampleAt<uint8_t>(sharp, 4, 0, 0), 50);
    EXPECT_GT(sampleAt<uint8_t>(sharp, 5, 0, 0), 150);
}

TEST(ZNImage, GammaCurvesRoundTrip)
{
    ImagePtr image = makeImage(ZNRect{0, 0, 256, 1}, 16, 4, 1);
    std::vector<uint16_t> ramp(256 * 4);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c)
            ramp[size_t(i * 4 + c)] = uint16_t(i * 257);
    ASSERT_EQ(ZNImageWrite2(image.get(), ZNImageGetBounds(image.get()), 0, -1, ramp.data(), -1, 0), 0);
    ASSERT_EQ(ZNImageApplyGamma(image.get(), kZNImageGammaSRGBToLinear), 0);
    // Mid grey of the sRGB curve is about 21.4 % linear light; alpha stays.
    EXPECT_NEAR(sampleAt<uint16_t>(image.get(), 128, 0, 1), 0.2158 * 65535, 100);
    EXPECT_EQ(sampleAt<uint16_t>(image.get(), 128, 0, 3), 128 * 257);
    ASSERT_EQ(ZNImageApplyGamma(image.get(), kZNImageGammaLinearToSRGB), 0);
    for (int i = 0; i < 256; i += 17)
        EXPECT_NEAR(sampleAt<uint16_t>(image.get(), i, 0, 0), i * 257, 300) << i;
    EXPECT_EQ(ZNImageApplyGamma(image.get(), 99), 1025);
}
