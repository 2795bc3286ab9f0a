#pragma once

// A list of catalog items as a view shows it: a result set (the items by
// key, each retained) and the order in which the view lists their keys. Both
// are reference counted; the view keeps its set alive. Built on the GUI
// thread and read-only afterwards, so readers on other threads may use it
// while they hold a reference.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <vector>

class ZNExploreBaseItem;
class ZNQtPath;

class ZNExploreResultSet : public CBaseCore
{
public:
    ZNExploreResultSet() = default;

    // Stores the item under the key (retaining it), replacing an earlier one.
    void set(const ZNExploreKey &key, ZNExploreBaseItem *item);
    // Not retained for the caller; null for a key the set does not hold.
    ZNExploreBaseItem *item(const ZNExploreKey &key) const;
    int count() const { return int(mItems.size()); }

protected:
    ~ZNExploreResultSet() override;

private:
    QHash<ZNExploreKey, ZNExploreBaseItem *> mItems;
};

class ZNExploreResultView : public CBaseCore
{
public:
    // Retains the set; null gives an empty view.
    explicit ZNExploreResultView(ZNExploreResultSet *set);

    // The keys in the order the view lists them; a key may appear twice.
    void setSortedResultList(const std::vector<ZNExploreKey> &keys);
    const std::vector<ZNExploreKey> &sortedResultList() const { return mKeys; }

    int count() const { return int(mKeys.size()); }
    // An invalid key for a row out of range.
    ZNExploreKey keyAt(int row) const;
    bool contains(const ZNExploreKey &key) const;
    // Not retained for the caller; null when the key is not in the view.
    ZNExploreBaseItem *itemForKey(const ZNExploreKey &key) const;
    // The item's file; an empty path when the key is not in the view.
    ZNQtPath pathForKey(const ZNExploreKey &key) const;

protected:
    ~ZNExploreResultView() override;

private:
    ZNExploreResultSet *mSet = nullptr;
    std::vector<ZNExploreKey> mKeys;
    QSet<ZNExploreKey> mListed;  // the keys of mKeys, for lookups
};
