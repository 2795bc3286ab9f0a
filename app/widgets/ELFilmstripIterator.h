#pragma once

// Steps to the next or previous photo of the browse view while another
// module is active: it walks the keys of the browse view's current result
// (or, with several items selected, the selected items) from the
// most-selected item, wrapping at the ends, passes over folders, albums and
// videos, and selects the photo it finds. The browse controller owns it
// (reference counted), gives it its two callbacks right after construction
// and the result of every search that finishes.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <functional>
#include <vector>

class ELFilmstripIterator : public CBaseCore
{
public:
    using SelectCallback = std::function<void(const ZNExploreKey &key)>;
    // Reports the most-selected key and all selected keys.
    using SelectionGetter = std::function<void(ZNExploreKey &mostSelected, std::vector<ZNExploreKey> &selected)>;

    ELFilmstripIterator() = default;

    void setSelectCallback(SelectCallback callback) { mSelect = std::move(callback); }
    void setSelectionGetter(SelectionGetter getter) { mGetSelection = std::move(getter); }
    // The keys of the browse view's current result, in view order.
    void setResultKeys(std::vector<ZNExploreKey> keys) { mResultKeys = std::move(keys); }

    // Select the neighbouring photo; false (and nothing selected) when
    // there is none.
    bool selectNext();
    bool selectPrevious();
    bool findNeighbour(bool forward, ZNExploreKey &out) const;

private:
    bool selectNeighbour(bool forward);

    SelectCallback mSelect;
    SelectionGetter mGetSelection;
    std::vector<ZNExploreKey> mResultKeys;
};
