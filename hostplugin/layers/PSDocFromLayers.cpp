// The in-memory document filled with the host layers the main program
// works on: the target layer (or the merged image) and the layers that
// stand for the visible layers above and below it, and the recorded form
// of the same that a smart filter replays.
//
// The document keeps the host's order, bottom first: the layer below the
// target at the bottom, the target, the layer above (and a recorded top
// layer) on top.

#include "bridge/CRunInfo.h"
#include "hostplugin/controller/CPSCtrlr.h"
#include "hostplugin/filter/PSOwned.h"
#include "hostplugin/layers/VemoLayerViewHandler.h"
#include "hostplugin/scripting/PSCheck.h"
#include "hostplugin/scripting/PSScripting.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNLayer.h"

namespace {

// Keys of the recorded layer parameters.
constexpr PIType kKeyAboveName = PIFourCC("FraL");
constexpr PIType kKeyAboveID = PIFourCC("FaiL");
constexpr PIType kKeyTargetName = PIFourCC("FrcL");
constexpr PIType kKeyTargetID = PIFourCC("FriL");
constexpr PIType kKeyBelowName = PIFourCC("FrbL");
constexpr PIType kKeyBelowID = PIFourCC("FbiL");
constexpr PIType kKeyTopName = PIFourCC("FrtL");
constexpr PIType kKeyTopID = PIFourCC("FtiL");
constexpr PIType kKeyTargetEmpty = PIFourCC("FwnL");
constexpr PIType kKeyReplay = PIFourCC("FrnD");

// Fill modes of CFilterAPI::AddLayer.
constexpr int32_t kFillNamed = 0;
constexpr int32_t kFillTarget = 1;
constexpr int32_t kFillMerged = 2;
// Document positions: the bottom, and the top (appended).
constexpr int32_t kBottom = 0;
constexpr int32_t kTop = -1;

CFStringRef cfText(const std::string &utf8)
{
    return CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
}

bool hasKey(PIActionDescriptor descriptor, PIType key)
{
    uint8_t has = 0;
    const int32_t status = PSGuard([&] { return PSStatus(PSDescriptorSuite()->HasKey(descriptor, key, &has)); });
    return status == 0 && has;
}

int32_t readInteger(PIActionDescriptor descriptor, PIType key, int32_t &out)
{
    return PSGuard([&] { return PSStatus(PSDescriptorSuite()->GetInteger(descriptor, key, &out)); });
}

} // namespace

int32_t CPSCtrlr::BuildDocFromHost(bool composite, bool neighbours)
{
    VemoLayerViewHandler view;
    int32_t status = 0;
    if (composite) {
        status = mFilterAPI->AddLayer(mDoc, kZNLayerTypeTarget, CFSTR("Composite"), -1, 1, kFillMerged, kTop);
        if (status)
            return status;
    } else {
        PSOwnedString name(cfText(view.targetName));
        int32_t target = 0;
        if ((status = PSGetTargetLayerID(target)) != 0)
            return status;
        if ((status = PSSelectHiddenLayer(target)) != 0)
            return status;
        status = mFilterAPI->AddLayer(mDoc, kZNLayerTypeTarget, name.get(), target, 1, kFillTarget, kTop);
        if (status)
            return status;
    }
    if (neighbours) {
        if ((status = view.Init(ZNDocGetSelectionDoc(mDoc))) != 0)
            return status;
        if (!view.above.name.empty()) {
            PSOwnedString name(cfText(view.above.name));
            status = mFilterAPI->AddLayer(mDoc, kZNLayerTypeAbove, name.get(), view.above.layerID, 0, kFillTarget, kTop);
            if (status)
                return status;
        }
        if (!view.below.name.empty()) {
            PSOwnedString name(cfText(view.below.name));
            status =
                mFilterAPI->AddLayer(mDoc, kZNLayerTypeBelow, name.get(), view.below.layerID, 0, kFillTarget, kBottom);
        }
    }
    return status;
}

