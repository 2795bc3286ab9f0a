// The command interface: commands run directly with host records, or
// played as the hidden filter and selection events and executed by the
// nested entry calls.

#include "DocBuilderTestSupport.h"
#include "ScriptingTestSupport.h"
#include "hostplugin/commands/entries/PSHiddenEntries.h"
#include "hostplugin/commands/filterapi/CFilterAPI.h"
#include "hostplugin/commands/filterapi/PSRunHandles.h"
#include "hostplugin/scripting/PSScripting.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNLayer.h"

using Events = std::vector<std::string>;

namespace {

// A channel-ports host with a background (2) and a target layer (7, with
// transparency), the plug-in's entries as its hidden plug-ins, and a
// command interface without host records.
struct CommandSetup {
    std::unique_ptr<THHost> host = std::make_unique<THHost>(kPIModeRGBColor, 12, 8);
    std::unique_ptr<EntryCall> entry;
    CFilterAPI *api = new CFilterAPI;
    PSOwned<ZNDocRef, ZNDocRelease> doc{ZNDocCreate()};

    CommandSetup()
    {
        host->hostSig = kPSHostAdobe;
        host->addLayer(2, u"Background", false, false);
        host->addLayer(7, u"Text", true, false);
        for (auto &c : host->target()->color)
            fillChannel(*c, 3);
        fillChannelWith(*host->target()->transparency, 255);
        THScriptModel &m = host->script();
        m.backgroundID = 2;
        m.filterEntry = PSPluginMainFilter;
        m.selectionEntry = PSPluginMainSelection;
        api->hiddenFilterEvent = m.typeID(m.hiddenFilterID);
        api->hiddenSelectionEvent = m.typeID(m.hiddenSelectionID);
        entry = std::make_unique<EntryCall>(*host);
    }
    ~CommandSetup()
    {
        api->Release();
        doc.reset();
        delete reinterpret_cast<CDocBuilder *>(host->script().selectionData);
        entry.reset();
    }
    THScriptModel &model() { return host->script(); }
    std::string hidden() { return THCode(api->hiddenFilterEvent); }
    std::vector<std::string> events() const
    {
        std::vector<std::string> list;
        for (PIType e : host->script().events())
            list.push_back(THCode(e));
        return list;
    }
};

// Builds the document, reads the target layer, paints its first plane
// and writes it back; the written layer's id.
uint32_t roundTrip(CFilterAPI &api, ZNDocRef doc)
{
    EXPECT_EQ(api.InitDocument(doc, 1, 0), 0);
    PSOwnedString name(CFStringCreateWithCString(nullptr, "Text", kCFStringEncodingUTF8));
    EXPECT_EQ(api.AddLayer(doc, kZNLayerTypeTarget, name.get(), -1, 1, 1, 0), 0);
    if (ZNDocGetLayerCount(doc) != 1)
        return 0;
    ZNLayerRef layer = ZNDocGetLayerAtIndex(doc, 0);
    EXPECT_EQ(toUTF8(ZNLayerGetName(layer)), "Text");
    fillPlane(ZNLayerGetImage(layer), 0, 77);
    CFArrayRef channels = ZNLayerGetChannels(layer);
    for (CFIndex i = 0; i < CFArrayGetCount(channels); ++i)
        ZNChannelSetDirty(channelAt(channels, i), i == 0);
    EXPECT_EQ(api.WriteLayer(doc, int32_t(ZNLayerGetID(layer)), false), 0);
    return ZNLayerGetID(layer);
}

void expectPainted(THHost &host)
{
    const THChannel &red = *host.target()->color[0];
    const THChannel &green = *host.target()->color[1];
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            ASSERT_EQ(red.sample(x, y), 77u) << x << "," << y;
            ASSERT_EQ(green.sample(x, y), (uint32_t(x) * 7 + uint32_t(y) * 13 + 3 * 31) % 256) << x << "," << y;
        }
    }
}

}  // namespace

