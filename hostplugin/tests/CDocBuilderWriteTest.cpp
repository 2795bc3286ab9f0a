// Writing the document's results back into the test host, and the whole
// round trip from real photos.

#include "DocBuilderTestSupport.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/document/ZNMask.h"

#include <algorithm>

namespace {

void markChannels(CFArrayRef channels, std::initializer_list<int> indexes)
{
    for (CFIndex i = 0; i < CFArrayGetCount(channels); ++i)
        ZNChannelSetDirty(channelAt(channels, i), false);
    for (int i : indexes)
        ZNChannelSetDirty(channelAt(channels, i), true);
}

std::vector<int> writesOf(const std::vector<THChannel *> &channels)
{
    std::vector<int> out;
    for (const THChannel *c : channels)
        out.push_back(c->writes);
    return out;
}

// A built document with the target layer added (and its document id).
uint32_t buildWithTarget(BuilderSetup &s, bool selectionDoc, bool target = true)
{
    s.record();
    EXPECT_EQ(s.builder.BuildDocument(s.d(), 1, selectionDoc), 0);
    EXPECT_EQ(s.builder.AddLayer(s.d(), nullptr, 2, kZNLayerTypeTarget, target, 1, 0), 0);
    return ZNLayerGetID(ZNDocGetLayerAtIndex(s.d(), 0));
}

}  // namespace

// In a selection document only the selection's rectangle reaches the host,
// and the image has its own bounds again afterwards.
TEST(CDocBuilderWrite, SelectionDocumentWritesTheSelectionsRectangle)
{
    BuilderSetup s(kPIModeRGBColor, 20, 12);
    s.host->addLayer(2, u"Layer", false, false);
    s.host->setSelection();
    s.record()->documentInfo->selection->bounds = PIRect32{2, 4, 12, 20};
    ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, true), 0);
    // Not the target: no masking by the selection.
    ASSERT_EQ(s.builder.AddLayer(s.d(), nullptr, 2, kZNLayerTypeTarget, false, 1, 0), 0);
    ZNLayerRef layer = ZNDocGetLayerAtIndex(s.d(), 0);
    ZNImageRef image = ZNLayerGetImage(layer);
    fillPlane(image, 1, 90);
    markChannels(ZNLayerGetChannels(layer), {1});

    ASSERT_EQ(s.builder.WriteLayerPixels(s.d(), ZNLayerGetID(layer), false), 0);
    const ZNRect b = ZNImageGetBounds(image);
    EXPECT_EQ(std::tie(b.x, b.y, b.width, b.height), std::make_tuple(0, 0, 16, 10));
    const THChannel &green = *s.host->target()->color[1];
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(green.sample(x, y), (x >= 4 && y >= 2) ? 90u : 0u) << x << "," << y;
    EXPECT_EQ(writesOf({s.host->target()->color[0].get(), s.host->target()->color[2].get()}),
              (std::vector<int>{0, 0}));
    EXPECT_FALSE(ZNChannelGetDirty(channelAt(ZNLayerGetChannels(layer), 1)));
}

TEST(CDocBuilderWrite, NormalDocumentWithASelectionWritesOnlyInsideIt)
{
    BuilderSetup s(kPIModeRGB48, 16, 10);
    s.host->addLayer(2, u"Layer", true, false);
    s.host->setSelection();
    s.record()->documentInfo->selection->bounds = PIRect32{3, 5, 7, 9};
    const uint32_t id = buildWithTarget(s, false);
    ZNLayerRef layer = ZNDocGetLayerWithID(s.d(), id);
    ZNImageRef image = ZNLayerGetImage(layer);
    fillPlane(image, 0, 1234);
    markChannels(ZNLayerGetChannels(layer), {0});
    ASSERT_EQ(s.builder.WriteLayerPixels(s.d(), id, false), 0);
    const ZNRect b = ZNImageGetBounds(image);
    EXPECT_EQ(std::tie(b.x, b.y, b.width, b.height), std::make_tuple(0, 0, 16, 10));
    const THChannel &red = *s.host->target()->color[0];
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(red.sample(x, y), (x >= 5 && x < 9 && y >= 3 && y < 7) ? 1234u : 0u) << x << "," << y;
}

TEST(CDocBuilderWrite, TheMaskFlagWritesOnlyTheMaskChannel)
{
    BuilderSetup s(kPIModeRGBColor, 10, 8);
    THLayer &host = s.host->addLayer(2, u"Layer", true, true);
    const uint32_t id = buildWithTarget(s, false);
    ZNLayerRef layer = ZNDocGetLayerWithID(s.d(), id);
    ZNMaskRef mask = ZNLayerGetLayerMask(layer);
    ASSERT_TRUE(mask);
    fillPlane(ZNMaskGetImage(mask), 0, 33);
    markChannels(ZNLayerGetChannels(layer), {0, 1, 2, 3});
    markChannels(ZNMaskGetChannels(mask), {0});
    ASSERT_EQ(s.builder.WriteLayerPixels(s.d(), id, true), 0);
    EXPECT_EQ(host.mask->writes, 1);
    EXPECT_EQ(host.mask->pixels, std::vector<uint8_t>(80, 33));
    EXPECT_EQ(writesOf(s.host->targetPlanes()), (std::vector<int>{0, 0, 0, 0}));
}

