// The in-memory document built from the test host's document: properties,
// alpha channels, selection, colour profile and layers.

#include "DocBuilderTestSupport.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNLog.h"
#include "platform/document/ZNMask.h"

#include <QtCore/QStringList>

#include <functional>

namespace {

std::vector<char> unitsBytes(const std::u16string &units, size_t bytes)
{
    std::vector<char> out(bytes, 0);
    std::memcpy(out.data(), units.data(), std::min(bytes, units.size() * 2));
    return out;
}

std::vector<uint8_t> bytesOf(CFDataRef data)
{
    const uint8_t *p = CFDataGetBytePtr(data);
    return std::vector<uint8_t>(p, p + CFDataGetLength(data));
}

std::vector<uint8_t> standardICC()
{
    PSOwnedProfile srgb(ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB));
    PSOwnedData data(ZNColorProfileCopyICCData(srgb.get()));
    EXPECT_TRUE(data);
    if (!data)
        return {};
    return bytesOf(data.get());
}

std::vector<uint8_t> profileBytes(ZNDocRef doc)
{
    PSOwnedData data(ZNColorProfileCopyICCData(ZNDocGetColorProfile(doc)));
    if (!data)
        return {};
    return bytesOf(data.get());
}

}  // namespace

// --- Document properties --------------------------------------------------------------

