// The recent-photo and recent-folder lists of the settings store.

#include "app/settings/ELSettings.h"

void ELSettings::addToFront(QList<ZNExploreKey> &list, const ZNExploreKey &key)
{
    if (!key.isValid())
        return;
    // The size before the equal entries go decides whether the last entry
    // goes too: a full list that already holds the key ends one shorter,
    // and a longer list read from an older file shrinks by one per add.
    const qsizetype before = list.size();
    if (before > 0) {
        list.removeIf([&key](const ZNExploreKey &entry) { return entry.compare(key); });
        if (before >= kRecentListLimit && !list.isEmpty())
            list.removeLast();
    }
    list.prepend(key);
}

void ELSettings::replaceFromFront(QList<ZNExploreKey> &list, const std::vector<ZNExploreKey> &keys)
{
    list.clear();
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        addToFront(list, *it);
}

void ELSettings::addRecentItem(const ZNExploreKey &key)
{
    addToFront(mCached.recentList2, key);
}

void ELSettings::setRecentPhotos(const std::vector<ZNExploreKey> &keys)
{
    replaceFromFront(mCached.recentList2, keys);
}

std::vector<ZNExploreKey> ELSettings::recentPhotos() const
{
    return {mCached.recentList2.cbegin(), mCached.recentList2.cend()};
}

void ELSettings::addRecentFolderKey(const ZNExploreKey &key)
{
    addToFront(mCached.recentContainerList, key);
}

void ELSettings::setRecentFolders(const std::vector<ZNExploreKey> &keys)
{
    replaceFromFront(mCached.recentContainerList, keys);
}

std::vector<ZNExploreKey> ELSettings::recentFolders() const
{
    return {mCached.recentContainerList.cbegin(), mCached.recentContainerList.cend()};
}
