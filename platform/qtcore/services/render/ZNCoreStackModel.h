#pragma once

// The render state shared by every stack: the tile cache. Entries are
// keyed by node hash (which follows the stacks' change counters), scale
// and tile, and tagged with the render id of the render that made them.
// The budget comes from the configuration ("render"/"tile_cache_mb",
// 1024 MB by default); the least recently used tiles go first.

#include <QtCore/QString>
#include <QtCore/QtGlobal>

class ZNCoreStackModel
{
public:
    static void invalidateRenderID(const QString &renderID);
    static void invalidateAll();
    static qint64 cacheBytes();
    static qint64 cacheBudget();
    // <= 0 returns to the configured budget.
    static void setCacheBudget(qint64 bytes);
    // Lookups that found a tile, and tiles made, since the start (for tests
    // and the memory report).
    static quint64 cacheHits();
    static quint64 cacheMisses();
};
