#include "edit/targeting/PCTargetCtrlr.h"

#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"

void PCTargetCtrlr::refresh()
{
    ++mRefreshes;
    mTargetLayer = mDoc ? mDoc->targetLayerIndex() : -1;
}
