#include "edit/hosting/ELProxyMgr.h"

const char *const ELProxyMgr::kHostCodePhotos = "phts";

ELProxyMgr *ELProxyMgr::sharedInstance()
{
    static ELProxyMgr *manager = new ELProxyMgr;
    return manager;
}

void ELProxyMgr::beginRun(const QString &hostCode)
{
    mHostCode = hostCode;
    mRunning = true;
}

void ELProxyMgr::endRun()
{
    mHostCode.clear();
    mRunning = false;
}

bool ELProxyMgr::isCurrentRunFromPhotos() const
{
    return mRunning && mHostCode == QLatin1String(kHostCodePhotos);
}