int32_t CPSCtrlr::BuildDocFromFilterRecord()
{
    PIActionDescriptor descriptor =
        mFilterRecord && mFilterRecord->descriptorParameters ? mFilterRecord->descriptorParameters->descriptor : nullptr;
    if (!descriptor) {
        PSOwnedString name(PSGetTargetLayerUnicodeName());
        return mFilterAPI->AddLayer(mDoc, kZNLayerTypeTarget, name.get(), int32_t(kPSNoHostLayer), 1, kFillTarget,
                                    kTop);
    }
    CFStringRef read[4] = {};
    const PIType keys[4] = {kKeyAboveName, kKeyTopName, kKeyBelowName, kKeyTargetName};
    int32_t status = 0;
    for (int i = 0; i < 4 && status == 0; ++i)
        status = PSGetDescriptorString(descriptor, keys[i], &read[i]);
    PSOwnedString above(read[0]), top(read[1]), below(read[2]), targetName(read[3]);
    if (status)
        return status;

    if (above.get()) {
        int32_t id = 0;
        if ((status = readInteger(descriptor, kKeyAboveID, id)) != 0)
            return status;
        if ((status = mFilterAPI->AddLayer(mDoc, kZNLayerTypeAbove, above.get(), id, 0, kFillNamed, kTop)) != 0)
            return status;
    }
    int32_t targetID = int32_t(kPSNoHostLayer);
    if (hasKey(descriptor, kKeyTargetID)) {
        if ((status = readInteger(descriptor, kKeyTargetID, targetID)) != 0)
            return status;
        status = mFilterAPI->AddLayer(mDoc, kZNLayerTypeTarget, targetName.get(), targetID, 1, kFillNamed, kBottom);
    } else {
        PSOwnedString name(PSGetTargetLayerUnicodeName());
        status = mFilterAPI->AddLayer(mDoc, kZNLayerTypeTarget, name.get(), int32_t(kPSNoHostLayer), 1, kFillTarget,
                                      kBottom);
    }
    if (status)
        return status;
    if (hasKey(descriptor, kKeyTargetEmpty)) {
        uint8_t empty = 0;
        status = PSGuard([&] { return PSStatus(PSDescriptorSuite()->GetBoolean(descriptor, kKeyTargetEmpty, &empty)); });
        if (status)
            return status;
        if (empty) {
            if (ZNLayerRef layer = ZNDocGetLayerWithPSID(mDoc, uint32_t(targetID)))
                ZNLayerSetCreateEmpty(layer, 1);
        }
    }
    if (top.get()) {
        if ((status = readInteger(descriptor, kKeyTopID, mTopLayerID)) != 0)
            return status;
        if ((status = mFilterAPI->AddLayer(mDoc, kZNLayerTypeAbove, top.get(), mTopLayerID, 0, kFillNamed, kTop)) != 0)
            return status;
    }
    if (below.get()) {
        int32_t id = 0;
        if ((status = readInteger(descriptor, kKeyBelowID, id)) != 0)
            return status;
        if ((status = mFilterAPI->AddLayer(mDoc, kZNLayerTypeBelow, below.get(), id, 0, kFillNamed, kBottom)) != 0)
            return status;
    }
    if (hasKey(descriptor, kKeyReplay))
        status = readInteger(descriptor, kKeyReplay, mReplayValue);
    return status;
}

int32_t PSPlaySmartFilterWithLayers(PIDescriptorParameters *actionParameters, CRunInfo *runInfo)
{
    if (!actionParameters || !runInfo)
        return -50;
    VemoLayerViewHandler view;
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        // A failure before the play leaves the parameters as they were.
        PSDescriptorHolder made;
        PIActionDescriptor played = actionParameters->descriptor;
        if (!played) {
            PS_CHECK(descriptors->Make(made.out()));
            played = made.get();
        }
        PS_CHECK(view.Init(false));
        PIType event = 0;
        const std::string smartFilter =
            PSCutUTF8(ZNCFStringToQString(runInfo->smartFilterID()).toLatin1().constData(), kPSMaxHostNameBytes);
        PS_CHECK(PSTypeID(smartFilter.c_str(), event));
        if (!view.above.name.empty()) {
            PS_CHECK(descriptors->PutString(played, kKeyAboveName, view.above.name.c_str()));
            PS_CHECK(descriptors->PutInteger(played, kKeyAboveID, view.above.layerID));
        }
        descriptors->PutString(played, kKeyTargetName, view.targetName.c_str());
        PS_CHECK(descriptors->PutInteger(played, kKeyTargetID, view.targetLayerID));
        if (!view.below.name.empty()) {
            PS_CHECK(descriptors->PutString(played, kKeyBelowName, view.below.name.c_str()));
            PS_CHECK(descriptors->PutInteger(played, kKeyBelowID, view.below.layerID));
        }
        PIActionDescriptor result = nullptr;
        const int32_t status =
            PSStatus(PSControlSuite()->Play(&result, event, played, int32_t(actionParameters->playInfo)));
        // The host's answer replaces what was played, which is freed.
        if (!made.get())
            descriptors->Free(played);
        actionParameters->descriptor = result;
        return status;
    });
}
