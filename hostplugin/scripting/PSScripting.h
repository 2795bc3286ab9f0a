#pragma once

// What the plug-in asks of the host's scripting model and the changes it
// makes to the host's document by playing the host's own events: layer
// queries and actions, history snapshots, the colour conversion, and the
// readers of stored parameters and the target layer's Unicode name.
//
// Every int result follows the convention of PSSuites.h (0, the first
// failing host status, or -1). Every event is played silently and the
// result descriptor the host hands back is freed; whatever an operation
// makes is freed on every path. Host thread only; nothing here raises.

#include "hostplugin/filter/PSSuites.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFString.h"

#include <cstdint>
#include <string>

// Codes of the queries and actions.
inline constexpr PIType kPSClassProperty = PIFourCC("Prpr");
inline constexpr PIType kPSClassDocument = PIFourCC("Dcmn");
inline constexpr PIType kPSClassApplication = PIFourCC("capp");
inline constexpr PIType kPSClassChannel = PIFourCC("Chnl");
inline constexpr PIType kPSClassSnapshot = PIFourCC("SnpS");
inline constexpr PIType kPSClassHistoryState = PIFourCC("HstS");
inline constexpr PIType kPSKeyLayerID = PIFourCC("LyrI");
inline constexpr PIType kPSKeyLayerCount = PIFourCC("NmbL");
inline constexpr PIType kPSKeyName = PIFourCC("Nm  ");
inline constexpr PIType kPSKeyVisible = PIFourCC("Vsbl");
inline constexpr PIType kPSKeyMode = PIFourCC("Md  ");
inline constexpr PIType kPSKeyDepth = PIFourCC("Dpth");
inline constexpr PIType kPSKeyHostName = PIFourCC("HstN");
inline constexpr PIType kPSKeyNull = PIFourCC("null");
inline constexpr PIType kPSKeyTo = PIFourCC("T   ");
inline constexpr PIType kPSKeyAt = PIFourCC("At  ");
inline constexpr PIType kPSKeyNew = PIFourCC("Nw  ");
inline constexpr PIType kPSKeyUsing = PIFourCC("Usng");
inline constexpr PIType kPSKeyMakeVisible = PIFourCC("MkVs");
inline constexpr PIType kPSKeyAdjust = PIFourCC("Adjs");
inline constexpr PIType kPSKeyVersion = PIFourCC("Vrsn");
inline constexpr PIType kPSKeyOpacity = PIFourCC("Opct");
inline constexpr PIType kPSKeyFrom = PIFourCC("From");
inline constexpr PIType kPSKeyScriptingParams = PIFourCC("PrSt");
inline constexpr PIType kPSTypeObject = PIFourCC("Objc");
inline constexpr PIType kPSEventSelect = PIFourCC("slct");
inline constexpr PIType kPSEventShow = PIFourCC("Shw ");
inline constexpr PIType kPSEventMove = PIFourCC("move");
inline constexpr PIType kPSEventDuplicate = PIFourCC("Dplc");
inline constexpr PIType kPSEventDelete = PIFourCC("Dlt ");
inline constexpr PIType kPSEventSet = PIFourCC("setd");
inline constexpr PIType kPSEventMake = PIFourCC("Mk  ");
// Dialog option of every event played: silently.
inline constexpr int32_t kPSPlaySilent = 2;
// The most bytes of a name handed to the host (without its NUL).
inline constexpr size_t kPSMaxHostNameBytes = 1023;
// The snapshot name the controller keeps: 47 characters and a NUL.
inline constexpr size_t kPSSnapshotNameSize = 48;

// --- Queries ---------------------------------------------------------------------------

