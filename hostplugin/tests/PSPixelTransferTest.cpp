// Pixel transfer between the test host and document-library images, by
// the filter record and by the channel ports.

#include "HostPluginTestSupport.h"
#include "hostplugin/filter/PSPixelTransfer.h"
#include "platform/document/ZNChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

struct ImageRef {
    ZNImageRef image = nullptr;
    ~ImageRef() { ZNImageRelease(image); }
};

struct ArrayRef {
    CFArrayRef array = nullptr;
    ~ArrayRef()
    {
        if (array)
            CFRelease(array);
    }
};

// Descriptions of the target layer's planes, in plane order.
CFArrayRef targetDescriptions(THHost &host)
{
    CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (THChannel *c : host.targetPlanes())
        CFArrayAppendValue(list, &c->desc);
    return list;
}

// One document channel per plane, each marked changed or not.
CFArrayRef documentChannels(const std::vector<bool> &dirty)
{
    CFMutableArrayRef list = ZNChannelCreateArray();
    for (bool d : dirty) {
        ZNChannelRef channel = ZNChannelCreate();
        ZNChannelSetDirty(channel, d);
        CFArrayAppendValue(list, channel);
        ZNChannelRelease(channel);
    }
    return list;
}

std::vector<std::vector<uint8_t>> snapshot(THHost &host)
{
    std::vector<std::vector<uint8_t>> planes;
    for (THChannel *c : host.targetPlanes())
        planes.push_back(c->pixels);
    return planes;
}

void clearHost(THHost &host)
{
    for (THChannel *c : host.targetPlanes())
        std::fill(c->pixels.begin(), c->pixels.end(), 0);
}

// The samples of a whole image, packed.
std::vector<uint8_t> samplesOf(ZNImageRef image)
{
    std::vector<uint8_t> out(size_t(ZNImageGetRowBytes(image)) * size_t(ZNImageGetHeight(image)));
    EXPECT_EQ(ZNImageRead2(image, ZNImageGetBounds(image), 0, -1, out.data(), -1, 0), 0);
    return out;
}

PIRect32 wholeRect(THHost &host) { return host.bounds(); }

}  // namespace

TEST(PSPixelTransfer, SixteenBitScaleBothWays)
{
    // 40000 lies above the host's scale: it clamps instead of wrapping.
    const std::tuple<uint16_t, uint16_t> expand[] = {{0, 0}, {1, 1}, {16384, 32767}, {32768, 65535},
                                                     {40000, 65535}, {65535, 65535}};
    for (auto [host, full] : expand) {
        uint16_t v = host;
        ExpandHost16(&v, 1);
        EXPECT_EQ(v, full) << host;
    }
    const std::tuple<uint16_t, uint16_t> reduce[] = {{0, 0}, {1, 1}, {2, 1}, {32767, 16384}, {65535, 32768}};
    for (auto [full, host] : reduce) {
        uint16_t v = full;
        ReduceHost16(&v, 1);
        EXPECT_EQ(v, host) << full;
    }
    // Every host value survives the trip there and back.
    for (uint32_t v = 0; v <= 32768; ++v) {
        uint16_t s = uint16_t(v);
        ExpandHost16(&s, 1);
        ReduceHost16(&s, 1);
        ASSERT_EQ(s, v);
    }
}

// A host that names no tile size gets 512 x 512 tiles, clipped at the
// image's right and bottom edges, for reading and for writing.
TEST(PSPixelTransfer, DefaultTilesOf512)
{
    THHost host(kPIModeRGBColor, 1000, 700);
    host.addLayer(2, u"Layer", false, false);
    EntryCall entry(host);
    PIFilterRecord *record = host.filterRecord(0, 0);
    ImageRef image;
    ASSERT_EQ(ReadFilterTiles(record, &image.image), 0);
    ASSERT_EQ(WriteFilterTiles(record, image.image), 0);
    host.finishFilter();
    auto edges = [](const std::vector<PIRect16> &requests) {
        std::vector<std::tuple<int, int, int, int>> out;
        for (const PIRect16 &r : requests)
            out.emplace_back(r.top, r.left, r.bottom, r.right);
        return out;
    };
    const std::vector<std::tuple<int, int, int, int>> expected = {
        {0, 0, 512, 512}, {0, 512, 512, 1000}, {512, 0, 700, 512}, {512, 512, 700, 1000}};
    EXPECT_EQ(edges(host.inRequests), expected);
    EXPECT_EQ(edges(host.outRequests), expected);
    EXPECT_EQ(record->inHiPlane, 2);
    EXPECT_EQ(record->outHiPlane, 2);
}

