// History snapshots, the colour conversion and the readers of stored
// values.

#include "DocBuilderTestSupport.h"
#include "ScriptingTestSupport.h"
#include "hostplugin/scripting/PSScripting.h"

#include <cstring>

using Events = std::vector<std::string>;

TEST(HistoryActions, SnapshotMadeAndDeleted)
{
    ScriptSetup s;
    char name[kPSSnapshotNameSize] = "Before conversion";
    EXPECT_EQ(PSMakeSnapshot(name), 0);
    EXPECT_EQ(s.model().snapshots, std::vector<std::u16string>{u"Before conversion"});
    const THDescriptor &make = s.model().played[0].descriptor;
    EXPECT_EQ(keysOf(make), (Events{"null", "From", "Nm  "}));
    EXPECT_EQ(referenceUnder(make, kPSKeyNull), "Clss SnpS");
    EXPECT_EQ(referenceUnder(make, kPSKeyFrom), "prop HstS CrnH");

    EXPECT_EQ(PSConvertToAdobeRGB(), 0);
    EXPECT_EQ(s.model().profile, "Adobe RGB (1998)");
    const THDescriptor &convert = s.model().played[1].descriptor;
    EXPECT_EQ(s.model().played[1].event, s.model().typeID("convertToProfile"));
    EXPECT_EQ(keysOf(convert), (Events{"null", "T   ", "Inte", "MpBl", "Dthr", "Fltt", "sdwM"}));
    EXPECT_EQ(referenceUnder(convert, kPSKeyNull), "Enmr Dcmn Ordn Trgt");
    EXPECT_EQ(THCode(convert.values.at(PIFourCC("Inte")).enumValue), "Clrm");
    EXPECT_EQ(convert.integers.at(PIFourCC("sdwM")), -1);

    EXPECT_EQ(PSDeleteSnapshot(name), 0);
    EXPECT_EQ(name[0], 0);
    EXPECT_TRUE(s.model().snapshots.empty());
    EXPECT_EQ(referenceUnder(s.model().played[2].descriptor, kPSKeyNull), "name HstS Before conversion");

    EXPECT_EQ(PSSelectLastHistoryState(), 0);
    EXPECT_EQ(referenceUnder(s.model().played[3].descriptor, kPSKeyNull), "Enmr HstS Ordn Lst ");
    EXPECT_EQ(s.model().lastStateSelections, 1);
    EXPECT_EQ(s.events(), (Events{"Mk  ", THCode(s.model().typeID("convertToProfile")), "Dlt ", "slct"}));
    s.expectNothingLeft();
}

TEST(HistoryActions, FailedDeleteKeepsTheName)
{
    ScriptSetup s;
    char name[kPSSnapshotNameSize] = "Unknown to the host";
    EXPECT_EQ(PSDeleteSnapshot(name), kTHNoSuchObject);
    EXPECT_STREQ(name, "Unknown to the host");
    // A buffer without its NUL: the host still gets a terminated name.
    char full[kPSSnapshotNameSize];
    std::memset(full, 'x', sizeof full);
    s.model().snapshots.push_back(std::u16string(kPSSnapshotNameSize - 1, u'x'));
    EXPECT_EQ(PSDeleteSnapshot(full), 0);
    EXPECT_EQ(full[0], 0);
    s.expectNothingLeft();
}

TEST(HistoryActions, SelectByIdentifierAndHiddenOnly)
{
    ScriptSetup s;
    EXPECT_EQ(PSSelectHiddenLayer(5), 0);
    EXPECT_TRUE(s.events().empty());
    s.model().hidden.insert(5);
    EXPECT_EQ(PSSelectHiddenLayer(5), 0);
    EXPECT_EQ(PSSelectLayerByID(-1), 0);
    EXPECT_EQ(s.events(), (Events{"slct", "slct"}));
    // Selecting without showing: still hidden.
    EXPECT_TRUE(s.model().hidden.count(5));
    s.model().failGet[PIFourCC("Vsbl")] = -61;
    EXPECT_EQ(PSSelectHiddenLayer(5), -61);
    EXPECT_EQ(s.events().size(), 2u);
    s.expectNothingLeft();
}

TEST(HistoryActions, DescriptorStringAndScriptingParams)
{
    ScriptSetup s;
    const PIActionDescriptorProcs *procs = THDescriptorProcs();
    PIActionDescriptor d = nullptr;
    ASSERT_EQ(procs->Make(&d), 0);

    CFStringRef text = reinterpret_cast<CFStringRef>(1);
    EXPECT_EQ(PSGetDescriptorString(d, PIFourCC("Path"), &text), 0);
    EXPECT_EQ(text, nullptr);
    // A text longer than the buffer comes back cut to 1,023 bytes.
    procs->PutString(d, PIFourCC("Path"), std::string(3000, 'p').c_str());
    EXPECT_EQ(PSGetDescriptorString(d, PIFourCC("Path"), &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(CFStringGetLength(text), 1023);
    CFRelease(text);

    CFDataRef data = reinterpret_cast<CFDataRef>(1);
    EXPECT_EQ(PSGetScriptingParams(d, &data), 0);
    EXPECT_EQ(data, nullptr);
    procs->PutData(d, kPSKeyScriptingParams, 0, nullptr);
    EXPECT_EQ(PSGetScriptingParams(d, &data), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(CFDataGetLength(data), 0);
    CFRelease(data);
    procs->PutData(d, kPSKeyScriptingParams, 5, "abcde");
    EXPECT_EQ(PSGetScriptingParams(d, &data), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(data)), 5), "abcde");
    CFRelease(data);
    procs->Free(d);
    s.expectNothingLeft();
}

TEST(HistoryActions, TargetLayerUnicodeName)
{
    struct Case {
        const char *what;
        std::vector<char> bytes;
        bool property;
        const char *name;
    };
    const std::u16string wide = u"\u041d\u0435\u0431\u043e \U0001F600";
    const std::vector<char> wideBytes(reinterpret_cast<const char *>(wide.data()),
                                      reinterpret_cast<const char *>(wide.data() + wide.size()));
    const Case cases[] = {
        {"beyond Latin-1", wideBytes, true, "\u041d\u0435\u0431\u043e \U0001F600"},
        {"an empty handle", {}, true, nullptr},
        {"no such property", {}, false, nullptr},
    };
    for (const Case &c : cases) {
        ScriptSetup s;
        s.host->simpleProperties[PIFourCC("tgly")] = 3;
        if (c.property)
            s.host->indexedProperties[{PIFourCC("lynu"), 3}] = c.bytes;
        CFStringRef name = PSGetTargetLayerUnicodeName();
        if (c.name) {
            EXPECT_EQ(toUTF8(name), c.name) << c.what;
        } else {
            EXPECT_EQ(name, nullptr) << c.what;
        }
        if (name)
            CFRelease(name);
        EXPECT_EQ(s.host->liveHandles, 0) << c.what;
    }
}
