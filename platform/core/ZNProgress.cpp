#include "platform/core/ZNProgress.h"
#include "platform/core/CBaseCore.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kBadArgument = 1005;
constexpr int kCancelled = 1007;

// One added callback. callers holds the threads running it at this moment,
// once per call: it may run on several threads at once, and nested on one
// (a callback that advances the progress hears its own change).
template <typename Fn>
struct Listener {
    Fn function;
    void *refCon;
    bool removed = false;
    std::vector<std::thread::id> callers;
};

template <typename Fn>
using Listeners = std::vector<std::shared_ptr<Listener<Fn>>>;

} // namespace

struct __ZNProgress : CBaseCore {
    // Guards everything below. Never held while a callback runs, so that
    // callbacks may read, advance and cancel the progress.
    std::mutex mutex;
    // Signalled whenever a callback call ends, for removers that wait for
    // the calls of the one they removed.
    std::condition_variable callEnded;

    QString title;
    QStringList stageNames;
    bool hasStageNames = false;
    int stage = 0;
    // Whether a stage of the current run has begun: the next stage is then
    // the one after stage, otherwise stage 0.
    bool stageBegun = false;
    int value = 0;
    int count = 0;
    QString stageName;
    bool cancelled = false;

    Listeners<ZNProgressCB> callbacks;
    Listeners<ZNProgressCancelCB> cancelCallbacks;
};

namespace {

// Calls each listener of a list taken under the lock, with the lock free.
// A listener removed since then is skipped; one that is called is marked
// as running on this thread until it returns, so that its remover waits.
template <typename Fn, typename Call>
void tell(ZNProgressRef p, const Listeners<Fn> &listeners, Call call)
{
    const std::thread::id self = std::this_thread::get_id();
    for (const auto &listener : listeners) {
        {
            std::lock_guard<std::mutex> lock(p->mutex);
            if (listener->removed)
                continue;
            listener->callers.push_back(self);
        }
        call(*listener);
        std::lock_guard<std::mutex> lock(p->mutex);
        auto &callers = listener->callers;
        callers.erase(std::find(callers.begin(), callers.end(), self));
        p->callEnded.notify_all();
    }
}

void tellCommand(ZNProgressRef p, const Listeners<ZNProgressCB> &listeners, ZNProgressCmdType command)
{
    tell(p, listeners, [&](const Listener<ZNProgressCB> &l) { l.function(p, command, l.refCon); });
}

void tellCancel(ZNProgressRef p, const Listeners<ZNProgressCancelCB> &listeners, bool cancelled)
{
    tell(p, listeners, [&](const Listener<ZNProgressCancelCB> &l) { l.function(p, l.refCon, cancelled); });
}

// The advancing functions' result once the callbacks have run.
int cancelResult(ZNProgressRef p)
{
    std::lock_guard<std::mutex> lock(p->mutex);
    return p->cancelled ? kCancelled : 0;
}

// Under the lock. False when the pair was there already.
template <typename Fn>
bool addListener(Listeners<Fn> &list, Fn function, void *refCon)
{
    const auto same = [&](const auto &l) { return l->function == function && l->refCon == refCon; };
    if (std::any_of(list.begin(), list.end(), same))
        return false;
    list.push_back(std::make_shared<Listener<Fn>>(Listener<Fn>{function, refCon}));
    return true;
}

// Under the lock, which it gives up while it waits for running calls.
template <typename Fn>
int removeListener(ZNProgressRef p, Listeners<Fn> &list, Fn function, void *refCon,
                   std::unique_lock<std::mutex> &lock)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto &l) {
        return l->function == function && l->refCon == refCon;
    });
    if (it == list.end())
        return 0;
    const std::shared_ptr<Listener<Fn>> listener = *it;
    list.erase(it);
    listener->removed = true;
    // Calls on this thread are the ones the remover is inside of: waiting
    // for them would never end.
    const std::thread::id self = std::this_thread::get_id();
    p->callEnded.wait(lock, [&] {
        return std::all_of(listener->callers.begin(), listener->callers.end(),
                           [&](std::thread::id t) { return t == self; });
    });
    return 0;
}

// The name a stage begins with: its own, else its entry of the stage names.
QString stageNameFor(ZNProgressRef p, int stage, const QString &name)
{
    if (!name.isEmpty() || stage >= p->stageNames.size())
        return name;
    return p->stageNames.at(stage);
}