TEST(CDocBuilder, BuildsTheDocumentPropertiesFromTheHost)
{
    struct Case {
        const char *what;
        std::function<void(BuilderSetup &, PIFilterRecord *)> setUp;
        int32_t pluginType;
        bool selectionFlag;
        double densityX, densityY;
        int32_t tileWidth, tileHeight;
        std::u16string name;
        ZNRect bounds;
        bool selectionDoc;
        bool filterRect;  // the filter rectangle and have-mask were taken
        bool newSelection;
    };
    const ZNRect whole{0, 0, 60, 40};
    const Case cases[] = {
        {"300 dpi in 16.16", [](BuilderSetup &, PIFilterRecord *r) { r->documentInfo->hResolution = 19660800; },
         1, false, 300.0, 72.0, 256, 256, u"", whole, false, true, false},
        {"a zero resolution gives 72 for both",
         [](BuilderSetup &, PIFilterRecord *r) {
             r->documentInfo->hResolution = 19660800;
             r->documentInfo->vResolution = 0;
         },
         1, false, 72.0, 72.0, 256, 256, u"", whole, false, true, false},
        {"the target's tile size",
         [](BuilderSetup &s, PIFilterRecord *) { s.host->target()->color[0]->desc.tileSize = PIPoint32{64, 128}; },
         3, false, 72.0, 72.0, 128, 64, u"", whole, false, true, false},
        {"tile height 0 keeps 256",
         [](BuilderSetup &s, PIFilterRecord *) { s.host->target()->color[0]->desc.tileSize = PIPoint32{0, 128}; },
         3, false, 72.0, 72.0, 256, 256, u"", whole, false, true, false},
        {"a tile side the document refuses keeps 256",
         [](BuilderSetup &s, PIFilterRecord *) {
             s.host->target()->color[0]->desc.tileSize = PIPoint32{100000, 128};
         },
         3, false, 72.0, 72.0, 256, 256, u"", whole, false, true, false},
        {"type 2 makes a new selection", [](BuilderSetup &, PIFilterRecord *) {}, 2, false, 72.0, 72.0, 256, 256,
         u"", whole, false, false, true},
        {"another type neither", [](BuilderSetup &, PIFilterRecord *) {}, 4, false, 72.0, 72.0, 256, 256, u"", whole,
         false, false, false},
        {"a 10-byte name ending in 0 has 4 characters",
         [](BuilderSetup &s, PIFilterRecord *) {
             s.host->properties[PIFourCC("unnm")] = unitsBytes(u"Bird", 10);
         },
         4, false, 72.0, 72.0, 256, 256, u"Bird", whole, false, false, false},
        {"an odd byte is dropped, no 0 kept whole",
         [](BuilderSetup &s, PIFilterRecord *) { s.host->properties[PIFourCC("unnm")] = unitsBytes(u"Owl", 7); },
         4, false, 72.0, 72.0, 256, 256, u"Owl", whole, false, false, false},
        {"the selection flag without a selection keeps the host's bounds", [](BuilderSetup &, PIFilterRecord *) {},
         1, true, 72.0, 72.0, 256, 256, u"", whole, false, true, false},
        {"the selection flag with a selection gives its size",
         [](BuilderSetup &s, PIFilterRecord *) {
             s.host->setSelection();
             s.record()->documentInfo->selection->bounds = PIRect32{5, 10, 25, 40};
         },
         1, true, 72.0, 72.0, 256, 256, u"", ZNRect{0, 0, 30, 20}, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BuilderSetup s(kPIModeRGBColor, 60, 40);
        s.host->addLayer(2, u"Layer", true, false);
        c.setUp(s, s.record());
        s.builder.filterRecord->filterRect = PIRect16{1, 2, 11, 22};
        s.builder.filterRecord->haveMask = 1;
        const int handles = s.host->liveHandles;
        ASSERT_EQ(s.builder.BuildDocument(s.d(), c.pluginType, c.selectionFlag), 0);
        EXPECT_EQ(s.host->liveHandles, handles) << "the name's handle is disposed of";
        EXPECT_EQ(ZNDocGetImageMode(s.d()), kPIModeRGBColor);
        EXPECT_DOUBLE_EQ(ZNDocGetDensityX(s.d()), c.densityX);
        EXPECT_DOUBLE_EQ(ZNDocGetDensityY(s.d()), c.densityY);
        EXPECT_EQ(ZNDocGetDensityUnit(s.d()), 1);
        EXPECT_EQ(ZNDocGetInTileWidth(s.d()), c.tileWidth);
        EXPECT_EQ(ZNDocGetInTileHeight(s.d()), c.tileHeight);
        EXPECT_EQ(ZNDocGetOutTileWidth(s.d()), c.tileWidth);
        EXPECT_EQ(ZNDocGetOutTileHeight(s.d()), c.tileHeight);
        CFStringRef name = ZNDocGetName(s.d());
        ASSERT_TRUE(name);
        ASSERT_EQ(CFStringGetLength(name), CFIndex(c.name.size()));
        std::u16string units(c.name.size(), u'\0');
        CFStringGetCharacters(name, CFRangeMake(0, CFIndex(units.size())), reinterpret_cast<UniChar *>(units.data()));
        EXPECT_EQ(units, c.name);
        const ZNRect b = ZNDocGetBounds(s.d());
        EXPECT_EQ(std::tie(b.x, b.y, b.width, b.height),
                  std::tie(c.bounds.x, c.bounds.y, c.bounds.width, c.bounds.height));
        EXPECT_EQ(ZNDocGetSelectionDoc(s.d()), c.selectionDoc);
        const ZNRect f = ZNDocGetFilterRect(s.d());
        if (c.filterRect) {
            EXPECT_EQ(std::tie(f.x, f.y, f.width, f.height), std::make_tuple(2, 1, 20, 10));
            EXPECT_TRUE(ZNDocGetHaveMask(s.d()));
        } else {
            EXPECT_EQ(f.width, 0);
            EXPECT_FALSE(ZNDocGetHaveMask(s.d()));
        }
        ZNSelectionRef fresh = ZNDocGetNewSelection(s.d());
        EXPECT_EQ(fresh != nullptr, c.newSelection);
        if (fresh) {
            CFArrayRef channels = ZNSelectionGetChannels(fresh);
            ASSERT_EQ(CFArrayGetCount(channels), 1);
            ZNChannelRef channel = channelAt(channels, 0);
            EXPECT_EQ(toUTF8(ZNChannelGetName(channel)), "New Selection");
            EXPECT_EQ(externalIDs(channels), std::vector<std::string>{"NewSelection-0"});
            EXPECT_EQ(ZNChannelGetType(channel), kZNChannelTypeNewSelection);
            EXPECT_EQ(ZNChannelGetPSType(channel), 19);
            EXPECT_EQ(ZNChannelGetDepth(channel), 8);
            EXPECT_TRUE(ZNSelectionGetImage(fresh));
        }
        EXPECT_EQ(ZNDocGetColorProfile(s.d()), nullptr);
    }
}

TEST(CDocBuilder, AlphaChannelsAndSelectionCarryTheirPixelsAndIdentifiers)
{
    for (int16_t mode : {kPIModeRGBColor, kPIModeRGB48}) {
        SCOPED_TRACE(mode);
        BuilderSetup s(mode, 33, 21);
        s.host->addLayer(2, u"Layer", false, false);
        THChannel &sky = s.host->addAlpha(u"Sky");
        THChannel &ground = s.host->addAlpha(u"Ground");
        THChannel &marquee = s.host->setSelection();
        fillChannel(sky, 1);
        fillChannel(ground, 2);
        fillChannel(marquee, 3);
        s.record();
        ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, false), 0);

        ZNAlphaRef alpha = ZNDocGetAlphaGroup(s.d());
        ASSERT_TRUE(alpha);
        CFArrayRef alphas = ZNAlphaGetChannels(alpha);
        EXPECT_EQ(externalIDs(alphas), (std::vector<std::string>{"Alpha-0", "Alpha-1"}));
        EXPECT_EQ(toUTF8(ZNChannelGetName(channelAt(alphas, 1))), "Ground");
        EXPECT_EQ(ZNChannelGetType(channelAt(alphas, 0)), kZNChannelTypeAlpha);
        EXPECT_EQ(ZNChannelGetTileWidth(channelAt(alphas, 0)), 256);
        EXPECT_EQ(planeOf(ZNAlphaGetImage(alpha), 0), sky.pixels);
        EXPECT_EQ(planeOf(ZNAlphaGetImage(alpha), 1), ground.pixels);

        ZNSelectionRef selection = ZNDocGetSelection(s.d());
        ASSERT_TRUE(selection);
        EXPECT_EQ(externalIDs(ZNSelectionGetChannels(selection)), std::vector<std::string>{"Selection-0"});
        EXPECT_EQ(ZNChannelGetType(channelAt(ZNSelectionGetChannels(selection), 0)), kZNChannelTypeSelection);
        EXPECT_EQ(planeOf(ZNSelectionGetImage(selection), 0), marquee.pixels);
    }
}