struct ModeCase {
    const char *name;
    int16_t mode;
    bool transparency;
    int planes;
    int model;
    int depth;
};

TEST(PSPixelTransfer, ImageModeGivesPlanesModelAndDepth)
{
    const ModeCase cases[] = {
        {"grey with transparency", kPIModeGrayScale, true, 2, kZNImageModelGray, 8},
        {"CMYK", kPIModeCMYKColor, false, 4, kZNImageModelCMYK, 8},
        {"RGB 48 with transparency", kPIModeRGB48, true, 4, kZNImageModelRGB, 16},
        {"Lab", kPIModeLabColor, false, 3, kZNImageModelLab, 8},
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.name);
        THHost host(c.mode, 33, 17);
        host.addLayer(2, u"Layer", c.transparency, false);
        host.fillPattern(5);
        EntryCall entry(host);
        ImageRef image;
        ASSERT_EQ(ReadFilterTiles(host.filterRecord(), &image.image), 0);
        EXPECT_EQ(ZNImageGetNumPlanes(image.image), c.planes);
        EXPECT_EQ(ZNImageGetColorSpaceType(image.image), c.model);
        EXPECT_EQ(ZNImageGetDepth(image.image), c.depth);
        EXPECT_EQ(ZNImageGetTransparency(image.image), c.transparency);
        EXPECT_EQ(ZNImageGetType(image.image), 1);
    }
}

// An image with more planes than the host's record: only the record's
// planes are asked for and written.
TEST(PSPixelTransfer, WritesOnlyTheRecordsPlanes)
{
    THHost host(kPIModeRGBColor, 40, 30);
    host.addLayer(2, u"Layer", false, false);
    EntryCall entry(host);
    ImageRef image;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 40, 30}, 8, 4, kZNImageModelRGB, 1, 0, &image.image), 0);
    ASSERT_EQ(ZNImageFillColor(image.image, ZNColor{0.2f, 0.4f, 0.6f, 1.0f}, 0, -1), 0);
    PIFilterRecord *record = host.filterRecord(16, 16);
    ASSERT_EQ(record->planes, 3);
    ASSERT_EQ(WriteFilterTiles(record, image.image), 0);
    host.finishFilter();
    EXPECT_EQ(record->outHiPlane, 2);
    std::vector<uint8_t> samples = samplesOf(image.image);
    std::vector<THChannel *> planes = host.targetPlanes();
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(planes[size_t(p)]->sample(39, 29), samples[size_t((29 * 40 + 39) * 4 + p)]);
}

// What a host hands over is checked before it is used.
TEST(PSPixelTransfer, FilterRecordFailures)
{
    THHost host(kPIModeRGB48, 20, 10);
    host.addLayer(2, u"Layer", true, false);
    EntryCall entry(host);

    host.failAdvance = -30;
    ImageRef image;
    EXPECT_EQ(ReadFilterTiles(host.filterRecord(), &image.image), -30);
    EXPECT_EQ(image.image, nullptr);
    host.failAdvance = 0;

    PIFilterRecord *record = host.filterRecord();
    record->inTransparencyPlanes = 2;
    EXPECT_EQ(ReadFilterTiles(record, &image.image), -1);

    record = host.filterRecord();
    record->planes = 2;  // fewer planes than the mode and transparency need
    EXPECT_EQ(ReadFilterTiles(record, &image.image), -1);

    record = host.filterRecord();
    record->imageSize.h = 0;
    EXPECT_EQ(ReadFilterTiles(record, &image.image), kPSErrCannotCreateImage);

    // A host whose buffer rows are shorter than the tile's samples.
    static THHost *sHost = nullptr;
    static PIFilterRecord *sRecord = nullptr;
    sHost = &host;
    sRecord = host.filterRecord();
    sRecord->advanceState = []() -> PIOSErr {
        const PIOSErr status = sHost->advance();
        sRecord->inRowBytes = 2;
        sRecord->outRowBytes = 2;
        return status;
    };
    EXPECT_EQ(ReadFilterTiles(sRecord, &image.image), -1);
    EXPECT_EQ(image.image, nullptr);
    ImageRef written;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 20, 10}, 16, 4, kZNImageModelRGB, 1, 0, &written.image), 0);
    EXPECT_EQ(WriteFilterTiles(sRecord, written.image), -1);
    EXPECT_EQ(ReadFilterTiles(nullptr, &image.image), -1);
    EXPECT_EQ(WriteFilterTiles(nullptr, written.image), -1);
}

