// The host bridge's document model: channels, layers on the bridge, the
// alpha group and selections, item lookups, and the information and tile
// dictionaries that carry a host document into the application and back.

#include "platform/document/ZNDocHost.h"
#include "platform/document/ZNDocInfoKeys.h"

#include "platform/core/ZNTile.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct CFReleaser {
    void operator()(const void *value) const
    {
        if (value)
            CFRelease(value);
    }
};
struct DocReleaser {
    void operator()(ZNDoc *doc) const { ZNDocRelease(doc); }
};
struct ImageReleaser {
    void operator()(ZNImage *image) const { ZNImageRelease(image); }
};
struct TileReleaser {
    void operator()(ZNTile *tile) const { ZNTileRelease(tile); }
};
using CFPtr = std::unique_ptr<const void, CFReleaser>;
using DocPtr = std::unique_ptr<ZNDoc, DocReleaser>;
using ImagePtr = std::unique_ptr<ZNImage, ImageReleaser>;
using TilePtr = std::unique_ptr<ZNTile, TileReleaser>;

CFDictionaryRef dict(const CFPtr &p) { return static_cast<CFDictionaryRef>(p.get()); }
CFArrayRef array(const CFPtr &p) { return static_cast<CFArrayRef>(p.get()); }

CFPtr cfString(const char *text) { return CFPtr(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8)); }

CFStringRef str(const CFPtr &p) { return static_cast<CFStringRef>(p.get()); }

bool sameRect(const ZNRect &a, const ZNRect &b) { return a == b; }

std::string text(CFStringRef string) { return string ? ZNCFStringToQString(string).toStdString() : std::string("<null>"); }

ZNChannelRef channelAt(CFArrayRef channels, CFIndex index)
{
    return static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, index)));
}

// What crosses the connection: the dictionary as property-list bytes and
// back, as the local server's messages carry it.
CFPtr overTheWire(CFDictionaryRef info)
{
    CFPtr bytes(CFPropertyListCreateXMLData(nullptr, info));
    EXPECT_TRUE(bytes);
    return CFPtr(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(bytes.get()), 0, nullptr, nullptr));
}

CFPtr infoOf(ZNDocRef doc)
{
    CFDictionaryRef info = nullptr;
    EXPECT_EQ(ZNDocGetInfoCopy(doc, &info), 0);
    return CFPtr(info);
}

// Channels as the plug-in's document builder makes them from the host's
// descriptions: kinds, running indexes and external ids.
CFPtr makeChannels(const ZNRect &bounds, int depth, int kind, int count, int *index, int psType = 0,
                   const char *name = nullptr, int32_t tile = 64)
{
    CFMutableArrayRef channels = ZNChannelCreateArray();
    for (int i = 0; i < count; ++i, ++*index) {
        ZNChannelRef channel = ZNChannelCreate();
        ZNChannelSetBounds(channel, bounds);
        ZNChannelSetPSType(channel, psType ? psType : i + 1);
        EXPECT_EQ(ZNChannelSetDepth(channel, depth), 0);
        EXPECT_EQ(ZNChannelSetType(channel, kind), 0);
        ZNChannelSetIndex(channel, *index);
        if (name)
            ZNChannelSetName(channel, str(cfString(name)));
        CFStringRef externalID = ZNChannelCreateExternalID(kind, kind == kZNChannelTypeNewSelection ? 0 : *index);
        ZNChannelSetExternalID(channel, externalID);
        CFRelease(externalID);
        ZNChannelSetTileSize(channel, tile, tile);
        CFArrayAppendValue(channels, channel);
        ZNChannelRelease(channel);
    }
    return CFPtr(channels);
}

// Every sample of the image at random; 16-bit samples on the host's scale
// (0..32768) when hostScale is set.
void fillRandom(ZNImageRef image, std::mt19937 &random, bool hostScale = false)
{
    const size_t samples = size_t(ZNImageGetWidth(image)) * size_t(ZNImageGetHeight(image)) *
                           size_t(ZNImageGetNumPlanes(image));
    auto *buffer = static_cast<uint8_t *>(ZNImageLockBuffer(image));
    if (ZNImageGetDepth(image) == 16) {
        auto *values = reinterpret_cast<uint16_t *>(buffer);
        for (size_t i = 0; i < samples; ++i)
            values[i] = uint16_t(random() % (hostScale ? 32769u : 65536u));
    } else {
        for (size_t i = 0; i < samples * size_t(ZNImageGetPlaneBytes(image)); ++i)
            buffer[i] = uint8_t(random());
    }
    ZNImageUnlockBuffer(image);
}

std::vector<uint8_t> pixels(ZNImageRef image)
{
    std::vector<uint8_t> bytes(size_t(ZNImageGetRowBytes(image)) * size_t(ZNImageGetHeight(image)));
    EXPECT_EQ(ZNImageRead2(image, ZNImageGetBounds(image), 0, -1, bytes.data(), -1, 0), 0);
    return bytes;
}

struct PluginDocOptions {
    int depth = 8;
    int pluginType = 2;  // 2: the document gets a new selection; 1 and 3: a filter rectangle
    bool withPixels = true;
};

// Adds a layer the way the builder does: colour channels from the host,
// a transparency channel added when the host has none, an optional mask.
ZNLayerRef addHostLayer(ZNDocRef doc, const char *name, uint32_t psID, int layerType, bool target, CFIndex index,
                        const ZNRect &bounds, bool hostTransparency, bool mask, std::mt19937 *random)
{
    const int depth = ZNDocGetDepth(doc);
    int running = 0;
    CFPtr colors = makeChannels(bounds, depth, kZNChannelTypeColor, 3, &running);
    CFPtr transparency = makeChannels(bounds, depth, kZNChannelTypeTransparency, hostTransparency ? 1 : 0, &running,
                                      kZNChannelPSTypeTransparency);
    ZNLayerRef layer = ZNLayerCreate();
    ZNLayerSetName(layer, str(cfString(name)));
    ZNLayerSetPSLayerID(layer, psID);
    ZNLayerSetLayerType(layer, layerType);
    ZNLayerSetTarget(layer, target);
    EXPECT_EQ(ZNLayerAddChannels(layer, array(colors)), 0);
    EXPECT_EQ(ZNLayerAddChannels(layer, array(transparency)), 0);
    if (mask) {
        int maskIndex = 4;
        CFPtr maskChannels =
            makeChannels(bounds, depth, kZNChannelTypeLayerMask, 1, &maskIndex, kZNChannelPSTypeLayerMask);
        EXPECT_EQ(ZNLayerAddChannels(layer, array(maskChannels)), 0);
    }
    EXPECT_EQ(ZNDocAddLayer(doc, layer, index, 0), 0);
    if (mask)
        EXPECT_EQ(ZNLayerCreateLayerMask(layer), 0);
    if (random) {
        EXPECT_EQ(ZNLayerCreateImage(layer), 0);
        fillRandom(ZNLayerGetImage(layer), *random, depth == 16);
        if (mask)
            fillRandom(ZNMaskGetImage(ZNLayerGetLayerMask(layer)), *random, depth == 16);
        if (!hostTransparency) {
            EXPECT_EQ(ZNLayerAddChannelParams(layer, kZNChannelTypeTransparency, kZNChannelPSTypeTransparency), 0);
            EXPECT_EQ(ZNLayerUpdateImage(layer), 0);
            EXPECT_EQ(ZNImageSetTransparency(ZNLayerGetImage(layer), 1), 0);
        }
    } else if (!hostTransparency) {
        EXPECT_EQ(ZNLayerAddChannelParams(layer, kZNChannelTypeTransparency, kZNChannelPSTypeTransparency), 0);
    }
    ZNLayerRelease(layer);  // the document holds it
    return layer;
}