// A host whose descriptions the plug-in cannot trust: the build stops
// before any pixel is read.
TEST(CDocBuilder, RefusesChannelsOutsideTheDocumentOrOfAnUnknownDepth)
{
    const std::function<void(PIChannelDesc &)> breaks[] = {
        [](PIChannelDesc &d) { d.bounds.right += 1; },
        [](PIChannelDesc &d) { d.bounds = PIRect32{0, 0, 0, 0}; },
        [](PIChannelDesc &d) { d.depth = 12; },
        [](PIChannelDesc &d) { d.next = &d; },  // a cyclic list
    };
    for (const auto &breakIt : breaks) {
        BuilderSetup s(kPIModeRGBColor, 20, 10);
        s.host->addLayer(2, u"Layer", false, false);
        THChannel &alpha = s.host->addAlpha(u"A");
        s.record();
        breakIt(alpha.desc);
        const int calls = s.host->portCalls;
        EXPECT_EQ(s.builder.BuildDocument(s.d(), 1, false), -1);
        EXPECT_EQ(s.host->portCalls, calls);
    }
}

// --- Colour profile ------------------------------------------------------------------------

TEST(CDocBuilder, ColourProfileFromTheHostsICCData)
{
    const std::vector<uint8_t> icc = standardICC();
    ASSERT_FALSE(icc.empty());
    struct Case {
        const char *what;
        PIType host;
        int32_t declared;  // -1: the real size
        bool hasData;
    };
    const Case cases[] = {
        {"the pointer of the 8BIM host", kPSHostAdobe, -1, true},
        {"a declared size above the cap is refused", kPSHostAdobe, kPSMaxICCProfileBytes + 1, false},
        {"the handle of another host", PIFourCC("THst"), -1, true},
        {"a declared size beyond the handle copies the handle", PIFourCC("THst"), int32_t(icc.size()) + 4096, true},
    };
    ZNLogCapture::start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BuilderSetup s(kPIModeRGBColor, 8, 8, c.host);
        s.host->addLayer(2, u"Layer", false, false);
        s.host->icc = icc;
        // The real pointer must not be read past its end: the cap case
        // declares a size far above what is there, and is refused before.
        s.host->iccDeclaredSize = c.declared;
        s.record();
        ZNLogCapture::clear();
        ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, false), 0);
        ASSERT_TRUE(ZNDocGetColorProfile(s.d()));
        if (c.hasData) {
            EXPECT_EQ(profileBytes(s.d()), icc);
        } else {
            EXPECT_TRUE(profileBytes(s.d()).empty());
            EXPECT_TRUE(ZNLogCapture::lines().join('\n').contains(
                "ERROR: Hit the fallback position in CDocBuilder::CreateRGBColorProfile."));
        }
    }

    // Without a basic suite the profile cannot be made.
    BuilderSetup s(kPIModeRGBColor, 8, 8);
    s.host->addLayer(2, u"Layer", false, false);
    s.host->icc = icc;
    PIFilterRecord *record = s.record();
    record->sSPBasic = nullptr;
    PSSetBasicSuite(nullptr);
    ZNLogCapture::clear();
    EXPECT_EQ(s.builder.CreateRGBColorProfile(s.d()), 1005);
    const QString log = ZNLogCapture::lines().join('\n');
    ZNLogCapture::stop();
    EXPECT_TRUE(log.contains("1005")) << log.toStdString();
    EXPECT_TRUE(log.contains("ZNImaging")) << log.toStdString();
}

