// What the plug-in reads of the host's scripting model.

#include "ScriptingTestSupport.h"
#include "hostplugin/scripting/PSScripting.h"

TEST(ScriptingQueries, DocumentModeBitByModeAndDepth)
{
    struct Case {
        const char *what;
        int16_t mode;
        PIType modeOverride;
        int32_t depthOverride;
        uint32_t bit;
    };
    const Case cases[] = {
        {"8-bit RGB", kPIModeRGBColor, 0, 0, 0x8},
        {"16-bit RGB", kPIModeRGB48, 0, 0, 0x800},
        {"32-bit RGB", kPIModeRGBColor, 0, 32, 0x10000},
        {"16-bit grey", kPIModeGray16, 0, 0, 0x400},
        {"8-bit Lab", kPIModeLabColor, 0, 0, 0x200},
        {"32-bit CMYK", kPIModeCMYKColor, 0, 32, 0},
        {"bitmap", kPIModeRGBColor, PIFourCC("BtmM"), 1, 0},
        {"depth 12 reads as 8", kPIModeRGBColor, 0, 12, 0x8},
    };
    for (const Case &c : cases) {
        ScriptSetup s(c.mode);
        s.model().modeOverride = c.modeOverride;
        s.model().depthOverride = c.depthOverride;
        uint32_t bit = 0xDEAD;
        EXPECT_EQ(PSGetDocumentModeBit(bit), 0) << c.what;
        EXPECT_EQ(bit, c.bit) << c.what;
        s.expectNothingLeft();
    }
    // A failing depth read leaves the bit at 0 with the host's status.
    ScriptSetup s;
    s.model().failGet[PIFourCC("Dpth")] = -25;
    uint32_t bit = 0x8;
    EXPECT_EQ(PSGetDocumentModeBit(bit), -25);
    EXPECT_EQ(bit, 0u);
    s.expectNothingLeft();
}

TEST(ScriptingQueries, LayersByTargetAndIndex)
{
    ScriptSetup s;
    int32_t id = -7;
    EXPECT_EQ(PSGetTargetLayerID(id), 0);
    EXPECT_EQ(id, 7);
    int32_t count = 0;
    EXPECT_EQ(PSGetLayerCount(count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(PSGetLayerIDByIndex(2, id), 0);
    EXPECT_EQ(id, 5);
    // An index the host does not have: the host's status, and -1.
    id = 99;
    EXPECT_EQ(PSGetLayerIDByIndex(9, id), kTHNoSuchObject);
    EXPECT_EQ(id, -1);
    // No target layer: 0 stays.
    s.host->setTarget(nullptr);
    id = 99;
    EXPECT_EQ(PSGetTargetLayerID(id), kTHNoSuchObject);
    EXPECT_EQ(id, 0);
    s.expectNothingLeft();
}

TEST(ScriptingQueries, NamesAppendAndFlagsStayOnFailure)
{
    ScriptSetup s;
    s.host->layers()[1]->name = u"Himmel \u00fcber \u6771\u4eac";
    std::string name = "> ";
    EXPECT_EQ(PSGetLayerName(name, 5), 0);
    EXPECT_EQ(name, "> Himmel \u00fcber \u6771\u4eac");

    bool background = false;
    EXPECT_EQ(PSIsBackgroundLayer(background, 0), 0);
    EXPECT_TRUE(background);
    EXPECT_EQ(PSIsBackgroundLayer(background, -1), 0);
    EXPECT_FALSE(background);

    s.model().hidden.insert(5);
    bool visible = true;
    EXPECT_EQ(PSIsLayerVisible(visible, 5), 0);
    EXPECT_FALSE(visible);
    // A failing get leaves the caller's flag as it was.
    s.model().failGet[PIFourCC("Vsbl")] = -30;
    visible = true;
    EXPECT_EQ(PSIsLayerVisible(visible, 7), -30);
    EXPECT_TRUE(visible);
    s.expectNothingLeft();
}

TEST(ScriptingQueries, SectionBoundaries)
{
    struct Case {
        const char *section;
        bool boundary;
    };
    for (const Case &c : {Case{"layerSectionStart", true}, Case{"layerSectionEnd", true},
                          Case{"layerSectionContent", false}}) {
        ScriptSetup s;
        s.model().sections[5] = c.section;
        bool flag = !c.boundary;
        EXPECT_EQ(PSIsLayerSectionBoundary(flag, 5), 0) << c.section;
        EXPECT_EQ(flag, c.boundary) << c.section;
    }
    // A failing get still clears the flag first.
    ScriptSetup s;
    s.model().failGet[s.model().typeID("layerSection")] = -40;
    bool flag = true;
    EXPECT_EQ(PSIsLayerSectionBoundary(flag, 5), -40);
    EXPECT_FALSE(flag);
    s.expectNothingLeft();
}

TEST(ScriptingQueries, SmartObjectByKeyScan)
{
    using Smart = THScriptModel::SmartObject;
    struct Case {
        const char *what;
        Smart smart;
        bool fail;
        int32_t result;
        bool flag;
    };
    const Case cases[] = {
        {"an object", Smart::Object, false, 0, true},
        {"no key", Smart::Absent, false, 0, false},
        {"not an object", Smart::NotObject, false, 0, false},
        {"failing get keeps the flag", Smart::Object, true, -33, true},
    };
    for (const Case &c : cases) {
        ScriptSetup s;
        s.model().smartObject = c.smart;
        if (c.fail)
            s.model().failGet[s.model().typeID("smartObject")] = -33;
        bool flag = !c.flag;
        if (c.fail)
            flag = true;
        EXPECT_EQ(PSIsTargetSmartObject(flag), c.result) << c.what;
        EXPECT_EQ(flag, c.flag) << c.what;
        s.expectNothingLeft();
    }
}

TEST(ScriptingQueries, HostNameAndVersion)
{
    struct Case {
        std::u16string name;
        bool elements;
    };
    for (const Case &c : {Case{u"Image Editor Elements 2027", true}, Case{u"image editor elements", false},
                          Case{u"Elements", true}, Case{u"", false}}) {
        ScriptSetup s;
        s.model().hostName = c.name;
        EXPECT_EQ(PSIsElementsHost(), c.elements);
    }
    ScriptSetup s;
    std::string name = "Host: ";
    EXPECT_EQ(PSGetHostName(name), 0);
    EXPECT_EQ(name, "Host: Test Host");
    // A host that cannot answer its name is not the Elements edition.
    s.model().failGet[PIFourCC("HstN")] = -1;
    EXPECT_FALSE(PSIsElementsHost());

    EXPECT_EQ(PSReadHostVersion(), 0);
    s.model().answersVersion = false;
    EXPECT_EQ(PSReadHostVersion(), kTHNoSuchObject);
    s.expectNothingLeft();
}

TEST(ScriptingQueries, NoBasicSuiteReportsMinusOne)
{
    ScriptSetup s;
    resetPluginSuites();
    int32_t id = 5;
    EXPECT_EQ(PSGetTargetLayerID(id), -1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(gPSActionReferenceSuite.status, int32_t(kPIErrBadParameters));
}
