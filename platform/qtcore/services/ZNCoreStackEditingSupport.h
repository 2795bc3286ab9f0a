#pragma once

// What the editor keeps beside a layer's filter stack while it is edited:
// the class ids of the retouch and effects parts it reacts to, flattened
// pixels (masks and healing groups drawn into plain images in the
// background, so that a render need not replay every stroke), and the
// list of what a document would have flattened next.

#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtGui/QImage>

#include <vector>

namespace ZNCoreStackEditing {
// The healing brush's group: its strokes need heal maps.
inline constexpr const char *kGroupHealingBrush = "ZNCoreStackGroupHealingBrush";
// An adjustment bundle made by the adjustment-layer tools, whose pixels
// are built when it arrives.
inline constexpr const char *kBundleAdjustmentNew = "ZNCoreStackBundleAdjustmentNew";
// Effects bundles with their own set-up for editing.
inline constexpr const char *kBundleDepthLighting = "ZNCoreStackBundleDepthLighting";
inline constexpr const char *kBundleDoubleExposure = "ZNCoreStackBundleDoubleExposure";
} // namespace ZNCoreStackEditing

// Flattened pixels: the image and its coverage (alpha) image.
struct ZNCoreStackPixelPair
{
    QImage pixels;
    QImage coverage;
};

// What a document should flatten now: bundles whose masks changed since
// they were last flattened, and groups (healing groups) likewise.
struct ZNCoreStackFlattenInfo
{
    std::vector<ZNRef<ZNCoreStackBundle>> bundles;
    std::vector<ZNRef<ZNCoreStackGroup>> groups;
};
