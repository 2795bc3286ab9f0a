#pragma once

// The settings service's access to photo metadata, read through the
// catalog service. Reference counted.
//
// The metadata that travels with a photo's edits in its settings sidecar is
// what the user sets in the catalog, keyed by the catalog's property names
// (ZNExploreMetadataProperties):
//   "rating"                integer 0..5
//   "label"                 string (empty: no label)
//   "userFlag"              integer 0 none, 2 rejected, 4 liked
//   "keywords"              list of strings
//   "hierarchicalKeywords"  list of strings ("Parent|Child")
//   "title", "caption"      strings
// Only properties the catalog holds a value for are present. Numbers come
// as qlonglong and lists as QVariantList of QString, the types a property
// list reads back, so a map survives a trip through a sidecar unchanged.

#include "platform/core/CBaseCore.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

class ZNExploreService;

class ZNNDPhotoMetadataTools : public CBaseCore {
public:
    // Keeps a reference on the catalog service (which may be null).
    explicit ZNNDPhotoMetadataTools(ZNExploreService *exploreService);
    ~ZNNDPhotoMetadataTools() override;

    ZNExploreService *exploreService() const { return mExploreService; }

    // The metadata of the photo (or version) with this GUID; empty without
    // a catalog service, for an unknown GUID or an item that is no photo.
    QVariantMap metadataForPhoto(const QString &guid) const;

    // Stores the metadata into the catalog's item: the properties present
    // replace the catalog's, the others stay as they are; unknown keys are
    // ignored. 0; 1005 an empty GUID; 1001 a property of the wrong type or
    // out of range (nothing is stored); 1016 an unknown GUID; 1063 no
    // catalog service; the catalog's error when it cannot store.
    int applyMetadata(const QString &guid, const QVariantMap &metadata);

    // Whether every known property of the map has its type and range;
    // unknown keys pass. Sidecar readers refuse a file on false.
    static bool isValidMetadata(const QVariantMap &metadata);

private:
    ZNExploreService *mExploreService;
};