// A host document mirrored the way the filter plug-in builds it: three
// layers (below, target with a mask, above), two alpha channels, a
// selection, a new selection or a filter rectangle, a selection path,
// odd tile sizes and the transfer option of a 16-bit document.
DocPtr buildPluginDoc(const PluginDocOptions &options)
{
    std::mt19937 random(options.depth * 31 + options.pluginType);
    DocPtr doc(ZNDocCreate());
    ZNDocRef d = doc.get();
    EXPECT_EQ(ZNDocSetImageMode(d, options.depth == 16 ? 11 : 3), 0);
    const ZNRect bounds = ZNRectMake(0, 0, 150, 97);
    ZNDocSetBounds(d, bounds);
    ZNDocSetDensityUnit(d, kZNDocDensityUnitInch);
    ZNDocSetDensityX(d, 300.0);
    ZNDocSetDensityY(d, 240.5);
    EXPECT_EQ(ZNDocSetInTileWidth(d, 64), 0);
    EXPECT_EQ(ZNDocSetInTileHeight(d, 48), 0);
    EXPECT_EQ(ZNDocSetOutTileWidth(d, 40), 0);
    EXPECT_EQ(ZNDocSetOutTileHeight(d, 56), 0);
    ZNDocSetName(d, str(cfString("Harbour at dusk")));
    if (options.depth == 16)
        ZNDocSetOptions(d, kZNDocTransferHost16);

    int running = 0;
    ZNAlphaRef alpha = ZNAlphaCreate();
    CFPtr alphaChannels = makeChannels(bounds, options.depth, kZNChannelTypeAlpha, 2, &running, 15, "Sky");
    EXPECT_EQ(ZNAlphaAddChannels(alpha, array(alphaChannels)), 0);
    ZNDocSetAlphaGroup(d, alpha);
    ZNAlphaRelease(alpha);

    running = 0;
    ZNSelectionRef selection = ZNSelectionCreate();
    CFPtr selectionChannels = makeChannels(ZNRectMake(10, 12, 90, 60), options.depth, kZNChannelTypeSelection, 1,
                                           &running, kZNChannelPSTypeSelectionMask);
    EXPECT_EQ(ZNSelectionAddChannels(selection, array(selectionChannels)), 0);
    ZNDocSetSelection(d, selection);
    ZNSelectionRelease(selection);

    if (options.pluginType == 2) {
        running = 0;
        ZNSelectionRef newSelection = ZNSelectionCreate();
        CFPtr newChannels = makeChannels(bounds, 8, kZNChannelTypeNewSelection, 1, &running,
                                         kZNChannelPSTypeSelectionMask, "New Selection");
        EXPECT_EQ(ZNSelectionAddChannels(newSelection, array(newChannels)), 0);
        ZNDocSetNewSelection(d, newSelection);
        ZNSelectionRelease(newSelection);
    } else {
        ZNDocSetFilterRect(d, ZNRectMake(5, 6, 70, 40));
        ZNDocSetHaveMask(d, true);
    }
    const uint8_t path[] = {0, 6, 0, 0, 0, 1, 0, 0, 0xff, 0x7f, 0x12};
    CFPtr pathData(CFDataCreate(nullptr, path, sizeof path));
    ZNDocSetSelectionPath(d, static_cast<CFDataRef>(pathData.get()));
    ZNDocSetSelectionPathTreatment(d, 2);

    std::mt19937 *pixels = options.withPixels ? &random : nullptr;
    addHostLayer(d, "Target", 0xFFFFFF, kZNLayerTypeTarget, true, -1, bounds, true, true, pixels);
    addHostLayer(d, "Below", 41, kZNLayerTypeBelow, false, 0, bounds, false, false, pixels);
    addHostLayer(d, "Above", 43, kZNLayerTypeAbove, false, -1, ZNRectMake(-20, 30, 120, 50), false, false, pixels);
    if (pixels) {
        EXPECT_EQ(ZNAlphaCreateImage(ZNDocGetAlphaGroup(d)), 0);
        fillRandom(ZNAlphaGetImage(ZNDocGetAlphaGroup(d)), random, options.depth == 16);
        EXPECT_EQ(ZNSelectionCreateImage(ZNDocGetSelection(d)), 0);
        fillRandom(ZNSelectionGetImage(ZNDocGetSelection(d)), random, options.depth == 16);
        if (ZNDocGetNewSelection(d))
            EXPECT_EQ(ZNSelectionCreateImage(ZNDocGetNewSelection(d)), 0);
    }
    return doc;
}

// --- Channels, layers and groups ---------------------------------------------------

TEST(ZNDocHost, ChannelCarriesEveryAttributeThroughItsDictionary)
{
    int index = 2;
    CFPtr channels = makeChannels(ZNRectMake(-3, 4, 20, 10), 16, kZNChannelTypeAlpha, 1, &index, 15, "Edge", 128);
    ZNChannelRef channel = channelAt(array(channels), 0);
    ZNChannelSetTarget(channel, true);
    ZNChannelSetDirty(channel, true);
    CFDictionaryRef info = nullptr;
    ASSERT_EQ(ZNChannelGetInfoCopy(channel, &info), 0);
    CFPtr infoHolder(info);
    CFPtr received = overTheWire(info);
    ZNChannelRef copy = nullptr;
    ASSERT_EQ(ZNChannelCreateWithInfo(dict(received), &copy), 0);
    EXPECT_TRUE(sameRect(ZNChannelGetBounds(copy), ZNRectMake(-3, 4, 20, 10)));
    EXPECT_EQ(ZNChannelGetPSType(copy), 15);
    EXPECT_EQ(ZNChannelGetDepth(copy), 16);
    EXPECT_EQ(ZNChannelGetType(copy), kZNChannelTypeAlpha);
    EXPECT_EQ(ZNChannelGetIndex(copy), 2);
    EXPECT_EQ(text(ZNChannelGetName(copy)), "Edge");
    EXPECT_EQ(text(ZNChannelGetExternalID(copy)), "Alpha-2");
    EXPECT_TRUE(ZNChannelGetTarget(copy));
    EXPECT_TRUE(ZNChannelGetDirty(copy));
    EXPECT_EQ(ZNChannelGetTileWidth(copy), 128);
    EXPECT_EQ(ZNChannelGetTileHeight(copy), 128);
    ZNChannelRelease(copy);

    // Counted references: the array keeps the channel alive.
    ZNChannelRef held = ZNChannelRetain(channel);
    channels.reset();
    EXPECT_EQ(ZNChannelGetIndex(held), 2);
    ZNChannelRelease(held);

    const std::pair<int, const char *> names[] = {{1, "Image-1"},        {2, "Alpha-1"},     {3, "LayerMask-1"},
                                                  {4, "Transparency-1"}, {5, "Selection-1"}, {6, "NewSelection-1"}};
    for (const auto &[kind, name] : names) {
        CFPtr id(ZNChannelCreateExternalID(kind, 1));
        EXPECT_EQ(text(static_cast<CFStringRef>(id.get())), name);
    }
    EXPECT_EQ(ZNChannelCreateExternalID(7, 1), nullptr);
    ZNChannelRef bad = ZNChannelCreate();
    EXPECT_EQ(ZNChannelSetDepth(bad, 12), 1025);
    EXPECT_EQ(ZNChannelSetType(bad, 0), 1025);
    ZNChannelRelease(bad);
}

