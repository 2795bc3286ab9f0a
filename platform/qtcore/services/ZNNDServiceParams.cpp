#include "platform/qtcore/services/ZNNDServiceParams.h"

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/IZNNDSidecarPathResolver.h"
#include "platform/qtcore/services/ZNNDPhotoMetadataTools.h"

ZNNDServiceParams::~ZNNDServiceParams()
{
    ZNReplaceReference(mResolver, nullptr);
    ZNReplaceReference(mMetadataTools, nullptr);
}

void ZNNDServiceParams::setSidecarPathResolver(IZNNDSidecarPathResolver *resolver)
{
    ZNReplaceReference(mResolver, resolver);
}

void ZNNDServiceParams::setPhotoMetadataTools(ZNNDPhotoMetadataTools *tools)
{
    ZNReplaceReference(mMetadataTools, tools);
}
