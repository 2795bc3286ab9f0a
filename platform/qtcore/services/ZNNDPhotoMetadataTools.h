#pragma once

// The settings service's access to photo metadata, read through the
// catalog service. Reference counted.

#include "platform/core/CBaseCore.h"

class ZNExploreService;

class ZNNDPhotoMetadataTools : public CBaseCore {
public:
    // Keeps a reference on the catalog service (which may be null).
    explicit ZNNDPhotoMetadataTools(ZNExploreService *exploreService);
    ~ZNNDPhotoMetadataTools() override;

    ZNExploreService *exploreService() const { return mExploreService; }

private:
    ZNExploreService *mExploreService;
};
