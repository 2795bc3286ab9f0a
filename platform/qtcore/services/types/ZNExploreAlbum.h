#pragma once

// An album (item type 3) or smart album (8): a list of photos chosen by the
// user, kept in the order the user gave. The members are the item's
// children; addItem and removeItem change this copy, update stores them.

#include "platform/qtcore/services/types/ZNExploreBaseItem.h"

class ZNExploreAlbum : public ZNExploreBaseItem {
public:
    explicit ZNExploreAlbum(int itemType = 3) : ZNExploreBaseItem(itemType) {}

    bool isSmart() const { return type() == 8; }
    // The GUID is kept for callers that pass it; the key alone names the member.
    void addItem(const ZNExploreKey &key, const QString &guid = QString());
    void removeItem(const ZNExploreKey &key, const QString &guid = QString());
    void rekeyChild(const ZNExploreKey &previousKey, const ZNExploreKey &currentKey);
    bool containsItem(const ZNExploreKey &key) const { return mChildren.contains(key); }
};
