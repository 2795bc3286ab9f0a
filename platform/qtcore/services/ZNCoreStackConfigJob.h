#pragma once

// A job that configures part of an editing stack (a refined mask, heal
// maps, a text layer) off the GUI thread. processMainThread() finishes it
// on the GUI thread once its work has run.

#include <QtCore/QObject>

#include <atomic>

class ZNCoreStackConfigJob : public QObject {
    Q_OBJECT
public:
    explicit ZNCoreStackConfigJob(QObject *parent = nullptr);
    ~ZNCoreStackConfigJob() override;

    // The GUI-thread part, after the work; returns a result code.
    virtual int processMainThread();
    // True when only one job of this kind may be queued at a time.
    virtual bool allowOneJob() const;

    int jobID() const { return mJobID; }
    void setJobID(int id) { mJobID = id; }
    bool isCanceled() const { return mCanceled; }
    void setCanceled(bool canceled) { mCanceled = canceled; }
    int error() const { return mError; }
    void setError(int error) { mError = error; }

private:
    int mJobID = 0;
    std::atomic<bool> mCanceled{false};
    int mError = 0;
};
