// Change messages, live updates, configurations and configuration jobs.

#include "StackTestSupport.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreStackConfig2.h"
#include "platform/qtcore/services/ZNCoreStackConfigJob.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackListener.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace ZNCoreStack;

namespace {

struct Recorder : ZNCoreStackListener {
    struct Seen {
        std::vector<int> kinds;
        QString context;
        bool valuesGiven = false;
        bool onGuiThread = false;
    };
    std::vector<Seen> messages;
    std::vector<bool> stackChanges;
    void stackModelDidChange(ZNCoreStackCtrlr *, const ZNCoreStackChangeMsg &message) override
    {
        Seen seen;
        for (const ZNCoreStackChange &change : message.changes()) {
            seen.kinds.push_back(change.kind);
            seen.valuesGiven |= bool(change.values);
        }
        seen.context = message.context();
        seen.onGuiThread = QThread::currentThread() == qApp->thread();
        messages.push_back(seen);
    }
    void stackDidChange(ZNCoreStackCtrlr *, bool live) override { stackChanges.push_back(live); }
};

ZNCoreStackBundle *makeEffect(PCStackCtrlr *stack, const char *classID)
{
    ZNCoreStackBundle *bundle = nullptr;
    stack->createBundle(S(PCModel::kGroupEffects), S(classID), &bundle);
    return bundle;
}

} // namespace

TEST(StackNotify, OneMessagePerMutationWithItsKind)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackGroup *effects = stack->effectsGroup();
    ZNRef<ZNCoreStackBundle> bw(makeEffect(stack.get(), PCModel::kBundleBlackAndWhite));
    ZNRef<ZNCoreStackBundle> vignette(makeEffect(stack.get(), PCModel::kBundleVignette));
    Recorder recorder;
    stack->addListener(&recorder);

    CFDictionaryRef info = nullptr;
    struct Case {
        const char *what;
        std::function<int()> mutate;
        int kind;
        bool values;
    };
    const Case cases[] = {
        {"insert", [&] { return stack->insertBundle(effects, bw.get(), -1, false, QStringLiteral("ctx")); },
         ZNCoreStackChange::kInserted, false},
        {"insert second", [&] { return stack->insertBundle(effects, vignette.get(), 0); }, ZNCoreStackChange::kInserted, false},
        {"move", [&] { return stack->moveBundle(effects, 0, 1); }, ZNCoreStackChange::kMoved, false},
        {"reload",
         [&] {
             bw->createInfo(info);
             ZNCFRef<CFDictionaryRef> held(info);
             return stack->reloadBundle(bw.get(), withEntry(info, PCModel::kItemBlackAndWhite, "Amount", number(0.5).get()).get());
         },
         ZNCoreStackChange::kChanged, true},
        {"disable", [&] { return stack->setNodeEnabled(bw.get(), false); }, ZNCoreStackChange::kChanged, true},
        {"reset", [&] { return stack->resetBundle(bw.get()); }, ZNCoreStackChange::kChanged, true},
        {"remove", [&] { return stack->removeBundle(effects, bw.get()); }, ZNCoreStackChange::kRemoved, false},
    };
    for (const Case &c : cases) {
        recorder.messages.clear();
        ASSERT_EQ(c.mutate(), 0) << c.what;
        ASSERT_EQ(recorder.messages.size(), 1u) << c.what;
        EXPECT_EQ(recorder.messages[0].kinds, std::vector<int>{c.kind}) << c.what;
        EXPECT_EQ(recorder.messages[0].valuesGiven, c.values) << c.what;
    }

    // Refused mutations tell nothing.
    recorder.messages.clear();
    EXPECT_EQ(stack->removeBundle(stack->developGroup(), stack->detailsBundle()), kErrInvalidIndex);
    EXPECT_EQ(stack->insertBundle(effects, nullptr, 0), kErrNoObject);
    EXPECT_EQ(stack->moveBundle(effects, 0, 5), kErrInvalidIndex);
    EXPECT_TRUE(recorder.messages.empty());
    stack->removeListener(&recorder);
}

TEST(StackNotify, NotificationsFromAWorkerArriveOnTheGuiThread)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    Recorder recorder;
    stack->addListener(&recorder);
    std::thread worker([&] {
        stack->stackChanged(false);
        ZNCoreStackChangeMsg message(QStringLiteral("worker"));
        message.addChange(ZNCoreStackChange::kChanged, stack->detailsBundle(), S(PCModel::kGroupDevelop), 0);
        stack->postChangeMsg(message);
    });
    worker.join();
    EXPECT_TRUE(recorder.messages.empty());
    ASSERT_TRUE(hdWaitFor([&] { return recorder.messages.size() == 1 && recorder.stackChanges.size() == 1; }));
    EXPECT_TRUE(recorder.messages[0].onGuiThread);
    EXPECT_EQ(recorder.messages[0].context, QStringLiteral("worker"));
    stack->removeListener(&recorder);
}

TEST(StackNotify, NestedLiveUpdatesEndWithARenderDueOnlyAfterAChange)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackBundle *details = stack->detailsBundle();
    stack->beginLiveUpdate(details);
    EXPECT_FALSE(stack->endLiveUpdate());   // nothing changed
    stack->beginLiveUpdate(details);
    stack->beginLiveUpdate(details);
    EXPECT_EQ(stack->liveBundle(), details);
    stack->stackChanged(true);
    EXPECT_FALSE(stack->endLiveUpdate());   // inner end
    EXPECT_TRUE(stack->endLiveUpdate());    // outer end: full render due
    EXPECT_FALSE(stack->endLiveUpdate());   // none open
    stack->beginLiveUpdate(details);
    stack->markAllDirty(true);
    EXPECT_TRUE(stack->endLiveUpdate());
    EXPECT_TRUE(stack->allDirty());
}