// --- Layers -----------------------------------------------------------------------------------

TEST(CDocBuilder, AddLayerChoosesTheHostChannelsAndIdentity)
{
    BuilderSetup s(kPIModeRGBColor, 24, 16);
    THLayer &back = s.host->addLayer(5, u"Back", true, false);
    THLayer &top = s.host->addLayer(7, u"Top", true, true);
    for (auto *layer : {&back, &top}) {
        for (auto &c : layer->color)
            fillChannel(*c, layer->id + uint32_t(&c - &layer->color[0]));
        fillChannel(*layer->transparency, layer->id * 3);
    }
    fillChannel(*top.mask, 99);
    s.record();
    ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, false), 0);

    struct Case {
        const char *name;  // null: none
        uint32_t hostID;
        bool target;
        int source;
        const THLayer *expected;
        const char *expectedName;
        uint32_t expectedID;
    };
    const Case cases[] = {
        {"Nope", kPSNoHostLayer, true, 0, &top, "Nope", kPSNoHostLayer},
        {"Back", kPSNoHostLayer, true, 0, &back, "Back", 5},
        {"Back", kPSNoHostLayer, false, 0, &back, "Back", kPSNoHostLayer},
        {"Back", 42, true, 0, &back, "Back", 42},
        {nullptr, 9, false, 1, &top, "untitled", 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expectedName);
        PSOwnedString name;
        if (c.name)
            name.reset(CFStringCreateWithCString(nullptr, c.name, kCFStringEncodingUTF8));
        ASSERT_EQ(s.builder.AddLayer(s.d(), name.get(), c.hostID, kZNLayerTypeTarget, c.target, c.source, 0), 0);
        ZNLayerRef layer = ZNDocGetLayerAtIndex(s.d(), 0);
        EXPECT_EQ(toUTF8(ZNLayerGetName(layer)), c.expectedName);
        EXPECT_EQ(ZNLayerGetPSLayerID(layer), c.expectedID);
        EXPECT_EQ(externalIDs(ZNLayerGetChannels(layer)),
                  (std::vector<std::string>{"Image-0", "Image-1", "Image-2", "Transparency-3"}));
        ZNImageRef image = ZNLayerGetImage(layer);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(planeOf(image, p), c.expected->color[size_t(p)]->pixels) << p;
        EXPECT_EQ(planeOf(image, 3), c.expected->transparency->pixels);
        ZNMaskRef mask = ZNLayerGetLayerMask(layer);
        EXPECT_EQ(mask != nullptr, c.expected->mask != nullptr);
        if (mask)
            EXPECT_EQ(planeOf(ZNMaskGetImage(mask), 0), c.expected->mask->pixels);
    }
}