// stage < 0 asks for the next stage.
int beginStage(ZNProgressRef progress, int stage, const QString &name, int count)
{
    if (!progress)
        return kBadArgument;
    Listeners<ZNProgressCB> listeners;
    {
        std::lock_guard<std::mutex> lock(progress->mutex);
        if (stage < 0)
            stage = progress->stageBegun ? progress->stage + 1 : 0;
        progress->stage = stage;
        progress->stageBegun = true;
        progress->stageName = stageNameFor(progress, stage, name);
        progress->count = std::max(count, 0);
        progress->value = 0;
        listeners = progress->callbacks;
    }
    tellCommand(progress, listeners, kZNProgressCmdBeginStage);
    return cancelResult(progress);
}

template <typename Setter>
int setLocked(ZNProgressRef progress, Setter set)
{
    if (!progress)
        return kBadArgument;
    std::lock_guard<std::mutex> lock(progress->mutex);
    set(*progress);
    return 0;
}

template <typename T, typename Getter>
T getLocked(ZNProgressRef progress, T none, Getter get)
{
    if (!progress)
        return none;
    std::lock_guard<std::mutex> lock(progress->mutex);
    return get(*progress);
}

} // namespace

ZNProgressRef ZNProgressCreate()
{
    return new __ZNProgress;
}

ZNProgressRef ZNProgressRetain(ZNProgressRef progress)
{
    if (progress)
        progress->AddRef();
    return progress;
}

void ZNProgressRelease(ZNProgressRef progress)
{
    if (progress)
        progress->Release();
}

int ZNProgressSetTitle(ZNProgressRef progress, CFStringRef title)
{
    return ZNProgressSetTitle(progress, ZNCFStringToQString(title));
}

int ZNProgressSetTitle(ZNProgressRef progress, const QString &title)
{
    return setLocked(progress, [&](__ZNProgress &p) { p.title = title; });
}

QString ZNProgressGetTitle(ZNProgressRef progress)
{
    return getLocked(progress, QString(), [](const __ZNProgress &p) { return p.title; });
}

int ZNProgressDoProgress(ZNProgressRef progress, int command)
{
    if (!progress || command < kZNProgressCmdBeginRun || command > kZNProgressCmdEndRun)
        return kBadArgument;
    Listeners<ZNProgressCB> listeners;
    {
        std::lock_guard<std::mutex> lock(progress->mutex);
        if (command == kZNProgressCmdBeginRun) {
            progress->stage = 0;
            progress->stageBegun = false;
            progress->value = 0;
            progress->count = 0;
            progress->stageName.clear();
        }
        listeners = progress->callbacks;
    }
    tellCommand(progress, listeners, ZNProgressCmdType(command));
    return cancelResult(progress);
}

int ZNProgressDoProgressBeginStage(ZNProgressRef progress, int stage, CFStringRef name, int count)
{
    return ZNProgressDoProgressBeginStage(progress, stage, ZNCFStringToQString(name), count);
}

int ZNProgressDoProgressBeginStage(ZNProgressRef progress, int stage, const QString &name, int count)
{
    if (stage < 0)
        return kBadArgument;
    return beginStage(progress, stage, name, count);
}

int ZNProgressDoProgressBeginNextStage(ZNProgressRef progress, CFStringRef name, int count)
{
    return beginStage(progress, -1, ZNCFStringToQString(name), count);
}

int ZNProgressDoProgressBeginNextStage(ZNProgressRef progress, const QString &name, int count)
{
    return beginStage(progress, -1, name, count);
}

int ZNProgressDoProgressUpdateStage(ZNProgressRef progress, int value)
{
    if (!progress)
        return kBadArgument;
    Listeners<ZNProgressCB> listeners;
    {
        std::lock_guard<std::mutex> lock(progress->mutex);
        progress->value = value;
        listeners = progress->callbacks;
    }
    tellCommand(progress, listeners, kZNProgressCmdUpdateStage);
    return cancelResult(progress);
}

int ZNProgressDoProgressEndStage(ZNProgressRef progress)
{
    return ZNProgressDoProgress(progress, kZNProgressCmdEndStage);
}

int ZNProgressSetStageCount(ZNProgressRef progress, int count)
{
    return setLocked(progress, [&](__ZNProgress &p) { p.count = std::max(count, 0); });
}

int ZNProgressSetStageValue(ZNProgressRef progress, int value)
{
    return setLocked(progress, [&](__ZNProgress &p) { p.value = value; });
}

int ZNProgressSetStageName(ZNProgressRef progress, CFStringRef name)
{
    return ZNProgressSetStageName(progress, ZNCFStringToQString(name));
}

int ZNProgressSetStageName(ZNProgressRef progress, const QString &name)
{
    return setLocked(progress, [&](__ZNProgress &p) { p.stageName = name; });
}