namespace {
struct CountingOp : ZNCoreStackConfigOp {
    int result = 0;
    int runs = 0;
    int finalizes = 0;
    int run(ZNCoreStackConfig *) override
    {
        ++runs;
        return result;
    }
    int finalize(ZNCoreStackConfig *) override
    {
        ++finalizes;
        return 0;
    }
};
} // namespace

TEST(StackConfig, ApplyRunsFinalizesAndKeepsTheResult)
{
    ZNCoreStackConfig empty;
    empty.setResult(1007);
    EXPECT_EQ(empty.apply(), 1007);   // nothing to run: the current code

    ZNCoreStackConfig config;
    ZNRef<CountingOp> ok(new CountingOp), failing(new CountingOp), after(new CountingOp);
    failing->result = 1002;
    config.addOp(ok.get());
    config.addOp(failing.get());
    config.addOp(after.get());
    EXPECT_EQ(config.addOp(nullptr), kErrNoObject);
    EXPECT_EQ(config.apply(), 1002);
    EXPECT_EQ(ok->runs, 1);
    EXPECT_EQ(after->runs, 0);
    EXPECT_EQ(ok->finalizes + failing->finalizes + after->finalizes, 0);   // nothing installed
    EXPECT_EQ(config.numOps(), 0);
    EXPECT_EQ(config.apply(), 1002);   // a second apply: the stored code

    ZNCoreStackConfig good;
    good.addOp(ok.get());
    EXPECT_EQ(good.apply(), 0);
    EXPECT_EQ(ok->finalizes, 1);
}

TEST(StackConfig, DenoiseConfigurationRebuildsChromaAndSetsItsFlags)
{
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    ZNCoreStackConfig config;
    EXPECT_EQ(stack->configureDenoiseAI(nullptr, true, true), kErrNoObject);
    EXPECT_EQ(stack->configureDenoiseAI(&config, true, true), 0);
    EXPECT_TRUE(config.isDenoiseAI());
    EXPECT_TRUE(stack->denoiseAIBundle()->enabled());
    EXPECT_TRUE(stack->denoiseAIAdjusting());
    EXPECT_EQ(stack->chromaRebuilds(), 1);

    // An operation prepared before the stack closed installs nothing.
    ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
    ASSERT_EQ(op->initialize(stack.get()), 0);
    ZNCoreStackConfig later;
    later.addOp(op.get());
    stack->close();
    EXPECT_EQ(stack->configureForEditing(&later, 1.0), 0);
    EXPECT_TRUE(op->hasRun());
    EXPECT_EQ(stack->chromaRebuilds(), 1);
    EXPECT_EQ(op->initialize(nullptr), kErrNoObject);
}

namespace {
struct RecordingJob : ZNCoreStackConfigJob {
    std::atomic<bool> workOnGui{true};
    bool mainOnGui = false;
    bool *mainRan;
    explicit RecordingJob(bool *ran) : mainRan(ran) {}
    int process() override
    {
        workOnGui = QThread::currentThread() == qApp->thread();
        return 0;
    }
    int processMainThread() override
    {
        mainOnGui = QThread::currentThread() == qApp->thread();
        *mainRan = mainOnGui;
        return 0;
    }
};
} // namespace

TEST(StackConfig, Config2FinishesJobsOnTheGuiThreadAndDropsClosedStacks)
{
    ZNRef<ZNBackgroundTaskMgr> mgr(new ZNBackgroundTaskMgr);
    ASSERT_EQ(mgr->initialize(), 0);
    ZNCoreStackConfig2 *queue = ZNCoreStackConfig2::sharedInstance();
    ZNLogCapture::clear();
    ZNLogCapture::start();
    queue->initialize(mgr.get());
    ZNLogCapture::stop();
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("StackConfig")).size(), 1);
    ZNLogCapture::clear();

    ZNRef<PCStackCtrlr> open(new PCStackCtrlr), closed(new PCStackCtrlr);
    bool openRan = false, closedRan = false;
    auto *job = new RecordingJob(&openRan);
    job->setStackCtrlr(open.get());
    int finishedWith = -1;
    QObject::connect(job, &ZNCoreStackConfigJob::finished, [&](int result) { finishedWith = result; });
    auto *dropped = new RecordingJob(&closedRan);
    dropped->setStackCtrlr(closed.get());
    closed->close();
    ASSERT_EQ(queue->addJob(job), 0);
    ASSERT_EQ(queue->addJob(dropped), 0);
    EXPECT_EQ(queue->addJob(nullptr), kErrNoObject);
    ASSERT_TRUE(hdWaitFor([&] { return queue->runningJobsCount() == 0; }));
    EXPECT_TRUE(openRan);
    EXPECT_EQ(finishedWith, 0);
    EXPECT_FALSE(closedRan);

    mgr->shutdown();
    queue->initialize(nullptr);
    bool refusedRan = false;
    EXPECT_EQ(queue->addJob(new RecordingJob(&refusedRan)), kErrWrongThread);
    EXPECT_EQ(queue->runningJobsCount(), 0);
}