TEST(CDocBuilder, AddLayerOnAnotherHostTakesTheFilterRecordsImage)
{
    for (bool transparency : {false, true}) {
        SCOPED_TRACE(transparency);
        BuilderSetup s(kPIModeRGBColor, 30, 20, PIFourCC("THst"));
        s.host->addLayer(2, u"Layer", transparency, false);
        s.host->fillPattern(4);
        s.record();
        ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, false), 0);
        ASSERT_EQ(s.builder.AddLayer(s.d(), nullptr, 2, kZNLayerTypeTarget, true, 1, 0), 0);
        s.host->finishFilter();
        ZNLayerRef layer = ZNDocGetLayerAtIndex(s.d(), 0);
        std::vector<std::string> expected{"Image-0", "Image-1", "Image-2"};
        if (transparency)
            expected.push_back("Transparency-3");
        EXPECT_EQ(externalIDs(ZNLayerGetChannels(layer)), expected);
        EXPECT_EQ(ZNChannelGetPSType(channelAt(ZNLayerGetChannels(layer), 0)), 0);
        const std::vector<THChannel *> planes = s.host->targetPlanes();
        ASSERT_EQ(ZNImageGetNumPlanes(ZNLayerGetImage(layer)), int(planes.size()));
        for (size_t p = 0; p < planes.size(); ++p)
            EXPECT_EQ(planeOf(ZNLayerGetImage(layer), int(p)), planes[p]->pixels) << p;
    }
}

TEST(CDocBuilder, AnAdobeLayerWithoutTransparencyGetsAnOpaquePlane)
{
    BuilderSetup s(kPIModeRGBColor, 12, 9);
    s.host->addLayer(2, u"Background", false, false);
    s.host->fillPattern(2);
    s.record();
    ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, false), 0);
    ASSERT_EQ(s.builder.AddLayer(s.d(), nullptr, 2, kZNLayerTypeTarget, true, 1, 0), 0);
    ZNLayerRef layer = ZNDocGetLayerAtIndex(s.d(), 0);
    ZNImageRef image = ZNLayerGetImage(layer);
    ASSERT_EQ(ZNImageGetNumPlanes(image), 4);
    EXPECT_TRUE(ZNImageGetTransparency(image));
    EXPECT_EQ(planeOf(image, 3), std::vector<uint8_t>(12 * 9, 255));
    EXPECT_EQ(planeOf(image, 1), s.host->target()->color[1]->pixels);
}