int ZNProgressSetStageNames(ZNProgressRef progress, CFArrayRef names)
{
    if (!progress)
        return kBadArgument;
    // Converted before taking the lock: the array is the caller's and may
    // be large.
    QStringList list;
    const CFIndex n = names ? CFArrayGetCount(names) : 0;
    for (CFIndex i = 0; i < n; ++i) {
        const CFTypeRef value = CFArrayGetValueAtIndex(names, i);
        const bool isString = value && CFGetTypeID(value) == CFStringGetTypeID();
        list.append(isString ? ZNCFStringToQString(static_cast<CFStringRef>(value)) : QString());
    }
    return setLocked(progress, [&](__ZNProgress &p) {
        p.stageNames = list;
        p.hasStageNames = names != nullptr;
    });
}

int ZNProgressGetStage(ZNProgressRef progress)
{
    return getLocked(progress, 0, [](const __ZNProgress &p) { return p.stage; });
}

int ZNProgressGetStages(ZNProgressRef progress)
{
    return getLocked(progress, 0, [](const __ZNProgress &p) { return int(p.stageNames.size()); });
}

int ZNProgressGetStageValue(ZNProgressRef progress)
{
    return getLocked(progress, 0, [](const __ZNProgress &p) { return p.value; });
}

int ZNProgressGetStageCount(ZNProgressRef progress)
{
    return getLocked(progress, 0, [](const __ZNProgress &p) { return p.count; });
}

QString ZNProgressGetStageName(ZNProgressRef progress)
{
    return getLocked(progress, QString(), [](const __ZNProgress &p) { return p.stageName; });
}

CFArrayRef ZNProgressCopyStageNames(ZNProgressRef progress)
{
    bool has = false;
    const QStringList names = getLocked(progress, QStringList(), [&](const __ZNProgress &p) {
        has = p.hasStageNames;
        return p.stageNames;
    });
    if (!has)
        return nullptr;
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, names.size(), &kCFTypeArrayCallBacks);
    for (const QString &name : names) {
        CFStringRef string = ZNCFStringCreateFromQString(name);
        CFArrayAppendValue(array, string);
        CFRelease(string);
    }
    return array;
}

double ZNProgressGetFraction(ZNProgressRef progress)
{
    return getLocked(progress, 0.0, [](const __ZNProgress &p) {
        return p.count > 0 ? std::clamp(double(p.value) / p.count, 0.0, 1.0) : 0.0;
    });
}

int ZNProgressSetCancel(ZNProgressRef progress, bool cancel)
{
    if (!progress)
        return kBadArgument;
    Listeners<ZNProgressCancelCB> listeners;
    {
        // The change and the list it is told to are taken together, so that
        // a callback added at the same time hears the change exactly once:
        // from here, or from its adding when it sees the flag already set.
        std::lock_guard<std::mutex> lock(progress->mutex);
        if (progress->cancelled == cancel)
            return 0;
        progress->cancelled = cancel;
        listeners = progress->cancelCallbacks;
    }
    tellCancel(progress, listeners, cancel);
    return 0;
}

bool ZNProgressGetCancel(ZNProgressRef progress)
{
    return getLocked(progress, false, [](const __ZNProgress &p) { return p.cancelled; });
}

int ZNProgressAddCB(ZNProgressRef progress, ZNProgressCB callback, void *refCon)
{
    if (!progress || !callback)
        return kBadArgument;
    std::lock_guard<std::mutex> lock(progress->mutex);
    addListener(progress->callbacks, callback, refCon);
    return 0;
}

int ZNProgressRemoveCB(ZNProgressRef progress, ZNProgressCB callback, void *refCon)
{
    if (!progress || !callback)
        return kBadArgument;
    std::unique_lock<std::mutex> lock(progress->mutex);
    return removeListener(progress, progress->callbacks, callback, refCon, lock);
}

int ZNProgressAddCancelCB(ZNProgressRef progress, ZNProgressCancelCB callback, void *refCon)
{
    if (!progress || !callback)
        return kBadArgument;
    Listeners<ZNProgressCancelCB> toTell;
    {
        std::lock_guard<std::mutex> lock(progress->mutex);
        if (addListener(progress->cancelCallbacks, callback, refCon) && progress->cancelled)
            toTell.push_back(progress->cancelCallbacks.back());
    }
    tellCancel(progress, toTell, true);
    return 0;
}

int ZNProgressRemoveCancelCB(ZNProgressRef progress, ZNProgressCancelCB callback, void *refCon)
{
    if (!progress || !callback)
        return kBadArgument;
    std::unique_lock<std::mutex> lock(progress->mutex);
    return removeListener(progress, progress->cancelCallbacks, callback, refCon, lock);
}
