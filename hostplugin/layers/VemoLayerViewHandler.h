#pragma once

// The look of the rest of the host document around the target layer: one
// host layer that stands for the visible layers above the target and one
// for those below. The handler lists the host's layers, sorts the visible
// ones into the two groups and, where a group holds more than one layer or
// must not be used directly, duplicates the group's layers, merges the
// duplicates into one layer and moves it next to the target. Destroying
// the handler deletes what it made and selects the target again, so the
// host document ends with the layers it had.
//
// Host thread only, inside an entry call. Results follow the host status
// convention of PSSuites.h; failures are logged in the domain "ZNImaging".

#include <cstdint>
#include <string>
#include <vector>

struct LayerViewEntry {
    int32_t layerID = -1;
    std::string name;
    // For a layer inside a group also false when the group is hidden.
    bool visible = false;
    bool section = false;
    bool target = false;
    bool background = false;
    // kLayerViewOrdinary ... kLayerViewGroupEnd.
    int32_t kind = 0;
};

enum : int32_t {
    kLayerViewOrdinary = 0,
    kLayerViewGroupStart = 1,
    kLayerViewInGroup = 2,
    kLayerViewGroupEnd = 3,
};

// The marker names the handler knows.
inline constexpr const char *kLayerViewGroupEndName = "</Layer group>";
inline constexpr const char *kLayerViewAboveMarker = "--zn-layer_above--";
inline constexpr const char *kLayerViewBelowMarker = "--zn-layer_below--";

struct LayerViewGroup {
    // The layer that stands for the group; empty and -1 when there is none.
    std::string name;
    int32_t layerID = -1;
    bool needsMerge = false;
    // The group's layer was made here and is deleted by the destructor.
    bool merged = false;
    // The group's visible layers, top to bottom.
    std::vector<LayerViewEntry> layers;
    // What this handler made in the host for the group.
    std::vector<LayerViewEntry> created;
    // Host layer index the made layer is moved to.
    int32_t insertIndex = 0;
};

class VemoLayerViewHandler
{
public:
    // Reads the target layer's name (a failure leaves it empty).
    VemoLayerViewHandler();
    ~VemoLayerViewHandler();
    VemoLayerViewHandler(const VemoLayerViewHandler &) = delete;
    VemoLayerViewHandler &operator=(const VemoLayerViewHandler &) = delete;

    // mergeTargetBelow: the below group takes the target as well and is
    // always merged.
    int32_t Init(bool mergeTargetBelow);

    LayerViewGroup above;
    LayerViewGroup below;
    // Every host layer, top to bottom, the background last.
    std::vector<LayerViewEntry> allLayers;
    int32_t targetIndex = 0;
    int32_t targetLayerID = -1;
    std::string targetName;
    bool hasBackground = false;
    bool mergeTargetBelow = false;

    int32_t CollectLayers();
    int32_t ClassifyLayers();
    int32_t MergeGroup(LayerViewGroup &group, const std::vector<LayerViewEntry> &before);
    int32_t CollectNewLayers(const std::vector<LayerViewEntry> &before, std::vector<LayerViewEntry> &out);
    int32_t DeleteCreatedLayers(LayerViewGroup &group);

private:
    // Reads identifier, visibility, section flag and name of host index i.
    int32_t readEntry(int32_t index, LayerViewEntry &entry);
};
