#pragma once

// The stack model's fixed texts and limits, chosen once: result codes,
// the keys of bundle, group and stack snapshots, the archive keys and the
// caps that every snapshot or archive from outside must respect.

#include "platform/corefoundation/CFBase.h"

namespace ZNCoreStack {

// Result codes.
constexpr int kOK = 0;
constexpr int kErrWrongThread = 1003;   // a model call off the model's thread
constexpr int kErrMalformed = 1005;     // no property list, or a malformed snapshot
constexpr int kErrInvalidIndex = 1006;  // an index out of range, or a permanent node
constexpr int kErrCancelled = 1007;
constexpr int kErrNotFound = 1016;      // unknown class id or parameter key
constexpr int kErrNoObject = 1026;      // a null or wrong-class object

// The class of a bundle's mask group.
constexpr const char *kGroupMask = "ZNCoreStackGroupMask";

// Snapshot keys of a bundle.
constexpr const char *kInfoClassID = "ClassID";
constexpr const char *kInfoEnabled = "Enabled";
constexpr const char *kInfoVisible = "Visible";
constexpr const char *kInfoName = "Name";
constexpr const char *kInfoOptionalName = "OptionalName";
constexpr const char *kInfoStyleID = "StyleID";
constexpr const char *kInfoPlaceholder = "Placeholder";
constexpr const char *kInfoItems = "Items";   // item class id -> key -> value
constexpr const char *kInfoMask = "Mask";     // the mask group's snapshot
// Snapshot keys of a group.
constexpr const char *kInfoBundles = "Bundles";
// Snapshot keys of a stack.
constexpr const char *kInfoGroups = "Groups";
constexpr const char *kInfoTargetGroup = "TargetGroup";     // index, -1 none
constexpr const char *kInfoTargetBundle = "TargetBundle";   // index in that group

// Archive keys (XML property list).
constexpr const char *kArchiveFormat = "Format";
constexpr const char *kArchiveVersion = "Version";
constexpr const char *kArchiveStack = "Stack";
constexpr const char *kArchiveLayers = "Layers";
constexpr const char *kArchiveLayerName = "Name";
constexpr const char *kArchiveTargetLayer = "TargetLayer";
constexpr const char *kArchiveFormatStack = "HushdeskStack";
constexpr const char *kArchiveFormatDoc = "HushdeskStackDocument";
constexpr int kArchiveVersionCurrent = 1;

// Filter descriptions.
constexpr const char *kFilterName = "FilterName";
constexpr const char *kFilterParams = "FilterParams";
constexpr const char *kFilterParameterName = "FilterParameterName";
constexpr const char *kFilterParameterType = "FilterParameterType";
constexpr const char *kFilterParameterMinimum = "FilterParameterMinimum";
constexpr const char *kFilterParameterMaximum = "FilterParameterMaximum";
constexpr const char *kFilterParameterDefault = "FilterParameterDefault";

// Caps on what arrives from outside (sidecars, documents).
constexpr long kMaxArchiveBytes = 16L * 1024 * 1024;
constexpr int kMaxPlistDepth = 24;          // any nesting inside an archive
constexpr int kMaxLayers = 256;
constexpr int kMaxGroups = 64;
constexpr int kMaxBundlesPerGroup = 1024;
constexpr int kMaxItemsPerBundle = 64;
constexpr int kMaxMaskDepth = 1;            // a mask's bundles carry no masks
constexpr int kMaxStringLength = 4096;
constexpr int kMaxVectorLength = 4096;
constexpr int kMaxContainerCount = 65536;   // entries of any one array or dictionary

// A process-lifetime string for one of the keys above.
inline CFStringRef key(const char *text)
{
    return __CFStringMakeConstantString(text);
}

} // namespace ZNCoreStack
