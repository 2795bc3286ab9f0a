// Progress of long work: stage bookkeeping, callbacks told on the thread
// that made the change and outside the progress's lock, cancelling from any
// thread, and removal that waits for a call still running elsewhere.

#include "platform/core/ZNProgress.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace {

// One reference for the scope of a test.
struct Progress {
    ZNProgressRef p = ZNProgressCreate();
    Progress() = default;
    Progress(const Progress &) = delete;
    ~Progress() { ZNProgressRelease(p); }
    operator ZNProgressRef() const { return p; }
};

CFArrayRef createStringArray(const QStringList &strings)
{
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const QString &s : strings) {
        CFStringRef string = ZNCFStringCreateFromQString(s);
        CFArrayAppendValue(array, string);
        CFRelease(string);
    }
    return array;
}

QStringList stringsOf(CFArrayRef array)
{
    QStringList strings;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        strings.append(ZNCFStringToQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
    return strings;
}

// What a progress callback saw when it was told: the command and the
// stage as read back from inside the callback (which only works when the
// progress is not locked while callbacks run).
struct Heard {
    int command;
    int stage;
    int value;
    QString name;
    bool operator==(const Heard &) const = default;
};

void PrintTo(const Heard &h, std::ostream *os)
{
    *os << "{command " << h.command << ", stage " << h.stage << ", value " << h.value << ", \""
        << h.name.toStdString() << "\"}";
}

struct Recorder {
    std::mutex mutex;
    std::vector<Heard> heard;
    std::vector<std::thread::id> threads;

    static int callback(ZNProgressRef progress, ZNProgressCmdType command, void *refCon)
    {
        auto *self = static_cast<Recorder *>(refCon);
        const Heard h{command, ZNProgressGetStage(progress), ZNProgressGetStageValue(progress),
                      ZNProgressGetStageName(progress)};
        std::lock_guard<std::mutex> lock(self->mutex);
        self->heard.push_back(h);
        self->threads.push_back(std::this_thread::get_id());
        return 0;
    }
    std::vector<int> commands()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> result;
        for (const Heard &h : heard)
            result.push_back(h.command);
        return result;
    }
};

struct CancelRecorder {
    std::mutex mutex;
    std::vector<bool> values;
    std::vector<std::thread::id> threads;

    static void callback(ZNProgressRef progress, void *refCon, bool cancelled)
    {
        auto *self = static_cast<CancelRecorder *>(refCon);
        // Reading the flag from inside must not block.
        ZNProgressGetCancel(progress);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->values.push_back(cancelled);
        self->threads.push_back(std::this_thread::get_id());
    }
};

} // namespace

