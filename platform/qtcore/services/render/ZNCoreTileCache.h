#pragma once

// The process-wide tile cache behind ZNCoreStackModel: least recently used
// tiles go first, the total never exceeds the budget. Tiles are immutable
// once stored; a lookup hands out a reference to the stored pixels.
//
// Tiles are shared through shared_ptr rather than through cv::Mat's own
// reference count: OpenCV counts inside its library, where the thread
// checker cannot see that a reader's last use comes before the free of a
// tile another thread pushed out; the shared_ptr's count is in our code.

#include "platform/core/ZNGeometry.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <opencv2/core.hpp>

#include <memory>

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

using Tile = std::shared_ptr<const cv::Mat>;

// True (and *outTile set) when the tile is there; counts a hit or a miss.
// Views into the tile must not outlive *outTile.
bool lookup(const Key &key, Tile *outTile);
// Keeps tile (which must not be written afterwards) tagged with the render
// id, pushing out older tiles as needed; a tile larger than the budget is
// not kept.
void insert(const Key &key, const Tile &tile, const QString &tag);

void invalidateTag(const QString &tag);
void clear();
qint64 bytes();
qint64 budget();
void setBudget(qint64 bytes);
quint64 hits();
quint64 misses();

} // namespace ZNCoreTileCache
