// The local-server requests of the image-editor side: the host plug-in's
// exchange (uri "plugin_proxy") and the filter-plug-in runner (uri
// "run_photoshop_plugin").

#include "edit/hosting/ELProxyMgr.h"
#include "edit/hosting/PCPhotoshopPluginMgr.h"
#include "platform/testing/ServerExchange.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"

#include <gtest/gtest.h>

namespace {

// A request of the host plug-in's exchange.
struct Exchange : ServerExchange
{
    explicit Exchange(const char *command)
        : ServerExchange("plugin_proxy", command)
    {
    }
};

// Captures the log for one test.
struct LogCapture
{
    LogCapture()
    {
        ZNLogCapture::clear();
        ZNLogCapture::start();
    }
    ~LogCapture() { ZNLogCapture::stop(); }
    bool contains(const QString &text) const { return ZNLogCapture::lines().join(QLatin1Char('\n')).contains(text); }
};

class ProxyRequests : public ::testing::Test
{
protected:
    void TearDown() override { proxy->setHostQueries({}); }
    ELProxyMgr *proxy = ELProxyMgr::sharedInstance();
};

TEST_F(ProxyRequests, ServerInfoReportsTheApplicationsState)
{
    const struct {
        bool wired, document, launched;
        int inUse, ready;
    } cases[] = {
        {false, false, false, 0, 0},  // nothing wired yet: not in use, not ready
        {true, false, true, 0, 1},
        {true, true, false, 1, 0},
        {true, true, true, 1, 1},
    };
    for (const auto &c : cases) {
        if (c.wired)
            proxy->setHostQueries({[&c] { return c.document; }, [&c] { return c.launched; }});
        else
            proxy->setHostQueries({});
        // The answer does not depend on a host run being in progress.
        for (bool running : {false, true}) {
            if (running)
                proxy->beginRun(QStringLiteral("8BIM"));
            Exchange exchange("server_info");
            EXPECT_EQ(proxy->handleServerRequest(exchange.msg), 0);
            const QVariantMap expected{{QStringLiteral("in_use"), c.inUse},
                                       {QStringLiteral("ready_to_run"), c.ready},
                                       {QStringLiteral("supports_non_RGB"), 1}};
            EXPECT_EQ(exchange.replyContent(), expected) << c.document << c.launched << running;
            proxy->endRun();
        }
    }
}

TEST_F(ProxyRequests, ProcessIdIsThisProcess)
{
    Exchange exchange("get_process_pid");
    EXPECT_EQ(proxy->handleServerRequest(exchange.msg), 0);
    EXPECT_EQ(exchange.replyContent(), (QVariantMap{{QStringLiteral("process_id"), ZNProcessGetPID()}}));
}

TEST_F(ProxyRequests, OtherRequestsGetAnEmptyReply)
{
    // The round trip's own commands are covered with a plug-in peer
    // (ELProxyRoundTripTest); commands are matched exactly.
    for (const char *command : {static_cast<const char *>(nullptr), "Server_Info", "something_else"}) {
        Exchange exchange(command);
        EXPECT_EQ(proxy->handleServerRequest(exchange.msg), 0) << command;
        EXPECT_TRUE(exchange.replyIsEmpty()) << command;
        EXPECT_FALSE(proxy->hasCurrentRun());
    }
}

TEST(PhotoshopPluginRequests, WithoutAPreparedRunNothingIsAnswered)
{
    const struct {
        const char *command;
        int result;
        bool logged;
    } cases[] = {
        {nullptr, 0, false},
        {"get_run_info", 1006, true},
        // A runner left over from an ended run may still ask for pixels:
        // refused without noise.
        {"get_doc_info", 1006, false},
        {"get_color_profile", 1006, false},
        {"get_image_tile", 1006, false},
        {"set_image_tile", 1006, false},
        {"run_completed", 0, false},
        {"unknown_command", 0, false},
    };
    PCPhotoshopPluginMgr *manager = PCPhotoshopPluginMgr::sharedInstance();
    ASSERT_EQ(manager, PCPhotoshopPluginMgr::sharedInstance());
    for (const auto &c : cases) {
        LogCapture log;
        Exchange exchange(c.command);
        EXPECT_EQ(manager->handleServerRequest(exchange.msg.request, exchange.msg.reply), c.result) << c.command;
        EXPECT_TRUE(exchange.replyIsEmpty()) << c.command;
        EXPECT_EQ(log.contains(QStringLiteral("Event 1006")), c.logged) << c.command;
    }
}

} // namespace
