#include "edit/controller/PCDeferredJobMgr.h"

PCDeferredJobMgr *PCDeferredJobMgr::sharedInstance()
{
    static PCDeferredJobMgr manager;
    return &manager;
}

void PCDeferredJobMgr::addListener(const void *owner, IPCDeferredJobListener *listener)
{
    const QPair<const void *, IPCDeferredJobListener *> entry(owner, listener);
    if (listener && !mListeners.contains(entry))
        mListeners.append(entry);
}

void PCDeferredJobMgr::removeListener(const void *owner, IPCDeferredJobListener *listener)
{
    mListeners.removeAll(QPair<const void *, IPCDeferredJobListener *>(owner, listener));
}
