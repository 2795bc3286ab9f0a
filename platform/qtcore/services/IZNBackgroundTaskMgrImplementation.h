#pragma once

// A job of the background task manager. The manager holds a reference from
// addJob until the job's completion callback has returned. Before run() it
// gives the job two progress handles: the stage progress, over the job's
// items (the job sets its counts and values and polls it for cancel), and
// the item progress, for the long steps of the current item (handed to the
// builders, savers and renderers the job drives). It calls run() once on
// one of its threads, and cancel() (on the cancelling thread) when the job
// is cancelled while it runs; both progress handles are cancelled then too.
// run() has no result: a job keeps its own results and records problems in
// its error list, which the completion callback receives.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/qtcore/services/types/ZNBackgroundTaskProgressError.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <atomic>

class IZNBackgroundTaskMgrImplementation : public CBaseCore {
public:
    // Kinds of the errors jobs report.
    enum : int {
        kErrorKindItem = 2,  // one item failed; the job went on
        kErrorKindJob = 3,   // the job failed
    };

    IZNBackgroundTaskMgrImplementation();
    ~IZNBackgroundTaskMgrImplementation() override;

    // The job's work, on a task-manager thread.
    virtual void run() = 0;
    // Called once when the job is cancelled while it runs, from the
    // cancelling thread; the base does nothing. Jobs that loop set a flag
    // of their own (or just poll isCanceled()).
    virtual void cancel();

    // 0 until the manager has queued the job.
    int jobID() const { return mJobID.load(); }
    // Null until the manager hands them over, just before run().
    ZNProgressRef stageProgress() const { return mStageProgress.handle.load(); }
    ZNProgressRef itemProgress() const { return mItemProgress.handle.load(); }
    // True once either progress handle was cancelled.
    bool isCanceled() const;

    // Errors the job reports; read by the completion callback. Thread-safe.
    void addError(const ZNBackgroundTaskProgressError &error);
    QList<ZNBackgroundTaskProgressError> errors() const;

    QString name() const;
    void setName(const QString &name);

protected:
    // Owns one reference to a progress handle; declared in the order that
    // makes the destructor release text, mutex, errors, item progress and
    // stage progress, in that order.
    struct ProgressHolder {
        std::atomic<ZNProgressRef> handle{nullptr};
        ~ProgressHolder();
    };

    ProgressHolder mStageProgress;
    ProgressHolder mItemProgress;

private:
    friend class ZNBackgroundTaskMgr;
    // The manager hands the job its progress handles (taking them over).
    void takeProgress(ZNProgressRef stage, ZNProgressRef item);

    QList<ZNBackgroundTaskProgressError> mErrors;

protected:
    mutable QMutex mMutex;

private:
    QString mName;
    std::atomic<int> mJobID{0};
};
