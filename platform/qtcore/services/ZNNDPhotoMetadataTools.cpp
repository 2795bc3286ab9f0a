#include "platform/qtcore/services/ZNNDPhotoMetadataTools.h"

#include "platform/qtcore/services/ZNExploreService.h"

// Thin stand-in: it holds the catalog service; the metadata reads and
// writes come with the settings service.

ZNNDPhotoMetadataTools::ZNNDPhotoMetadataTools(ZNExploreService *exploreService) : mExploreService(exploreService)
{
    if (mExploreService)
        mExploreService->AddRef();
}

ZNNDPhotoMetadataTools::~ZNNDPhotoMetadataTools()
{
    if (mExploreService)
        mExploreService->Release();
}
