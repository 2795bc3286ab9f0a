#include "hostplugin/layers/VemoLayerViewHandler.h"

#include "hostplugin/filter/PSProcessState.h"
#include "hostplugin/scripting/PSScripting.h"
#include "platform/core/ZNLog.h"

#include <algorithm>

namespace {

// Logs a failing host status under the handler's name and line.
int32_t logged(int32_t status, int line)
{
    if (status != 0)
        ZNLogError("ZNImaging", status, "VemoLayerViewHandler", line);
    return status;
}
#define LV_CHECK(expression)                                                                                           \
    do {                                                                                                               \
        if (const int32_t lvStatus = (expression))                                                                     \
            return logged(lvStatus, __LINE__);                                                                         \
    } while (0)

// Selects the layers: the first alone, the others added.
int32_t selectLayers(const std::vector<LayerViewEntry> &layers)
{
    for (size_t i = 0; i < layers.size(); ++i) {
        const int32_t status =
            i == 0 ? PSSelectLayerNoShow(layers[i].layerID) : PSAddLayerToSelection(layers[i].layerID);
        if (status)
            return status;
    }
    return 0;
}

bool merges()
{
    const uint32_t host = PSGetHostSignature();
    return host == PIFourCC("8BIM") || host == PIFourCC("znUn");
}

} // namespace

VemoLayerViewHandler::VemoLayerViewHandler()
{
    // A name that cannot be read stays empty; the caller sees that.
    PSGetLayerName(targetName, -1);
}

VemoLayerViewHandler::~VemoLayerViewHandler()
{
    if (above.merged)
        DeleteCreatedLayers(above);
    if (below.merged)
        DeleteCreatedLayers(below);
    if (targetLayerID != -1)
        PSSelectLayerNoShow(targetLayerID);
}

int32_t VemoLayerViewHandler::readEntry(int32_t index, LayerViewEntry &entry)
{
    LV_CHECK(PSGetLayerIDByIndex(index, entry.layerID));
    LV_CHECK(PSIsLayerVisible(entry.visible, entry.layerID));
    LV_CHECK(PSIsLayerSectionBoundary(entry.section, entry.layerID));
    LV_CHECK(PSGetLayerName(entry.name, entry.layerID));
    if (entry.section)
        entry.kind = entry.name == kLayerViewGroupEndName ? kLayerViewGroupEnd : kLayerViewGroupStart;
    else
        entry.kind = kLayerViewOrdinary;
    return 0;
}

int32_t VemoLayerViewHandler::Init(bool mergeBelow)
{
    mergeTargetBelow = mergeBelow;
    LV_CHECK(CollectLayers());
    std::vector<LayerViewEntry> before = allLayers;
    LV_CHECK(ClassifyLayers());
    if (merges()) {
        LV_CHECK(MergeGroup(above, before));
        before.insert(before.end(), above.created.begin(), above.created.end());
        LV_CHECK(MergeGroup(below, before));
    }
    return PSSelectLayerNoShow(targetLayerID);
}

int32_t VemoLayerViewHandler::CollectLayers()
{
    int32_t count = 0;
    int32_t target = 0;
    LV_CHECK(PSGetLayerCount(count));
    LV_CHECK(PSGetTargetLayerID(target));

    // Index 0 answers only when the document has a background.
    LayerViewEntry background;
    if (PSGetLayerIDByIndex(0, background.layerID) == 0 && count >= 1) {
        background.background = true;
        LV_CHECK(PSIsLayerVisible(background.visible, background.layerID));
        PSGetLayerName(background.name, background.layerID);
        if (background.layerID == target) {
            background.target = true;
            targetLayerID = background.layerID;
            targetIndex = 0;
        }
        allLayers.insert(allLayers.begin(), background);
        hasBackground = true;
    }
    for (int32_t i = 1; i <= count; ++i) {
        LayerViewEntry entry;
        LV_CHECK(readEntry(i, entry));
        if (entry.layerID == target) {
            entry.target = true;
            targetLayerID = entry.layerID;
            targetIndex = i;
        }
        allLayers.insert(allLayers.begin(), entry);
    }
    return 0;
}

