// The layer actions as the host sees them: the events played, their keys
// and what they did to the host's document.

#include "ScriptingTestSupport.h"
#include "hostplugin/scripting/PSScripting.h"

using Events = std::vector<std::string>;

TEST(LayerActions, SelectShowsOnlyAHiddenLayer)
{
    {
        ScriptSetup s;
        EXPECT_EQ(PSSelectLayer(5), 0);
        EXPECT_EQ(s.events(), Events{"slct"});
        EXPECT_EQ(referenceUnder(s.model().played[0].descriptor, kPSKeyNull), "Idnt Lyr  5");
        EXPECT_EQ(s.model().played[0].dialogOptions, kPSPlaySilent);
        EXPECT_EQ(s.host->target()->id, 5u);
        s.expectNothingLeft();
    }
    {
        ScriptSetup s;
        s.model().hidden.insert(5);
        EXPECT_EQ(PSSelectLayer(5), 0);
        EXPECT_EQ(s.events(), (Events{"slct", "Shw "}));
        EXPECT_EQ(keysOf(s.model().played[1].descriptor), Events{"null"});
        EXPECT_FALSE(s.model().hidden.count(5));
        s.expectNothingLeft();
    }
    {
        // The visibility query fails: nothing is played.
        ScriptSetup s;
        s.model().failGet[PIFourCC("Vsbl")] = -48;
        EXPECT_EQ(PSSelectLayer(5), -48);
        EXPECT_TRUE(s.events().empty());
        s.expectNothingLeft();
    }
    {
        // A failed select skips the show.
        ScriptSetup s;
        s.model().hidden.insert(5);
        s.model().failPlay[kPSEventSelect] = -49;
        EXPECT_EQ(PSSelectLayer(5), -49);
        EXPECT_EQ(s.events(), Events{"slct"});
    }
}

TEST(LayerActions, SelectWithoutShowingAndAddToSelection)
{
    ScriptSetup s;
    EXPECT_EQ(PSSelectLayerNoShow(5), 0);
    EXPECT_EQ(PSAddLayerToSelection(0), 0);
    ASSERT_EQ(s.events(), (Events{"slct", "slct"}));
    const THDescriptor &first = s.model().played[0].descriptor;
    EXPECT_EQ(keysOf(first), (Events{"null", "MkVs"}));
    EXPECT_EQ(first.values.at(kPSKeyMakeVisible).integer, 0);
    const THDescriptor &second = s.model().played[1].descriptor;
    const PIType modifier = s.model().typeID("selectionModifier");
    EXPECT_EQ(keysOf(second), (Events{"null", THCode(modifier)}));
    EXPECT_EQ(referenceUnder(second, kPSKeyNull), "prop Lyr  Bckg");
    EXPECT_EQ(second.values.at(modifier).unit, s.model().typeID("selectionModifierType"));
    EXPECT_EQ(second.values.at(modifier).enumValue, s.model().typeID("addToSelection"));
    EXPECT_EQ(s.model().selected, (std::vector<uint32_t>{5, 2}));
    s.expectNothingLeft();
}

TEST(LayerActions, MoveSelectsFirst)
{
    {
        ScriptSetup s;
        EXPECT_EQ(PSMoveLayer(7, 1), 0);
        EXPECT_EQ(s.events(), (Events{"slct", "move"}));
        const THDescriptor &move = s.model().played[1].descriptor;
        EXPECT_EQ(keysOf(move), (Events{"null", "T   ", "Adjs"}));
        EXPECT_EQ(referenceUnder(move, kPSKeyTo), "indx Lyr  1");
        EXPECT_EQ(s.layerIDs(), (std::vector<uint32_t>{7, 2, 5}));
        s.expectNothingLeft();
    }
    {
        // The move fails after its select: the select stays done.
        ScriptSetup s;
        s.model().failPlay[kPSEventMove] = -51;
        EXPECT_EQ(PSMoveLayer(5, 3), -51);
        EXPECT_EQ(s.events(), (Events{"slct", "move"}));
        EXPECT_EQ(s.host->target()->id, 5u);
        EXPECT_EQ(s.layerIDs(), (std::vector<uint32_t>{2, 5, 7}));
        s.expectNothingLeft();
    }
    {
        // The select fails: no move is played.
        ScriptSetup s;
        EXPECT_EQ(PSMoveLayer(40, 1), kTHNoSuchObject);
        EXPECT_EQ(s.events(), Events{"slct"});
    }
}

