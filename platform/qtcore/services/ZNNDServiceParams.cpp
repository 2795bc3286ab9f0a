#include "platform/qtcore/services/ZNNDServiceParams.h"

#include "platform/qtcore/services/IZNNDSidecarPathResolver.h"
#include "platform/qtcore/services/ZNNDPhotoMetadataTools.h"

namespace {

template <typename T>
void replaceReference(T *&slot, T *value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

} // namespace

ZNNDServiceParams::~ZNNDServiceParams()
{
    replaceReference<IZNNDSidecarPathResolver>(mResolver, nullptr);
    replaceReference<ZNNDPhotoMetadataTools>(mMetadataTools, nullptr);
}

void ZNNDServiceParams::setSidecarPathResolver(IZNNDSidecarPathResolver *resolver)
{
    replaceReference(mResolver, resolver);
}

void ZNNDServiceParams::setPhotoMetadataTools(ZNNDPhotoMetadataTools *tools)
{
    replaceReference(mMetadataTools, tools);
}