TEST(CDocBuilderWrite, NothingChangedMeansNoHostWriteExceptThroughTheFilterRecord)
{
    {
        BuilderSetup s(kPIModeRGBColor, 10, 8);
        s.host->addLayer(2, u"Layer", true, false);
        s.host->addAlpha(u"A");
        s.host->addOutputMask();
        const uint32_t id = buildWithTarget(s, false);
        ZNDocRef doc = s.d();
        ZNLayerRef layer = ZNDocGetLayerWithID(doc, id);
        markChannels(ZNLayerGetChannels(layer), {});
        // A new selection as a selection entry call would have it.
        s.builder.BuildDocument(doc, 2, false);
        const int calls = s.host->portCalls;
        EXPECT_EQ(s.builder.WriteLayerPixels(doc, id, false), 0);
        EXPECT_EQ(s.builder.WriteAlphaChannels(doc), 0);
        s.builder.selectionRecord = s.host->selectionRecord();
        s.builder.filterRecord = nullptr;
        EXPECT_EQ(s.builder.WriteNewSelection(doc), 0);
        EXPECT_EQ(s.host->portCalls, calls);
    }
    {
        BuilderSetup s(kPIModeRGBColor, 10, 8, PIFourCC("THst"));
        s.host->addLayer(2, u"Layer", false, false);
        const uint32_t id = buildWithTarget(s, false);
        s.host->finishFilter();
        markChannels(ZNLayerGetChannels(ZNDocGetLayerWithID(s.d(), id)), {});
        s.host->outRequests.clear();
        EXPECT_EQ(s.builder.WriteLayerPixels(s.d(), id, false), 0);
        s.host->finishFilter();
        EXPECT_FALSE(s.host->outRequests.empty());
    }
}

TEST(CDocBuilderWrite, AlphaChannelsAndNewSelectionWriteTheChangedChannels)
{
    BuilderSetup s(kPIModeRGBColor, 12, 6);
    s.host->addLayer(2, u"Layer", false, false);
    THChannel &a0 = s.host->addAlpha(u"A0");
    THChannel &a1 = s.host->addAlpha(u"A1");
    THChannel &output = s.host->addOutputMask();
    s.record();
    ASSERT_EQ(s.builder.BuildDocument(s.d(), 2, false), 0);
    ZNAlphaRef alpha = ZNDocGetAlphaGroup(s.d());
    fillPlane(ZNAlphaGetImage(alpha), 1, 44);
    markChannels(ZNAlphaGetChannels(alpha), {1});
    ASSERT_EQ(s.builder.WriteAlphaChannels(s.d()), 0);
    EXPECT_EQ(a0.writes, 0);
    EXPECT_EQ(a1.pixels, std::vector<uint8_t>(72, 44));

    ZNSelectionRef fresh = ZNDocGetNewSelection(s.d());
    fillPlane(ZNSelectionGetImage(fresh), 0, 255);
    markChannels(ZNSelectionGetChannels(fresh), {0});
    s.builder.filterRecord = nullptr;
    s.builder.selectionRecord = s.host->selectionRecord();
    ASSERT_EQ(s.builder.WriteNewSelection(s.d()), 0);
    // Through the output mask's read port.
    EXPECT_EQ(output.writes, 1);
    EXPECT_EQ(output.pixels, std::vector<uint8_t>(72, 255));
}

TEST(CDocBuilderWrite, SelectionPathGoesIntoANewHandleWithTheTreatment)
{
    BuilderSetup s(kPIModeRGBColor, 4, 4);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    PSOwnedData path(CFDataCreate(nullptr, bytes, sizeof bytes));
    ZNDocSetSelectionPath(s.d(), path.get());
    ZNDocSetSelectionPathTreatment(s.d(), 3);
    s.builder.selectionRecord = s.host->selectionRecord();
    ASSERT_EQ(s.builder.WriteSelectionPath(s.d()), 0);
    PISelectionRecord *record = s.builder.selectionRecord;
    const std::vector<char> written = THHost::handleBytes(record->newPath);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), std::vector<uint8_t>(bytes, bytes + sizeof bytes));
    EXPECT_EQ(record->treatment, 3);
    THHost::disposeHandle(record->newPath);

    // A handle that cannot be locked: -1, the handle stays in the record
    // for the host to dispose of, and the treatment is left.
    record = s.builder.selectionRecord = s.host->selectionRecord();
    s.host->failHandleLock = true;
    EXPECT_EQ(s.builder.WriteSelectionPath(s.d()), -1);
    ASSERT_TRUE(record->newPath);
    EXPECT_EQ(THHost::handleBytes(record->newPath).size(), sizeof bytes);
    EXPECT_EQ(record->treatment, 0);
    THHost::disposeHandle(record->newPath);
}

