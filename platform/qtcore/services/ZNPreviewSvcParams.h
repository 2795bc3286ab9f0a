#pragma once

// A preview request for the preview service, and the entry through which
// listeners learn that a new preview of a photo was stored.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QSize>
#include <QtCore/QString>

class ZNImageCacheCollection;

class ZNPreviewSvcParams {
public:
    ZNPreviewSvcParams() = default;
    // Copies share the disk cache collection, each holding a reference.
    ZNPreviewSvcParams(const ZNPreviewSvcParams &other);
    ZNPreviewSvcParams &operator=(const ZNPreviewSvcParams &other);
    ~ZNPreviewSvcParams();

    ZNQtPath path;       // the photo file
    QSize size;          // the preview fits within it
    ZNExploreKey key;    // handed back with the result
    QString guid;        // the photo's catalog GUID
    QString requester;   // who asked, for the log ("RecentFilmstrip")
    int priority = 0;    // higher runs first

    // The on-disk cache looked up before rendering and filled after;
    // retained. Null: no disk cache.
    void setDiskCacheCollection(ZNImageCacheCollection *collection);
    ZNImageCacheCollection *diskCacheCollection() const { return mDiskCache; }

private:
    ZNImageCacheCollection *mDiskCache = nullptr;
};

class ZNPreviewSvcEntry {
public:
    ZNPreviewSvcEntry() = default;
    explicit ZNPreviewSvcEntry(const ZNExploreKey &key) : mKey(key) {}

    const ZNExploreKey &exploreKey() const { return mKey; }

private:
    ZNExploreKey mKey;
};
