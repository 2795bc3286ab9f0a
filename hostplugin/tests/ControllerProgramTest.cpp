// A controller on the test host's document against the real main program:
// started by the plug-in when it is not running (offscreen, in this test's
// private home), found when it is.

#include "ControllerTestSupport.h"
#include "platform/core/ZNProcess.h"

#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <signal.h>

namespace {

bool processGone(int32_t pid, int waitMs)
{
    for (int waited = 0; waited < waitMs; waited += 50) {
        if (::kill(pid_t(pid), 0) != 0)
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

TEST(ControllerProgram, LaunchesThenFindsTheMainProgram)
{
#ifndef HD_HUSHDESK_PROGRAM
    GTEST_SKIP() << "built without the main program";
#else
    if (!QFileInfo(QStringLiteral(HD_HUSHDESK_PROGRAM)).isExecutable())
        GTEST_SKIP() << "the main program is not built: " << HD_HUSHDESK_PROGRAM;
    ASSERT_EQ(ZNProductGetIPCPort2(mainProduct(), 1, nullptr, nullptr), 0);
    uint16_t port = 0;
    ZNProductGetIPCPort2(mainProduct(), 1, nullptr, &port);
    ASSERT_EQ(port, 0) << "a main program already runs for this test's home";

    CtrlrSetup s(kPIModeRGBColor, {{2, u"Background"}, {3, u"Low"}, {5, u"T"}, {6, u"A"}, {7, u"B"}}, 5, true);
    PSSetHostSignature(PIFourCC("8BIM"));
    const std::vector<uint32_t> before = s.ids();
    CRunInfo *run = makeRunInfo(5, 1);
    bool go = false;
    ASSERT_EQ(s.ctrlr->Startup(run, go), 0);
    EXPECT_TRUE(go);
    // The host's order, bottom first: what stands for the layers below,
    // the target, what stands for the layers above.
    EXPECT_EQ(docLayers(s.ctrlr->mDoc), (std::vector<std::string>{"2 Low copy", "3 T", "1 B copy"}));
    EXPECT_EQ(s.ids(), before);
    ASSERT_TRUE(s.host->target());
    EXPECT_EQ(s.host->target()->id, 5u);

    ZNProductSetLaunchProgram(QStringLiteral(HD_HUSHDESK_PROGRAM));
    const auto sleeping = [&s](int32_t ms) {
        s.waits.push_back(ms);
        ZNThreadSleep(ms);
        return false;
    };
    s.ctrlr->hooks.wait = sleeping;
    EXPECT_EQ(s.ctrlr->AttemptConnection(), 0);
    ZNProductSetLaunchProgram(QString());
    const int32_t launched = s.ctrlr->mServerPID;
    EXPECT_TRUE(s.ctrlr->mOwnsServerProcess);
    EXPECT_GT(launched, 0);
    EXPECT_TRUE(s.ctrlr->mMsgThread);

    // Running: one attempt, nothing launched.
    {
        CPSCtrlr *second = new CPSCtrlr;
        std::vector<int32_t> waits;
        second->hooks.wait = [&waits](int32_t ms) {
            waits.push_back(ms);
            ZNThreadSleep(ms);
            return false;
        };
        second->mProduct = mainProduct();
        ZNReplaceReference(second->mRunInfo, run);
        EXPECT_EQ(second->AttemptConnection(), 0);
        EXPECT_EQ(std::count(waits.begin(), waits.end(), kZNOneSecond), 0);
        EXPECT_FALSE(second->mOwnsServerProcess);
        EXPECT_EQ(second->mServerPID, launched);
        second->Release();
    }

    run->Release();
    if (launched > 0) {
        ZNProcessKill(launched);
        if (!processGone(launched, 10000))
            ::kill(pid_t(launched), SIGKILL);
        EXPECT_TRUE(processGone(launched, 5000));
    }
#endif
}
