#pragma once

// A stack (item type 9): photos shown as one, the first member on top.

#include "platform/qtcore/services/types/ZNExploreAlbum.h"

class ZNExploreStack : public ZNExploreAlbum {
public:
    ZNExploreStack() : ZNExploreAlbum(9) {}

    // The top member; invalid for an empty stack.
    ZNExploreKey getTop() const { return mChildren.isEmpty() ? ZNExploreKey() : mChildren.first(); }
};