TEST(ZNDocHost, LayerImagesFollowTheChannels)
{
    const ZNRect bounds = ZNRectMake(5, 7, 33, 21);
    ZNLayerRef layer = ZNLayerCreate();
    EXPECT_EQ(ZNLayerGetImage(layer), nullptr);
    int index = 0;
    CFPtr colors = makeChannels(bounds, 16, kZNChannelTypeColor, 3, &index);
    ASSERT_EQ(ZNLayerAddChannels(layer, array(colors)), 0);
    // The channels give the layer its bounds and depth.
    EXPECT_TRUE(sameRect(ZNLayerGetBounds(layer), bounds));
    EXPECT_EQ(ZNLayerGetDepth(layer), 16);

    ASSERT_EQ(ZNLayerCreateImage(layer), 0);
    ZNImageRef image = ZNLayerGetImage(layer);
    EXPECT_EQ(ZNImageGetNumPlanes(image), 3);
    EXPECT_EQ(ZNImageGetDepth(image), 16);
    EXPECT_FALSE(ZNImageGetTransparency(image));
    EXPECT_TRUE(sameRect(ZNImageGetBounds(image), bounds));
    std::mt19937 random(7);
    fillRandom(image, random);
    const std::vector<uint8_t> colorsBefore = pixels(image);

    ASSERT_EQ(ZNLayerAddChannelParams(layer, kZNChannelTypeTransparency, kZNChannelPSTypeTransparency), 0);
    CFArrayRef channels = ZNLayerGetChannels(layer);
    ASSERT_EQ(CFArrayGetCount(channels), 4);
    ZNChannelRef added = channelAt(channels, 3);
    EXPECT_EQ(ZNChannelGetType(added), kZNChannelTypeTransparency);
    EXPECT_EQ(ZNChannelGetPSType(added), 16);
    EXPECT_EQ(ZNChannelGetIndex(added), 3);
    EXPECT_EQ(ZNChannelGetDepth(added), 16);
    EXPECT_EQ(text(ZNChannelGetExternalID(added)), "Transparency-3");
    EXPECT_EQ(ZNChannelGetTileWidth(added), 64);

    ASSERT_EQ(ZNLayerUpdateImage(layer), 0);
    image = ZNLayerGetImage(layer);
    ASSERT_EQ(ZNImageGetNumPlanes(image), 4);
    EXPECT_TRUE(ZNImageGetTransparency(image));
    std::vector<uint8_t> colorsAfter(colorsBefore.size());
    ASSERT_EQ(ZNImageRead2(image, bounds, 0, 2, colorsAfter.data(), -1, 0), 0);
    EXPECT_EQ(colorsAfter, colorsBefore);
    std::vector<uint16_t> alpha(size_t(bounds.width) * size_t(bounds.height));
    ASSERT_EQ(ZNImageRead2(image, bounds, 3, 3, alpha.data(), -1, 0), 0);
    EXPECT_EQ(std::count(alpha.begin(), alpha.end(), uint16_t(65535)), std::ptrdiff_t(alpha.size()));

    EXPECT_EQ(ZNLayerSetImage(layer, nullptr), 0);
    EXPECT_EQ(ZNLayerGetImage(layer), nullptr);
    EXPECT_EQ(ZNLayerUpdateImage(layer), 1016);

    // The transparency plane is the image's last: nothing follows it.
    CFPtr late = makeChannels(bounds, 16, kZNChannelTypeColor, 1, &index);
    EXPECT_EQ(ZNLayerAddChannels(layer, array(late)), 1025);
    CFPtr alphaChannel = makeChannels(bounds, 16, kZNChannelTypeAlpha, 1, &index);
    EXPECT_EQ(ZNLayerAddChannels(layer, array(alphaChannel)), 1025);
    EXPECT_EQ(CFArrayGetCount(ZNLayerGetChannels(layer)), 4);

    // A mask made for a layer of the bridge gets a channel to be marked by.
    ASSERT_EQ(ZNLayerCreateLayerMask(layer), 0);
    CFArrayRef maskChannels = ZNMaskGetChannels(ZNLayerGetLayerMask(layer));
    ASSERT_EQ(CFArrayGetCount(maskChannels), 1);
    EXPECT_EQ(ZNChannelGetType(channelAt(maskChannels, 0)), kZNChannelTypeLayerMask);
    EXPECT_EQ(text(ZNChannelGetExternalID(channelAt(maskChannels, 0))), "LayerMask-4");

    // Copies carry the channels as their own.
    ZNLayerRef copy = nullptr;
    ASSERT_EQ(ZNLayerCreateCopy(layer, &copy), 0);
    ASSERT_EQ(CFArrayGetCount(ZNLayerGetChannels(copy)), 4);
    EXPECT_NE(channelAt(ZNLayerGetChannels(copy), 0), channelAt(ZNLayerGetChannels(layer), 0));
    EXPECT_EQ(CFArrayGetCount(ZNMaskGetChannels(ZNLayerGetLayerMask(copy))), 1);
    ZNLayerRelease(copy);
    ZNLayerRelease(layer);
}

