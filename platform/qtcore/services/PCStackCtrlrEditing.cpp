// The editing support of the edit module's stack controller: heal-map
// state, healed images primed on copies, flattened pixels kept beside the
// stack, and the editing set-ups that run after changes. The state lives
// beside the stack (made on first use) and is not part of copies or
// archives: it is derived from the stack and made again when needed.

#include "platform/qtcore/services/PCStackCtrlr.h"

#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtCore/QDateTime>

#include <algorithm>

using namespace ZNCoreStack;

struct PCStackCtrlr::EditingState
{
    struct Flattened
    {
        ZNRef<ZNCoreStackNode> node;   // kept until the clean-up finds it gone
        quint64 changeCount = 0;       // of the node when it was flattened
        ZNCoreStackPixelPair pixels;
    };

    bool createMapsDynamically = false;
    bool liveEditHeal = false;
    int healMapUpdates = 0;
    QList<double> primedScales;
    qint64 effectsModified = 0;
    std::vector<Flattened> flattened;
    ZNCoreStackPixelPair overlay;

    Flattened *find(const ZNCoreStackNode *node)
    {
        auto it = std::find_if(flattened.begin(), flattened.end(),
                               [node](const Flattened &entry) { return entry.node.get() == node; });
        return it == flattened.end() ? nullptr : &*it;
    }
};

PCStackCtrlr::EditingState &PCStackCtrlr::editingState() const
{
    if (!mEditingState)
        mEditingState = std::make_shared<EditingState>();
    return *mEditingState;
}

void PCStackCtrlr::setCreateMapAndEdgeMapDynamically(bool on)
{
    editingState().createMapsDynamically = on;
}

bool PCStackCtrlr::createMapAndEdgeMapDynamically() const
{
    return mEditingState && mEditingState->createMapsDynamically;
}

void PCStackCtrlr::setLiveEditHeal(bool on)
{
    editingState().liveEditHeal = on;
}

bool PCStackCtrlr::liveEditHeal() const
{
    return mEditingState && mEditingState->liveEditHeal;
}

int PCStackCtrlr::updateMaps(ZNCoreStackMips *rawPackage)
{
    if (!rawPackage)
        return kErrNoObject;
    ++editingState().healMapUpdates;
    return 0;
}

int PCStackCtrlr::healMapUpdates() const
{
    return mEditingState ? mEditingState->healMapUpdates : 0;
}

int PCStackCtrlr::primeHealedImages(const QList<double> &scales)
{
    EditingState &state = editingState();
    for (double scale : scales) {
        if (scale > 0 && !state.primedScales.contains(scale))
            state.primedScales.append(scale);
    }
    return 0;
}

QList<double> PCStackCtrlr::primedHealScales() const
{
    return mEditingState ? mEditingState->primedScales : QList<double>();
}

int PCStackCtrlr::mergeHealingGroupMesh(PCStackCtrlr *source)
{
    if (!source)
        return kErrNoObject;
    if (source == this)
        return 0;
    EditingState &state = editingState();
    for (double scale : source->primedHealScales()) {
        if (!state.primedScales.contains(scale))
            state.primedScales.append(scale);
    }
    return 0;
}

int PCStackCtrlr::configurePixelMasksForEditing(ZNCoreStackConfig *config)
{
    // Masks are drawn from their strokes at render time: nothing to add.
    return config ? config->apply() : kErrNoObject;
}

int PCStackCtrlr::configureDepthLightingForEditing(ZNCoreStackConfig *config, ZNCoreStackNode *node)
{
    if (!config)
        return kErrNoObject;
    if (node && !containsNode(node))
        return kErrNoObject;
    return config->apply();
}

int PCStackCtrlr::configureDoubleExposureForEditing(ZNCoreStackConfig *config, ZNCoreStackNode *node)
{
    if (!config)
        return kErrNoObject;
    if (node && !containsNode(node))
        return kErrNoObject;
    return config->apply();
}

void PCStackCtrlr::setEffectsLastModified()
{
    editingState().effectsModified = QDateTime::currentMSecsSinceEpoch();
}

qint64 PCStackCtrlr::effectsLastModified() const
{
    return mEditingState ? mEditingState->effectsModified : 0;
}

int PCStackCtrlr::setFlattenMaskPixels(ZNCoreStackBundle *bundle, ZNCoreStackNode *maskNode,
                                       const ZNCoreStackPixelPair &pixels)
{
    if (!bundle || !containsNode(bundle))
        return kErrNoObject;
    // The mask is the bundle's own; one that went meanwhile is not taken.
    if (maskNode && maskNode != bundle->maskGroup())
        return kErrNoObject;
    EditingState &state = editingState();
    EditingState::Flattened *entry = state.find(bundle);
    if (!entry) {
        state.flattened.push_back({ZNRef<ZNCoreStackNode>::retain(bundle), 0, {}});
        entry = &state.flattened.back();
    }
    entry->changeCount = bundle->changeCount();
    entry->pixels = pixels;
    return 0;
}

int PCStackCtrlr::updateCachePixels(ZNCoreStackGroup *group, const ZNCoreStackPixelPair &pixels)
{
    if (!group || !containsNode(group))
        return kErrNoObject;
    EditingState &state = editingState();
    EditingState::Flattened *entry = state.find(group);
    if (!entry) {
        state.flattened.push_back({ZNRef<ZNCoreStackNode>::retain(group), 0, {}});
        entry = &state.flattened.back();
    }
    entry->changeCount = group->changeCount();
    entry->pixels = pixels;
    return 0;
}

bool PCStackCtrlr::maskNeedsFlatten(const ZNCoreStackBundle *bundle) const
{
    if (!bundle || !bundle->maskGroup())
        return false;
    EditingState::Flattened *entry = mEditingState ? mEditingState->find(bundle) : nullptr;
    return !entry || entry->changeCount != bundle->changeCount();
}

bool PCStackCtrlr::groupNeedsFlatten(const ZNCoreStackGroup *group) const
{
    if (!group)
        return false;
    EditingState::Flattened *entry = mEditingState ? mEditingState->find(group) : nullptr;
    return !entry || entry->changeCount != group->changeCount();
}

bool PCStackCtrlr::hasFlattenedPixels(const ZNCoreStackNode *node) const
{
    return mEditingState && mEditingState->find(node);
}

int PCStackCtrlr::removeUnusedCPUPixels()
{
    if (!mEditingState)
        return 0;
    auto &entries = mEditingState->flattened;
    const auto before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [this](const EditingState::Flattened &entry) { return !containsNode(entry.node.get()); }),
                  entries.end());
    return int(before - entries.size());
}

void PCStackCtrlr::setSegmentAnythingOverlayMaskStatePixels(const ZNCoreStackPixelPair &pixels)
{
    editingState().overlay = pixels;
}

ZNCoreStackPixelPair PCStackCtrlr::segmentAnythingOverlay() const
{
    return mEditingState ? mEditingState->overlay : ZNCoreStackPixelPair();
}
