#include "platform/qtcore/services/ZNAIQuickMaskMgr.h"

// Thin stand-in: start-up state only; no mask model is loaded.

ZNAIQuickMaskMgr *ZNAIQuickMaskMgr::sharedInstance()
{
    static ZNAIQuickMaskMgr instance;
    return &instance;
}

int ZNAIQuickMaskMgr::startup(ZNBackgroundTaskMgr *taskMgr, const QString &productName)
{
    mTaskMgr = taskMgr;
    mProductName = productName;
    mStarted = true;
    return 0;
}

int ZNAIQuickMaskMgr::shutdown()
{
    mTaskMgr = nullptr;
    mStarted = false;
    return 0;
}