TEST(ZNDocHost, GroupsMakeOnePlanePerChannel)
{
    int index = 0;
    const ZNRect bounds = ZNRectMake(0, 0, 40, 30);
    CFPtr channels = makeChannels(bounds, 8, kZNChannelTypeAlpha, 3, &index);
    ZNAlphaRef alpha = ZNAlphaCreate();
    EXPECT_EQ(ZNAlphaCreateImage(alpha), 1005);  // no channels yet
    ASSERT_EQ(ZNAlphaAddChannels(alpha, array(channels)), 0);
    EXPECT_TRUE(sameRect(ZNAlphaGetBounds(alpha), bounds));
    ASSERT_EQ(ZNAlphaCreateImage(alpha), 0);
    EXPECT_EQ(ZNImageGetNumPlanes(ZNAlphaGetImage(alpha)), 3);
    EXPECT_EQ(ZNImageGetDepth(ZNAlphaGetImage(alpha)), 8);
    EXPECT_EQ(ZNAlphaCreateDestImage(alpha), 0);
    EXPECT_NE(ZNAlphaGetDestImage(alpha), ZNAlphaGetImage(alpha));
    EXPECT_EQ(pixels(ZNAlphaGetDestImage(alpha)), pixels(ZNAlphaGetImage(alpha)));
    EXPECT_FALSE(ZNAlphaGetDirty(alpha));
    ZNChannelSetDirty(channelAt(ZNAlphaGetChannels(alpha), 1), true);
    EXPECT_TRUE(ZNAlphaGetDirty(alpha));
    ZNAlphaRelease(alpha);

    ZNSelectionRef selection = ZNSelectionCreate();
    EXPECT_EQ(ZNSelectionCreateImage(selection), 1005);
    CFPtr selectionChannels = makeChannels(ZNRectMake(3, 4, 0, 9), 8, kZNChannelTypeSelection, 1, &index);
    ASSERT_EQ(ZNSelectionAddChannels(selection, array(selectionChannels)), 0);
    EXPECT_EQ(ZNSelectionCreateImage(selection), 1005);  // empty bounds
    ZNSelectionRelease(selection);
}

// --- Looking items up -----------------------------------------------------------------

TEST(ZNDocHost, ItemsAreFoundByTypeAndLayerID)
{
    DocPtr doc = buildPluginDoc({});
    ZNDocRef d = doc.get();
    ZNLayerRef below = ZNDocGetLayerAtIndex(d, 0);
    ZNLayerRef target = ZNDocGetLayerAtIndex(d, 1);
    ZNLayerRef above = ZNDocGetLayerAtIndex(d, 2);
    ASSERT_EQ(ZNDocGetTargetLayer(d), target);
    EXPECT_EQ(ZNDocGetLayerWithPSID(d, 43), above);
    EXPECT_EQ(ZNDocGetIndexOfLayer(d, above), 2);
    const uint32_t targetID = ZNLayerGetID(target);
    const uint32_t belowID = ZNLayerGetID(below);
    const uint32_t missing = ZNLayerGetID(above) + 1000;
    ZNMaskRef mask = ZNLayerGetLayerMask(target);
    // Every item has an image of its own, so the table tells them apart.
    ASSERT_NE(ZNMaskGetImage(mask), nullptr);
    ASSERT_NE(ZNSelectionGetImage(ZNDocGetNewSelection(d)), nullptr);
    ASSERT_NE(ZNAlphaGetImage(ZNDocGetAlphaGroup(d)), nullptr);

    struct Case {
        int type;
        uint32_t layerID;
        ZNImageRef image;
        CFArrayRef channels;
    };
    const Case cases[] = {
        {kZNDocItemLayerImage, 0, ZNLayerGetImage(target), ZNLayerGetChannels(target)},
        {kZNDocItemLayerImage, targetID, ZNLayerGetImage(target), ZNLayerGetChannels(target)},
        {kZNDocItemLayerImage, belowID, ZNLayerGetImage(below), ZNLayerGetChannels(below)},
        {kZNDocItemLayerMask, targetID, ZNMaskGetImage(mask), ZNMaskGetChannels(mask)},
        {kZNDocItemLayerMask, belowID, nullptr, nullptr},  // no mask
        {kZNDocItemSelection, 0, ZNSelectionGetImage(ZNDocGetSelection(d)),
         ZNSelectionGetChannels(ZNDocGetSelection(d))},
        {kZNDocItemNewSelection, 77, ZNSelectionGetImage(ZNDocGetNewSelection(d)),
         ZNSelectionGetChannels(ZNDocGetNewSelection(d))},
        {kZNDocItemAlphaGroup, 0, ZNAlphaGetImage(ZNDocGetAlphaGroup(d)),
         ZNAlphaGetChannels(ZNDocGetAlphaGroup(d))},
        {kZNDocItemLayerImage, missing, nullptr, nullptr},
        {kZNDocItemLayerMask, missing, nullptr, nullptr},
        {0, 0, nullptr, nullptr},
        {6, targetID, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", layer " << c.layerID);
        EXPECT_EQ(ZNDocGetImage(d, c.type, c.layerID), c.image);
        EXPECT_EQ(ZNDocGetChannels(d, c.type, c.layerID), c.channels);
    }

    // A document without a selection gives none for it.
    ZNDocSetSelection(d, nullptr);
    EXPECT_EQ(ZNDocGetImage(d, kZNDocItemSelection, 0), nullptr);
    EXPECT_EQ(ZNDocGetChannels(d, kZNDocItemSelection, 0), nullptr);
}

// --- Information dictionaries -----------------------------------------------------------

