#include "resize/pipeline/RZStackDocCtrlr.h"

#include "platform/core/ZNLog.h"

int RZStackDocCtrlr::createFromItem(CFDataRef settings, const ZNRectF &imageRect, RZResizeSettings &out)
{
    (void)settings;
    (void)imageRect;
    out = RZResizeSettings{};
    ZNLog("Resize: the size of a photo under resize-module settings is not known yet\n");
    return ZN_LOG_FAILURE(1025);
}