TEST(FilterAPI, RoundTripPlayedAsHiddenFilterEvents)
{
    CommandSetup s;
    roundTrip(*s.api, s.doc.get());
    expectPainted(*s.host);
    const std::string h = s.hidden();
    // Command 2 selects the target (-1), plays, and selects the noted
    // layer again; command 3 selects the document layer's host layer,
    // plays, and selects the noted layer again.
    EXPECT_EQ(s.events(), (Events{h, "slct", h, "slct", "slct", h, "slct"}));
    EXPECT_EQ(referenceUnder(s.model().played[3].descriptor, kPSKeyNull), "Idnt Lyr  7");
    const THDescriptor &build = s.model().played[0].descriptor;
    EXPECT_EQ(keysOf(build), (Events{"Cmd ", "SlDc", "Doc ", "PlTy"}));
    EXPECT_EQ(keysOf(s.model().played[2].descriptor),
              (Events{"Cmd ", "LaPD", "LayT", "LayI", "Targ", "FiLr", "Doc ", "Name"}));
    EXPECT_EQ(keysOf(s.model().played[5].descriptor), (Events{"Cmd ", "LaID", "LrMk", "Doc "}));
    // The descriptor never holds the document's address.
    EXPECT_NE(build.values.at(kPSKeyDocument).integer, int64_t(reinterpret_cast<intptr_t>(s.doc.get())));
    EXPECT_EQ(s.model().filterSelectors, (std::vector<int16_t>{2, 3, 5, 2, 3, 5, 2, 3, 5}));
    EXPECT_EQ(s.model().filterData, 0);
    for (const THPlayed &p : s.model().played)
        EXPECT_EQ(p.dialogOptions, kPSPlaySilent);
    // The enclosing call's basic suite is back after the nested calls.
    EXPECT_EQ(PSGetBasicSuite(), s.host->basicSuite());
    EXPECT_EQ(s.host->target()->id, 7u);
    EXPECT_EQ(s.host->liveDescriptors, 0);
    EXPECT_EQ(s.host->liveReferences, 0);
}

TEST(FilterAPI, RoundTripWithHostRecords)
{
    CommandSetup s;
    CDocBuilder records;
    records.filterRecord = s.host->filterRecord();
    s.api->hostRecords = &records;
    roundTrip(*s.api, s.doc.get());
    expectPainted(*s.host);
    EXPECT_TRUE(s.events().empty());

    // A failing builder operation is reported, not taken for a success.
    records.filterRecord = nullptr;
    EXPECT_EQ(s.api->AddLayer(s.doc.get(), kZNLayerTypeTarget, nullptr, -1, 1, 1, 0), 1005);
}

TEST(FilterAPI, AddLayerReselectsOnlyANotedLayer)
{
    CommandSetup s;
    ASSERT_EQ(s.api->InitDocument(s.doc.get(), 1, 0), 0);
    s.model().played.clear();
    // No target layer to note: nothing is selected again.
    s.host->setTarget(nullptr);
    EXPECT_EQ(s.api->AddLayer(s.doc.get(), kZNLayerTypeTarget, nullptr, 2, 1, 1, 0), 0);
    EXPECT_EQ(s.events(), (Events{"slct", s.hidden()}));
    EXPECT_EQ(s.host->target()->id, 2u);
}

TEST(FilterAPI, WriteLayerReselectsTheNotedLayerAfterAPlay)
{
    CommandSetup s;
    // A document layer the document does not have selects nothing first;
    // the hidden filter's event fails and its status is the result; the
    // noted layer is selected again since the event was played.
    s.model().failPlay[s.api->hiddenFilterEvent] = -62;
    EXPECT_EQ(s.api->WriteLayer(s.doc.get(), 1, true), -62);
    EXPECT_EQ(s.events(), (Events{s.hidden(), "slct"}));
    EXPECT_EQ(s.model().played[0].descriptor.integers.at(kPSKeyLayerMask), 1);
    EXPECT_EQ(referenceUnder(s.model().played[1].descriptor, kPSKeyNull), "Idnt Lyr  7");
}

TEST(FilterAPI, FailedPutsAreCombinedAndNothingIsPlayed)
{
    CommandSetup s;
    s.model().failPut[kPSKeySelectionDoc] = 0x1;
    s.model().failPut[kPSKeyPluginType] = 0x4;
    EXPECT_EQ(s.api->InitDocument(s.doc.get(), 1, 0), 0x5);
    EXPECT_TRUE(s.events().empty());
    EXPECT_EQ(s.host->liveDescriptors, 0);
}

