#include "platform/qtcore/services/types/ZNExploreAlbum.h"

void ZNExploreAlbum::addItem(const ZNExploreKey &key, const QString &guid)
{
    Q_UNUSED(guid);
    if (!key.isValid() || mChildren.contains(key))
        return;
    mChildren.append(key);
    markChanged(kChangedMembers);
}

void ZNExploreAlbum::removeItem(const ZNExploreKey &key, const QString &guid)
{
    Q_UNUSED(guid);
    if (mChildren.removeAll(key) > 0)
        markChanged(kChangedMembers);
}

void ZNExploreAlbum::rekeyChild(const ZNExploreKey &previousKey, const ZNExploreKey &currentKey)
{
    const qsizetype index = mChildren.indexOf(previousKey);
    if (index < 0 || previousKey == currentKey)
        return;
    if (mChildren.contains(currentKey))
        mChildren.removeAt(index);
    else
        mChildren[index] = currentKey;
    markChanged(kChangedMembers);
}
