#include "browse/utils/BRUtils.h"

#include "platform/core/ZNCoreRef.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"

int BRUtils::readSettingsArchiveFlag(CFDataRef archive, bool *outFlag)
{
    if (!outFlag)
        return ZN_LOG_FAILURE(1005);
    *outFlag = true;
    if (!archive)
        return 0;
    ZNCoreRef<ZNCoreStackDocCtrlr> doc = ZNCoreRef<ZNCoreStackDocCtrlr>::adopt(new ZNCoreStackDocCtrlr);
    if (const int result = doc->loadArchive(archive))
        return ZN_LOG_FAILURE(result);
    for (int i = 0; i < doc->numLayers(); ++i) {
        const ZNCoreStackLayer *layer = doc->layerAtIndex(i);
        if (layer && layer->stackCtrlr() && layer->stackCtrlr()->numGroups() > 0) {
            *outFlag = false;
            break;
        }
    }
    return 0;
}