TEST(PSPixelTransfer, NoChangedChannelMakesNoHostCall)
{
    THHost host(kPIModeRGBColor, 8, 8);
    host.addLayer(2, u"Layer", true, false);
    EntryCall entry(host);
    ImageRef image;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 8, 8}, 8, 4, kZNImageModelRGB, 1, 0, &image.image), 0);
    ArrayRef descriptions{targetDescriptions(host)};
    ArrayRef channels{documentChannels({false, false, false, false})};
    EXPECT_EQ(WriteChannelPorts(image.image, channels.array, descriptions.array, wholeRect(host), false), 0);
    EXPECT_EQ(host.portCalls, 0);
    EXPECT_TRUE(host.acquired.empty());
}

TEST(PSPixelTransfer, FailingReadLeavesTheChannelsBeforeItFilled)
{
    THHost host(kPIModeRGBColor, 300, 200);
    host.addLayer(2, u"Layer", true, false);
    host.fillPattern(9);
    for (THChannel *c : host.targetPlanes())
        std::replace(c->pixels.begin(), c->pixels.end(), uint8_t(0), uint8_t(1));
    host.targetPlanes()[2]->failRead = -25;
    EntryCall entry(host);
    ImageRef image;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 300, 200}, 8, 4, kZNImageModelRGB, 1, 0, &image.image), 0);
    ArrayRef descriptions{targetDescriptions(host)};
    EXPECT_EQ(ReadChannelPorts(image.image, descriptions.array, wholeRect(host)), -25);
    EXPECT_EQ(host.targetPlanes()[3]->reads, 0);
    const std::vector<uint8_t> samples = samplesOf(image.image);
    const std::vector<THChannel *> planes = host.targetPlanes();
    for (size_t i = 0; i < size_t(300 * 200); ++i) {
        ASSERT_EQ(samples[i * 4 + 0], planes[0]->pixels[i]);
        ASSERT_EQ(samples[i * 4 + 1], planes[1]->pixels[i]);
        ASSERT_EQ(samples[i * 4 + 2], 0);
        ASSERT_EQ(samples[i * 4 + 3], 0);
    }
}

TEST(PSPixelTransfer, FailingWriteKeepsTheMarksFromThatChannelOn)
{
    THHost host(kPIModeRGBColor, 64, 48);
    host.addLayer(2, u"Layer", false, false);
    host.targetPlanes()[1]->failWrite = -34;
    EntryCall entry(host);
    ImageRef image;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 64, 48}, 8, 3, kZNImageModelRGB, 0, 0, &image.image), 0);
    ASSERT_EQ(ZNImageFill(image.image, 1.0), 0);
    ArrayRef descriptions{targetDescriptions(host)};
    ArrayRef channels{documentChannels({true, true, true})};
    EXPECT_EQ(WriteChannelPorts(image.image, channels.array, descriptions.array, wholeRect(host), false), -34);
    auto dirty = [&](int i) {
        const void *channel = CFArrayGetValueAtIndex(channels.array, i);
        return ZNChannelGetDirty(static_cast<ZNChannelRef>(const_cast<void *>(channel)));
    };
    EXPECT_FALSE(dirty(0));
    EXPECT_TRUE(dirty(1));
    EXPECT_TRUE(dirty(2));
    EXPECT_EQ(host.targetPlanes()[0]->pixels.front(), 255);
    EXPECT_EQ(host.targetPlanes()[0]->pixels.back(), 255);
    EXPECT_EQ(host.targetPlanes()[2]->writes, 0);
    EXPECT_EQ(host.targetPlanes()[2]->pixels.front(), 0);
}

TEST(PSPixelTransfer, ChannelPortsCheckTheirArguments)
{
    THHost host(kPIModeRGBColor, 16, 16);
    host.addLayer(2, u"Layer", true, false);
    EntryCall entry(host);
    ImageRef image;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 16, 16}, 8, 3, kZNImageModelRGB, 0, 0, &image.image), 0);
    ArrayRef four{targetDescriptions(host)};
    // More descriptions than the image has planes.
    EXPECT_EQ(ReadChannelPorts(image.image, four.array, wholeRect(host)), -1);
    CFMutableArrayRef three = CFArrayCreateMutableCopy(nullptr, 0, four.array);
    CFArrayRemoveValueAtIndex(three, 3);
    ArrayRef threeOwner{three};
    const PIRect32 outside[] = {{0, 0, 17, 16}, {-1, 0, 16, 16}, {0, 0, 16, 0}, {8, 8, 4, 4}};
    for (const PIRect32 &r : outside)
        EXPECT_EQ(ReadChannelPorts(image.image, three, r), -1);
    EXPECT_EQ(host.portCalls, 0);
    // A part of the image is read into its own place.
    host.targetPlanes()[0]->setSample(5, 6, 99);
    EXPECT_EQ(ReadChannelPorts(image.image, three, PIRect32{4, 4, 8, 8}), 0);
    uint8_t px[3] = {};
    ASSERT_EQ(ZNImageRead2(image.image, ZNRect{5, 6, 1, 1}, 0, -1, px, -1, 0), 0);
    EXPECT_EQ(px[0], 99);
}

