#include "platform/core/ZNImage.h"
#include "platform/core/ZNTile.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An 8-bit RGB tile of the host's, with bytes that cover the whole range.
ZNTileRef hostTile(const ZNRect &bounds, std::vector<uint8_t> *outBytes)
{
    ZNTileRef tile = nullptr;
    EXPECT_EQ(ZNTileCreateWithParams(bounds, 3, 8, true, &tile), 0);
    auto *data = static_cast<uint8_t *>(ZNTileGetDataPtr(tile));
    const size_t bytes = size_t(bounds.width) * size_t(bounds.height) * 3;
    for (size_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(i * 37 + 11);
    outBytes->assign(data, data + bytes);
    return tile;
}

void setNumber(CFMutableDictionaryRef info, CFStringRef key, int32_t value)
{
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(info, key, n);
    CFRelease(n);
}

} // namespace

// An 8-bit host document edited at 16 bits: its tiles arrive with flag 32
// and go back with flag 16, and come back as they were.
TEST(ZNTile, EightBitTileSurvivesSixteenBitEditing)
{
    ZNImageRef image = nullptr;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 64, 48}, 16, 3, kZNImageModelRGB, &image), 0);
    std::vector<uint8_t> original;
    ZNTileRef in = hostTile(ZNRect{16, 8, 32, 20}, &original);
    ASSERT_EQ(ZNImageSetImageTile2(image, in, 0, -1, kZNTileFlagFrom8), 0);

    ZNTileRef out = nullptr;
    ASSERT_EQ(ZNTileCreateWithParams(ZNRect{16, 8, 32, 20}, 1, 8, false, &out), 0);
    ASSERT_EQ(ZNImageGetImageTile2(image, out, 0, -1, kZNTileFlagTo8), 0);
    EXPECT_EQ(ZNTileGetDepth(out), 8);
    EXPECT_EQ(ZNTileGetNumPlanes(out), 3);
    EXPECT_EQ(0, std::memcmp(ZNTileGetDataPtr(out), original.data(), original.size()));
    ZNTileRelease(in);
    ZNTileRelease(out);
    ZNImageRelease(image);
}

// A 16-bit host works from 0 to 32768: read with flag 1, written with 2.
TEST(ZNTile, HostSixteenBitScale)
{
    ZNImageRef image = nullptr;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 4, 1}, 16, 1, kZNImageModelGray, &image), 0);
    ZNTileRef tile = nullptr;
    ASSERT_EQ(ZNTileCreateWithParams(ZNRect{0, 0, 4, 1}, 1, 16, true, &tile), 0);
    // The last sample is above the host's scale: it counts as full.
    const uint16_t host[4] = {0, 16384, 32768, 40000};
    std::memcpy(ZNTileGetDataPtr(tile), host, sizeof host);
    ASSERT_EQ(ZNImageSetImageTile2(image, tile, 0, 0, kZNTileFlagExpandHost16), 0);
    uint16_t inside[4] = {};
    ASSERT_EQ(ZNImageRead2(image, ZNImageGetBounds(image), 0, 0, inside, -1, 0), 0);
    EXPECT_EQ(inside[0], 0);
    EXPECT_EQ(inside[1], 32767);
    EXPECT_EQ(inside[2], 65535);
    EXPECT_EQ(inside[3], 65535);
    ASSERT_EQ(ZNImageGetImageTile2(image, tile, 0, 0, kZNTileFlagReduceHost16), 0);
    const auto *back = static_cast<const uint16_t *>(ZNTileGetDataPtr(tile));
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 16384);
    EXPECT_EQ(back[2], 32768);
    ZNTileRelease(tile);
    ZNImageRelease(image);
}

// Tiles cross the connection as dictionaries; what arrives is checked
// against its own claims before a byte of it is read.
TEST(ZNTile, InfoDictionaries)
{
    std::vector<uint8_t> bytes;
    ZNTileRef tile = hostTile(ZNRect{4, 5, 6, 7}, &bytes);
    CFDictionaryRef info = nullptr;
    ASSERT_EQ(ZNTileGetInfoCopy(tile, &info), 0);
    ZNTileRef copy = nullptr;
    ASSERT_EQ(ZNTileCreateWithInfo(info, &copy), 0);
    EXPECT_EQ(ZNTileGetBounds(copy), (ZNRect{4, 5, 6, 7}));
    ASSERT_NE(ZNTileGetDataPtr(copy), nullptr);
    EXPECT_EQ(0, std::memcmp(ZNTileGetDataPtr(copy), bytes.data(), bytes.size()));
    ZNTileRelease(copy);

    struct Case {
        const char *what;
        int32_t width;
        CFIndex dataLength;  // -1: no data
        bool withFormat;
        int expected;
    };
    const Case cases[] = {
        {"a request without pixels", 6, -1, false, 0},
        {"data covering the bounds", 6, 6 * 7 * 3, true, 0},
        {"longer data is cut", 6, 6 * 7 * 3 + 10, true, 0},
        {"data one byte short", 6, 6 * 7 * 3 - 1, true, 1005},
        {"bounds larger than the data claim", 600, 6 * 7 * 3, true, 1005},
        {"data without format", 6, 6 * 7 * 3, false, 1005},
        {"empty bounds", 0, -1, false, 1005},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CFMutableDictionaryRef d =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        setNumber(d, kZNTileInfoKeyX, 0);
        setNumber(d, kZNTileInfoKeyY, 0);
        setNumber(d, kZNTileInfoKeyWidth, c.width);
        setNumber(d, kZNTileInfoKeyHeight, 7);
        if (c.withFormat) {
            setNumber(d, kZNTileInfoKeyPlanes, 3);
            setNumber(d, kZNTileInfoKeyDepth, 8);
        }
        if (c.dataLength >= 0) {
            std::vector<uint8_t> payload(size_t(c.dataLength), 9);
            CFDataRef data = CFDataCreate(nullptr, payload.data(), c.dataLength);
            CFDictionarySetValue(d, kZNTileInfoKeyData, data);
            CFRelease(data);
        }
        ZNTileRef made = nullptr;
        EXPECT_EQ(ZNTileCreateWithInfo(d, &made), c.expected);
        EXPECT_EQ(made != nullptr, c.expected == 0);
        ZNTileRelease(made);
        CFRelease(d);
    }
    CFRelease(info);
    ZNTileRelease(tile);
}

