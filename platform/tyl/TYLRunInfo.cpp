#include "platform/tyl/TYLRunInfo.h"

#include "platform/tyl/TYLPreset.h"

TYLRunInfo::~TYLRunInfo()
{
    if (mPreset)
        mPreset->Release();
}

void TYLRunInfo::setPreset(TYLPreset *preset)
{
    ZNReplaceReference(mPreset, preset);
}