TEST(FilterAPI, SelectionCommandsPlayTheHiddenSelectionEvent)
{
    CommandSetup s;
    ASSERT_EQ(s.api->InitDocument(s.doc.get(), 1, 0), 0);
    s.model().selectionEntry = nullptr;
    // A host without the selection plug-in answers the play itself.
    EXPECT_EQ(s.api->WriteSelection(s.doc.get()), kTHUnknownEvent);
    EXPECT_EQ(s.api->WriteSelectionPath(s.doc.get()), kTHUnknownEvent);
    const std::string selection = THCode(s.api->hiddenSelectionEvent);
    EXPECT_EQ(s.events(), (Events{s.hidden(), selection, selection}));
    EXPECT_EQ(keysOf(s.model().played[2].descriptor), (Events{"Cmd ", "Doc "}));
    EXPECT_EQ(s.model().played[2].descriptor.integers.at(kPSKeyCommand), 6);
}

// The executor on descriptors a script could have played.
TEST(FilterAPI, ExecutorDecodesAndRefuses)
{
    struct Case {
        const char *what;
        int32_t command;  // 0: no "Cmd "
        bool realDocument;
        int32_t selectionDoc;  // -1: no "SlDc"
        int32_t result;
        bool built;
    };
    const Case cases[] = {
        {"build without SlDc", 1, true, -1, 0, true},
        {"build with SlDc", 1, true, 1, 0, true},
        {"command 0", 100, true, 1, 0, false},
        {"command 7", 7, true, 1, 0, false},
        {"forged document", 1, false, 1, kPIErrParam, false},
        {"no command", 0, true, 1, -1715, false},
    };
    for (const Case &c : cases) {
        CommandSetup s;
        s.host->setSelection();
        const PIActionDescriptorProcs *procs = THDescriptorProcs();
        PIActionDescriptor d = nullptr;
        ASSERT_EQ(procs->Make(&d), 0);
        PSRunHandle registered(s.doc.get(), PSRunObjectKind::Document);
        if (c.command)
            procs->PutInteger(d, kPSKeyCommand, c.command == 100 ? 0 : c.command);
        procs->PutLargeInteger(d, kPSKeyDocument,
                               c.realDocument ? registered.value() : int64_t(reinterpret_cast<intptr_t>(s.doc.get())));
        procs->PutInteger(d, kPSKeyPluginType, 1);
        if (c.selectionDoc >= 0)
            procs->PutInteger(d, kPSKeySelectionDoc, c.selectionDoc);
        PIDescriptorParameters parameters{0, 0, 0, d};
        CDocBuilder block;
        block.filterRecord = s.host->filterRecord();
        block.filterRecord->descriptorParameters = &parameters;
        EXPECT_EQ(PSExecuteFilterCommand(&block), c.result) << c.what;
        const ZNRect bounds = ZNDocGetBounds(s.doc.get());
        EXPECT_EQ(bounds.width == 12, c.built) << c.what;
        EXPECT_EQ(ZNDocGetSelectionDoc(s.doc.get()), c.built && c.selectionDoc == 1) << c.what;
        procs->Free(d);
    }
    // No descriptor, or no descriptor parameters at all.
    CommandSetup s;
    CDocBuilder block;
    block.filterRecord = s.host->filterRecord();
    EXPECT_EQ(PSExecuteFilterCommand(&block), kPIErrParam);
    PIDescriptorParameters empty{0, 0, 0, nullptr};
    block.filterRecord->descriptorParameters = &empty;
    EXPECT_EQ(PSExecuteFilterCommand(&block), kPIErrParam);
    EXPECT_EQ(PSExecuteFilterCommand(nullptr), kPIErrParam);
}