TEST(ZNDocHost, InfoRebuildsTheDocumentExactlyWithoutPixels)
{
    DocPtr original = buildPluginDoc({16, 2, true});
    ZNDocSetFilterRect(original.get(), ZNRectMake(1, 2, 3, 4));
    ZNDocSetHaveMask(original.get(), true);
    ZNDocSetSelectionDoc(original.get(), true);
    ZNLayerSetCreateEmpty(ZNDocGetLayerAtIndex(original.get(), 2), 1);
    CFPtr info = infoOf(original.get());
    CFPtr received = overTheWire(dict(info));
    ZNDocRef rebuilt = nullptr;
    ASSERT_EQ(ZNDocCreateWithInfo(dict(received), &rebuilt), 0);
    DocPtr doc(rebuilt);

    // Described again, the skeleton says exactly what the original said.
    CFPtr again = infoOf(rebuilt);
    EXPECT_TRUE(CFEqual(info.get(), again.get()));

    EXPECT_EQ(ZNDocGetDepth(rebuilt), 16);
    EXPECT_EQ(ZNDocGetImageMode(rebuilt), 11);
    EXPECT_EQ(ZNDocGetTransferOption(rebuilt), kZNDocTransferHost16);
    EXPECT_EQ(ZNDocGetInTileWidth(rebuilt), 64);
    EXPECT_EQ(ZNDocGetInTileHeight(rebuilt), 48);
    EXPECT_EQ(ZNDocGetOutTileWidth(rebuilt), 40);
    EXPECT_EQ(ZNDocGetOutTileHeight(rebuilt), 56);
    EXPECT_DOUBLE_EQ(ZNDocGetDensityY(rebuilt), 240.5);
    EXPECT_EQ(text(ZNDocGetName(rebuilt)), "Harbour at dusk");
    EXPECT_TRUE(ZNDocGetSelectionDoc(rebuilt));
    EXPECT_TRUE(ZNDocGetHaveMask(rebuilt));
    EXPECT_TRUE(sameRect(ZNDocGetFilterRect(rebuilt), ZNRectMake(1, 2, 3, 4)));
    EXPECT_TRUE(CFEqual(ZNDocGetSelectionPath(rebuilt), ZNDocGetSelectionPath(original.get())));
    EXPECT_EQ(ZNDocGetSelectionPathTreatment(rebuilt), 2);

    ASSERT_EQ(ZNDocGetLayerCount(rebuilt), 3);
    const char *names[] = {"Below", "Target", "Above"};
    const int types[] = {kZNLayerTypeBelow, kZNLayerTypeTarget, kZNLayerTypeAbove};
    for (CFIndex i = 0; i < 3; ++i) {
        ZNLayerRef was = ZNDocGetLayerAtIndex(original.get(), i);
        ZNLayerRef layer = ZNDocGetLayerAtIndex(rebuilt, i);
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(text(ZNLayerGetName(layer)), names[i]);
        EXPECT_EQ(ZNLayerGetLayerType(layer), types[i]);
        EXPECT_EQ(ZNLayerGetID(layer), ZNLayerGetID(was));
        EXPECT_EQ(ZNLayerGetPSLayerID(layer), ZNLayerGetPSLayerID(was));
        EXPECT_TRUE(sameRect(ZNLayerGetBounds(layer), ZNLayerGetBounds(was)));
        EXPECT_EQ(CFArrayGetCount(ZNLayerGetChannels(layer)), 4);
        EXPECT_EQ(ZNLayerGetImage(layer), nullptr);
        EXPECT_EQ(ZNMaskGetImage(ZNLayerGetLayerMask(layer)), nullptr);
    }
    EXPECT_EQ(ZNDocGetTargetLayer(rebuilt), ZNDocGetLayerAtIndex(rebuilt, 1));
    EXPECT_EQ(ZNLayerGetCreateEmpty(ZNDocGetLayerAtIndex(rebuilt, 2)), 1);
    ZNMaskRef mask = ZNLayerGetLayerMask(ZNDocGetLayerAtIndex(rebuilt, 1));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(text(ZNChannelGetExternalID(channelAt(ZNMaskGetChannels(mask), 0))), "LayerMask-4");
    EXPECT_EQ(CFArrayGetCount(ZNAlphaGetChannels(ZNDocGetAlphaGroup(rebuilt))), 2);
    EXPECT_EQ(text(ZNChannelGetExternalID(channelAt(ZNSelectionGetChannels(ZNDocGetNewSelection(rebuilt)), 0))),
              "NewSelection-0");
    EXPECT_EQ(ZNAlphaGetImage(ZNDocGetAlphaGroup(rebuilt)), nullptr);
    EXPECT_EQ(ZNSelectionGetImage(ZNDocGetSelection(rebuilt)), nullptr);
    EXPECT_EQ(ZNDocGetUncompressedSize(rebuilt), 0);

    // Layers made afterwards never take a rebuilt layer's id.
    ZNLayerRef fresh = ZNLayerCreate();
    for (CFIndex i = 0; i < 3; ++i)
        EXPECT_NE(ZNLayerGetID(fresh), ZNLayerGetID(ZNDocGetLayerAtIndex(rebuilt, i)));
    ZNLayerRelease(fresh);
}

TEST(ZNDocHost, TransferOptionTwoRaisesOnlyRebuiltDocumentsTo16Bits)
{
    DocPtr original = buildPluginDoc({8, 2, false});
    CFPtr info = infoOf(original.get());
    ZNDocRef rebuilt = nullptr;
    ASSERT_EQ(ZNDocCreateWithInfo(dict(info), &rebuilt), 0);
    DocPtr doc(rebuilt);
    ASSERT_EQ(ZNDocSetOptions(rebuilt, kZNDocTransfer8To16), 0);
    EXPECT_EQ(ZNDocGetDepth(rebuilt), 16);
    EXPECT_EQ(ZNDocGetOriginalDepth(rebuilt), 8);
    ZNLayerRef target = ZNDocGetTargetLayer(rebuilt);
    ASSERT_EQ(ZNLayerCreateImage(target), 0);
    EXPECT_EQ(ZNImageGetDepth(ZNLayerGetImage(target)), 16);
    EXPECT_EQ(ZNImageGetDepth(ZNMaskGetImage(ZNLayerGetLayerMask(target))), 16);
    EXPECT_EQ(ZNChannelGetDepth(channelAt(ZNLayerGetChannels(target), 0)), 8);  // the host's
    ASSERT_EQ(ZNSelectionCreateImage(ZNDocGetNewSelection(rebuilt)), 0);
    EXPECT_EQ(ZNImageGetDepth(ZNSelectionGetImage(ZNDocGetNewSelection(rebuilt))), 16);
    EXPECT_EQ(ZNDocGetTileConversionFlags(rebuilt, false), kZNTileFlagFrom8);
    EXPECT_EQ(ZNDocGetTileConversionFlags(rebuilt, true), kZNTileFlagTo8);

    // The writer's meaning of the same bit leaves other documents alone.
    ZNDocSetOptions(original.get(), kZNDocTransfer8To16);
    EXPECT_EQ(ZNDocGetDepth(original.get()), 8);
}

// Edits of a valid document dictionary and what ZNDocCreateWithInfo says.
struct MalformedCase {
    const char *name;
    std::function<void(CFMutableDictionaryRef doc, CFMutableDictionaryRef layer, CFMutableDictionaryRef channel)> edit;
    int expected;
};

CFPtr number(int64_t value) { return CFPtr(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value)); }
CFPtr real(double value) { return CFPtr(CFNumberCreate(nullptr, kCFNumberFloat64Type, &value)); }

CFPtr rect(int64_t x, int64_t y, int64_t width, int64_t height)
{
    CFMutableDictionaryRef r = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(r, kZNDocInfoKeyRectX, number(x).get());
    CFDictionarySetValue(r, kZNDocInfoKeyRectY, number(y).get());
    CFDictionarySetValue(r, kZNDocInfoKeyRectWidth, number(width).get());
    CFDictionarySetValue(r, kZNDocInfoKeyRectHeight, number(height).get());
    return CFPtr(r);
}

void set(CFMutableDictionaryRef d, CFStringRef key, const CFPtr &value) { CFDictionarySetValue(d, key, value.get()); }

CFMutableArrayRef mutableArray(CFMutableDictionaryRef d, CFStringRef key)
{
    return static_cast<CFMutableArrayRef>(const_cast<void *>(CFDictionaryGetValue(d, key)));
}

CFMutableDictionaryRef mutableDict(CFTypeRef value)
{
    return static_cast<CFMutableDictionaryRef>(const_cast<void *>(value));
}

