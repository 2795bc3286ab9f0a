#pragma once

// The process-wide tile cache behind ZNCoreStackModel: least recently used
// tiles go first, the total never exceeds the budget. Tiles are immutable
// once stored; a lookup hands out a reference to the stored pixels.

#include "platform/core/ZNGeometry.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <opencv2/core.hpp>

namespace ZNCoreTileCache {

struct Key {
    quint64 hash = 0;  // the node's
    double scale = 1.0;
    ZNRect rect;
    friend bool operator==(const Key &a, const Key &b)
    {
        return a.hash == b.hash && a.scale == b.scale && a.rect == b.rect;
    }
};

// True (and *outTile set) when the tile is there; counts a hit or a miss.
bool lookup(const Key &key, cv::Mat *outTile);
// Keeps tile (which must not be written afterwards) tagged with the render
// id, pushing out older tiles as needed; a tile larger than the budget is
// not kept.
void insert(const Key &key, const cv::Mat &tile, const QString &tag);

void invalidateTag(const QString &tag);
void clear();
qint64 bytes();
qint64 budget();
void setBudget(qint64 bytes);
quint64 hits();
quint64 misses();

} // namespace ZNCoreTileCache