TEST(PSPixelTransfer, ChannelListsAreBounded)
{
    std::vector<PIChannelDesc> chain(3);
    chain[0].next = &chain[1];
    chain[1].next = &chain[2];
    ArrayRef list;
    ASSERT_EQ(PSCopyChannelList(&chain[0], &list.array), 0);
    EXPECT_EQ(CFArrayGetCount(list.array), 3);
    EXPECT_EQ(CFArrayGetValueAtIndex(list.array, 2), &chain[2]);
    // A list that comes back to its start ends the walk with a failure.
    chain[2].next = &chain[0];
    CFArrayRef cyclic = nullptr;
    EXPECT_EQ(PSCopyChannelList(&chain[0], &cyclic), -1);
    EXPECT_EQ(cyclic, nullptr);
    ArrayRef empty;
    ASSERT_EQ(PSCopyChannelList(nullptr, &empty.array), 0);
    EXPECT_EQ(CFArrayGetCount(empty.array), 0);

    // The lists of a host document's description.
    THHost host(kPIModeRGBColor, 8, 8);
    host.addLayer(2, u"Bottom", false, false);
    host.addLayer(5, u"Top", true, true);
    host.addAlpha(u"Alpha 1");
    host.addAlpha(u"Alpha 2");
    PIDocumentDesc *info = host.documentInfo();
    const std::tuple<const PIChannelDesc *, CFIndex> lists[] = {
        {info->targetCompositeChannels, 3}, {info->targetTransparency, 1}, {info->targetLayerMask, 1},
        {info->mergedCompositeChannels, 3}, {info->alphaChannels, 2},      {info->selection, 0}};
    for (auto [first, count] : lists) {
        ArrayRef l;
        ASSERT_EQ(PSCopyChannelList(first, &l.array), 0);
        EXPECT_EQ(CFArrayGetCount(l.array), count);
    }
    ASSERT_NE(info->layersDescriptor, nullptr);
    EXPECT_EQ(info->layersDescriptor->layerID, 2u);
    ASSERT_NE(info->layersDescriptor->next, nullptr);
    EXPECT_EQ(info->layersDescriptor->next->layerID, 5u);
}

struct RoundTripCase {
    const char *name;
    int16_t mode;
    bool transparency;
    int32_t width;
    int32_t height;
};

class HostRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

// The host's pixels read into a document image arrive on the full scale
// (as the host would show them) and go back unchanged, by both roads.
TEST_P(HostRoundTrip, ReadAndWrittenBackUnchanged)
{
    const RoundTripCase &c = GetParam();
    THHost host(c.mode, c.width, c.height);
    host.addLayer(2, u"Layer", c.transparency, false);
    host.fillPattern(uint32_t(c.width));
    const auto original = snapshot(host);
    ImageRef expected{host.createTargetImage()};
    ASSERT_NE(expected.image, nullptr);
    EntryCall entry(host);

    ImageRef viaRecord;
    PIFilterRecord *record = host.filterRecord(100, 70);
    ASSERT_EQ(ReadFilterTiles(record, &viaRecord.image), 0);
    EXPECT_EQ(samplesOf(viaRecord.image), samplesOf(expected.image));
    clearHost(host);
    record = host.filterRecord(100, 70);
    ASSERT_EQ(WriteFilterTiles(record, viaRecord.image), 0);
    host.finishFilter();
    EXPECT_EQ(snapshot(host), original);

    // Through the ports the samples travel as the host keeps them.
    ImageRef viaPorts;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, c.width, c.height}, host.depth(), int(original.size()),
                                       ZNImageGetColorSpaceType(expected.image), c.transparency ? 1 : 0, 0,
                                       &viaPorts.image),
              0);
    ArrayRef descriptions{targetDescriptions(host)};
    ASSERT_EQ(ReadChannelPorts(viaPorts.image, descriptions.array, wholeRect(host)), 0);
    clearHost(host);
    ArrayRef channels{documentChannels(std::vector<bool>(original.size(), true))};
    ASSERT_EQ(WriteChannelPorts(viaPorts.image, channels.array, descriptions.array, wholeRect(host), false), 0);
    EXPECT_EQ(snapshot(host), original);
}

