// The layer view: which host layers stand for the visible layers above and
// below the target, what it makes in the host for them, and that the host
// ends with the layers it had.

#include "ScriptingTestSupport.h"
#include "hostplugin/layers/VemoLayerViewHandler.h"

#include <algorithm>

namespace {

enum Section { None, Start, End };

PIType code(const char *text)
{
    return PIType(uint8_t(text[0])) << 24 | PIType(uint8_t(text[1])) << 16 | PIType(uint8_t(text[2])) << 8 |
           PIType(uint8_t(text[3]));
}

struct HostLayer {
    uint32_t id;
    std::u16string name;
    bool visible = true;
    Section section = None;
};

// A layered host (background at index 0) with the layers given bottom
// first; the first one is the background when background is set.
struct LayerViewSetup {
    std::unique_ptr<THHost> host = std::make_unique<THHost>(kPIModeRGBColor, 4, 4);
    std::unique_ptr<EntryCall> entry;

    LayerViewSetup(const std::vector<HostLayer> &layers, uint32_t target, bool background, PIType signature)
    {
        THScriptModel &m = host->script();
        m.backgroundAtIndexZero = true;
        for (const HostLayer &l : layers) {
            host->addLayer(l.id, l.name, true, false);
            if (!l.visible)
                m.hidden.insert(l.id);
            if (l.section != None)
                m.sections[l.id] = l.section == Start ? "layerSectionStart" : "layerSectionEnd";
        }
        if (background)
            m.backgroundID = layers.front().id;
        for (auto &l : host->layers())
            if (l->id == target)
                host->setTarget(l.get());
        m.selected = {target};
        PSSetHostSignature(signature);
        entry = std::make_unique<EntryCall>(*host);
    }
    ~LayerViewSetup()
    {
        entry.reset();
        PSSetHostSignature(0);
    }
    std::vector<uint32_t> ids() const
    {
        std::vector<uint32_t> list;
        for (const auto &l : host->layers())
            list.push_back(l->id);
        return list;
    }
    int played(const char *event) const
    {
        const auto events = host->script().events();
        return int(std::count(events.begin(), events.end(), code(event)));
    }
};

std::vector<uint32_t> idsOf(const std::vector<LayerViewEntry> &entries)
{
    std::vector<uint32_t> list;
    for (const LayerViewEntry &e : entries)
        list.push_back(uint32_t(e.layerID));
    return list;
}

HostLayer hidden(uint32_t id, std::u16string name, Section section = None)
{
    return {id, std::move(name), false, section};
}

const std::u16string kEnd = u"</Layer group>";
constexpr PIType kMerging = PIFourCC("8BIM");
constexpr PIType kOther = PIFourCC("AffP");

} // namespace