int32_t VemoLayerViewHandler::ClassifyLayers()
{
    bool aboveTarget = true;
    bool inGroup = false;
    bool groupVisible = false;
    bool groupSeenAbove = false;
    bool groupSeenBelow = false;
    int32_t targetPosition = -1;
    int32_t lastVisibleAbove = -1;
    int32_t lastVisibleBelow = -1;
    const LayerViewEntry *targetEntry = nullptr;

    for (int32_t position = 0; position < int32_t(allLayers.size()); ++position) {
        LayerViewEntry &entry = allLayers[size_t(position)];
        if (entry.kind == kLayerViewGroupStart) {
            // Groups are not tracked as nested: an inner start replaces the
            // visibility, the first end leaves "the" group.
            groupVisible = entry.visible;
            inGroup = true;
            (aboveTarget ? groupSeenAbove : groupSeenBelow) = true;
            continue;
        }
        if (entry.kind == kLayerViewGroupEnd) {
            inGroup = false;
            continue;
        }
        if (inGroup) {
            entry.kind = kLayerViewInGroup;
            entry.visible = entry.visible && groupVisible;
        }
        if (entry.target) {
            aboveTarget = false;
            targetPosition = position;
            targetEntry = &entry;
            if (entry.kind == kLayerViewInGroup)
                groupSeenBelow = true;
        } else if (entry.visible) {
            LayerViewGroup &group = aboveTarget ? above : below;
            (aboveTarget ? lastVisibleAbove : lastVisibleBelow) = position;
            group.layers.push_back(entry);
            if (entry.name == (aboveTarget ? kLayerViewAboveMarker : kLayerViewBelowMarker)) {
                group.name = entry.name;
                group.layerID = entry.layerID;
            }
            if (entry.background)
                group.needsMerge = true;
        }
    }

    if (lastVisibleAbove != -1 && targetPosition - lastVisibleAbove > 1 && groupSeenAbove)
        above.needsMerge = true;
    if (mergeTargetBelow) {
        if (targetEntry)
            below.layers.push_back(*targetEntry);
        below.needsMerge = true;
    } else if (lastVisibleBelow != -1 && lastVisibleBelow - targetPosition > 1 && groupSeenBelow) {
        below.needsMerge = true;
    }
    above.insertIndex = targetIndex + 1;
    below.insertIndex = hasBackground ? targetIndex : targetIndex - 1;
    return 0;
}

int32_t VemoLayerViewHandler::MergeGroup(LayerViewGroup &group, const std::vector<LayerViewEntry> &before)
{
    if (group.layers.empty())
        return 0;
    if (group.layers.size() == 1 && !group.needsMerge) {
        group.name = group.layers.front().name;
        group.layerID = group.layers.front().layerID;
        return 0;
    }
    LV_CHECK(selectLayers(group.layers));
    LV_CHECK(PSDuplicateTargetLayer(nullptr));

    // From here on the host holds layers that only this handler knows of:
    // a failure takes out whatever is new since "before" (the duplicates,
    // or the layer they were merged into) so the user's document is left
    // as it was.
    const auto undo = [&](int32_t status, int line) {
        logged(status, line);
        std::vector<LayerViewEntry> made;
        CollectNewLayers(before, made);
        for (const LayerViewEntry &entry : made)
            PSDeleteLayer(entry.layerID);
        return status;
    };
    std::vector<LayerViewEntry> duplicates;
    if (const int32_t status = CollectNewLayers(before, duplicates))
        return undo(status, __LINE__);
    if (const int32_t status = selectLayers(duplicates))
        return undo(status, __LINE__);
    if (duplicates.size() >= 2) {
        if (const int32_t status = PSGuard([] { return PSPlaySilently(PIFourCC("Mrg2"), nullptr); }))
            return undo(status, __LINE__);
    }
    LayerViewEntry made;
    int32_t status = PSGetTargetLayerID(made.layerID);
    if (status == 0)
        status = PSIsLayerVisible(made.visible, made.layerID);
    if (status == 0)
        status = PSIsLayerSectionBoundary(made.section, made.layerID);
    if (status == 0)
        status = PSGetLayerName(made.name, made.layerID);
    if (status) {
        logged(status, __LINE__);
        return undo(status, __LINE__);
    }
    if (const int32_t moved = PSMoveLayer(made.layerID, group.insertIndex))
        return undo(moved, __LINE__);
    group.created.push_back(made);
    group.name = made.name;
    group.layerID = made.layerID;
    group.merged = true;
    return 0;
}

int32_t VemoLayerViewHandler::CollectNewLayers(const std::vector<LayerViewEntry> &before,
                                               std::vector<LayerViewEntry> &out)
{
    int32_t count = 0;
    LV_CHECK(PSGetLayerCount(count));
    for (int32_t i = 1; i <= count; ++i) {
        LayerViewEntry entry;
        LV_CHECK(readEntry(i, entry));
        const bool known = std::any_of(before.begin(), before.end(),
                                       [&](const LayerViewEntry &b) { return b.layerID == entry.layerID; });
        if (!known)
            out.insert(out.begin(), entry);
    }
    return 0;
}

int32_t VemoLayerViewHandler::DeleteCreatedLayers(LayerViewGroup &group)
{
    int32_t status = 0;
    for (const LayerViewEntry &entry : group.created)
        status |= PSDeleteLayer(entry.layerID);
    group.created.clear();
    return status;
}
