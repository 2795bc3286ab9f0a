#pragma once

// The six document commands between the host document and the in-memory
// document. With host records (the controller runs with a filter record)
// a command calls the document builder at once; in automation it is
// written into a descriptor and played as the plug-in's own hidden filter
// (commands 1 to 4) or hidden selection (5, 6) event, and the host's
// nested entry call executes it with the record it lends
// (PSExecuteFilterCommand).
//
// Descriptor keys: "Cmd " the command; "Doc " and "Name" 64-bit handles of
// objects registered for the one command (PSRunHandles.h), never
// addresses; "PlTy", "SlDc" (command 1); "LaPD", "LayT", "LayI", "Targ",
// "FiLr" (2); "LaID", "LrMk" (3).
//
// Results: 0, a host status, the document builder's result, -50 for a
// descriptor the executor cannot use, -1 when a host suite cannot be had.
// Nothing raises. Host thread only.

#include "hostplugin/filter/CDocBuilder.h"
#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNDocHost.h"
#include "platform/filterplugin/FilterPluginAPI.h"

#include <cstdint>

inline constexpr PIType kPSKeyCommand = PIFourCC("Cmd ");
inline constexpr PIType kPSKeyDocument = PIFourCC("Doc ");
inline constexpr PIType kPSKeyPluginType = PIFourCC("PlTy");
inline constexpr PIType kPSKeySelectionDoc = PIFourCC("SlDc");
inline constexpr PIType kPSKeyLayerName = PIFourCC("Name");
inline constexpr PIType kPSKeyHostLayer = PIFourCC("LaPD");
inline constexpr PIType kPSKeyLayerKind = PIFourCC("LayT");
inline constexpr PIType kPSKeyLayerTarget = PIFourCC("Targ");
inline constexpr PIType kPSKeyFillMode = PIFourCC("FiLr");
inline constexpr PIType kPSKeyLayerIndex = PIFourCC("LayI");
inline constexpr PIType kPSKeyDocLayerID = PIFourCC("LaID");
inline constexpr PIType kPSKeyLayerMask = PIFourCC("LrMk");

enum : int32_t {
    kPSCommandInitDocument = 1,
    kPSCommandAddLayer = 2,
    kPSCommandWriteLayer = 3,
    kPSCommandWriteAlphaChannels = 4,
    kPSCommandWriteSelection = 5,
    kPSCommandWriteSelectionPath = 6,
};

class CFilterAPI : public CBaseCore
{
public:
    CFilterAPI() = default;
    ~CFilterAPI() override;

    // The hidden plug-ins' identifier texts (retained) and the host's
    // event identifiers for them.
    void SetHiddenFilterName(CFStringRef name);
    void SetHiddenSelectionName(CFStringRef name);
    CFStringRef HiddenFilterName() const { return mHiddenFilterName; }
    CFStringRef HiddenSelectionName() const { return mHiddenSelectionName; }
    PIType hiddenFilterEvent = 0;
    PIType hiddenSelectionEvent = 0;
    // The records of the entry call the controller runs in, or null in
    // automation (not owned).
    CDocBuilder *hostRecords = nullptr;

    int32_t InitDocument(ZNDocRef doc, int32_t pluginType, int32_t selectionDoc) noexcept;
    // hostLayer: a layer specifier (negative: the target layer).
    int32_t AddLayer(ZNDocRef doc, int32_t layerKind, CFStringRef name, int32_t hostLayer, int32_t target,
                     int32_t fillMode, int32_t index) noexcept;
    int32_t WriteLayer(ZNDocRef doc, int32_t layerID, bool mask) noexcept;
    int32_t WriteAlphaChannels(ZNDocRef doc) noexcept;
    int32_t WriteSelection(ZNDocRef doc) noexcept;
    int32_t WriteSelectionPath(ZNDocRef doc) noexcept;

private:
    struct Command;
    int32_t send(const Command &command) noexcept;

    CFStringRef mHiddenFilterName = nullptr;
    CFStringRef mHiddenSelectionName = nullptr;
};

// Executes the command of the descriptor parameters of the block's filter
// record (else its selection record) with the block's records.
int32_t PSExecuteFilterCommand(CDocBuilder *block) noexcept;
