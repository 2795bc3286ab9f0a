#pragma once

// The preview service's access to the catalog: the metadata it needs to
// render an item, the metadata it extracted while rendering, and whether a
// photo has edit settings. Reference counted; the preview service keeps a
// reference.
//
// The preview service renders nothing yet and asks nothing of the catalog;
// the reading and writing of item metadata come with the rendering.

#include "platform/qtcore/services/IPreviewSvcMetadataTools.h"

class ELPreviewSvcMetadataTools : public IPreviewSvcMetadataTools
{
public:
    ELPreviewSvcMetadataTools() = default;
};
