#pragma once

// A job of the background task manager. The manager holds a reference from
// addJob until the job's completion callback has returned, calls run() once
// on one of its threads, and calls cancel() (on the cancelling thread) when
// the job is cancelled while it runs; a long run() should look at
// isCanceled() and then return 1007.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNBackgroundTaskProgressError.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <atomic>

class IZNBackgroundTaskMgrImplementation : public CBaseCore {
public:
    IZNBackgroundTaskMgrImplementation();
    ~IZNBackgroundTaskMgrImplementation() override;

    // The job's work; its result is handed to the completion callback.
    virtual int run() = 0;
    // Called once when the job is cancelled while it runs; the default does nothing.
    virtual void cancel();

    // 0 until the manager has queued the job.
    int jobID() const { return mJobID.load(); }
    bool isCanceled() const { return mCanceled.load(); }

    // Errors the job reports; read by the completion callback. Thread-safe.
    void addError(const ZNBackgroundTaskProgressError &error);
    QList<ZNBackgroundTaskProgressError> errors() const;

    QString name() const;
    void setName(const QString &name);

protected:
    mutable QMutex mMutex;

private:
    friend class ZNBackgroundTaskMgr;

    std::atomic<int> mJobID{0};
    std::atomic<bool> mCanceled{false};
    QList<ZNBackgroundTaskProgressError> mErrors;
    QString mName;
};