// In a selection document the target's transparency becomes its product
// with the selection, truncated.
TEST(CDocBuilder, SelectionDocumentMasksTheTargetsTransparency)
{
    struct Case {
        int16_t mode;
        uint32_t selection;
        uint32_t transparency;
        uint32_t expected;
    };
    const Case cases[] = {
        {kPIModeRGBColor, 255, 200, 200}, {kPIModeRGBColor, 0, 200, 0},     {kPIModeRGBColor, 128, 200, 100},
        {kPIModeRGB48, 32768, 200, 200},  {kPIModeRGB48, 0, 30000, 0},      {kPIModeRGB48, 16448, 200, 100},
        {kPIModeRGB48, 16384, 30001, 15000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.selection << " " << c.transparency);
        BuilderSetup s(c.mode, 10, 6);
        THLayer &layer = s.host->addLayer(2, u"Layer", true, false);
        fillChannelWith(*layer.transparency, c.transparency);
        fillChannelWith(s.host->setSelection(), c.selection);
        s.record();
        ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, true), 0);
        ASSERT_TRUE(ZNDocGetSelectionDoc(s.d()));
        ASSERT_EQ(s.builder.AddLayer(s.d(), nullptr, 2, kZNLayerTypeTarget, true, 1, 0), 0);
        ZNImageRef image = ZNLayerGetImage(ZNDocGetLayerAtIndex(s.d(), 0));
        const std::vector<uint8_t> plane = planeOf(image, 3);
        uint32_t first = plane[0];
        if (ZNImageGetDepth(image) == 16) {
            uint16_t v;
            std::memcpy(&v, plane.data(), 2);
            first = v;
        }
        EXPECT_EQ(first, c.expected);
        // Every sample alike.
        for (size_t i = 0; i < plane.size(); i += size_t(ZNImageGetPlaneBytes(image)))
            ASSERT_EQ(std::memcmp(plane.data() + i, plane.data(), size_t(ZNImageGetPlaneBytes(image))), 0);
    }
}

TEST(CDocBuilder, MaskingOverUnequalBoundsFailsTheLayerAndChangesNothing)
{
    BuilderSetup s(kPIModeRGBColor, 20, 12);
    THLayer &layer = s.host->addLayer(2, u"Layer", true, false);
    fillChannelWith(*layer.transparency, 200);
    fillChannelWith(s.host->setSelection(), 0);
    PIFilterRecord *record = s.record();
    // The host describes its selection away from the origin: the layer
    // spans the selection's size at the origin, the selection image lies
    // where the host has it.
    record->documentInfo->selection->bounds = PIRect32{2, 4, 12, 20};
    ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, true), 0);
    EXPECT_EQ(s.builder.AddLayer(s.d(), nullptr, 2, kZNLayerTypeTarget, true, 1, 0), -1);
    ZNImageRef image = ZNLayerGetImage(ZNDocGetLayerAtIndex(s.d(), 0));
    ASSERT_TRUE(image);
    EXPECT_EQ(planeOf(image, 3), std::vector<uint8_t>(16 * 10, 200));

    // Directly: an image of other bounds is left as it is.
    PSOwnedImage other;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, 3, 3}, 8, 4, kZNImageModelRGB, 1, 0, other.out()), 0);
    fillPlane(other.get(), 3, 77);
    EXPECT_EQ(CDocBuilder::MaskTransparencyBySelection(s.d(), other.get()), -1);
    EXPECT_EQ(planeOf(other.get(), 3), std::vector<uint8_t>(9, 77));
}

