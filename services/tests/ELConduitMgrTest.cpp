// The conduit manager's answers to a host catalog application's requests
// (uri "layers").

#include "services/conduit/ELConduitMgr.h"

#include "platform/testing/ServerExchange.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A "layers" request of a host catalog application.
struct Exchange : ServerExchange
{
    explicit Exchange(const char *command, const QVariantMap &params = {})
        : ServerExchange("layers", command, params)
    {
    }
};

QString logText()
{
    return ZNLogCapture::lines().join(QLatin1Char('\n'));
}

class ConduitRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZNLogCapture::clear();
        ZNLogCapture::start();
    }
    void TearDown() override { ZNLogCapture::stop(); }

    int send(const char *command, const QVariantMap &params = {})
    {
        Exchange exchange(command, params);
        return conduit.handleServerRequest(exchange.msg);
    }

    ELConduitMgr conduit;
};

TEST_F(ConduitRequests, AnswersOfAnIdleManager)
{
    const struct {
        const char *command;
        int result;
        QVariantMap reply;
        const char *logged;  // a text the log must show, or null for none
    } cases[] = {
        {"check_load_status", 0, {{QStringLiteral("LoadStatus:"), QStringLiteral("Not loading")}}, nullptr},
        // The document edit options' default format when the application
        // has not said otherwise.
        {"file_save_info", 0, {{QStringLiteral("file_type"), 4}}, nullptr},
        // Before any session: an empty list, not a missing one.
        {"get_result_paths", 0, {{QStringLiteral("result_paths"), QVariantList()}}, nullptr},
        {"set_auto_quit", 0, {}, nullptr},
        {"cancel", 0, {}, nullptr},
        {"quit", 0, {}, nullptr},
        // Sessions, migration and host metadata are accepted and noted.
        {"open_layers_start", 0, {}, "\"open_layers_start\""},
        {"open_layers_as_browse", 0, {}, "\"open_layers_as_browse\""},
        {"open_browse", 0, {}, "\"open_browse\""},
        {"send_meta", 0, {}, "\"send_meta\""},
        {"send_collection", 0, {}, "\"send_collection\""},
        {"edit_single_image", 0, {}, "\"edit_single_image\""},
        {"open_as_layers", 0, {}, "\"open_as_layers\""},
        {"run_batch_pause_on_first_photo", 0, {}, "\"run_batch_pause_on_first_photo\""},
        {"run_batch_pause_on_every_photo", 0, {}, "\"run_batch_pause_on_every_photo\""},
        {"run_batch_use_aiauto_for_all_found_faces", 0, {}, "\"run_batch_use_aiauto_for_all_found_faces\""},
        // The router answers these itself; here they are unknown, as is a
        // command in another letter case.
        {"ping", 1005, {}, "Event 1005"},
        {"Check_Load_Status", 1005, {}, "Event 1005"},
        {nullptr, 1005, {}, "Event 1005"},
    };
    for (const auto &c : cases) {
        ZNLogCapture::clear();
        Exchange exchange(c.command);
        EXPECT_EQ(conduit.handleServerRequest(exchange.msg), c.result) << c.command;
        EXPECT_EQ(exchange.replyContent(), c.reply) << c.command;
        if (c.logged)
            EXPECT_TRUE(logText().contains(QLatin1String(c.logged))) << c.command << logText().toStdString();
        else
            EXPECT_TRUE(ZNLogCapture::lines().isEmpty()) << c.command << logText().toStdString();
        EXPECT_EQ(conduit.requestState(), ELConduitMgr::kIdle) << c.command;
        EXPECT_FALSE(conduit.isSessionActive()) << c.command;
        EXPECT_FALSE(conduit.isBusy()) << c.command;
    }
    // A failing request is also logged with its code by the dispatcher.
    ZNLogCapture::clear();
    send("no_such_command");
    EXPECT_TRUE(logText().contains(QLatin1String("ELConduitMgr::handleServerRequest()"))) << logText().toStdString();
}

TEST_F(ConduitRequests, FileTypeComesFromTheApplicationsOptions)
{
    conduit.setHost({.docEditFileFormat = [] { return 3; }});
    Exchange exchange("file_save_info");
    EXPECT_EQ(conduit.handleServerRequest(exchange.msg), 0);
    EXPECT_EQ(exchange.replyContent(), (QVariantMap{{QStringLiteral("file_type"), 3}}));
}

// A request whose handler waits lets the event loop serve the next one,
// which then finds the manager loading.
TEST_F(ConduitRequests, LoadingWhileAnotherRequestIsServed)
{
    QVariantMap nested;
    bool busyInside = false;
    conduit.setHost({.finishSession = [&] {
        busyInside = conduit.isBusy();
        Exchange poll("check_load_status");
        conduit.handleServerRequest(poll.msg);
        nested = poll.replyContent();
    }});
    EXPECT_EQ(send("quit"), 0);
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(nested, (QVariantMap{{QStringLiteral("LoadStatus:"), QStringLiteral("Loading")}}));
    EXPECT_FALSE(conduit.isBusy());

    Exchange after("check_load_status");
    conduit.handleServerRequest(after.msg);
    EXPECT_EQ(after.replyContent(), (QVariantMap{{QStringLiteral("LoadStatus:"), QStringLiteral("Not loading")}}));
}