TEST(ZNProgress, StagesFollowTheRun)
{
    Progress progress;
    EXPECT_EQ(ZNProgressGetStages(progress), 0);
    EXPECT_EQ(ZNProgressCopyStageNames(progress), nullptr);

    CFArrayRef names = createStringArray({"Read", "Denoise", "Write"});
    ASSERT_EQ(ZNProgressSetStageNames(progress, names), 0);
    CFRelease(names);
    EXPECT_EQ(ZNProgressGetStages(progress), 3);
    CFArrayRef copy = ZNProgressCopyStageNames(progress);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(stringsOf(copy), QStringList({"Read", "Denoise", "Write"}));
    CFRelease(copy);

    ASSERT_EQ(ZNProgressDoProgress(progress, kZNProgressCmdBeginRun), 0);
    EXPECT_EQ(ZNProgressGetStage(progress), 0);

    // The first next stage of a run is stage 0; a missing name comes from
    // the stage names.
    ASSERT_EQ(ZNProgressDoProgressBeginNextStage(progress, CFStringRef(nullptr), 10), 0);
    EXPECT_EQ(ZNProgressGetStage(progress), 0);
    EXPECT_EQ(ZNProgressGetStageName(progress), "Read");
    EXPECT_EQ(ZNProgressGetStageCount(progress), 10);
    EXPECT_EQ(ZNProgressDoProgressUpdateStage(progress, 4), 0);
    EXPECT_EQ(ZNProgressGetStageValue(progress), 4);
    EXPECT_DOUBLE_EQ(ZNProgressGetFraction(progress), 0.4);
    EXPECT_EQ(ZNProgressDoProgressEndStage(progress), 0);

    // A name of its own wins; the value starts again.
    ASSERT_EQ(ZNProgressDoProgressBeginNextStage(progress, QStringLiteral("Denoising tile 1 of 2"), 2), 0);
    EXPECT_EQ(ZNProgressGetStage(progress), 1);
    EXPECT_EQ(ZNProgressGetStageName(progress), "Denoising tile 1 of 2");
    EXPECT_EQ(ZNProgressGetStageValue(progress), 0);
    EXPECT_EQ(ZNProgressDoProgressUpdateStage(progress, 1), 0);
    EXPECT_EQ(ZNProgressDoProgressEndStage(progress), 0);
    EXPECT_EQ(ZNProgressGetStage(progress), 1);
    EXPECT_EQ(ZNProgressGetStageValue(progress), 1);

    ASSERT_EQ(ZNProgressDoProgressBeginStage(progress, 2, QString(), 0), 0);
    EXPECT_EQ(ZNProgressGetStageName(progress), "Write");
    EXPECT_DOUBLE_EQ(ZNProgressGetFraction(progress), 0.0);
    // Stages past the names have only the names they are given.
    ASSERT_EQ(ZNProgressDoProgressBeginStage(progress, 5, CFSTR("Extra"), 1), 0);
    EXPECT_EQ(ZNProgressGetStageName(progress), "Extra");
    ASSERT_EQ(ZNProgressDoProgressBeginNextStage(progress, CFStringRef(nullptr), 1), 0);
    EXPECT_EQ(ZNProgressGetStage(progress), 6);
    EXPECT_EQ(ZNProgressGetStageName(progress), "");
    EXPECT_EQ(ZNProgressGetStages(progress), 3);
    EXPECT_EQ(ZNProgressDoProgress(progress, kZNProgressCmdEndRun), 0);

    // A new run starts over at stage 0.
    ZNProgressSetStageValue(progress, 1);
    ASSERT_EQ(ZNProgressDoProgress(progress, kZNProgressCmdBeginRun), 0);
    EXPECT_EQ(ZNProgressGetStage(progress), 0);
    EXPECT_EQ(ZNProgressGetStageValue(progress), 0);
    EXPECT_EQ(ZNProgressGetStageCount(progress), 0);
    ASSERT_EQ(ZNProgressDoProgressBeginNextStage(progress, QString(), 3), 0);
    EXPECT_EQ(ZNProgressGetStage(progress), 0);
    EXPECT_EQ(ZNProgressGetStageName(progress), "Read");

    EXPECT_EQ(ZNProgressDoProgressBeginStage(progress, -1, QString(), 3), 1005);
    EXPECT_EQ(ZNProgressDoProgress(progress, -1), 1005);
    EXPECT_EQ(ZNProgressDoProgress(progress, kZNProgressCmdEndRun + 1), 1005);

    ASSERT_EQ(ZNProgressSetStageNames(progress, nullptr), 0);
    EXPECT_EQ(ZNProgressGetStages(progress), 0);
    EXPECT_EQ(ZNProgressCopyStageNames(progress), nullptr);
}

TEST(ZNProgress, FractionOfTheStage)
{
    const struct {
        int value;
        int count;
        double fraction;
    } cases[] = {
        {0, 0, 0.0},   {7, 0, 0.0},    // count unknown
        {0, 8, 0.0},   {2, 8, 0.25},   {8, 8, 1.0},
        {12, 8, 1.0},  {-3, 8, 0.0},   // out of range is clamped
        {5, -4, 0.0},                  // a negative count is unknown
    };
    Progress progress;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << "/" << c.count);
        ZNProgressSetStageCount(progress, c.count);
        ZNProgressSetStageValue(progress, c.value);
        EXPECT_DOUBLE_EQ(ZNProgressGetFraction(progress), c.fraction);
    }
}