TEST(CDocBuilder, ChannelListsAndDefaultChannels)
{
    BuilderSetup s(kPIModeRGBColor, 8, 8);
    THLayer &layer = s.host->addLayer(2, u"L", true, true);
    s.host->documentInfo();
    PSChannels channels;
    channels.composite = layer.desc.compositeChannelsList;
    channels.transparency = layer.desc.transparency;
    channels.layerMask = layer.desc.layerMask;
    PSOwnedArray colors;
    PSOwnedArray masks;
    ASSERT_EQ(CDocBuilder::CollectLayerChannels(channels, colors.out(), masks.out()), 0);
    ASSERT_EQ(CFArrayGetCount(colors.get()), 4);
    EXPECT_EQ(CFArrayGetValueAtIndex(colors.get(), 3), &layer.transparency->desc);
    ASSERT_EQ(CFArrayGetCount(masks.get()), 1);
    EXPECT_EQ(CFArrayGetValueAtIndex(masks.get(), 0), &layer.mask->desc);

    // The running index carries on from list to list.
    s.record();
    ZNDocSetBounds(s.d(), ZNRect{0, 0, 8, 8});
    int32_t index = 0;
    PSOwnedArray color(s.builder.CreateChannels(s.d(), channels.composite, kZNChannelTypeColor, false, &index));
    PSOwnedArray mask(s.builder.CreateChannels(s.d(), channels.layerMask, kZNChannelTypeLayerMask, false, &index));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(externalIDs(mask.get()), std::vector<std::string>{"LayerMask-3"});
    EXPECT_EQ(toUTF8(ZNChannelGetName(channelAt(mask.get(), 0))), "Mask");
    EXPECT_EQ(ZNChannelGetPSType(channelAt(mask.get(), 0)), 17);

    PSOwnedArray defaults;
    PSOwnedArray transparency;
    CDocBuilder::CreateDefaultChannels(ZNRect{0, 0, 5, 5}, 16, 64, 32, true, defaults.out(), transparency.out());
    EXPECT_EQ(externalIDs(defaults.get()), (std::vector<std::string>{"Image-0", "Image-1", "Image-2"}));
    EXPECT_EQ(externalIDs(transparency.get()), std::vector<std::string>{"Transparency-3"});
    ZNChannelRef t = channelAt(transparency.get(), 0);
    EXPECT_EQ(ZNChannelGetDepth(t), 16);
    EXPECT_EQ(ZNChannelGetIndex(t), 3);
    EXPECT_EQ(ZNChannelGetTileWidth(t), 64);
    EXPECT_EQ(ZNChannelGetTileHeight(t), 32);
}

// A failing host read ends the operation with the host's status; a
// channel-ports suite the host refuses is raised to the caller.
TEST(CDocBuilder, HostFailuresReachTheCaller)
{
    {
        BuilderSetup s(kPIModeRGBColor, 8, 6);
        s.host->addLayer(2, u"Layer", false, false);
        s.host->addAlpha(u"A").failRead = -108;
        s.record();
        EXPECT_EQ(s.builder.BuildDocument(s.d(), 1, false), -108);
        EXPECT_TRUE(ZNDocGetAlphaGroup(s.d())) << "what was made stays in the document";
    }
    {
        BuilderSetup s(kPIModeRGBColor, 8, 6);
        THLayer &layer = s.host->addLayer(2, u"Layer", true, false);
        layer.transparency->failRead = -1715;
        s.record();
        ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, false), 0);
        EXPECT_EQ(s.builder.AddLayer(s.d(), nullptr, 2, kZNLayerTypeTarget, true, 1, 0), -1715);
        EXPECT_EQ(ZNDocGetLayerCount(s.d()), 1);
    }
    {
        BuilderSetup s(kPIModeRGBColor, 8, 6);
        s.host->addLayer(2, u"Layer", false, false);
        s.host->setSelection();
        s.host->refuse[kPIChannelPortsSuite] = 77;
        s.record();
        EXPECT_THROW(s.builder.BuildDocument(s.d(), 1, false), PSSuiteError);
    }
}

// A cyclic layer list ends the search for a name; the target is taken.
TEST(CDocBuilder, ACyclicLayerListCannotHangTheSearch)
{
    BuilderSetup s(kPIModeRGBColor, 6, 4);
    THLayer &layer = s.host->addLayer(3, u"Only", false, false);
    s.record();
    layer.desc.next = &layer.desc;
    ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, false), 0);
    PSOwnedString name(CFStringCreateWithCString(nullptr, "Missing", kCFStringEncodingUTF8));
    EXPECT_EQ(s.builder.AddLayer(s.d(), name.get(), kPSNoHostLayer, kZNLayerTypeTarget, true, 0, 0), 0);
    EXPECT_EQ(ZNLayerGetPSLayerID(ZNDocGetLayerAtIndex(s.d(), 0)), kPSNoHostLayer);
}
