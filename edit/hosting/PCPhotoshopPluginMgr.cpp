#include "edit/hosting/PCPhotoshopPluginMgr.h"

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QString>

PCPhotoshopPluginMgr *PCPhotoshopPluginMgr::sharedInstance()
{
    static PCPhotoshopPluginMgr *manager = new PCPhotoshopPluginMgr;
    return manager;
}

int PCPhotoshopPluginMgr::handleServerRequest(ZNHttpMessageRef request, ZNHttpMessageRef reply)
{
    Q_UNUSED(reply);
    const QString command = ZNCFStringToQString(ZNHttpMessageGetParamCmd(request));
    if (command.isEmpty())
        return 0;
    // Runs are prepared by the out-of-process launch, which this build does
    // not have yet, so every command finds no run: the reply stays empty.
    if (command == QLatin1String("get_run_info")) {
        ZNLogEvent(1006, __FILE__, __LINE__);
        return 1006;
    }
    if (command == QLatin1String("get_doc_info") || command == QLatin1String("get_color_profile")
        || command == QLatin1String("get_image_tile") || command == QLatin1String("set_image_tile"))
        return 1006;
    return 0;
}
