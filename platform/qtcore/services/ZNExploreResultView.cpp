#include "platform/qtcore/services/ZNExploreResultView.h"

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"


void ZNExploreResultSet::set(const ZNExploreKey &key, ZNExploreBaseItem *item)
{
    if (!key.isValid())
        return;
    ZNExploreBaseItem *&slot = mItems[key];
    ZNReplaceReference(slot, item);
}

ZNExploreBaseItem *ZNExploreResultSet::item(const ZNExploreKey &key) const
{
    return mItems.value(key, nullptr);
}

ZNExploreResultSet::~ZNExploreResultSet()
{
    for (ZNExploreBaseItem *item : std::as_const(mItems))
        if (item)
            item->Release();
}

ZNExploreResultView::ZNExploreResultView(ZNExploreResultSet *set)
{
    ZNReplaceReference(mSet, set);
}

ZNExploreResultView::~ZNExploreResultView()
{
    if (mSet)
        mSet->Release();
}

void ZNExploreResultView::setSortedResultList(const std::vector<ZNExploreKey> &keys)
{
    mKeys = keys;
    mListed = QSet<ZNExploreKey>(keys.begin(), keys.end());
}

ZNExploreKey ZNExploreResultView::keyAt(int row) const
{
    return row >= 0 && row < count() ? mKeys[size_t(row)] : ZNExploreKey();
}

bool ZNExploreResultView::contains(const ZNExploreKey &key) const
{
    return mListed.contains(key);
}

ZNExploreBaseItem *ZNExploreResultView::itemForKey(const ZNExploreKey &key) const
{
    return mSet && contains(key) ? mSet->item(key) : nullptr;
}

ZNQtPath ZNExploreResultView::pathForKey(const ZNExploreKey &key) const
{
    const ZNExploreBaseItem *item = itemForKey(key);
    return item ? item->path() : ZNQtPath();
}
