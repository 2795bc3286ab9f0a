// Suite access, holders, text and layer references of the plug-in, run
// against the test host's suites.

#include "HostPluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::u16string storedPlst(PIActionDescriptor descriptor)
{
    const auto *d = reinterpret_cast<const THDescriptor *>(descriptor);
    auto it = d->strings.find(kPSKeyPlst);
    return it == d->strings.end() ? std::u16string(u"<none>") : it->second;
}

struct Descriptor {
    Descriptor() { THDescriptorProcs()->Make(&handle); }
    ~Descriptor() { THDescriptorProcs()->Free(handle); }
    PIActionDescriptor handle = nullptr;
};

}  // namespace

TEST(PSSuites, WithoutBasicSuiteEveryOperationReportsMinusOneAndParm)
{
    THHost host(kPIModeRGBColor, 4, 4);
    resetPluginSuites();
    Descriptor d;
    EXPECT_EQ(PSPutPlst(d.handle, "text"), -1);
    EXPECT_EQ(uint32_t(gPSActionDescriptorSuite.status), 0x5061726Du);
    EXPECT_EQ(gPSActionDescriptorSuite.table, nullptr);
    std::string text = "kept";
    EXPECT_EQ(PSGetText(d.handle, kPSKeyPlst, text), -1);
    EXPECT_EQ(text, "kept");
    try {
        PSChannelPortsSuite();
        FAIL() << "no exception";
    } catch (const PSSuiteError &error) {
        EXPECT_EQ(error.status(), 0x5061726Du);
    }
    EXPECT_TRUE(host.acquired.empty());
}

// Each filter call releases its suites when it returns, so the next one
// asks the host again; both acquisitions are given back.
TEST(PSSuites, SecondEntryCallAcquiresAgainAfterTheRelease)
{
    THHost host(kPIModeRGBColor, 4, 4);
    Descriptor d;
    for (int call = 0; call < 2; ++call) {
        EntryCall entry(host);
        PSReleaseSuites();
        ASSERT_EQ(PSPutPlst(d.handle, "x"), 0);
        ASSERT_EQ(PSPutPlst(d.handle, "y"), 0);  // cached within the call
        PSReleaseSuites();
        EXPECT_EQ(gPSActionDescriptorSuite.table, nullptr);
    }
    EXPECT_EQ(host.acquired.count(kPIActionDescriptorSuite), 2u);
    EXPECT_EQ(host.acquired.count(kPIZStringSuite), 2u);
    EXPECT_EQ(host.released.count(kPIActionDescriptorSuite), 2u);
    EXPECT_EQ(host.released.count(kPIZStringSuite), 2u);
    EXPECT_EQ(host.liveZStrings, 0);
}

TEST(PSSuites, RefusedAcquisitionKeepsTheStatusAndIsRetriedOnNextUse)
{
    THHost host(kPIModeRGBColor, 4, 4);
    EntryCall entry(host);
    Descriptor d;
    host.refuse[kPIZStringSuite] = 77;
    EXPECT_EQ(PSPutPlst(d.handle, "a"), -1);
    EXPECT_EQ(gPSZStringSuite.status, 77);
    EXPECT_EQ(gPSZStringSuite.table, nullptr);
    host.refuse.clear();
    EXPECT_EQ(PSPutPlst(d.handle, "a"), 0);
    EXPECT_EQ(gPSZStringSuite.status, 0);
    EXPECT_EQ(storedPlst(d.handle), u"a");
    // A suite the host does not have at all fails the same way.
    EXPECT_THROW(PSUIHooksSuite(), PSSuiteError);
    EXPECT_NE(gPSUIHooksSuite.status, 0);
}

TEST(PSSuites, ReleaseWithoutBasicSuiteKeepsTheCache)
{
    THHost host(kPIModeRGBColor, 4, 4);
    EntryCall entry(host);
    ASSERT_NE(PSHandleSuite(), nullptr);
    PSSetBasicSuite(nullptr);
    PSReleaseSuites();
    EXPECT_NE(gPSHandleSuite.table, nullptr);
    EXPECT_TRUE(host.released.empty());
    PSSetBasicSuite(host.basicSuite());
    PSReleaseSuites();
    EXPECT_EQ(gPSHandleSuite.table, nullptr);
    EXPECT_EQ(host.released.count(kPIHandleSuite), 1u);
}

TEST(PSSuites, HoldersFreeWhatTheyOwnAndNeverRaise)
{
    THHost host(kPIModeRGBColor, 4, 4);
    {
        EntryCall entry(host);
        {
            PSDescriptorHolder owned;
            PSReferenceHolder reference;
            ASSERT_EQ(PSDescriptorSuite()->Make(owned.out()), 0);
            ASSERT_EQ(PSReferenceSuite()->Make(reference.out()), 0);
            EXPECT_EQ(host.liveDescriptors, 1);
            EXPECT_EQ(host.liveReferences, 1);
        }
        EXPECT_EQ(host.liveDescriptors, 0);
        EXPECT_EQ(host.liveReferences, 0);

        PIActionDescriptor borrowed = nullptr;
        {
            PSDescriptorHolder holder;
            ASSERT_EQ(PSDescriptorSuite()->Make(holder.out()), 0);
            borrowed = holder.handle;
            holder.owned = false;
        }
        EXPECT_EQ(host.liveDescriptors, 1);
        THDescriptorProcs()->Free(borrowed);
    }
    // Without a basic suite the object is left to the host, quietly.
    PIActionDescriptor left = nullptr;
    THDescriptorProcs()->Make(&left);
    {
        PSDescriptorHolder holder;
        holder.handle = left;
    }
    EXPECT_EQ(host.liveDescriptors, 1);
    THDescriptorProcs()->Free(left);
}

