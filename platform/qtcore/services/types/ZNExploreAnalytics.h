#pragma once

// The catalog's counts for the usage report at shutdown.

struct ZNExploreAnalytics {
    int rootFolderCount = 0;   // folders catalogued as roots
    int folderCount = 0;       // every catalogued folder
    int photoCount = 0;
};
