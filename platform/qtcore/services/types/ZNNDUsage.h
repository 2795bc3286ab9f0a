#pragma once

// What a record of the non-destructive settings service is for. Stored as a
// number, so the values never change.

enum ZNNDUsage : int {
    kZNNDUsageNone = 0,
    kZNNDUsagePhotoSettings = 1,   // the edit settings of one photo
    kZNNDUsagePresets = 2,         // photo presets
    kZNNDUsageStyles = 3,          // styles and new-canvas presets
    kZNNDUsageSearches = 4         // saved searches
};
