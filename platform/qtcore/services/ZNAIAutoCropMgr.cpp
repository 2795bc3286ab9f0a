#include "platform/qtcore/services/ZNAIAutoCropMgr.h"

// Thin stand-in: start-up state only; no crop model is loaded.

ZNAIAutoCropMgr *ZNAIAutoCropMgr::sharedInstance()
{
    static ZNAIAutoCropMgr instance;
    return &instance;
}

int ZNAIAutoCropMgr::startup(const QString &productName)
{
    mProductName = productName;
    mStarted = true;
    return 0;
}

int ZNAIAutoCropMgr::shutdown()
{
    mStarted = false;
    return 0;
}
