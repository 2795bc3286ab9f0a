#pragma once

// A node of a document's filter stack: the stack's groups hold bundles (one
// filter each), bundles hold stack items (the filter's parameters). Nodes
// are reference counted; a parent holds one reference on each child. The
// model belongs to the GUI thread: work on other threads takes a copy.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class ZNCoreStackCtrlr;

class ZNCoreStackNode : public CBaseCore
{
public:
    enum Kind { kKindItem = 1, kKindBundle = 2, kKindGroup = 3 };

    ZNCoreStackNode(Kind kind, const QString &classID);
    ~ZNCoreStackNode() override;

    Kind kind() const { return mKind; }
    const QString &classID() const { return mClassID; }
    ZNCoreStackNode *parent() const { return mParent; }

    // A permanent node cannot be deleted; a temporary one is left out of
    // snapshots and archives.
    bool permanent() const { return mPermanent; }
    void setPermanent(bool permanent) { mPermanent = permanent; }
    bool temporary() const { return mTemporary; }
    void setTemporary(bool temporary) { mTemporary = temporary; }
    bool enabled() const { return mEnabled; }
    // True when the value changed.
    virtual bool setEnabled(bool enabled);
    bool visible() const { return mVisible; }
    bool setVisible(bool visible);

    int childCount() const { return int(mChildren.size()); }
    ZNCoreStackNode *childAt(int index) const;
    // -1 when node is no child of this one.
    int indexOfNode(const ZNCoreStackNode *node) const;
    // The first node with this class id among the descendants, nearest
    // level first; null when none.
    ZNCoreStackNode *nodeWithClassID(const QString &classID) const;
    // Class ids from the top group down to this node (the root is left out).
    QStringList path() const;
    // The controller of the stack that holds this node, or null.
    ZNCoreStackCtrlr *stackCtrlr() const;

    // Raised by every change of the node or what it holds; a bundle's
    // count also moves with its items' and mask's changes.
    quint64 changeCount() const { return mChangeCount; }
    void noteChanged();

protected:
    // index -1 appends. 1006 for a bad index, 1026 for null or a node that
    // already has a parent.
    int insertChild(ZNCoreStackNode *child, int index);
    ZNRef<ZNCoreStackNode> takeChildAt(int index);
    int moveChild(int from, int to);
    void setParent(ZNCoreStackNode *parent) { mParent = parent; }

    std::vector<ZNRef<ZNCoreStackNode>> mChildren;

private:
    friend class ZNCoreStackCtrlr;
    friend class ZNCoreStackBundle;
    Kind mKind;
    QString mClassID;
    ZNCoreStackNode *mParent = nullptr;
    ZNCoreStackCtrlr *mCtrlr = nullptr;   // set on a stack's root only
    bool mPermanent = false;
    bool mTemporary = false;
    bool mEnabled = true;
    bool mVisible = true;
    quint64 mChangeCount = 0;
};
