#pragma once

// A job that configures part of an editing stack (a refined mask, heal
// maps, a text layer) off the GUI thread. process() does the work on a
// background thread, on copies the job took on the GUI thread; then
// processMainThread() installs the result on the GUI thread, and finished
// is emitted there. A job of a stack controller that was closed meanwhile
// is dropped without either.

#include <QtCore/QObject>

#include <atomic>
#include <memory>

class ZNCoreStackCtrlr;

class ZNCoreStackConfigJob : public QObject {
    Q_OBJECT
public:
    explicit ZNCoreStackConfigJob(QObject *parent = nullptr);
    ~ZNCoreStackConfigJob() override;

    // The work, on a background thread; returns a result code.
    virtual int process();
    // The GUI-thread part, after the work; returns a result code.
    virtual int processMainThread();
    // True when only one job of this kind (per stack) may be queued at a
    // time: queuing another cancels the waiting one.
    virtual bool allowOneJob() const;

    int jobID() const { return mJobID; }
    void setJobID(int id) { mJobID = id; }
    bool isCanceled() const { return mCanceled; }
    void setCanceled(bool canceled) { mCanceled = canceled; }
    int error() const { return mError; }
    void setError(int error) { mError = error; }

    // The stack the job configures (not retained; its closing is watched).
    void setStackCtrlr(ZNCoreStackCtrlr *ctrlr);
    ZNCoreStackCtrlr *stackCtrlr() const { return mCtrlr; }
    bool stackClosed() const { return mAlive && !*mAlive; }

signals:
    // On the GUI thread, after processMainThread.
    void finished(int result);

private:
    int mJobID = 0;
    std::atomic<bool> mCanceled{false};
    std::atomic<int> mError{0};
    ZNCoreStackCtrlr *mCtrlr = nullptr;
    std::shared_ptr<std::atomic<bool>> mAlive;
};
