#pragma once

// Stack jobs that run after a document is on show (the AI quick-mask set-up,
// thumbnails, feature vectors), and who hears of their completion. The jobs
// join with their own work; the manager keeps the listeners per owner so
// that a document that goes takes its listeners with it.

#include <QtCore/QList>
#include <QtCore/QPair>

class PCDeferredJob;
class PCStackCtrlr;

class IPCDeferredJobListener
{
public:
    virtual ~IPCDeferredJobListener() = default;
    virtual void jobCompleted(PCDeferredJob *inJob) = 0;
};

class IPCDeferredJobStackCtrlrProvider
{
public:
    virtual ~IPCDeferredJobStackCtrlrProvider() = default;
    // The stack deferred jobs run on; null when there is none.
    virtual PCStackCtrlr *deferredJobStackCtrlr() = 0;
};

class PCDeferredJobMgr
{
public:
    static PCDeferredJobMgr *sharedInstance();

    // owner: the object whose jobs the listener hears of (a document or the
    // module object). A pair is kept once.
    void addListener(const void *owner, IPCDeferredJobListener *listener);
    void removeListener(const void *owner, IPCDeferredJobListener *listener);
    int listenerCount() const { return int(mListeners.size()); }
    // Ends the pending jobs; the listeners stay.
    void shutdown() { ++mShutdowns; }
    int shutdownCount() const { return mShutdowns; }

private:
    PCDeferredJobMgr() = default;
    QList<QPair<const void *, IPCDeferredJobListener *>> mListeners;
    int mShutdowns = 0;
};