TEST(ZNProgress, SettersAndTitleTellNoOne)
{
    Progress progress;
    Recorder recorder;
    ASSERT_EQ(ZNProgressAddCB(progress, Recorder::callback, &recorder), 0);

    EXPECT_EQ(ZNProgressGetTitle(progress), "");
    ZNProgressSetTitle(progress, CFSTR("Denoising 3 photos"));
    EXPECT_EQ(ZNProgressGetTitle(progress), "Denoising 3 photos");
    ZNProgressSetTitle(progress, QStringLiteral("Ünïcode title"));
    EXPECT_EQ(ZNProgressGetTitle(progress), QStringLiteral("Ünïcode title"));
    ZNProgressSetTitle(progress, CFStringRef(nullptr));
    EXPECT_EQ(ZNProgressGetTitle(progress), "");

    ZNProgressSetStageName(progress, CFSTR("Saving"));
    EXPECT_EQ(ZNProgressGetStageName(progress), "Saving");
    ZNProgressSetStageName(progress, QStringLiteral("Exporting"));
    EXPECT_EQ(ZNProgressGetStageName(progress), "Exporting");
    ZNProgressSetStageCount(progress, 9);
    ZNProgressSetStageValue(progress, 3);
    EXPECT_TRUE(recorder.heard.empty());

    // The next command carries what was set.
    ASSERT_EQ(ZNProgressDoProgress(progress, kZNProgressCmdUpdateStage), 0);
    EXPECT_EQ(recorder.heard, (std::vector<Heard>{{kZNProgressCmdUpdateStage, 0, 3, "Exporting"}}));
}

TEST(ZNProgress, CallbacksHearEachCommandInOrderOnTheWorkingThread)
{
    Progress progress;
    Recorder first, second;
    ASSERT_EQ(ZNProgressAddCB(progress, Recorder::callback, &first), 0);
    ASSERT_EQ(ZNProgressAddCB(progress, Recorder::callback, &first), 0);  // once only
    ASSERT_EQ(ZNProgressAddCB(progress, Recorder::callback, &second), 0);

    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        ZNProgressDoProgress(progress, kZNProgressCmdBeginRun);
        ZNProgressDoProgressBeginNextStage(progress, QStringLiteral("Read"), 2);
        ZNProgressDoProgressUpdateStage(progress, 1);
        ZNProgressDoProgressUpdateStage(progress, 2);
        ZNProgressDoProgressEndStage(progress);
        ZNProgressRemoveCB(progress, Recorder::callback, &second);
        ZNProgressDoProgressBeginNextStage(progress, QStringLiteral("Write"), 0);
        ZNProgressDoProgressEndStage(progress);
        ZNProgressDoProgress(progress, kZNProgressCmdEndRun);
    }).join();

    const std::vector<Heard> expected = {
        {kZNProgressCmdBeginRun, 0, 0, ""},
        {kZNProgressCmdBeginStage, 0, 0, "Read"},
        {kZNProgressCmdUpdateStage, 0, 1, "Read"},
        {kZNProgressCmdUpdateStage, 0, 2, "Read"},
        {kZNProgressCmdEndStage, 0, 2, "Read"},
        {kZNProgressCmdBeginStage, 1, 0, "Write"},
        {kZNProgressCmdEndStage, 1, 0, "Write"},
        {kZNProgressCmdEndRun, 1, 0, "Write"},
    };
    EXPECT_EQ(first.heard, expected);
    EXPECT_EQ(second.heard, std::vector<Heard>(expected.begin(), expected.begin() + 5));
    for (std::thread::id t : first.threads)
        EXPECT_EQ(t, worker);
}

