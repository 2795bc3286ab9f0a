#include "app/widgets/ELFilmstripIterator.h"

#include "platform/qtcore/services/ZNExploreService.h"

bool ELFilmstripIterator::selectNext()
{
    return selectNeighbour(true);
}

bool ELFilmstripIterator::selectPrevious()
{
    return selectNeighbour(false);
}

bool ELFilmstripIterator::selectNeighbour(bool forward)
{
    ZNExploreKey key;
    if (!findNeighbour(forward, key))
        return false;
    if (mSelect)
        mSelect(key);
    return true;
}

bool ELFilmstripIterator::findNeighbour(bool forward, ZNExploreKey &out) const
{
    ZNExploreKey mostSelected;
    std::vector<ZNExploreKey> selected;
    if (mGetSelection)
        mGetSelection(mostSelected, selected);
    const std::vector<ZNExploreKey> &keys = selected.size() > 1 ? selected : mResultKeys;
    const int count = int(keys.size());
    if (count == 0)
        return false;
    int position = -1;
    for (int i = 0; i < count; ++i) {
        if (keys[size_t(i)].compare(mostSelected)) {
            position = i;
            break;
        }
    }
    for (int tries = 0; tries < count; ++tries) {
        int candidate = forward ? (position + 1) % count : position - 1;
        if (candidate < 0)
            candidate = count - 1;
        const ZNExploreKey &key = keys[size_t(candidate)];
        if (ZNExploreService::isKeyFolderType(key) || ZNExploreService::isKeyAlbumType(key)
            || ZNExploreService::isKeyVideoType(key)) {
            position = candidate;
            continue;
        }
        // Any other kind ends the search, a photo with success.
        if (!ZNExploreService::isKeyPhotoType(key))
            return false;
        out = key;
        return true;
    }
    return false;
}
