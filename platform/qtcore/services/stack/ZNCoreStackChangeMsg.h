#pragma once

// What one mutation of a stack changed, told to the stack's listeners on
// the GUI thread: ordered changes (node, its group's class id, its index),
// the context it came from, the target it asks for, and whether pixels
// must be rebuilt.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreStackNode.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

#include <vector>

struct ZNCoreStackChange {
    enum Kind { kRemoved = 1, kInserted = 2, kChanged = 3, kMoved = 4 };
    int kind = kChanged;
    ZNRef<ZNCoreStackNode> node;
    QString groupID;
    int index = -1;      // the node's index in its group (after the change; before for a removal)
    int fromIndex = -1;  // a move's former index
    // A change's new values (the bundle's snapshot), null otherwise.
    ZNCFRef<CFDictionaryRef> values;
};

class ZNCoreStackChangeMsg
{
public:
    enum TargetKind { kTargetNone = 0, kTargetBundle = 1, kTargetMask = 2 };

    ZNCoreStackChangeMsg() = default;
    explicit ZNCoreStackChangeMsg(const QString &context) : mContext(context) {}

    const QString &context() const { return mContext; }
    void setContext(const QString &context) { mContext = context; }
    int requestedTargetKind() const { return mTargetKind; }
    ZNCoreStackNode *requestedTarget() const { return mTarget.get(); }
    void setRequestedTarget(int kind, ZNCoreStackNode *node)
    {
        mTargetKind = kind;
        mTarget = ZNRef<ZNCoreStackNode>::retain(node);
    }
    bool needsToBuildPixels() const { return mNeedsPixels; }
    void setNeedsToBuildPixels(bool needs) { mNeedsPixels = needs; }

    const std::vector<ZNCoreStackChange> &changes() const { return mChanges; }
    // values is retained when given.
    void addChange(int kind, ZNCoreStackNode *node, const QString &groupID, int index, CFDictionaryRef values = nullptr,
                   int fromIndex = -1)
    {
        ZNCoreStackChange change;
        change.kind = kind;
        change.node = ZNRef<ZNCoreStackNode>::retain(node);
        change.groupID = groupID;
        change.index = index;
        change.fromIndex = fromIndex;
        change.values = ZNCFRef<CFDictionaryRef>::retain(values);
        mChanges.push_back(std::move(change));
    }

private:
    QString mContext;
    int mTargetKind = kTargetNone;
    ZNRef<ZNCoreStackNode> mTarget;
    std::vector<ZNCoreStackChange> mChanges;
    bool mNeedsPixels = true;
};
