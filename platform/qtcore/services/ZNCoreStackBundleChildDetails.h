#pragma once

// The develop group's details bundle (PCModel::kBundleDetails): the item
// "ZNCoreFilterDetails" with the noise-reduction method ("DetailsMethod":
// 0 AI, 1 classic), hot-pixel removal ("RemoveHotPixels") and the classic
// sharpening and noise amounts. The details pane drives the AI noise
// reduction through it.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"

class ZNCoreStackItem;

class ZNCoreStackBundleChildDetails : public ZNCoreStackBundle
{
public:
    static constexpr const char *kDetailsMethod = "DetailsMethod";
    static constexpr const char *kRemoveHotPixels = "RemoveHotPixels";

    ZNCoreStackBundleChildDetails();

    ZNCoreStackItem *detailsItem() const;
    bool removeHotPixels() const;

    // Whether a details snapshot (createInfo) asks for hot-pixel removal.
    static bool hotPixelsChanged(CFDictionaryRef info);
    // Whether hot-pixel removal differs between two details snapshots (a
    // missing snapshot or entry counts as off).
    static bool hotPixelsChanged(CFDictionaryRef before, CFDictionaryRef after);
};
