// What reaches the main window to be opened, and how: the local server's
// requests by uri, the merging of waiting requests, the hand-over to the
// start module, and drops.

#include "app/mainwindow/ELMainWindow.h"
#include "app/mainwindow/ELMainWindowUi.h"
#include "app/modules/ELPluginMgr.h"
#include "app/shell/ELHostConfig.h"
#include "app/startmodule/BLCtrlr.h"
#include "app/tests/ELTestArgv.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNIPC.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/types/ZNQtServerMsg.h"
#include "platform/testing/ServerExchange.h"
#include "platform/widgets/VemoApplication.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoMessageBoxRequest.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Records what the start module is asked to open.
class RecordingStartModule : public BLCtrlr
{
public:
    void openFiles(const QStringList &paths) override { calls.append(paths); }
    QList<QStringList> calls;
};

class TestWindow : public ELMainWindow
{
public:
    explicit TestWindow(const QString &cacheRoot)
        : ELMainWindow(nullptr, nullptr)
        , mCacheRoot(cacheRoot)
    {
    }
    using ELMainWindow::dragEnterEvent;
    using ELMainWindow::dropEvent;
    using ELMainWindow::initializeServer;

protected:
    QString defaultMemoryCacheRoot() const override { return mCacheRoot; }
    bool offersLocalServer() const override { return false; }

private:
    QString mCacheRoot;
};

// A second launch's command line, as the "arg" parameter.
QVariantMap commandLine(const QStringList &args)
{
    return {{QStringLiteral("arg"), QVariant(QVariantList(args.begin(), args.end()))}};
}

class MainWindowRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<VemoApplication>(argv.argc, argv.pointers.data());
        ELHostConfig *config = ELHostConfig::sharedInstance();
        if (!config->loaded)
            ASSERT_EQ(config->load(), 0);
        ASSERT_TRUE(dir.isValid());
        VemoMessageBox::setTestResponder([](VemoMessageBoxRequest &) { return int(QMessageBox::Ok); });
        BLCtrlr::setSharedInstance(&startModule);
        ELPluginMgr::sharedInstance()->clear();
        window = std::make_unique<TestWindow>(dir.path());
        QObject::connect(app.get(), &VemoApplication::fileOpen,
                         [this](const QList<QString> &paths) { received.append(paths); });
    }
    void TearDown() override
    {
        window.reset();
        BLCtrlr::setSharedInstance(nullptr);
        VemoMessageBox::setTestResponder(nullptr);
        qInstallMessageHandler(nullptr);
        app.reset();
    }
    // Runs the event loop for a while so that posted events and timers fire.
    static void settle(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QString photo(const QString &name)
    {
        const QString path = dir.filePath(name);
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::gray);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    ELTestArgv argv;
    std::unique_ptr<VemoApplication> app;
    QTemporaryDir dir;
    RecordingStartModule startModule;
    std::unique_ptr<TestWindow> window;
    QList<QStringList> received;
};

TEST_F(MainWindowRequests, RouterAnswersByExactUriAndCommand)
{
    struct Case
    {
        const char *uri;
        const char *cmd;
        QVariantMap reply;
    } cases[] = {
        {"layers", "ping", {{"Output:", "Pong"}}},
        {"layers", "", {}},
        {"Layers", "ping", {}},
        {"layers", "Ping", {}},
        {"test", "ping", {}},
        {"nothing", "ping", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.uri) + "/" + c.cmd);
        ServerExchange request(c.uri, *c.cmd ? c.cmd : nullptr);
        window->serverRequestSlot(request.msg);
        EXPECT_EQ(request.replyContent(), c.reply);
    }
    settle(20);
    EXPECT_TRUE(received.isEmpty());
}

// A second launch's command line becomes one request, in order, after the
// slot has returned; nothing is checked on the way.
TEST_F(MainWindowRequests, InstanceHandOverOpensAfterTheReply)
{
    const QStringList args{"/usr/bin/Hushdesk", "/photos/b.jpg", "--plugin=x", "/photos/a.jpg"};
    ServerExchange request("layers", "instance", commandLine(args));
    window->serverRequestSlot(request.msg);
    EXPECT_TRUE(request.replyContent().isEmpty());
    EXPECT_TRUE(received.isEmpty()) << "nothing opens before the server has answered";
    settle(20);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first(), args);

    ServerExchange noArgs("layers", "instance");
    window->serverRequestSlot(noArgs.msg);
    settle(20);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(MainWindowRequests, ClosingWindowAnswersNothing)
{
    window->setClosing(true);
    for (const char *uri : {"layers", "quit"}) {
        ServerExchange request(uri, "ping");
        window->serverRequestSlot(request.msg);
        EXPECT_TRUE(request.replyContent().isEmpty()) << uri;
    }
    ServerExchange handOver("layers", "instance", commandLine({"/photos/a.jpg"}));
    window->serverRequestSlot(handOver.msg);
    settle(20);
    EXPECT_TRUE(received.isEmpty());
    window->setClosing(false);
}