TEST_F(ConduitRequests, AutoQuitIsOnOnlyForOne)
{
    EXPECT_TRUE(conduit.autoQuit());
    const struct {
        QVariant value;
        bool on;
    } cases[] = {
        {0, false}, {1, true}, {2, false}, {-1, false}, {QStringLiteral("1"), true}, {QVariant(), false},
    };
    for (const auto &c : cases) {
        QVariantMap params;
        if (c.value.isValid())
            params.insert(QStringLiteral("auto_quit_state"), c.value);
        EXPECT_EQ(send("set_auto_quit", params), 0);
        EXPECT_EQ(conduit.autoQuit(), c.on) << c.value.toString().toStdString();
    }
}

TEST(ConduitHostKind, FromTheHostParameter)
{
    const struct {
        QVariant host;
        int kind;
    } cases[] = {
        {QStringLiteral("lightroom"), 2},   {QStringLiteral("LightRoom"), 2}, {QStringLiteral("capture_one"), 6},
        {QStringLiteral("CAPTURE_ONE"), 6}, {QStringLiteral("captureone"), 0}, {QStringLiteral(""), 0},
        {QVariant(), 0},
    };
    for (const auto &c : cases) {
        QVariantMap params;
        if (c.host.isValid())
            params.insert(QStringLiteral("host"), c.host);
        Exchange exchange("open_browse", params);
        EXPECT_EQ(ELConduitMgr::hostKindFromRequest(exchange.msg.request), c.kind) << c.host.toString().toStdString();
    }
}

TEST_F(ConduitRequests, StatusNeedsTheCatalogService)
{
    ASSERT_EQ(ZNExploreService::sharedInstance(), nullptr);
    Exchange exchange("check_conduit_status");
    EXPECT_EQ(conduit.handleServerRequest(exchange.msg), 1063);
    EXPECT_TRUE(exchange.replyIsEmpty());
    EXPECT_TRUE(logText().contains(QLatin1String("1063"))) << logText().toStdString();
}

class ConduitStatus : public ConduitRequests
{
protected:
    void SetUp() override
    {
        ConduitRequests::SetUp();
        ASSERT_TRUE(store.isValid());
        ZNExploreParams params;
        params.setValue(ZNExploreParams::kDatastoreLocation, store.filePath(QStringLiteral("store")));
        ASSERT_EQ(ZNExploreService::initialize(params, 0, nullptr), 0);
    }
    void TearDown() override
    {
        ZNExploreService::shutdown();
        ConduitRequests::TearDown();
    }

    QVariantMap poll()
    {
        Exchange exchange("check_conduit_status");
        EXPECT_EQ(conduit.handleServerRequest(exchange.msg), 0);
        return exchange.replyContent();
    }

    static QVariantMap status(int state, int ready)
    {
        return {{QStringLiteral("conduit_status"), state}, {QStringLiteral("app_ready_to_run"), ready}};
    }

    QTemporaryDir store;
};

TEST_F(ConduitStatus, ReportsStateAndReadiness)
{
    EXPECT_EQ(poll(), status(0, 0));
    bool ready = true;
    conduit.setHost({.readyToRun = [&] { return ready; }});
    EXPECT_EQ(poll(), status(0, 1));
    ready = false;
    EXPECT_EQ(poll(), status(0, 0));
}

// A final state is reported once; the completion check that follows quits
// only an application that nobody else is using and that the host lets go.
TEST_F(ConduitStatus, FinalStateIsReportedOnceThenTheSessionCompletes)
{
    const struct {
        int autoQuit;
        bool documentOpen;
        bool quits;
    } cases[] = {
        {1, false, true},
        {0, false, false},
        {1, true, false},
    };
    for (const auto &c : cases) {
        bool documentOpen = c.documentOpen;
        int finished = 0;
        conduit.setHost({.activeModuleHasDocument = [&] { return documentOpen; },
                         .finishSession = [&] { ++finished; }});
        send("set_auto_quit", {{QStringLiteral("auto_quit_state"), c.autoQuit}});
        conduit.markCancelled();
        EXPECT_EQ(poll(), status(ELConduitMgr::kCancelled, 0));
        // The check runs after the reply has gone.
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(poll(), status(ELConduitMgr::kIdle, 0));
        QCoreApplication::processEvents();
        EXPECT_EQ(finished, c.quits ? 1 : 0) << c.autoQuit << c.documentOpen;
    }
}

TEST_F(ConduitStatus, CancelLeavesTheManagerIdle)
{
    int finished = 0;
    conduit.setHost({.finishSession = [&] { ++finished; }});
    conduit.markCancelled();
    EXPECT_EQ(send("cancel"), 0);
    EXPECT_FALSE(conduit.isCancelled());
    EXPECT_EQ(poll(), status(ELConduitMgr::kIdle, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 0);
}

TEST(ConduitShared, OneInstance)
{
    ELConduitMgr *manager = ELConduitMgr::sharedInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, ELConduitMgr::sharedInstance());
    EXPECT_EQ(manager->requestState(), ELConduitMgr::kIdle);
    EXPECT_EQ(manager->hostKind(), ELConduitMgr::kHostNone);
}

} // namespace
