#include "platform/qtcore/services/ZNLensMgr.h"

// Thin stand-in: no lens profiles are loaded, so there is nothing to reconcile.

ZNLensMgr *ZNLensMgr::sharedInstance()
{
    static ZNLensMgr instance;
    return &instance;
}

int ZNLensMgr::initialize()
{
    mInitialized = true;
    return 0;
}

int ZNLensMgr::reconcileOverrides()
{
    return 0;
}