TEST(ZNTile, TransfersThatDoNotFitAreRefused)
{
    ZNImageRef image = nullptr;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 10, 10}, 8, 3, kZNImageModelRGB, &image), 0);
    std::vector<uint8_t> bytes;
    ZNTileRef outside = hostTile(ZNRect{8, 8, 4, 4}, &bytes);
    ZNTileRef inside = hostTile(ZNRect{0, 0, 4, 4}, &bytes);
    ZNTileRef empty = nullptr;
    ASSERT_EQ(ZNTileCreateWithParams(ZNRect{0, 0, 4, 4}, 3, 8, false, &empty), 0);
    EXPECT_EQ(ZNImageSetImageTile2(image, outside, 0, -1, 0), 1005);
    EXPECT_EQ(ZNImageSetImageTile2(image, inside, 0, 1, 0), 1005);            // 3 planes into 2
    EXPECT_EQ(ZNImageSetImageTile2(image, inside, 0, -1, kZNTileFlagFrom8), 1005);  // the image is 8-bit
    EXPECT_EQ(ZNImageSetImageTile2(image, empty, 0, -1, 0), 1005);            // no pixels yet
    EXPECT_EQ(ZNImageGetImageTile2(image, inside, 0, -1, kZNTileFlagTo8), 1005);
    EXPECT_EQ(ZNImageGetImageTile2(image, inside, 0, 5, 0), 1005);
    EXPECT_EQ(ZNImageSetImageTile2(image, inside, 0, -1, 0), 0);
    ZNTileRelease(outside);
    ZNTileRelease(inside);
    ZNTileRelease(empty);
    ZNImageRelease(image);
}

// A tile and the information dictionaries it is made from or gives out
// share their pixels; a write on either side must not reach the other.
TEST(ZNTile, SharedPixelsAreCopiedBeforeAWrite)
{
    std::vector<uint8_t> bytes;
    ZNTileRef tile = hostTile(ZNRect{0, 0, 4, 3}, &bytes);
    CFDictionaryRef info = nullptr;
    ASSERT_EQ(ZNTileGetInfoCopy(tile, &info), 0);
    const auto given = static_cast<CFDataRef>(CFDictionaryGetValue(info, kZNTileInfoKeyData));
    ASSERT_NE(given, nullptr);

    // Writing through the tile's pointer, and filling it from an image.
    static_cast<uint8_t *>(ZNTileGetDataPtr(tile))[0] ^= 0xff;
    EXPECT_EQ(0, std::memcmp(CFDataGetBytePtr(given), bytes.data(), bytes.size()));
    ZNImageRef image = nullptr;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 4, 3}, 8, 3, kZNImageModelRGB, &image), 0);
    CFDictionaryRef second = nullptr;
    ASSERT_EQ(ZNTileGetInfoCopy(tile, &second), 0);
    ASSERT_EQ(ZNImageGetImageTile2(image, tile, 0, -1, 0), 0);
    EXPECT_EQ(0, std::memcmp(CFDataGetBytePtr(given), bytes.data(), bytes.size()));
    EXPECT_EQ(static_cast<const uint8_t *>(CFDataGetBytePtr(
                  static_cast<CFDataRef>(CFDictionaryGetValue(second, kZNTileInfoKeyData))))[0],
              uint8_t(bytes[0] ^ 0xff));

    // A tile made from mutable data the caller changes afterwards, and
    // longer data cut to size.
    std::vector<uint8_t> longer = bytes;
    longer.resize(bytes.size() + 5, 1);
    CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
    CFDataAppendBytes(data, longer.data(), CFIndex(longer.size()));
    CFMutableDictionaryRef mutableInfo = CFDictionaryCreateMutableCopy(nullptr, 0, info);
    CFDictionarySetValue(mutableInfo, kZNTileInfoKeyData, data);
    ZNTileRef made = nullptr;
    ASSERT_EQ(ZNTileCreateWithInfo(mutableInfo, &made), 0);
    CFDataGetMutableBytePtr(data)[0] ^= 0xff;
    EXPECT_EQ(0, std::memcmp(ZNTileGetDataPtr(made), bytes.data(), bytes.size()));
    static_cast<uint8_t *>(ZNTileGetDataPtr(made))[1] ^= 0xff;
    EXPECT_EQ(CFDataGetBytePtr(data)[1], bytes[1]);
    EXPECT_EQ(CFDataGetLength(data), CFIndex(longer.size()));

    ZNTileRelease(made);
    CFRelease(mutableInfo);
    CFRelease(data);
    CFRelease(second);
    ZNImageRelease(image);
    CFRelease(info);
    ZNTileRelease(tile);
}