TEST_F(MainWindowRequests, QuitEndsTheEventLoop)
{
    ServerExchange request("quit", nullptr);
    QTimer::singleShot(0, [&] { window->serverRequestSlot(request.msg); });
    // A stuck loop would end here instead, with a failing code.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(app->exec(), 0);
}

// Requests that arrive during start-up open together as one, in arrival
// order; the start module gets the photos that exist, and the folders.
TEST_F(MainWindowRequests, WaitingRequestsMergeIntoOneForTheStartModule)
{
    const QString a = photo(QStringLiteral("a.jpg"));
    const QString b = photo(QStringLiteral("b.png"));
    QDir(dir.path()).mkdir(QStringLiteral("more"));
    const QString folder = dir.filePath(QStringLiteral("more"));
    window->fileOpenSlot({a, dir.filePath(QStringLiteral("gone.jpg"))});
    window->fileOpenSlot({folder, b, QStringLiteral("--firstRun")});
    settle(120);
    EXPECT_TRUE(startModule.calls.isEmpty()) << "start-up has not finished";

    ASSERT_EQ(window->appDidFinishLaunching(), 0);
    settle(120);
    ASSERT_EQ(startModule.calls.size(), 1);
    EXPECT_EQ(startModule.calls.first(), (QStringList{a, b, folder}));
}

TEST_F(MainWindowRequests, PhotosThatAreGoneAreLoggedAndNothingOpens)
{
    ASSERT_EQ(window->appDidFinishLaunching(), 0);
    ZNLogCapture::clear();
    ZNLogCapture::start();
    window->openFiles({dir.filePath(QStringLiteral("gone.jpg"))});
    ZNLogCapture::stop();
    EXPECT_TRUE(startModule.calls.isEmpty());
    EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("file not found, or wrong type")).size(), 1);
}

// A drop opens its local paths 30 ms later; network paths are left out.
TEST_F(MainWindowRequests, DropSkipsNetworkPathsAndOpensLater)
{
    ASSERT_EQ(window->appDidFinishLaunching(), 0);
    const QString a = photo(QStringLiteral("a.jpg"));
    const QString b = photo(QStringLiteral("b.jpg"));
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(a), QUrl(QStringLiteral("file:////server/share/c.jpg")), QUrl::fromLocalFile(b)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    window->dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(startModule.calls.isEmpty());
    settle(100);
    ASSERT_EQ(startModule.calls.size(), 1);
    EXPECT_EQ(startModule.calls.first(), (QStringList{a, b}));
    delete data;
}

// A modal module refuses drops at the door.
TEST_F(MainWindowRequests, ModalModuleRefusesDragEnter)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.path())});
    const auto accepted = [&] {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        window->dragEnterEvent(&enter);
        return enter.isAccepted();
    };
    EXPECT_TRUE(accepted()) << "no module is active";

    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    ELPluginMgr::PluginInfo info;
    info.id = "com.corvel.test.modal";
    info.displayName = QStringLiteral("Modal");
    modules->addPlugin(info);
    ASSERT_EQ(modules->activatePlugin(info.id), 0);
    ASSERT_TRUE(modules->activePluginIsModal());
    EXPECT_FALSE(accepted());
    modules->clear();
}

// Over the real loopback server: a client that holds this launch's token
// gets its answer; one with another token gets nothing.
TEST_F(MainWindowRequests, PingOverTheServerNeedsTheLaunchToken)
{
    ASSERT_EQ(window->initializeServer(), 0);
    const QString product = ZNCFStringToQString(ELHostConfig::sharedInstance()->productName());
    ServerExchange withToken("layers", "ping");
    ServerExchange withoutToken("layers", "ping");
    int withTokenResult = -1, withoutTokenResult = -1;
    std::atomic<int> done{0};
    std::thread client([&] {
        withTokenResult = ZNIPCSendRequest(product, withToken.msg.request, withToken.msg.reply, 5000);
        ZNStreamRef stream = nullptr;
        QByteArray token;
        if (ZNIPCConnect(product, 5000, &stream, &token) == 0) {
            withoutTokenResult =
                ZNIPCExchange(stream, QByteArray(token.size(), '0'), withoutToken.msg.request, withoutToken.msg.reply);
            ZNStreamRelease(stream);
        }
        done = 1;
    });
    // The requests are answered on this thread, in its event loop.
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    client.join();
    EXPECT_EQ(withTokenResult, 0);
    EXPECT_EQ(withToken.replyContent(), (QVariantMap{{"Output:", "Pong"}}));
    EXPECT_NE(withoutTokenResult, 0);
    EXPECT_TRUE(withoutToken.replyContent().isEmpty());
}

} // namespace