TEST(ZNDocHost, MalformedDictionariesAreRefused)
{
    DocPtr original = buildPluginDoc({8, 2, false});
    CFPtr info = infoOf(original.get());
    const MalformedCase cases[] = {
        {"as made", [](auto, auto, auto) {}, 0},
        {"unknown keys at every level",
         [](auto d, auto l, auto c) {
             set(d, CFSTR("future_key"), cfString("x"));
             set(l, CFSTR("blend"), number(7));
             set(c, CFSTR("colour"), rect(0, 0, 1, 1));
         },
         0},
        {"no version", [](auto d, auto, auto) { CFDictionaryRemoveValue(d, kZNDocInfoKeyVersion); }, 1025},
        {"another version", [](auto d, auto, auto) { set(d, kZNDocInfoKeyVersion, number(2)); }, 1025},
        {"version as text", [](auto d, auto, auto) { set(d, kZNDocInfoKeyVersion, cfString("1")); }, 1003},
        {"no bounds", [](auto d, auto, auto) { CFDictionaryRemoveValue(d, kZNDocInfoKeyBounds); }, 1003},
        {"no layers", [](auto d, auto, auto) { CFDictionaryRemoveValue(d, kZNDocInfoKeyLayers); }, 1003},
        {"no tile width", [](auto d, auto, auto) { CFDictionaryRemoveValue(d, kZNDocInfoKeyInTileWidth); }, 1003},
        {"layer without id", [](auto, auto l, auto) { CFDictionaryRemoveValue(l, kZNDocInfoKeyLayerID); }, 1003},
        {"channel without kind", [](auto, auto, auto c) { CFDictionaryRemoveValue(c, kZNDocInfoKeyChannelType); },
         1003},
        {"bounds as text", [](auto d, auto, auto) { set(d, kZNDocInfoKeyBounds, cfString("0 0 10 10")); }, 1003},
        {"depth as a float", [](auto d, auto, auto) { set(d, kZNDocInfoKeyDepth, real(8.0)); }, 1003},
        {"layers as a dictionary", [](auto d, auto, auto) { set(d, kZNDocInfoKeyLayers, rect(0, 0, 1, 1)); }, 1003},
        {"a layer as a number",
         [](auto d, auto, auto) { CFArrayAppendValue(mutableArray(d, kZNDocInfoKeyLayers), number(1).get()); }, 1003},
        {"flag as a number", [](auto, auto l, auto) { set(l, kZNDocInfoKeyLayerTarget, number(1)); }, 1003},
        {"rect side as text",
         [](auto, auto l, auto) {
             set(mutableDict(CFDictionaryGetValue(l, kZNDocInfoKeyLayerBounds)), kZNDocInfoKeyRectWidth,
                 cfString("9"));
         },
         1003},
        {"negative width", [](auto d, auto, auto) { set(d, kZNDocInfoKeyBounds, rect(0, 0, -5, 10)); }, 1003},
        {"negative layer height", [](auto, auto l, auto) { set(l, kZNDocInfoKeyLayerBounds, rect(0, 0, 5, -1)); },
         1003},
        {"negative origin", [](auto, auto l, auto) { set(l, kZNDocInfoKeyLayerBounds, rect(-40, -3, 5, 6)); }, 0},
        {"depth 12", [](auto d, auto, auto) { set(d, kZNDocInfoKeyDepth, number(12)); }, 1003},
        {"layer depth 12", [](auto, auto l, auto) { set(l, kZNDocInfoKeyLayerDepth, number(12)); }, 1003},
        {"channel depth 12", [](auto, auto, auto c) { set(c, kZNDocInfoKeyChannelDepth, number(12)); }, 1003},
        {"10^9 x 10^9 document",
         [](auto d, auto, auto) { set(d, kZNDocInfoKeyBounds, rect(0, 0, 1000000000, 1000000000)); }, 1003},
        {"10^9 x 10^9 channel",
         [](auto, auto, auto c) { set(c, kZNDocInfoKeyChannelBounds, rect(0, 0, 1000000000, 1000000000)); }, 1003},
        {"sides at the limit, pixels past the cap",
         [](auto, auto l, auto) { set(l, kZNDocInfoKeyLayerBounds, rect(0, 0, 2000000, 2000000)); }, 1003},
        {"10,000 channels",
         [](auto, auto l, auto c) {
             CFMutableArrayRef channels = mutableArray(l, kZNDocInfoKeyLayerChannels);
             for (int i = 0; i < 10000; ++i)
                 CFArrayAppendValue(channels, c);
         },
         1003},
        {"a second transparency channel",
         [](auto, auto l, auto) {
             CFMutableArrayRef channels = mutableArray(l, kZNDocInfoKeyLayerChannels);
             CFArrayAppendValue(channels, CFArrayGetValueAtIndex(channels, 3));
         },
         1003},
        {"channel kind 7", [](auto, auto, auto c) { set(c, kZNDocInfoKeyChannelType, number(7)); }, 1003},
        {"alpha channel on a layer",
         [](auto, auto, auto c) { set(c, kZNDocInfoKeyChannelType, number(kZNChannelTypeAlpha)); }, 1003},
        {"tile width 0", [](auto d, auto, auto) { set(d, kZNDocInfoKeyOutTileWidth, number(0)); }, 1003},
        {"tile height 10^6", [](auto d, auto, auto) { set(d, kZNDocInfoKeyInTileHeight, number(1000000)); }, 1003},
        {"layer id 0", [](auto, auto l, auto) { set(l, kZNDocInfoKeyLayerID, number(0)); }, 1003},
        {"layer id past 32 bits", [](auto, auto l, auto) { set(l, kZNDocInfoKeyLayerID, number(int64_t(1) << 32)); },
         1003},
        {"duplicate layer id",
         [](auto d, auto, auto) {
             CFMutableArrayRef layers = mutableArray(d, kZNDocInfoKeyLayers);
             CFArrayAppendValue(layers, CFArrayGetValueAtIndex(layers, 0));
         },
         1003},
        {"two mask channels",
         [](auto d, auto, auto) {
             CFMutableArrayRef layers = mutableArray(d, kZNDocInfoKeyLayers);
             auto mask = mutableDict(CFDictionaryGetValue(mutableDict(CFArrayGetValueAtIndex(layers, 1)),
                                                          kZNDocInfoKeyLayerMask));
             CFMutableArrayRef channels = mutableArray(mask, kZNDocInfoKeyGroupChannels);
             CFArrayAppendValue(channels, CFArrayGetValueAtIndex(channels, 0));
         },
         1003},
        {"colour channel in the alpha group",
         [](auto d, auto, auto c) {
             auto alpha = mutableDict(CFDictionaryGetValue(d, kZNDocInfoKeyAlphaGroup));
             CFArraySetValueAtIndex(mutableArray(alpha, kZNDocInfoKeyGroupChannels), 0, c);
         },
         1003},
        {"density not a number", [](auto d, auto, auto) { set(d, kZNDocInfoKeyDensityX, cfString("300")); }, 1003},
        {"infinite density", [](auto d, auto, auto) { set(d, kZNDocInfoKeyDensityX, real(std::numeric_limits<double>::infinity())); }, 1003},
        {"path as text", [](auto d, auto, auto) { set(d, kZNDocInfoKeySelectionPath, cfString("M0 0")); }, 1003},
    };
    for (const MalformedCase &c : cases) {
        SCOPED_TRACE(c.name);
        CFPtr copy(CFPropertyListCreateDeepCopy(nullptr, info.get(), kCFPropertyListMutableContainersAndLeaves));
        auto docDict = mutableDict(copy.get());
        auto layer = mutableDict(CFArrayGetValueAtIndex(mutableArray(docDict, kZNDocInfoKeyLayers), 1));
        auto channel = mutableDict(CFArrayGetValueAtIndex(mutableArray(layer, kZNDocInfoKeyLayerChannels), 0));
        c.edit(docDict, layer, channel);
        ZNDocRef doc = reinterpret_cast<ZNDocRef>(uintptr_t(1));
        EXPECT_EQ(ZNDocCreateWithInfo(dict(copy), &doc), c.expected);
        EXPECT_EQ(doc != nullptr, c.expected == 0);
        ZNDocRelease(doc);
    }
    ZNDocRef doc = nullptr;
    EXPECT_EQ(ZNDocCreateWithInfo(nullptr, &doc), 1005);
    CFPtr notADictionary = cfString("layers");
    EXPECT_EQ(ZNDocCreateWithInfo(static_cast<CFDictionaryRef>(notADictionary.get()), &doc), 1003);
    EXPECT_EQ(doc, nullptr);
    ZNChannelRef channel = nullptr;
    EXPECT_EQ(ZNChannelCreateWithInfo(static_cast<CFDictionaryRef>(notADictionary.get()), &channel), 1003);
}