// The round trip: a real photo in the test host, mirrored into the
// document (pixels, identifiers, layers, selection, alpha channels,
// profile, resolution), and a change written back to exactly the changed
// channel.
TEST(CDocBuilderWrite, RoundTripOfRealPhotosAt8And16Bits)
{
    struct Case {
        const char *photo;
        int depth;
    };
    for (const Case &c : {Case{"kodak_kodim23_parrots.png", 8}, Case{"libvips_sample_16bit.tif", 16}}) {
        SCOPED_TRACE(c.photo);
        std::unique_ptr<THHost> host = THHost::loadPhoto(std::string(HD_TESTDATA_DIR) + "/photos/" + c.photo, c.depth);
        ASSERT_TRUE(host);
        BuilderSetup s(std::move(host));
        THHost &h = *s.host;
        THLayer &photoLayer = *h.target();
        photoLayer.name = u"Photo \u00e9t\u00e9";
        fillChannel(h.addAlpha(u"Alpha"), 5);
        fillChannel(h.setSelection(), 6);
        PSOwnedProfile srgb(ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB));
        PSOwnedData icc(ZNColorProfileCopyICCData(srgb.get()));
        h.icc.assign(CFDataGetBytePtr(icc.get()), CFDataGetBytePtr(icc.get()) + CFDataGetLength(icc.get()));
        h.properties[PIFourCC("unnm")] = {'P', 0, 'x', 0, 0, 0};
        s.record();
        ASSERT_EQ(s.builder.BuildDocument(s.d(), 1, false), 0);
        PSOwnedString name(CFStringCreateWithCharacters(
            nullptr, reinterpret_cast<const UniChar *>(photoLayer.name.data()), CFIndex(photoLayer.name.size())));
        ASSERT_EQ(s.builder.AddLayer(s.d(), name.get(), kPSNoHostLayer, kZNLayerTypeTarget, true, 0, 0), 0);

        ZNDocRef doc = s.d();
        EXPECT_EQ(toUTF8(ZNDocGetName(doc)), "Px");
        EXPECT_EQ(ZNDocGetDepth(doc), c.depth);
        EXPECT_NEAR(ZNDocGetDensityX(doc), ZNDocGetDensityY(doc), 1e-9);
        ZNLayerRef layer = ZNDocGetLayerAtIndex(doc, 0);
        EXPECT_EQ(toUTF8(ZNLayerGetName(layer)), "Photo \xc3\xa9t\xc3\xa9");
        EXPECT_EQ(ZNLayerGetPSLayerID(layer), 2u);
        CFArrayRef channels = ZNLayerGetChannels(layer);
        std::vector<std::string> ids{"Image-0", "Image-1", "Image-2", "Transparency-3"};
        EXPECT_EQ(externalIDs(channels), ids);
        ZNImageRef image = ZNLayerGetImage(layer);
        const std::vector<THChannel *> planes = h.targetPlanes();
        for (size_t p = 0; p < planes.size(); ++p)
            EXPECT_EQ(planeOf(image, int(p)), planes[p]->pixels) << p;
        EXPECT_EQ(planeOf(ZNAlphaGetImage(ZNDocGetAlphaGroup(doc)), 0),
                  reinterpret_cast<THChannel *>(h.documentInfo()->alphaChannels->port)->pixels);
        EXPECT_EQ(planeOf(ZNSelectionGetImage(ZNDocGetSelection(doc)), 0),
                  reinterpret_cast<THChannel *>(h.documentInfo()->selection->port)->pixels);
        PSOwnedData profile(ZNColorProfileCopyICCData(ZNDocGetColorProfile(doc)));
        ASSERT_TRUE(profile);
        EXPECT_EQ(std::vector<uint8_t>(CFDataGetBytePtr(profile.get()),
                                       CFDataGetBytePtr(profile.get()) + CFDataGetLength(profile.get())),
                  h.icc);

        // Change one channel; only it reaches the host.
        const std::vector<std::vector<uint8_t>> before{planes[0]->pixels, planes[1]->pixels, planes[2]->pixels};
        fillPlane(image, 1, c.depth == 16 ? 20000 : 77);
        markChannels(channels, {1});
        const std::vector<int> writes = writesOf(planes);
        ASSERT_EQ(s.builder.WriteLayerPixels(doc, ZNLayerGetID(layer), false), 0);
        EXPECT_EQ(planes[0]->pixels, before[0]);
        EXPECT_EQ(planes[2]->pixels, before[2]);
        EXPECT_EQ(planes[1]->pixels, planeOf(image, 1));
        EXPECT_NE(planes[1]->pixels, before[1]);
        const std::vector<int> after = writesOf(planes);
        EXPECT_EQ(after[0], writes[0]);
        EXPECT_EQ(after[2], writes[2]);
        EXPECT_GT(after[1], writes[1]);
    }
}
