#pragma once

// A group of the stack: an ordered list of bundles (develop, effects,
// retouch, a bundle's mask...).

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreStackNode.h"

class ZNCoreStackBundle;

class ZNCoreStackGroup : public ZNCoreStackNode
{
public:
    explicit ZNCoreStackGroup(const QString &classID);

    int numBundles() const { return childCount(); }
    ZNCoreStackBundle *bundleAtIndex(int index) const;
    ZNCoreStackBundle *bundleWithClassID(const QString &classID) const;
    // index -1 appends. 0, 1026 null or already placed, 1006 bad index.
    // These change the tree only; the stack controller's operations of the
    // same names also tell the listeners.
    int insertBundle(ZNCoreStackBundle *bundle, int index);
    // 1016 when the bundle is not in this group.
    int removeBundle(ZNCoreStackBundle *bundle);
    int moveBundle(int from, int to) { return moveChild(from, to); }

    // {"ClassID", "Enabled", "Visible", "Bundles": [bundle info + "Mask"]};
    // temporary bundles are left out. A new dictionary.
    int createInfo(CFDictionaryRef &outInfo) const;
    // A deep copy (bundles copied through their classes).
    int createCopy(ZNCoreStackGroup **outGroup) const;
};

// The group that holds the bundle, or null.
ZNCoreStackGroup *ZNCoreStackGroupFromBundle(const ZNCoreStackBundle *bundle);
