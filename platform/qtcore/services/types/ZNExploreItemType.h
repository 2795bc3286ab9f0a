#pragma once

// The kinds of catalog items. The numbers are stored in the catalog and
// carried in change notices, so they never change.

enum EZNExploreItemType : int {
    kZNExploreItemUnknown = 0,
    kZNExploreItemFolder = 1,
    kZNExploreItemPhoto = 2,
    kZNExploreItemAlbum = 3,
    kZNExploreItemFile = 4,        // a catalogued file that is neither photo nor video
    kZNExploreItemCatalog = 5,     // a catalog: a set of folders kept up to date under one root
    kZNExploreItemVersion = 6,     // a virtual copy of a photo: its own settings, the same file
    kZNExploreItemVideo = 7,
    kZNExploreItemSmartAlbum = 8,
    kZNExploreItemStack = 9
};