TEST(FilterAPI, ExecutorWritesTheLayerWhenTheMaskFlagIsUnreadable)
{
    CommandSetup s;
    CDocBuilder records;
    records.filterRecord = s.host->filterRecord();
    ASSERT_EQ(records.BuildDocument(s.doc.get(), 1, false), 0);
    ASSERT_EQ(records.AddLayer(s.doc.get(), nullptr, 7, kZNLayerTypeTarget, true, 1, 0), 0);
    ZNLayerRef layer = ZNDocGetLayerAtIndex(s.doc.get(), 0);
    fillPlane(ZNLayerGetImage(layer), 0, 77);
    ZNChannelSetDirty(channelAt(ZNLayerGetChannels(layer), 0), true);

    const PIActionDescriptorProcs *procs = THDescriptorProcs();
    PIActionDescriptor d = nullptr;
    ASSERT_EQ(procs->Make(&d), 0);
    PSRunHandle registered(s.doc.get(), PSRunObjectKind::Document);
    procs->PutInteger(d, kPSKeyCommand, 3);
    procs->PutInteger(d, kPSKeyDocLayerID, int32_t(ZNLayerGetID(layer)));
    procs->PutLargeInteger(d, kPSKeyDocument, registered.value());
    // "LrMk" of another type cannot be read as an integer.
    procs->PutBoolean(d, kPSKeyLayerMask, 1);
    PIDescriptorParameters parameters{0, 0, 0, d};
    PIFilterRecord *record = s.host->filterRecord();
    record->descriptorParameters = &parameters;

    int16_t result = -1;
    intptr_t data = 0;
    PSPluginMainFilter(kPIFilterSelectorStart, record, &data, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(s.host->target()->color[0]->sample(5, 5), 77u);
    EXPECT_FALSE(s.host->target()->mask);
    PSPluginMainFilter(kPIFilterSelectorFinish, s.host->filterRecord(), &data, &result);
    EXPECT_EQ(data, 0);
    procs->Free(d);
}

TEST(FilterAPI, EntriesAnswerOtherSelectorsWithZero)
{
    CommandSetup s;
    PIBasicSuite *const enclosing = PSGetBasicSuite();
    // The hidden filter's About shows nothing and keeps no block.
    PIAboutRecord about{nullptr, s.host->basicSuite(), nullptr};
    intptr_t data = 0;
    int16_t result = -1;
    PSPluginMainFilter(kPIFilterSelectorAbout, &about, &data, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(data, 0);
    for (int16_t selector : {int16_t(kPIFilterSelectorParameters), int16_t(kPIFilterSelectorPrepare), int16_t(kPIFilterSelectorContinue),
                             int16_t(42)}) {
        result = -1;
        PSPluginMainFilter(selector, s.host->filterRecord(), &data, &result);
        EXPECT_EQ(result, 0) << selector;
    }
    EXPECT_NE(data, 0);
    PSPluginMainFilter(kPIFilterSelectorFinish, s.host->filterRecord(), &data, &result);
    EXPECT_EQ(data, 0);
    EXPECT_EQ(PSGetBasicSuite(), enclosing);

    // The selection entry runs a command only for execute; its block stays.
    PISelectionRecord *record = s.host->selectionRecord();
    result = -1;
    PSPluginMainSelection(2, record, &data, &result);
    EXPECT_EQ(result, 0);
    ASSERT_NE(data, 0);
    EXPECT_EQ(reinterpret_cast<CDocBuilder *>(data)->selectionRecord, record);
    PSPluginMainSelection(kPISelectionSelectorExecute, record, &data, &result);
    EXPECT_EQ(result, kPIErrParam);
    EXPECT_EQ(PSGetBasicSuite(), record->sSPBasic);
    delete reinterpret_cast<CDocBuilder *>(data);
}

// The library the host loads exports both entries, and they answer.
TEST(FilterAPI, LibraryExportsTheHiddenEntries)
{
    THPluginLibrary library;
    ASSERT_TRUE(library.load(HD_HUSHFILTER_PATH)) << library.error();
    auto filter = reinterpret_cast<THFilterEntry>(library.symbol("PluginMainFilter"));
    auto selection = reinterpret_cast<THSelectionEntry>(library.symbol("PluginMainSelection"));
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(library.symbol("_Z18PSPluginMainFilterssPvPlPs"), nullptr);
    THHost host(kPIModeRGBColor, 4, 4);
    PIAboutRecord about{nullptr, host.basicSuite(), nullptr};
    intptr_t data = 0;
    int16_t result = -1;
    filter(kPIFilterSelectorAbout, &about, &data, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(data, 0);
    // Without descriptor parameters the start selector refuses.
    filter(kPIFilterSelectorStart, host.filterRecord(), &data, &result);
    EXPECT_EQ(result, kPIErrParam);
    filter(kPIFilterSelectorFinish, host.filterRecord(), &data, &result);
    EXPECT_EQ(data, 0);
}