INSTANTIATE_TEST_SUITE_P(Modes, HostRoundTrip,
                         ::testing::Values(RoundTripCase{"Rgb8Transparent", kPIModeRGBColor, true, 301, 157},
                                           RoundTripCase{"Rgb16Transparent", kPIModeRGB48, true, 301, 157},
                                           RoundTripCase{"Gray16", kPIModeGray16, false, 1030, 520},
                                           RoundTripCase{"Cmyk8", kPIModeCMYKColor, false, 64, 64}),
                         [](const auto &info) { return std::string(info.param.name); });

// A layer larger than any cache takes the streamed road into the image;
// the samples arrive and go back all the same.
TEST(PSPixelTransfer, LargeLayerThroughThePorts)
{
    constexpr int32_t kWidth = 4100;
    constexpr int32_t kHeight = 2100;  // 16-bit RGBA: about 69 MB interleaved
    THHost host(kPIModeRGB48, kWidth, kHeight);
    host.addLayer(2, u"Layer", true, false);
    int plane = 0;
    for (THChannel *c : host.targetPlanes()) {
        auto *samples = reinterpret_cast<uint16_t *>(c->pixels.data());
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
            samples[i] = uint16_t((i * 7 + size_t(plane) * 1001) % 32769);
        ++plane;
    }
    const auto original = snapshot(host);
    EntryCall entry(host);
    ImageRef image;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, kWidth, kHeight}, 16, 4, kZNImageModelRGB, 1, 0, &image.image),
              0);
    ArrayRef descriptions{targetDescriptions(host)};
    ASSERT_EQ(ReadChannelPorts(image.image, descriptions.array, wholeRect(host)), 0);
    uint16_t px[4] = {};
    ASSERT_EQ(ZNImageRead2(image.image, ZNRect{kWidth - 1, kHeight - 1, 1, 1}, 0, -1, px, -1, 0), 0);
    const size_t last = size_t(kWidth) * kHeight - 1;
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(px[p], uint16_t((last * 7 + size_t(p) * 1001) % 32769));
    clearHost(host);
    ArrayRef channels{documentChannels({true, true, true, true})};
    ASSERT_EQ(WriteChannelPorts(image.image, channels.array, descriptions.array, wholeRect(host), false), 0);
    EXPECT_TRUE(snapshot(host) == original);
}

// A host channel smaller than the rectangle fills its own part; the rest
// of its plane reads as 0 in every band, never as what an earlier band or
// channel left.
TEST(PSPixelTransfer, ChannelSmallerThanTheRectangle)
{
    constexpr int32_t kWidth = 2000;
    constexpr int32_t kHeight = 200;
    THHost host(kPIModeRGBColor, kWidth, kHeight);
    host.addLayer(2, u"Layer", false, false);
    for (THChannel *c : host.targetPlanes())
        std::fill(c->pixels.begin(), c->pixels.end(), uint8_t(200));
    const PIRect32 part{40, 100, 100, 1900};
    THChannel small(part, 8, 2, u"Small");
    std::fill(small.pixels.begin(), small.pixels.end(), uint8_t(77));
    EntryCall entry(host);
    CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, nullptr);
    CFArrayAppendValue(list, &host.targetPlanes()[0]->desc);
    CFArrayAppendValue(list, &host.targetPlanes()[1]->desc);
    CFArrayAppendValue(list, &small.desc);
    ArrayRef descriptions{list};
    ImageRef image;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, kWidth, kHeight}, 8, 3, kZNImageModelRGB, 0, 0, &image.image), 0);
    ASSERT_EQ(ReadChannelPorts(image.image, descriptions.array, wholeRect(host)), 0);
    const std::vector<uint8_t> samples = samplesOf(image.image);
    int wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool inside = y >= part.top && y < part.bottom && x >= part.left && x < part.right;
            const size_t i = (size_t(y) * kWidth + size_t(x)) * 3;
            wrong += samples[i + 1] != 200 || samples[i + 2] != (inside ? 77 : 0);
        }
    }
    EXPECT_EQ(wrong, 0);
}
