#include "platform/qtcore/services/ZNCoreMLInferenceJob.h"

#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/ZNCoreMLInferenceProvider.h"

#include <QtCore/QHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct ZNCoreMLInferenceJob::State {
    mutable std::mutex lock;
    std::condition_variable finished;
    int modelID = 0;
    std::shared_ptr<ZNCoreMLInferenceProvider> provider;
    ZNProgressRef progress = nullptr;
    ZNCoreMLDeviceID device;
    bool cancelEnabled = false;
    int64_t schedulingValue = 0;
    QString jobTypeKey;
    QHash<int, int> counts;
    QVariantMap options;
    DoneCallback callback;
    std::atomic<bool> cancelled{false};
    std::atomic<double> fraction{0.0};
    int result = -1;
    bool ended = false;
    uint64_t sequence = 0;

    ~State()
    {
        if (progress)
            ZNProgressRelease(progress);
    }
};

ZNCoreMLInferenceJob::ZNCoreMLInferenceJob() : d(std::make_shared<State>()) {}

int ZNCoreMLInferenceJob::modelID() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->modelID;
}

void ZNCoreMLInferenceJob::setModelID(int modelID)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->modelID = modelID;
}

std::shared_ptr<ZNCoreMLInferenceProvider> ZNCoreMLInferenceJob::provider() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->provider;
}

void ZNCoreMLInferenceJob::setProvider(std::shared_ptr<ZNCoreMLInferenceProvider> provider)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->provider = std::move(provider);
}

ZNProgressRef ZNCoreMLInferenceJob::progress() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->progress;
}

void ZNCoreMLInferenceJob::setProgress(ZNProgressRef progress)
{
    std::lock_guard<std::mutex> g(d->lock);
    if (progress)
        ZNProgressRetain(progress);
    if (d->progress)
        ZNProgressRelease(d->progress);
    d->progress = progress;
}

ZNCoreMLDeviceID ZNCoreMLInferenceJob::device() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->device;
}

void ZNCoreMLInferenceJob::setDevice(const ZNCoreMLDeviceID &device)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->device = device;
}

bool ZNCoreMLInferenceJob::cancelEnabled() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->cancelEnabled;
}

void ZNCoreMLInferenceJob::setCancelEnabled(bool enabled)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->cancelEnabled = enabled;
}

int64_t ZNCoreMLInferenceJob::schedulingValue() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->schedulingValue;
}

void ZNCoreMLInferenceJob::setSchedulingValue(int64_t value)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->schedulingValue = value;
}

QString ZNCoreMLInferenceJob::jobTypeKey() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->jobTypeKey;
}

void ZNCoreMLInferenceJob::setJobTypeKey(const QString &key)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->jobTypeKey = key;
}

int ZNCoreMLInferenceJob::countOption(int index) const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->counts.value(index, 0);
}

void ZNCoreMLInferenceJob::setCountOption(int index, int value)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->counts.insert(index, value);
}

QVariant ZNCoreMLInferenceJob::option(const QString &name, const QVariant &defaultValue) const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->options.value(name, defaultValue);
}

void ZNCoreMLInferenceJob::setOption(const QString &name, const QVariant &value)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->options.insert(name, value);
}

ZNCoreMLInferenceJob::DoneCallback ZNCoreMLInferenceJob::doneCallback() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->callback;
}

bool ZNCoreMLInferenceJob::hasDoneCallback() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return bool(d->callback);
}

void ZNCoreMLInferenceJob::setDoneCallback(DoneCallback callback)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->callback = std::move(callback);
}

void ZNCoreMLInferenceJob::cancel()
{
    d->cancelled = true;
}

bool ZNCoreMLInferenceJob::isCancelled() const
{
    if (d->cancelled.load())
        return true;
    const ZNProgressRef p = progress();
    return p && ZNProgressGetCancel(p);
}

int ZNCoreMLInferenceJob::result() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->result;
}

bool ZNCoreMLInferenceJob::isFinished() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->ended;
}

double ZNCoreMLInferenceJob::fraction() const
{
    return d->fraction.load();
}

void ZNCoreMLInferenceJob::setFraction(double fraction)
{
    d->fraction = fraction;
}

void ZNCoreMLInferenceJob::finish(int result)
{
    DoneCallback callback;
    {
        std::lock_guard<std::mutex> g(d->lock);
        d->result = result;
        callback = d->callback;
    }
    if (callback)
        callback(*this);
    {
        std::lock_guard<std::mutex> g(d->lock);
        d->ended = true;
    }
    d->finished.notify_all();
}

int ZNCoreMLInferenceJob::wait(int timeoutMs) const
{
    std::unique_lock<std::mutex> g(d->lock);
    if (timeoutMs < 0) {
        d->finished.wait(g, [&] { return d->ended; });
        return d->result;
    }
    if (!d->finished.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return d->ended; }))
        return -1;
    return d->result;
}

uint64_t ZNCoreMLInferenceJob::sequence() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->sequence;
}

void ZNCoreMLInferenceJob::setSequence(uint64_t sequence)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->sequence = sequence;
}
