#pragma once

// Stack jobs that run after a document is on show (the AI quick-mask set-up,
// thumbnails, feature vectors), and who hears of their completion. The jobs
// join with their own work; the manager keeps the listeners per owner so
// that a document that goes takes its listeners with it.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtGui/QPixmap>

class PCStackCtrlr;
class ZNCoreStackBundle;

// A finished deferred job as its listeners are told of it, on the GUI
// thread. Valid for the call only.
class PCDeferredJob
{
public:
    enum Kind : int {
        // The picture of a bundle's mask for its pane header.
        kMaskThumbnail = 1,
    };

    PCDeferredJob(Kind kind, const void *owner, const QPixmap &pixmap) : mKind(kind), mOwner(owner), mPixmap(pixmap) {}

    Kind kind() const { return mKind; }
    // The object the job was for (a bundle); compared, never used.
    const void *owner() const { return mOwner; }
    QPixmap pixmap() const { return mPixmap; }

private:
    Kind mKind;
    const void *mOwner;
    QPixmap mPixmap;
};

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

// Asked before a deferred job runs: no while the user is busy.
class IPCDeferredJobsCanRun
{
public:
    virtual ~IPCDeferredJobsCanRun() = default;
    virtual bool canRunDeferredJobs() = 0;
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
    // Who is asked whether jobs may run now; null lets them run.
    void setCanRunJobs(IPCDeferredJobsCanRun *gate) { mCanRunGate = gate; }
    IPCDeferredJobsCanRun *canRunJobsGate() const { return mCanRunGate; }
    bool canRunJobs() const { return !mCanRunGate || mCanRunGate->canRunDeferredJobs(); }
    // Tells the listeners of the job's owner that it finished (GUI thread);
    // the editor's stack jobs (PCDeferredJobs.h) finish through it.
    void notifyJobFinished(PCDeferredJob &job) { jobFinished(job); }

    // Makes the picture of the bundle's mask for the pane header, at the
    // device-pixel ratio given, away from the GUI thread; the bundle's
    // listeners hear of it on the GUI thread (jobs that a shutdown ended
    // are not reported). The picture is a neutral stand-in until masks are
    // drawn. Call on the GUI thread.
    void scheduleUpdateMaskThumbnail(ZNCoreStackBundle *bundle, qreal devicePixelRatio);
    // The picture size of a mask thumbnail, in device-independent pixels.
    static QSize maskThumbnailSize();

private:
    PCDeferredJobMgr() = default;
    void jobFinished(PCDeferredJob &job);
    QList<QPair<const void *, IPCDeferredJobListener *>> mListeners;
    int mShutdowns = 0;
    IPCDeferredJobsCanRun *mCanRunGate = nullptr;
};