TEST(LayerView, GroupsAroundTheTarget)
{
    struct Case {
        const char *what;
        std::vector<HostLayer> layers;  // bottom first
        uint32_t target;
        bool background;
        PIType host;
        bool mergeTargetBelow;
        std::vector<uint32_t> aboveLayers;  // the groups' visible layers, top first
        std::vector<uint32_t> belowLayers;
        // The standing layers: an existing id, or 0 for one the view made
        // (named madeAbove / madeBelow), or -1 for none.
        int64_t above;
        int64_t below;
        const char *madeAbove;
        const char *madeBelow;
        int merges;  // "Mrg2" events
    };
    const Case cases[] = {
        {"only the target", {{5, u"T"}}, 5, false, kMerging, false, {}, {}, -1, -1, "", "", 0},
        {"one ordinary layer right above", {{5, u"T"}, {6, u"A"}}, 5, false, kMerging, false, {6}, {}, 6, -1, "", "",
         0},
        {"two layers above are merged", {{5, u"T"}, {6, u"A"}, {7, u"B"}}, 5, false, kMerging, false, {7, 6}, {}, 0, -1,
         "B copy", "", 1},
        {"a lone visible background is duplicated",
         {{2, u"Background"}, {5, u"T"}},
         5,
         true,
         kMerging,
         false,
         {},
         {2},
         -1,
         0,
         "",
         "Background copy",
         0},
        {"a layer of a hidden group is hidden",
         {{5, u"T"}, {20, kEnd, true, End}, {21, u"In"}, hidden(22, u"Group", Start)},
         5,
         false,
         kMerging,
         false,
         {},
         {},
         -1,
         -1,
         "",
         "",
         0},
        {"after a hidden inner group's end the layers are outside any group",
         {{5, u"T"},
          {30, kEnd, true, End},
          {31, u"C"},
          {32, kEnd, true, End},
          {33, u"B"},
          hidden(34, u"Inner", Start),
          {35, u"A"},
          {36, u"Outer", true, Start}},
         5,
         false,
         kMerging,
         false,
         {35, 31},
         {},
         0,
         -1,
         "A copy",
         "",
         1},
        {"the target merged with nothing below is a copy of the target", {{5, u"T"}}, 5, false, kMerging, true, {}, {5},
         -1, 0, "", "T copy", 0},
        {"the target merged with the layer below",
         {{2, u"Background"}, {4, u"Low"}, {5, u"T"}},
         5,
         true,
         kMerging,
         true,
         {},
         {4, 2, 5},
         -1,
         0,
         "",
         "T copy",
         1},
        {"the above marker names the group on a host that does not merge",
         {{5, u"T"}, {40, u"--zn-layer_above--"}, {41, u"X"}},
         5,
         false,
         kOther,
         false,
         {41, 40},
         {},
         40,
         -1,
         "",
         "",
         0},
        {"a host that does not merge changes nothing",
         {{2, u"Background"}, {5, u"T"}, {6, u"A"}, {7, u"B"}},
         5,
         true,
         kOther,
         false,
         {7, 6},
         {2},
         -1,
         -1,
         "",
         "",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayerViewSetup s(c.layers, c.target, c.background, c.host);
        const std::vector<uint32_t> before = s.ids();
        {
            VemoLayerViewHandler view;
            ASSERT_EQ(view.Init(c.mergeTargetBelow), 0);
            EXPECT_EQ(view.targetLayerID, int32_t(c.target));
            EXPECT_EQ(idsOf(view.above.layers), c.aboveLayers);
            EXPECT_EQ(idsOf(view.below.layers), c.belowLayers);
            EXPECT_EQ(s.played("Mrg2"), c.merges);
            const auto expectGroup = [&](const LayerViewGroup &group, int64_t id, const char *made, const char *side) {
                SCOPED_TRACE(side);
                if (id > 0) {
                    EXPECT_EQ(group.layerID, int32_t(id));
                    EXPECT_FALSE(group.merged);
                } else if (id < 0) {
                    EXPECT_EQ(group.layerID, -1);
                    EXPECT_EQ(group.name, "");
                } else {
                    EXPECT_TRUE(group.merged);
                    EXPECT_EQ(group.name, made);
                    EXPECT_EQ(std::count(before.begin(), before.end(), uint32_t(group.layerID)), 0);
                }
            };
            expectGroup(view.above, c.above, c.madeAbove, "above");
            expectGroup(view.below, c.below, c.madeBelow, "below");
            // A made layer sits right next to the target.
            const std::vector<uint32_t> now = s.ids();
            const auto at = [&](int32_t id) { return std::find(now.begin(), now.end(), uint32_t(id)) - now.begin(); };
            if (view.above.merged)
                EXPECT_EQ(at(view.above.layerID), at(int32_t(c.target)) + 1);
            if (view.below.merged)
                EXPECT_EQ(at(view.below.layerID), at(int32_t(c.target)) - 1);
            if (c.host != kMerging)
                for (const char *change : {"Dplc", "Mrg2", "move", "Dlt "})
                    EXPECT_EQ(s.played(change), 0) << change;
        }
        EXPECT_EQ(s.ids(), before);
        ASSERT_TRUE(s.host->target());
        EXPECT_EQ(s.host->target()->id, c.target);
        EXPECT_EQ(s.host->liveDescriptors, 0);
        EXPECT_EQ(s.host->liveReferences, 0);
    }
}

// A merge that fails after the duplicates were made takes them out again:
// the user's document is left as it was.
TEST(LayerView, FailedMergeLeavesNoDuplicates)
{
    struct Case {
        const char *what;
        const char *failingEvent;
    };
    for (const Case &c : {Case{"merge refused", "Mrg2"}, Case{"move refused", "move"}}) {
        SCOPED_TRACE(c.what);
        LayerViewSetup s({{5, u"T"}, {6, u"A"}, {7, u"B"}}, 5, false, kMerging);
        const std::vector<uint32_t> before = s.ids();
        s.host->script().failPlay[code(c.failingEvent)] = -25;
        {
            VemoLayerViewHandler view;
            EXPECT_EQ(view.Init(false), -25);
            EXPECT_EQ(s.played("Dplc"), 1);
            EXPECT_EQ(s.ids(), before);
            EXPECT_FALSE(view.above.merged);
        }
        EXPECT_EQ(s.ids(), before);
        EXPECT_EQ(s.host->target()->id, 5u);
    }
}
