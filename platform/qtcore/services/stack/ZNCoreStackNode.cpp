#include "platform/qtcore/services/stack/ZNCoreStackNode.h"

#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <deque>

ZNCoreStackNode::ZNCoreStackNode(Kind kind, const QString &classID) : mKind(kind), mClassID(classID) {}

ZNCoreStackNode::~ZNCoreStackNode()
{
    for (auto &child : mChildren)
        child->mParent = nullptr;
}

bool ZNCoreStackNode::setEnabled(bool enabled)
{
    if (mEnabled == enabled)
        return false;
    mEnabled = enabled;
    noteChanged();
    return true;
}

bool ZNCoreStackNode::setVisible(bool visible)
{
    if (mVisible == visible)
        return false;
    mVisible = visible;
    noteChanged();
    return true;
}

ZNCoreStackNode *ZNCoreStackNode::childAt(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return mChildren[size_t(index)].get();
}

int ZNCoreStackNode::indexOfNode(const ZNCoreStackNode *node) const
{
    for (size_t i = 0; i < mChildren.size(); ++i) {
        if (mChildren[i].get() == node)
            return int(i);
    }
    return -1;
}

ZNCoreStackNode *ZNCoreStackNode::nodeWithClassID(const QString &classID) const
{
    std::deque<const ZNCoreStackNode *> queue{this};
    while (!queue.empty()) {
        const ZNCoreStackNode *node = queue.front();
        queue.pop_front();
        for (const auto &child : node->mChildren) {
            if (child->classID() == classID)
                return child.get();
            queue.push_back(child.get());
        }
    }
    return nullptr;
}

QStringList ZNCoreStackNode::path() const
{
    QStringList parts;
    for (const ZNCoreStackNode *node = this; node && node->mParent; node = node->mParent)
        parts.prepend(node->mClassID);
    return parts;
}

ZNCoreStackCtrlr *ZNCoreStackNode::stackCtrlr() const
{
    const ZNCoreStackNode *node = this;
    while (node->mParent)
        node = node->mParent;
    return node->mCtrlr;
}

void ZNCoreStackNode::noteChanged()
{
    for (ZNCoreStackNode *node = this; node; node = node->mParent)
        ++node->mChangeCount;
}

int ZNCoreStackNode::insertChild(ZNCoreStackNode *child, int index)
{
    if (!child || child->mParent || child == this)
        return ZNCoreStack::kErrNoObject;
    if (index == -1)
        index = childCount();
    if (index < 0 || index > childCount())
        return ZNCoreStack::kErrInvalidIndex;
    mChildren.insert(mChildren.begin() + index, ZNRef<ZNCoreStackNode>::retain(child));
    child->mParent = this;
    noteChanged();
    return 0;
}

ZNRef<ZNCoreStackNode> ZNCoreStackNode::takeChildAt(int index)
{
    if (index < 0 || index >= childCount())
        return {};
    ZNRef<ZNCoreStackNode> child = std::move(mChildren[size_t(index)]);
    mChildren.erase(mChildren.begin() + index);
    child->mParent = nullptr;
    noteChanged();
    return child;
}

int ZNCoreStackNode::moveChild(int from, int to)
{
    if (from < 0 || from >= childCount() || to < 0 || to >= childCount())
        return ZNCoreStack::kErrInvalidIndex;
    if (from == to)
        return 0;
    ZNRef<ZNCoreStackNode> child = std::move(mChildren[size_t(from)]);
    mChildren.erase(mChildren.begin() + from);
    mChildren.insert(mChildren.begin() + to, std::move(child));
    noteChanged();
    return 0;
}