// Out values preset as stated: 0 for the target identifier, the count and
// the mode bit, -1 for the identifier by index, false for the group
// boundary. The name and host-name readers append to the text given;
// background and visibility leave the flag alone on failure, and the
// smart-object flag is written only when every call succeeded.
int32_t PSGetTargetLayerID(int32_t &outLayerID) noexcept;
int32_t PSGetLayerCount(int32_t &outCount) noexcept;
int32_t PSGetLayerIDByIndex(int32_t index, int32_t &outLayerID) noexcept;
int32_t PSGetLayerName(std::string &outName, int32_t layer) noexcept;
int32_t PSIsBackgroundLayer(bool &outFlag, int32_t layer) noexcept;
int32_t PSIsLayerVisible(bool &outFlag, int32_t layer) noexcept;
int32_t PSIsLayerSectionBoundary(bool &outFlag, int32_t layer) noexcept;
int32_t PSIsTargetSmartObject(bool &outFlag) noexcept;
int32_t PSGetDocumentModeBit(uint32_t &outBit) noexcept;
int32_t PSGetHostName(std::string &outName) noexcept;
// True when the host's name holds "Elements" (case-sensitive); any
// failure reads as false.
bool PSIsElementsHost() noexcept;
// 0 when the host answered its major, minor and fix version.
int32_t PSReadHostVersion() noexcept;
// The image-mode bit of a mode value and depth in bits (0 when the table
// has none).
uint32_t PSImageModeBit(PIType mode, int32_t depth);

// --- Layer actions ----------------------------------------------------------------------

// Selects the layer and, when it was hidden, shows it.
int32_t PSSelectLayer(int32_t layer) noexcept;
int32_t PSSelectLayerNoShow(int32_t layer) noexcept;
int32_t PSAddLayerToSelection(int32_t layer) noexcept;
// Selects the layer (without showing it), then moves it to targetIndex.
int32_t PSMoveLayer(int32_t layer, int32_t targetIndex) noexcept;
// name: UTF-8, null for none; cut at kPSMaxHostNameBytes on a character
// boundary.
int32_t PSDuplicateTargetLayer(const char *name) noexcept;
int32_t PSDeleteLayer(int32_t layer) noexcept;
int32_t PSBackgroundToLayer() noexcept;
int32_t PSAddHideAllMask() noexcept;
int32_t PSSelectLayerMask() noexcept;

// --- History, colour and stored values ------------------------------------------------------

int32_t PSSelectLayerByID(int32_t layer) noexcept;
// Selects the layer only when it is hidden (without showing it).
int32_t PSSelectHiddenLayer(int32_t layer) noexcept;
int32_t PSConvertToAdobeRGB() noexcept;
// name: UTF-8, cut like a duplicate's name.
int32_t PSMakeSnapshot(const char *name) noexcept;
int32_t PSSelectLastHistoryState() noexcept;
// Deletes the history snapshot named by name (a NUL-terminated buffer of
// kPSSnapshotNameSize bytes): on success its first byte becomes NUL, on
// failure the name stays for the caller to see.
int32_t PSDeleteSnapshot(char *name) noexcept;
// The ASCII text under key (at most 1,023 bytes), one reference for the
// caller; *out stays null when the key is absent (result 0).
int32_t PSGetDescriptorString(PIActionDescriptor descriptor, PIType key, CFStringRef *out) noexcept;
// The bytes under "PrSt", one reference for the caller; null when absent.
int32_t PSGetScriptingParams(PIActionDescriptor descriptor, CFDataRef *out) noexcept;
// The target layer's name as the host holds it in UTF-16; null when any
// step fails or the name handle is empty.
CFStringRef PSGetTargetLayerUnicodeName() noexcept;

// --- Shared by the three ------------------------------------------------------------------------

// The type identifier of a string identifier.
int32_t PSTypeID(const char *stringID, PIType &outType);
// Plays event with descriptor silently and frees the result descriptor.
int32_t PSPlaySilently(PIType event, PIActionDescriptor descriptor);
// Puts text (UTF-8, cut at kPSMaxHostNameBytes) as a Z-string under key.
int32_t PSPutZText(PIActionDescriptor descriptor, PIType key, const char *text);
// The longest prefix of text of at most max bytes that ends on a whole
// UTF-8 character.
std::string PSCutUTF8(const char *text, size_t max);
