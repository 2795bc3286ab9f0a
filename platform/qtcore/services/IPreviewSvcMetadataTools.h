#pragma once

// What the preview service asks of the catalog: the metadata it needs
// to render an item and the metadata it extracted while rendering.
// Reference counted; whoever takes one adds its own reference.

#include "platform/core/CBaseCore.h"

class IPreviewSvcMetadataTools : public CBaseCore {
public:
    ~IPreviewSvcMetadataTools() override = default;
};
