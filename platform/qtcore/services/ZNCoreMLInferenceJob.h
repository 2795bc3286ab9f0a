#pragma once

// One piece of work for the inference service: which model runs, on what
// (the provider hands over the input and takes the output), with which
// progress, priority and cancel state.
//
// A job is a value over shared state: copies are the same job, so the
// caller may keep one copy to cancel or read the result while the service
// runs another. Setters are meant for the caller before scheduling; the
// state that changes while the job runs (progress, cancel, result) is
// thread-safe.

#include "platform/core/ZNProgressRef.h"
#include "platform/qtcore/services/types/ZNCoreMLDeviceID.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class ZNCoreMLInferenceProvider;

class ZNCoreMLInferenceJob {
public:
    typedef std::function<void(const ZNCoreMLInferenceJob &job)> DoneCallback;

    ZNCoreMLInferenceJob();

    int modelID() const;
    void setModelID(int modelID);

    std::shared_ptr<ZNCoreMLInferenceProvider> provider() const;
    void setProvider(std::shared_ptr<ZNCoreMLInferenceProvider> provider);

    // Retained while set; may be null. Its cancel also cancels the job.
    ZNProgressRef progress() const;
    void setProgress(ZNProgressRef progress);

    // The device the job asked for; (0, 0, 0) lets the service choose. The
    // service writes the device it ran on back.
    ZNCoreMLDeviceID device() const;
    void setDevice(const ZNCoreMLDeviceID &device);

    // Whether a progress display offers Cancel for this job.
    bool cancelEnabled() const;
    void setCancelEnabled(bool enabled);

    // Higher values run first; equal values in the order scheduled.
    int64_t schedulingValue() const;
    void setSchedulingValue(int64_t value);

    // Groups jobs of one kind, so that cancelJobs(key) reaches all of them.
    QString jobTypeKey() const;
    void setJobTypeKey(const QString &key);

    // Numbered counts a provider may read (threads, batch sizes).
    int countOption(int index) const;
    void setCountOption(int index, int value);

    // Named options for the engine (for denoise: "style").
    QVariant option(const QString &name, const QVariant &defaultValue = QVariant()) const;
    void setOption(const QString &name, const QVariant &value);

    // Called once on the service's worker when the job ends (also when it is
    // cancelled before it ran).
    DoneCallback doneCallback() const;
    bool hasDoneCallback() const;
    void setDoneCallback(DoneCallback callback);

    void cancel();
    bool isCancelled() const;

    // 0 done, 1007 cancelled, other codes errors; -1 while not finished.
    int result() const;
    bool isFinished() const;

    // 0..1, for progress displays.
    double fraction() const;

    // Service side.
    void setFraction(double fraction);
    // Records the result, runs the done callback (which may read it), and
    // only then wakes the waiters: whoever waits sees the callback's work
    // done.
    void finish(int result);
    // Blocks until finish() (or the timeout in ms, -1: no limit); the result,
    // or -1 on timeout.
    int wait(int timeoutMs = -1) const;
    uint64_t sequence() const;
    void setSequence(uint64_t sequence);

    bool sameJob(const ZNCoreMLInferenceJob &other) const { return d == other.d; }

private:
    struct State;
    std::shared_ptr<State> d;
};
