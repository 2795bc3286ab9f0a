#pragma once

// How a catalog view orders its items: by which property, in which
// direction, and where folders go.

struct ZNExploreSortParams
{
    int sortType = 0;
    bool ascending = true;
    // Folders after the photos instead of before them.
    bool foldersLast = false;

    bool operator==(const ZNExploreSortParams &) const = default;
};