TEST(LayerActions, DuplicateWithAndWithoutName)
{
    {
        ScriptSetup s;
        EXPECT_EQ(PSDuplicateTargetLayer(nullptr), 0);
        ASSERT_EQ(s.events(), Events{"Dplc"});
        const THDescriptor &d = s.model().played[0].descriptor;
        EXPECT_EQ(keysOf(d), (Events{"null", "Vrsn"}));
        EXPECT_EQ(referenceUnder(d, kPSKeyNull), "Enmr Lyr  Ordn Trgt");
        EXPECT_EQ(d.integers.at(kPSKeyVersion), 2);
        EXPECT_EQ(s.host->target()->name, u"Text copy");
        s.expectNothingLeft();
    }
    {
        // A name longer than the host takes is cut on a character.
        ScriptSetup s;
        std::string name(1022, 'a');
        name += "\u00e9tude";
        EXPECT_EQ(PSDuplicateTargetLayer(name.c_str()), 0);
        const THDescriptor &d = s.model().played[0].descriptor;
        EXPECT_EQ(keysOf(d), (Events{"null", "Nm  ", "Vrsn"}));
        EXPECT_EQ(d.strings.at(kPSKeyName), std::u16string(1022, u'a'));
        EXPECT_EQ(s.layerIDs(), (std::vector<uint32_t>{2, 5, 7, 8}));
        s.expectNothingLeft();
    }
}

TEST(LayerActions, DeleteBySpecifier)
{
    struct Case {
        int32_t specifier;
        std::vector<uint32_t> left;
    };
    for (const Case &c : {Case{0, {5, 7}}, Case{1, {5, 7}}, Case{-1, {2, 5}}, Case{5, {2, 7}}}) {
        ScriptSetup s;
        EXPECT_EQ(PSDeleteLayer(c.specifier), 0) << c.specifier;
        EXPECT_EQ(s.events(), Events{"Dlt "});
        EXPECT_EQ(s.layerIDs(), c.left) << c.specifier;
        s.expectNothingLeft();
    }
}

TEST(LayerActions, BackgroundToLayerKeepsItsName)
{
    ScriptSetup s;
    EXPECT_EQ(PSBackgroundToLayer(), 0);
    ASSERT_EQ(s.events(), Events{"setd"});
    const THDescriptor &d = s.model().played[0].descriptor;
    EXPECT_EQ(referenceUnder(d, kPSKeyNull), "prop Lyr  Bckg");
    // The second put under "T   " is the one the host keeps.
    const THValue &to = d.values.at(kPSKeyTo);
    EXPECT_EQ(THCode(to.unit), "Lyr ");
    EXPECT_EQ(to.object->strings.at(kPSKeyName), u"Background");
    EXPECT_EQ(s.model().backgroundID, 0u);
    s.expectNothingLeft();

    // Without a background the name cannot be read and nothing is played.
    ScriptSetup none;
    none.model().backgroundID = 0;
    EXPECT_EQ(PSBackgroundToLayer(), kTHNoSuchObject);
    EXPECT_TRUE(none.events().empty());
    none.expectNothingLeft();
}

TEST(LayerActions, HideAllMaskThenSelectIt)
{
    ScriptSetup s;
    EXPECT_EQ(PSSelectLayerMask(), kTHNoSuchObject);
    EXPECT_EQ(PSAddHideAllMask(), 0);
    EXPECT_EQ(PSSelectLayerMask(), 0);
    EXPECT_EQ(s.events(), (Events{"slct", "Mk  ", "slct"}));
    const THDescriptor &make = s.model().played[1].descriptor;
    EXPECT_EQ(keysOf(make), (Events{"At  ", "Nw  ", "Usng"}));
    EXPECT_EQ(referenceUnder(make, kPSKeyAt), "Enmr Chnl Chnl Msk ");
    EXPECT_EQ(THCode(make.values.at(kPSKeyUsing).enumValue), "HdAl");
    ASSERT_TRUE(s.host->target()->mask);
    EXPECT_EQ(s.host->target()->mask->sample(3, 3), 0u);
    EXPECT_TRUE(s.model().maskSelected);
    s.expectNothingLeft();
}