// Random edits of a valid dictionary, a bounded run: every answer is a
// document or a refusal, a document is described again in a form that is
// itself accepted, and nothing leaks or overruns (run under AddressSanitizer).
TEST(ZNDocHost, MutatedDictionariesNeverMisbehave)
{
    DocPtr original = buildPluginDoc({16, 2, false});
    CFPtr info = infoOf(original.get());
    std::mt19937 random(46);
    const int64_t extremes[] = {-1,      0,       1,       3,          8,          12,        16,    32,
                                8192,    8193,    2000000, 2000001,    4000001,    INT32_MAX, INT32_MIN,
                                INT64_MAX, INT64_MIN, int64_t(1) << 32, 1000000000, 0xFFFFFF};
    auto randomValue = [&]() -> CFPtr {
        switch (random() % 8) {
        case 0:
        case 1:
        case 2:
            return number(extremes[random() % std::size(extremes)]);
        case 3:
            return real(random() % 2 ? 8.0 : std::nan(""));
        case 4:
            return cfString("Image-0");
        case 5:
            return CFPtr(CFRetain(random() % 2 ? kCFBooleanTrue : kCFBooleanFalse));
        case 6:
            return rect(int64_t(random() % 5) - 2, 0, extremes[random() % std::size(extremes)], 3);
        default:
            return CFPtr(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
        }
    };
    // Every container of the tree, to pick one to edit.
    std::function<void(CFTypeRef, std::vector<CFTypeRef> &)> collect = [&](CFTypeRef node,
                                                                            std::vector<CFTypeRef> &out) {
        if (CFGetTypeID(node) == CFDictionaryGetTypeID()) {
            out.push_back(node);
            const CFIndex count = CFDictionaryGetCount(static_cast<CFDictionaryRef>(node));
            const size_t n = size_t(count);
            std::vector<const void *> keys(n), values(n);
            CFDictionaryGetKeysAndValues(static_cast<CFDictionaryRef>(node), keys.data(), values.data());
            for (const void *value : values)
                collect(value, out);
        } else if (CFGetTypeID(node) == CFArrayGetTypeID()) {
            out.push_back(node);
            for (CFIndex i = 0; i < CFArrayGetCount(static_cast<CFArrayRef>(node)); ++i)
                collect(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(node), i), out);
        }
    };
    int accepted = 0;
    for (int round = 0; round < 1500; ++round) {
        CFPtr copy(CFPropertyListCreateDeepCopy(nullptr, info.get(), kCFPropertyListMutableContainersAndLeaves));
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            std::vector<CFTypeRef> containers;
            collect(copy.get(), containers);
            CFTypeRef node = containers[random() % containers.size()];
            if (CFGetTypeID(node) == CFDictionaryGetTypeID()) {
                auto d = mutableDict(node);
                const CFIndex count = CFDictionaryGetCount(d);
                if (count == 0)
                    continue;
                const size_t n = size_t(count);
            std::vector<const void *> keys(n), values(n);
                CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
                const void *key = keys[random() % keys.size()];
                if (random() % 4 == 0)
                    CFDictionaryRemoveValue(d, key);
                else
                    CFDictionarySetValue(d, key, randomValue().get());
            } else {
                auto a = static_cast<CFMutableArrayRef>(const_cast<void *>(node));
                const CFIndex count = CFArrayGetCount(a);
                if (count == 0 || random() % 3 == 0)
                    CFArrayAppendValue(a, count ? CFArrayGetValueAtIndex(a, 0) : randomValue().get());
                else if (random() % 2)
                    CFArrayRemoveValueAtIndex(a, CFIndex(random() % count));
                else
                    CFArraySetValueAtIndex(a, CFIndex(random() % count), randomValue().get());
            }
        }
        ZNDocRef doc = nullptr;
        const int result = ZNDocCreateWithInfo(dict(copy), &doc);
        ASSERT_TRUE(result == 0 || result == 1003 || result == 1025) << result;
        ASSERT_EQ(doc != nullptr, result == 0);
        if (!doc)
            continue;
        ++accepted;
        CFPtr again = infoOf(doc);
        ZNDocRef twice = nullptr;
        EXPECT_EQ(ZNDocCreateWithInfo(dict(again), &twice), 0);
        ZNDocRelease(twice);
        ZNDocRelease(doc);
    }
    EXPECT_GT(accepted, 0);  // the edits also reach what is ignored or allowed
}

// --- Tiles across the connection ----------------------------------------------------------

// Moves one item's pixels tile by tile through tile dictionaries, as the
// application's reads and writes do: from `from` (flags fromFlags) into
// `to` (flags toFlags), in tiles of tileWidth x tileHeight.
void moveTiles(ZNImageRef from, int fromFlags, ZNImageRef to, int toFlags, int32_t tileWidth, int32_t tileHeight)
{
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    const ZNRect bounds = ZNImageGetBounds(to);
    ASSERT_TRUE(sameRect(bounds, ZNImageGetBounds(from)));
    for (int32_t top = 0; top < bounds.height; top += tileHeight) {
        for (int32_t left = 0; left < bounds.width; left += tileWidth) {
            const ZNRect rect = ZNRectMake(bounds.x + left, bounds.y + top, std::min(tileWidth, bounds.width - left),
                                           std::min(tileHeight, bounds.height - top));
            ZNTileRef request = nullptr;
            ASSERT_EQ(ZNTileCreateWithParams(rect, 1, 8, false, &request), 0);
            TilePtr requestHolder(request);
            CFDictionaryRef requestInfo = nullptr;
            ASSERT_EQ(ZNTileGetInfoCopy(request, &requestInfo), 0);
            CFPtr requestHolder2(requestInfo);
            CFPtr asked = overTheWire(requestInfo);
            ZNTileRef served = nullptr;
            ASSERT_EQ(ZNTileCreateWithInfo(dict(asked), &served), 0);
            TilePtr servedHolder(served);
            ASSERT_EQ(ZNImageGetImageTile2(from, served, 0, -1, fromFlags), 0);
            CFDictionaryRef answer = nullptr;
            ASSERT_EQ(ZNTileGetInfoCopy(served, &answer), 0);
            CFPtr answerHolder(answer);
            CFPtr received = overTheWire(answer);
            ZNTileRef tile = nullptr;
            ASSERT_EQ(ZNTileCreateWithInfo(dict(received), &tile), 0);
            TilePtr tileHolder(tile);
            ASSERT_EQ(ZNImageSetImageTile2(to, tile, 0, -1, toFlags), 0);
        }
    }
}

