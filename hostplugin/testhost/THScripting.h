#pragma once

// The test host's scripting model: typed descriptors and references, the
// properties the plug-in asks for and the events it plays, acting on the
// current host's document. Every event played is recorded with a copy of
// its descriptor. The hidden filter and selection events are played as
// nested calls of the entries a test names, with a record whose
// descriptor parameters hold the played descriptor.
//
// Layers: "Trgt" names the host's target, the background property the
// layer whose identifier is backgroundID, an identifier the layer with it,
// an index the layer at that place counted from 1 at the bottom.

#include "hostplugin/testhost/THHost.h"
#include "platform/filterplugin/FilterPluginAPI.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Statuses the model answers with.
inline constexpr int16_t kTHNoSuchObject = -1715;
inline constexpr int16_t kTHUnknownEvent = -1708;

struct THPlayed {
    PIType event;
    THDescriptor descriptor;
    int32_t dialogOptions;
};

typedef void (*THFilterEntry)(int16_t selector, void *record, intptr_t *data, int16_t *result);
typedef void (*THSelectionEntry)(int16_t selector, PISelectionRecord *record, intptr_t *data, int16_t *result);

struct THScriptModel {
    // --- What the properties answer -------------------------------------------------------
    std::set<uint32_t> hidden;             // identifiers of hidden layers
    uint32_t backgroundID = 0;             // the background layer (0: none)
    // Index the layers the way a layered host does: the background (the
    // bottom layer, when backgroundID names it) at index 0 and outside
    // the layer count, the others from 1 at the bottom. Off: every layer
    // from 1 at the bottom and counted.
    bool backgroundAtIndexZero = false;
    std::map<uint32_t, std::string> sections;  // layerSection string identifier by layer
    enum class SmartObject { Absent, Object, NotObject } smartObject = SmartObject::Absent;
    PIType modeOverride = 0;               // 0: from the host's image mode
    int32_t depthOverride = 0;             // 0: the host's depth
    std::u16string hostName = u"Test Host";
    bool answersVersion = true;
    // A status the get of a property (by key) or the play of an event
    // answers with instead of working.
    std::map<PIType, int16_t> failGet;
    std::map<PIType, int16_t> failPlay;
    // A status a put under the key answers with (nothing is stored).
    std::map<PIType, int16_t> failPut;

    // --- What the events change ---------------------------------------------------------------
    std::vector<uint32_t> selected;        // the selected layers (target first)
    bool maskSelected = false;
    std::vector<std::u16string> snapshots;
    int lastStateSelections = 0;
    std::string profile;                   // target of the last profile conversion

    // The plug-in's smart-filter event: played, it is recorded here and
    // the host answers with a copy of what was played.
    std::string smartFilterID = "hushfilterSmartFilter";
    std::vector<THDescriptor> smartFilterRuns;
    // Events the model does not know, answered by the test (else
    // kTHUnknownEvent).
    std::function<int16_t(PIType event, const THDescriptor &descriptor)> otherEvent;

    // --- Events and string identifiers -------------------------------------------------------------
    std::vector<THPlayed> played;
    // The type identifier of a string identifier (assigned on first use).
    PIType typeID(const std::string &stringID);
    // The events played, in order.
    std::vector<PIType> events() const;

    // --- The hidden plug-ins ------------------------------------------------------------------------
    std::string hiddenFilterID = "hushfilterHiddenFilter";
    std::string hiddenSelectionID = "hushfilterHiddenSelection";
    THFilterEntry filterEntry = nullptr;
    THSelectionEntry selectionEntry = nullptr;
    intptr_t filterData = 0;
    intptr_t selectionData = 0;
    // The selectors of the nested filter calls.
    std::vector<int16_t> filterSelectors;

    std::map<std::string, PIType> typeIDs;
};

// The suites' function tables (the host's acquire hands these out).
PIActionDescriptorProcs THScriptingDescriptorProcs();
PIActionReferenceProcs THScriptingReferenceProcs();
PIActionControlProcs THScriptingControlProcs();

// Readable four-character code.
std::string THCode(PIType code);