// The work runs on one thread while several others press cancel at once:
// the cancel callback hears it exactly once, on a cancelling thread, and
// the next update stops the work. Every command is still told afterwards.
TEST(ZNProgress, CancelFromOtherThreadsIsHeardOnceAndStopsTheWork)
{
    Progress progress;
    CancelRecorder cancels;
    Recorder commands;
    ASSERT_EQ(ZNProgressAddCancelCB(progress, CancelRecorder::callback, &cancels), 0);
    ASSERT_EQ(ZNProgressAddCB(progress, Recorder::callback, &commands), 0);

    std::latch working(1);
    std::atomic<int> lastResult{-1};
    std::thread worker([&] {
        ZNProgressDoProgress(progress, kZNProgressCmdBeginRun);
        ZNProgressDoProgressBeginNextStage(progress, QStringLiteral("Denoise"), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int result = 0;
        for (int i = 0; result == 0 && std::chrono::steady_clock::now() < deadline; ++i) {
            result = ZNProgressDoProgressUpdateStage(progress, i);
            if (i == 10)
                working.count_down();
        }
        lastResult = result;
        ZNProgressDoProgress(progress, kZNProgressCmdEndRun);
    });

    working.wait();
    std::vector<std::thread> cancellers;
    std::vector<std::thread::id> cancellerIds;
    std::latch go(1);
    for (int i = 0; i < 4; ++i) {
        cancellers.emplace_back([&] {
            go.wait();
            EXPECT_EQ(ZNProgressSetCancel(progress, true), 0);
        });
        cancellerIds.push_back(cancellers.back().get_id());
    }
    go.count_down();
    for (std::thread &t : cancellers)
        t.join();
    worker.join();

    EXPECT_EQ(lastResult, 1007);
    EXPECT_TRUE(ZNProgressGetCancel(progress));
    ASSERT_EQ(cancels.values, std::vector<bool>{true});
    EXPECT_NE(std::find(cancellerIds.begin(), cancellerIds.end(), cancels.threads[0]), cancellerIds.end());
    EXPECT_EQ(commands.commands().back(), kZNProgressCmdEndRun);

    // Every advancing function reports the cancel; setting it again is no
    // change.
    EXPECT_EQ(ZNProgressDoProgressBeginNextStage(progress, QString(), 1), 1007);
    EXPECT_EQ(ZNProgressDoProgressUpdateStage(progress, 1), 1007);
    EXPECT_EQ(ZNProgressDoProgressEndStage(progress), 1007);
    EXPECT_EQ(ZNProgressSetCancel(progress, true), 0);
    EXPECT_EQ(cancels.values.size(), 1u);

    // A callback added now hears it at once; setting it back is heard by
    // both and lets the work go on.
    CancelRecorder late;
    ASSERT_EQ(ZNProgressAddCancelCB(progress, CancelRecorder::callback, &late), 0);
    EXPECT_EQ(late.values, std::vector<bool>{true});
    ASSERT_EQ(ZNProgressSetCancel(progress, false), 0);
    EXPECT_EQ(cancels.values, (std::vector<bool>{true, false}));
    EXPECT_EQ(late.values, (std::vector<bool>{true, false}));
    EXPECT_EQ(ZNProgressDoProgressUpdateStage(progress, 2), 0);
}

// A display's cancel button is handled while the display is told of an
// update: that update already answers 1007.
TEST(ZNProgress, CancelFromInsideACallbackStopsTheSameUpdate)
{
    Progress progress;
    CancelRecorder cancels;
    ZNProgressAddCancelCB(progress, CancelRecorder::callback, &cancels);
    const ZNProgressCB pressCancelAtThree = [](ZNProgressRef p, ZNProgressCmdType command, void *) {
        if (command == kZNProgressCmdUpdateStage && ZNProgressGetStageValue(p) == 3)
            ZNProgressSetCancel(p, true);
        return 0;
    };
    ASSERT_EQ(ZNProgressAddCB(progress, pressCancelAtThree, nullptr), 0);

    int stoppedAt = -1;
    for (int i = 0; i < 10 && stoppedAt < 0; ++i) {
        if (ZNProgressDoProgressUpdateStage(progress, i) == 1007)
            stoppedAt = i;
    }
    EXPECT_EQ(stoppedAt, 3);
    EXPECT_EQ(cancels.values, std::vector<bool>{true});
    EXPECT_EQ(cancels.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

// A display removes its callback first thing when it goes away; the call
// running on the worker thread must be over by then, and none may follow.
TEST(ZNProgress, RemoveWaitsForACallRunningOnAnotherThread)
{
    struct Blocking {
        std::latch entered{1};
        std::latch release{1};
        std::atomic<bool> finished{false};
        std::atomic<int> calls{0};
        static int callback(ZNProgressRef, ZNProgressCmdType, void *refCon)
        {
            auto *self = static_cast<Blocking *>(refCon);
            if (self->calls++ == 0) {
                self->entered.count_down();
                self->release.wait();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                self->finished = true;
            }
            return 0;
        }
    } blocking;

    Progress progress;
    ASSERT_EQ(ZNProgressAddCB(progress, Blocking::callback, &blocking), 0);
    std::thread worker([&] { ZNProgressDoProgressUpdateStage(progress, 1); });
    blocking.entered.wait();

    std::atomic<bool> removing{false};
    std::atomic<bool> finishedWhenRemoved{false};
    std::thread remover([&] {
        removing = true;
        EXPECT_EQ(ZNProgressRemoveCB(progress, Blocking::callback, &blocking), 0);
        finishedWhenRemoved = blocking.finished.load();
    });
    while (!removing)
        std::this_thread::yield();
    // Time for a remove that does not wait to return early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    blocking.release.count_down();
    remover.join();
    worker.join();

    EXPECT_TRUE(finishedWhenRemoved);
    ZNProgressDoProgressUpdateStage(progress, 2);
    EXPECT_EQ(blocking.calls, 1);
}

// A callback that removes itself while it is being called must not wait
// for itself; it is not called again. One removed by another callback
// during a round of calls is skipped in that round already.
TEST(ZNProgress, RemoveFromInsideTheCallbackReturns)
{
    struct SelfRemoving {
        std::atomic<int> progressCalls{0};
        std::atomic<int> cancelCalls{0};
        static int callback(ZNProgressRef p, ZNProgressCmdType, void *refCon)
        {
            ++static_cast<SelfRemoving *>(refCon)->progressCalls;
            EXPECT_EQ(ZNProgressRemoveCB(p, callback, refCon), 0);
            return 0;
        }
        static void cancelCallback(ZNProgressRef p, void *refCon, bool)
        {
            ++static_cast<SelfRemoving *>(refCon)->cancelCalls;
            EXPECT_EQ(ZNProgressRemoveCancelCB(p, cancelCallback, refCon), 0);
        }
    } removing;
    Recorder removedByOther;
    const ZNProgressCB removeOther = [](ZNProgressRef p, ZNProgressCmdType, void *refCon) {
        EXPECT_EQ(ZNProgressRemoveCB(p, Recorder::callback, refCon), 0);
        return 0;
    };

    Progress progress;
    ASSERT_EQ(ZNProgressAddCB(progress, SelfRemoving::callback, &removing), 0);
    ASSERT_EQ(ZNProgressAddCancelCB(progress, SelfRemoving::cancelCallback, &removing), 0);
    ASSERT_EQ(ZNProgressAddCB(progress, removeOther, &removedByOther), 0);
    ASSERT_EQ(ZNProgressAddCB(progress, Recorder::callback, &removedByOther), 0);

    std::thread([&] {
        ZNProgressDoProgressUpdateStage(progress, 1);
        ZNProgressSetCancel(progress, true);
    }).join();
    ZNProgressDoProgressUpdateStage(progress, 2);
    ZNProgressSetCancel(progress, false);
    EXPECT_EQ(removing.progressCalls, 1);
    EXPECT_EQ(removing.cancelCalls, 1);
    EXPECT_TRUE(removedByOther.heard.empty());
}

TEST(ZNProgress, NullHandlesAndCallbacks)
{
    const ZNProgressCB cb = [](ZNProgressRef, ZNProgressCmdType, void *) { return 0; };
    const ZNProgressCancelCB cancelCb = [](ZNProgressRef, void *, bool) {};
    const ZNProgressRef none = nullptr;
    CFArrayRef names = createStringArray({"Read"});
    const struct {
        const char *name;
        std::function<int()> call;
    } calls[] = {
        {"SetTitle CF", [&] { return ZNProgressSetTitle(none, CFSTR("t")); }},
        {"SetTitle Qt", [&] { return ZNProgressSetTitle(none, QStringLiteral("t")); }},
        {"DoProgress", [&] { return ZNProgressDoProgress(none, kZNProgressCmdBeginRun); }},
        {"BeginStage CF", [&] { return ZNProgressDoProgressBeginStage(none, 0, CFSTR("s"), 1); }},
        {"BeginStage Qt", [&] { return ZNProgressDoProgressBeginStage(none, 0, QStringLiteral("s"), 1); }},
        {"BeginNextStage CF", [&] { return ZNProgressDoProgressBeginNextStage(none, CFSTR("s"), 1); }},
        {"BeginNextStage Qt", [&] { return ZNProgressDoProgressBeginNextStage(none, QStringLiteral("s"), 1); }},
        {"UpdateStage", [&] { return ZNProgressDoProgressUpdateStage(none, 1); }},
        {"EndStage", [&] { return ZNProgressDoProgressEndStage(none); }},
        {"SetStageCount", [&] { return ZNProgressSetStageCount(none, 1); }},
        {"SetStageValue", [&] { return ZNProgressSetStageValue(none, 1); }},
        {"SetStageName CF", [&] { return ZNProgressSetStageName(none, CFSTR("s")); }},
        {"SetStageName Qt", [&] { return ZNProgressSetStageName(none, QStringLiteral("s")); }},
        {"SetStageNames", [&] { return ZNProgressSetStageNames(none, names); }},
        {"SetCancel", [&] { return ZNProgressSetCancel(none, true); }},
        {"AddCB", [&] { return ZNProgressAddCB(none, cb, nullptr); }},
        {"RemoveCB", [&] { return ZNProgressRemoveCB(none, cb, nullptr); }},
        {"AddCancelCB", [&] { return ZNProgressAddCancelCB(none, cancelCb, nullptr); }},
        {"RemoveCancelCB", [&] { return ZNProgressRemoveCancelCB(none, cancelCb, nullptr); }},
    };
    for (const auto &c : calls)
        EXPECT_EQ(c.call(), 1005) << c.name;
    CFRelease(names);

    EXPECT_EQ(ZNProgressRetain(none), nullptr);
    ZNProgressRelease(none);
    EXPECT_EQ(ZNProgressGetTitle(none), "");
    EXPECT_EQ(ZNProgressGetStage(none), 0);
    EXPECT_EQ(ZNProgressGetStages(none), 0);
    EXPECT_EQ(ZNProgressGetStageValue(none), 0);
    EXPECT_EQ(ZNProgressGetStageCount(none), 0);
    EXPECT_EQ(ZNProgressGetStageName(none), "");
    EXPECT_EQ(ZNProgressCopyStageNames(none), nullptr);
    EXPECT_EQ(ZNProgressGetFraction(none), 0.0);
    EXPECT_FALSE(ZNProgressGetCancel(none));

    Progress progress;
    EXPECT_EQ(ZNProgressAddCB(progress, nullptr, nullptr), 1005);
    EXPECT_EQ(ZNProgressRemoveCB(progress, nullptr, nullptr), 1005);
    EXPECT_EQ(ZNProgressAddCancelCB(progress, nullptr, nullptr), 1005);
    EXPECT_EQ(ZNProgressRemoveCancelCB(progress, nullptr, nullptr), 1005);
    // Removing what was never added is no error.
    EXPECT_EQ(ZNProgressRemoveCB(progress, cb, nullptr), 0);
}

// Work, readers, a display that comes and goes, cancelling and references,
// all at once: run under the thread sanitizer this finds unguarded state.
TEST(ZNProgress, ConcurrentUseFromManyThreads)
{
    ZNProgressRef progress = ZNProgressCreate();
    Recorder steady;
    ASSERT_EQ(ZNProgressAddCB(progress, Recorder::callback, &steady), 0);
    constexpr int kUpdates = 2000;
    std::atomic<bool> done{false};

    std::thread worker([&] {
        ZNProgressRef held = ZNProgressRetain(progress);
        ZNProgressDoProgress(held, kZNProgressCmdBeginRun);
        ZNProgressDoProgressBeginNextStage(held, QStringLiteral("Work"), kUpdates);
        for (int i = 1; i <= kUpdates; ++i)
            ZNProgressDoProgressUpdateStage(held, i);
        ZNProgressDoProgress(held, kZNProgressCmdEndRun);
        done = true;
        ZNProgressRelease(held);
    });
    std::thread reader([&] {
        ZNProgressRef held = ZNProgressRetain(progress);
        while (!done) {
            const double f = ZNProgressGetFraction(held);
            EXPECT_GE(f, 0.0);
            EXPECT_LE(f, 1.0);
            ZNProgressGetStageName(held);
            ZNProgressGetTitle(held);
            ZNProgressSetTitle(held, QStringLiteral("Working"));
        }
        ZNProgressRelease(held);
    });
    std::thread display([&] {
        Recorder passing;
        CancelRecorder passingCancels;
        while (!done) {
            ZNProgressAddCB(progress, Recorder::callback, &passing);
            ZNProgressAddCancelCB(progress, CancelRecorder::callback, &passingCancels);
            std::this_thread::yield();
            ZNProgressRemoveCB(progress, Recorder::callback, &passing);
            ZNProgressRemoveCancelCB(progress, CancelRecorder::callback, &passingCancels);
        }
    });
    std::thread canceller([&] {
        for (bool on = true; !done; on = !on)
            ZNProgressSetCancel(progress, on);
        ZNProgressSetCancel(progress, false);
    });
    for (std::thread *t : {&worker, &reader, &display, &canceller})
        t->join();

    const std::vector<int> heard = steady.commands();
    ASSERT_EQ(heard.size(), size_t(kUpdates + 3));
    EXPECT_EQ(heard.front(), kZNProgressCmdBeginRun);
    EXPECT_EQ(heard.back(), kZNProgressCmdEndRun);
    EXPECT_EQ(ZNProgressGetStageValue(progress), kUpdates);
    ZNProgressRelease(progress);
}