struct TileRoundTrip {
    int depth;
    int pluginType;
    int transferOption;  // what the application sets after reading the information
    int readFlags;
    int writeFlags;
};

class ZNDocHostTiles : public testing::TestWithParam<TileRoundTrip>
{
};

TEST_P(ZNDocHostTiles, RebuiltDocumentTakesAndGivesBackEveryPixel)
{
    const TileRoundTrip p = GetParam();
    DocPtr plugin = buildPluginDoc({p.depth, p.pluginType, true});
    ZNDocRef host = plugin.get();
    CFPtr info = infoOf(host);
    CFPtr received = overTheWire(dict(info));
    ZNDocRef appDoc = nullptr;
    ASSERT_EQ(ZNDocCreateWithInfo(dict(received), &appDoc), 0);
    DocPtr appHolder(appDoc);
    ASSERT_EQ(ZNDocSetOptions(appDoc, p.transferOption), 0);
    ASSERT_EQ(ZNDocGetTileConversionFlags(appDoc, false), p.readFlags);
    ASSERT_EQ(ZNDocGetTileConversionFlags(appDoc, true), p.writeFlags);
    EXPECT_EQ(ZNDocGetDepth(appDoc), 16);

    // Reading, as the application does: layers bottom first with their
    // masks, the alpha group, the selection, then an empty new selection.
    const int32_t inWidth = ZNDocGetInTileWidth(appDoc), inHeight = ZNDocGetInTileHeight(appDoc);
    for (CFIndex i = 0; i < ZNDocGetLayerCount(appDoc); ++i) {
        ZNLayerRef layer = ZNDocGetLayerAtIndex(appDoc, i);
        const uint32_t id = ZNLayerGetID(layer);
        ASSERT_EQ(ZNLayerCreateImage(layer), 0);
        moveTiles(ZNDocGetImage(host, kZNDocItemLayerImage, id), 0, ZNLayerGetImage(layer), p.readFlags, inWidth,
                  inHeight);
        if (ZNLayerGetLayerMask(layer))
            moveTiles(ZNDocGetImage(host, kZNDocItemLayerMask, id), 0, ZNMaskGetImage(ZNLayerGetLayerMask(layer)),
                      p.readFlags, inWidth, inHeight);
    }
    ZNAlphaRef alpha = ZNDocGetAlphaGroup(appDoc);
    ASSERT_EQ(ZNAlphaCreateImage(alpha), 0);
    moveTiles(ZNDocGetImage(host, kZNDocItemAlphaGroup, 0), 0, ZNAlphaGetImage(alpha), p.readFlags, inWidth,
              inHeight);
    ASSERT_EQ(ZNAlphaCreateDestImage(alpha), 0);
    ASSERT_EQ(ZNSelectionCreateImage(ZNDocGetSelection(appDoc)), 0);
    moveTiles(ZNDocGetImage(host, kZNDocItemSelection, 0), 0, ZNSelectionGetImage(ZNDocGetSelection(appDoc)),
              p.readFlags, inWidth, inHeight);
    if (ZNDocGetNewSelection(appDoc))
        ASSERT_EQ(ZNSelectionCreateImage(ZNDocGetNewSelection(appDoc)), 0);

    // The application holds the host's samples on its own scale.
    ZNImageRef hostTarget = ZNDocGetImage(host, kZNDocItemLayerImage, 0);
    ZNImageRef appTarget = ZNDocGetImage(appDoc, kZNDocItemLayerImage, 0);
    uint16_t appSample = 0;
    ASSERT_EQ(ZNImageRead2(appTarget, ZNRectMake(3, 2, 1, 1), 1, 1, &appSample, -1, 0), 0);
    if (p.depth == 8) {
        uint8_t hostSample = 0;
        ASSERT_EQ(ZNImageRead2(hostTarget, ZNRectMake(3, 2, 1, 1), 1, 1, &hostSample, -1, 0), 0);
        EXPECT_EQ(appSample, hostSample * 257);
    } else {
        uint16_t hostSample = 0;
        ASSERT_EQ(ZNImageRead2(hostTarget, ZNRectMake(3, 2, 1, 1), 1, 1, &hostSample, -1, 0), 0);
        EXPECT_EQ(appSample, uint16_t((uint32_t(hostSample) * 65535u) >> 15));
    }

    // Writing back into blanked host images gives the host its pixels back.
    struct Written {
        ZNImageRef hostImage;
        ZNImageRef appImage;
        std::vector<uint8_t> before;
    };
    std::vector<Written> written;
    for (CFIndex i = 0; i < ZNDocGetLayerCount(appDoc); ++i) {
        const uint32_t id = ZNLayerGetID(ZNDocGetLayerAtIndex(appDoc, i));
        written.push_back({ZNDocGetImage(host, kZNDocItemLayerImage, id), ZNDocGetImage(appDoc, kZNDocItemLayerImage, id),
                           {}});
        if (ZNDocGetImage(host, kZNDocItemLayerMask, id))
            written.push_back({ZNDocGetImage(host, kZNDocItemLayerMask, id),
                               ZNDocGetImage(appDoc, kZNDocItemLayerMask, id), {}});
    }
    written.push_back({ZNDocGetImage(host, kZNDocItemAlphaGroup, 0), ZNAlphaGetDestImage(alpha), {}});
    if (ZNDocGetNewSelection(host)) {
        ZNImageRef hostNew = ZNDocGetImage(host, kZNDocItemNewSelection, 0);
        std::mt19937 random(3);
        fillRandom(hostNew, random);
        // The application's result: the selection it made, at its depth.
        ZNImageRef appNew = ZNDocGetImage(appDoc, kZNDocItemNewSelection, 0);
        moveTiles(hostNew, 0, appNew, p.readFlags, inWidth, inHeight);
        written.push_back({hostNew, appNew, {}});
    }
    for (Written &w : written) {
        w.before = pixels(w.hostImage);
        ZNImageFill(w.hostImage, 0.0);
    }
    for (Written &w : written)
        moveTiles(w.appImage, p.writeFlags, w.hostImage, 0, ZNDocGetOutTileWidth(appDoc),
                  ZNDocGetOutTileHeight(appDoc));
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(pixels(written[i].hostImage), written[i].before) << "item " << i;
}

INSTANTIATE_TEST_SUITE_P(TransferOptions, ZNDocHostTiles,
                         testing::Values(TileRoundTrip{8, 2, kZNDocTransfer8To16, kZNTileFlagFrom8, kZNTileFlagTo8},
                                         TileRoundTrip{16, 1, kZNDocTransferHost16, kZNTileFlagExpandHost16,
                                                       kZNTileFlagReduceHost16}),
                         [](const testing::TestParamInfo<TileRoundTrip> &info) {
                             return info.param.depth == 8 ? std::string("Host8EditedAt16") : std::string("Host16Scale");
                         });

}  // namespace