struct LayerCase {
    int32_t specifier;
    PIType kind;
    PIType a;
    PIType b;
};

TEST(PSSuites, LayerSpecifierReferenceForms)
{
    const LayerCase cases[] = {
        {-1, PIFourCC("Enmr"), PIFourCC("Ordn"), PIFourCC("Trgt")},
        {-7, PIFourCC("Enmr"), PIFourCC("Ordn"), PIFourCC("Trgt")},
        {0, PIFourCC("prop"), PIFourCC("Bckg"), 0},
        {1, PIFourCC("prop"), PIFourCC("Bckg"), 0},
        {2, PIFourCC("Idnt"), 2, 0},
        {4711, PIFourCC("Idnt"), 4711, 0},
    };
    THHost host(kPIModeRGBColor, 4, 4);
    EntryCall entry(host);
    for (const LayerCase &c : cases) {
        SCOPED_TRACE(c.specifier);
        PSReferenceHolder reference;
        ASSERT_EQ(PSReferenceSuite()->Make(reference.out()), 0);
        ASSERT_EQ(PSPutLayerReference(reference.get(), c.specifier), 0);
        const auto *r = reinterpret_cast<const THReference *>(reference.get());
        ASSERT_EQ(r->forms.size(), 1u);
        EXPECT_EQ(r->forms[0].kind, c.kind);
        EXPECT_EQ(r->forms[0].desiredClass, PIFourCC("Lyr "));
        EXPECT_EQ(r->forms[0].a, c.a);
        EXPECT_EQ(r->forms[0].b, c.b);
    }
}

TEST(PSSuites, LayerReferenceRaisesWithoutTheSuite)
{
    resetPluginSuites();
    EXPECT_THROW(PSPutLayerReference(nullptr, 3), PSSuiteError);
}

struct PutCase {
    const char *name;
    const char *utf8;
    std::u16string stored;
};

TEST(PSSuites, PutPlstDecodesOneToThreeByteSequencesOnly)
{
    const PutCase cases[] = {
        {"ascii", "Plain 1", u"Plain 1"},
        {"two and three bytes", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", u"\u00E9t\u00E9 \u20AC"},
        {"four-byte character dropped", "A\xF0\x9F\x98\x80" "B", u"AB"},
        {"stray continuation bytes dropped", "\x80x\xBFy\xA0", u"xy"},
        {"sequence cut by the end", "ok\xE2\x82", u"ok"},
        {"empty", "", u""},
    };
    THHost host(kPIModeRGBColor, 4, 4);
    EntryCall entry(host);
    for (const PutCase &c : cases) {
        SCOPED_TRACE(c.name);
        Descriptor d;
        ASSERT_EQ(PSPutPlst(d.handle, c.utf8), 0);
        EXPECT_EQ(storedPlst(d.handle), c.stored);
    }
    EXPECT_EQ(host.liveZStrings, 0);
}

struct GetCase {
    const char *name;
    std::u16string stored;
    std::string appended;
};

TEST(PSSuites, GetTextEncodesEachUnitByItself)
{
    const GetCase cases[] = {
        {"ascii and two bytes", u"Caf\u00E9", "Caf\xC3\xA9"},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
        // U+1F600 is the pair D83D DE00: two three-byte sequences.
        {"supplementary character", u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
        {"stops at a zero unit", std::u16string(u"ab\0cd", 5), "ab"},
        {"empty appends nothing", u"", ""},
    };
    THHost host(kPIModeRGBColor, 4, 4);
    EntryCall entry(host);
    for (const GetCase &c : cases) {
        SCOPED_TRACE(c.name);
        Descriptor d;
        reinterpret_cast<THDescriptor *>(d.handle)->strings[PIFourCC("Nm  ")] = c.stored;
        std::string text = "pre:";
        ASSERT_EQ(PSGetText(d.handle, PIFourCC("Nm  "), text), 0);
        EXPECT_EQ(text, "pre:" + c.appended);
    }
    // A missing key is the host's status, and the text is left alone.
    Descriptor d;
    std::string text = "pre:";
    EXPECT_EQ(PSGetText(d.handle, PIFourCC("none"), text), -1715);
    EXPECT_EQ(text, "pre:");
    EXPECT_EQ(host.liveZStrings, 0);
}

TEST(PSProcessState, HostNameIsCutAtACharacterBoundary)
{
    std::string name(126, 'h');
    name += "\xC3\xA9tail";  // the two-byte character straddles byte 127
    PSSetHostName(name.c_str());
    EXPECT_EQ(std::string(PSGetHostName()), std::string(126, 'h'));
    PSSetHostName("short");
    EXPECT_STREQ(PSGetHostName(), "short");
    std::string exact(127, 'x');
    PSSetHostName((exact + "yz").c_str());
    EXPECT_EQ(std::string(PSGetHostName()), exact);
    PSSetHostName(nullptr);
    EXPECT_STREQ(PSGetHostName(), "");
}

TEST(PSProcessState, ModuleHandleIsTheLoadedImage)
{
    EXPECT_NE(PSGetModuleHandle(), nullptr);
    EXPECT_GT(std::strlen(PSGetModuleFileName()), 0u);
    ASSERT_NE(PSGetFrameworkFlag(), nullptr);
}
