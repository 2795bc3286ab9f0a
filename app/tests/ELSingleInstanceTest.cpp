// One copy of a product at a time: the marker segment, the hand-over of a
// second launch's command line to the running copy's local server, the
// marker that a crashed copy leaves behind, and the start-up step that
// refuses to run beside this product or a conflicting one.

#include "app/tests/ELGuiAppFixture.h"
#include "app/tests/ELSettingsFixture.h"
#include "app/tests/ELTestArgv.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELSingleInstance.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNIPC.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProduct.h"
#include "platform/core/ZNSocket.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/ZNQtServer.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QFile>
#include <QtCore/QSharedMemory>
#include <QtCore/QThread>
#include <QtCore/QVariant>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QString qs(CFStringRef s)
{
    return ZNCFStringToQString(s);
}

// A CF value made from a QVariant, released with the holder.
struct CFValue {
    explicit CFValue(const QVariant &value)
        : ref(ZNCFCreateFromVariant(value))
    {
    }
    ~CFValue()
    {
        if (ref)
            CFRelease(ref);
    }
    CFValue(const CFValue &) = delete;
    CFValue &operator=(const CFValue &) = delete;
    CFArrayRef array() const { return static_cast<CFArrayRef>(ref); }
    CFTypeRef ref;
};

// Whether the product's segment exists, found without disturbing it: a
// probe that could create it gives it back at once.
bool segmentExists(CFStringRef product)
{
    QSharedMemory probe;
    probe.setNativeKey(ELSingleInstance::segmentKeyFile(product));
    if (probe.create(1)) {
        probe.detach();
        return false;
    }
    return probe.error() == QSharedMemory::AlreadyExists;
}

// Leaves the product's segment behind the way a crashed copy does: a child
// process makes it and ends without detaching, so the segment stays with
// nobody attached.
void leaveAbandonedSegment(CFStringRef product)
{
    const QString keyFile = ELSingleInstance::segmentKeyFile(product);
    ASSERT_FALSE(keyFile.isEmpty());
    QDir().mkpath(QFileInfo(keyFile).path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QSharedMemory memory;
        memory.setNativeKey(keyFile);
        ::_exit(memory.create(qs(product).size()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(segmentExists(product));
}

// Endpoint files that a test wrote by hand or that a server left.
void removeEndpointFiles()
{
    for (CFStringRef product : {kZNProductHushline, kZNProductKeyword, kZNProductExactoPhotoSuite})
        QFile::remove(ZNIPCEndpointFilePath(qs(product)));
}

// The command line of this process as the system gives it.
QStringList ownCommandLine()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList list;
    for (const QByteArray &part : file.readAll().split('\0'))
        list << QString::fromLocal8Bit(part);
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

// A running copy's local server with a router that answers the ping with
// "Pong" and records every hand-over. Requests are handled on a thread of
// their own, so the checks may block the main thread as the program's
// start-up does.
class FakeRunningCopy
{
public:
    explicit FakeRunningCopy(CFStringRef product, bool contentForInstance = false)
        : receiver(new QObject)
    {
        receiver->moveToThread(&thread);
        thread.start();
        QObject::connect(
            &server, &ZNQtServer::serverRequest, receiver,
            [this, contentForInstance](const ZNQtServerMsg &msg) {
                if (qs(ZNHttpMessageGetUri(msg.request)) != QLatin1String("layers"))
                    return;
                const QString cmd = qs(ZNHttpMessageGetParamCmd(msg.request));
                std::lock_guard<std::mutex> lock(mutex);
                if (cmd == QLatin1String("ping")) {
                    ++pingCount;
                    ZNHttpMessageSetContentString(msg.reply, CFSTR("Output:"), CFSTR("Pong"));
                } else if (cmd == QLatin1String("instance")) {
                    handOvers << ZNCFToVariant(ZNHttpMessageGetParam(msg.request, CFSTR("arg"))).toStringList();
                    if (contentForInstance)
                        ZNHttpMessageSetContentString(msg.reply, CFSTR("Output:"), CFSTR("Opened"));
                }
            },
            Qt::BlockingQueuedConnection);
        server.initialize(qs(product));
        EXPECT_EQ(server.startListening(), 0);
    }
    ~FakeRunningCopy()
    {
        server.stopListening();
        QObject *r = receiver;
        QMetaObject::invokeMethod(r, [r] { delete r; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    QList<QStringList> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handOvers;
    }
    int pings()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pingCount;
    }

    ZNQtServer server;

private:
    QThread thread;
    QObject *receiver;
    std::mutex mutex;
    QList<QStringList> handOvers;
    int pingCount = 0;
};

// Keeps count idle connections open to the port, opening a new one for
// each that the server closes, until stop.
void floodWithIdleConnections(quint16 port, int count, const std::atomic<bool> &stop)
{
    std::vector<int> fds;
    auto open = [port] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    while (!stop) {
        for (int &fd : fds) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                ::close(fd);
                fd = open();
            }
        }
        std::erase(fds, -1);
        while (int(fds.size()) < count && !stop) {
            const int fd = open();
            if (fd >= 0)
                fds.push_back(fd);
        }
    }
    for (int fd : fds)
        ::close(fd);
}

const QStringList kSecondLaunch = {QStringLiteral("/opt/hushdesk/bin/Hushdesk"),
                                   QStringLiteral("/home/u/Photos/trip 2023/IMG_0001.JPG"),
                                   QStringLiteral("/home/u/Fotos/Åre – vinter.png"), QStringLiteral("--german")};

class SingleInstance : public ELGuiAppFixture
{
protected:
    void TearDown() override
    {
        removeEndpointFiles();
        ELGuiAppFixture::TearDown();
    }
};

TEST_F(SingleInstance, FreeProductIsHeldUntilTheObjectGoesUnlessReleasedAtOnce)
{
    const QString version = qs(ZNProductGetVersion(ZNProductGetProduct(kZNProductHushline, nullptr)));
    EXPECT_EQ(ELSingleInstance::segmentKey(kZNProductHushline), QStringLiteral("corvel.Hushline.") + version);
    // Beside the endpoint file, so it is the user's own.
    EXPECT_EQ(QFileInfo(ELSingleInstance::segmentKeyFile(kZNProductHushline)).path(),
              QFileInfo(ZNIPCEndpointFilePath(QStringLiteral("Hushline"))).path());

    for (bool releaseWhenFree : {false, true}) {
        {
            ELSingleInstance single;
            EXPECT_FALSE(single.isRunning(kZNProductHushline, nullptr, releaseWhenFree)) << releaseWhenFree;
            EXPECT_EQ(single.holdsSegment(kZNProductHushline), !releaseWhenFree) << releaseWhenFree;
            EXPECT_EQ(segmentExists(kZNProductHushline), !releaseWhenFree) << releaseWhenFree;
            // Asking again while holding it finds nobody else.
            EXPECT_FALSE(single.isRunning(kZNProductHushline, nullptr, releaseWhenFree)) << releaseWhenFree;
        }
        EXPECT_FALSE(segmentExists(kZNProductHushline)) << releaseWhenFree;
    }
}

TEST_F(SingleInstance, RunningCopyGetsTheWholeCommandLine)
{
    ELSingleInstance first;
    ASSERT_FALSE(first.isRunning(kZNProductHushline, nullptr, false));
    FakeRunningCopy copy(kZNProductHushline);
    const CFValue arguments(kSecondLaunch);

    for (bool releaseWhenFree : {false, true}) {
        ELSingleInstance second;
        EXPECT_TRUE(second.isRunning(kZNProductHushline, arguments.array(), releaseWhenFree));
        EXPECT_FALSE(second.holdsSegment(kZNProductHushline));
    }
    EXPECT_EQ(copy.received(), (QList<QStringList>{kSecondLaunch, kSecondLaunch}));
    EXPECT_GE(copy.pings(), 2);
    EXPECT_TRUE(first.holdsSegment(kZNProductHushline));
}

// A copy that is still starting holds the segment but has no server yet:
// it is running all the same, and its marker stays.
TEST_F(SingleInstance, LiveHolderWithoutServerStillCounts)
{
    auto starting = std::make_unique<ELSingleInstance>();
    ASSERT_FALSE(starting->isRunning(kZNProductHushline, nullptr, false));
    const CFValue arguments(kSecondLaunch);

    ELSingleInstance second;
    EXPECT_TRUE(second.isRunning(kZNProductHushline, arguments.array(), false));
    EXPECT_EQ(second.lastHandOver(), ELSingleInstance::HandOver::NotAnswered);
    EXPECT_FALSE(second.holdsSegment(kZNProductHushline));
    EXPECT_TRUE(starting->holdsSegment(kZNProductHushline));

    // When it ends, the next launch is free.
    starting.reset();
    EXPECT_FALSE(second.isRunning(kZNProductHushline, nullptr, false));
    EXPECT_TRUE(second.holdsSegment(kZNProductHushline));
}

// A crashed copy leaves its segment behind; whatever its endpoint file
// says, a copy that does not answer is no copy and its marker is taken
// over.
TEST_F(SingleInstance, AbandonedSegmentIsTakenOver)
{
    enum Endpoint { NoFile, ServerGone, TokenRefused };
    const struct {
        const char *name;
        Endpoint endpoint;
        bool releaseWhenFree;
    } cases[] = {
        {"no endpoint file", NoFile, false},
        {"endpoint file of a server that is gone", ServerGone, false},
        {"endpoint file whose token the server refuses", TokenRefused, false},
        {"conflict check, no endpoint file", NoFile, true},
        {"conflict check, server gone", ServerGone, true},
    };
    const QString product = qs(kZNProductHushline);
    for (const auto &c : cases) {
        leaveAbandonedSegment(kZNProductHushline);
        // Another product's live server, reached through a stale file.
        std::unique_ptr<FakeRunningCopy> other;
        if (c.endpoint == ServerGone) {
            ZNQtServer gone;
            gone.initialize(product);
            ASSERT_EQ(gone.startListening(), 0);
            const quint16 port = gone.port();
            QByteArray token;
            ASSERT_EQ(ZNIPCReadEndpointFile(product, nullptr, &token), 0);
            gone.stopListening();
            ASSERT_EQ(ZNIPCWriteEndpointFile(product, port, token), 0);
        } else if (c.endpoint == TokenRefused) {
            other = std::make_unique<FakeRunningCopy>(kZNProductKeyword);
            ASSERT_EQ(ZNIPCWriteEndpointFile(product, other->server.port(), ZNIPCCreateToken()), 0);
        }

        ZNLogCapture::clear();
        ZNLogCapture::start();
        {
            ELSingleInstance single;
            EXPECT_FALSE(single.isRunning(kZNProductHushline, nullptr, c.releaseWhenFree)) << c.name;
            EXPECT_EQ(single.holdsSegment(kZNProductHushline), !c.releaseWhenFree) << c.name;
            EXPECT_EQ(segmentExists(kZNProductHushline), !c.releaseWhenFree) << c.name;
            // The next launch sees this process as the running copy.
            ELSingleInstance next;
            EXPECT_EQ(next.isRunning(kZNProductHushline, nullptr, false), !c.releaseWhenFree) << c.name;
        }
        ZNLogCapture::stop();
        EXPECT_FALSE(ZNLogCapture::lines().filter(QStringLiteral("took over the marker of Hushline")).isEmpty())
            << c.name;
        if (other)
            EXPECT_TRUE(other->received().isEmpty()) << c.name;
        QFile::remove(ZNIPCEndpointFilePath(product));
        EXPECT_FALSE(segmentExists(kZNProductHushline)) << c.name;
    }
}

// Any local process can flood the running copy's server with idle
// connections; the second launch still gets its paths across, and never
// starts beside the running copy.
TEST_F(SingleInstance, SecondLaunchDuringAFloodHandsOver)
{
    ELSingleInstance first;
    ASSERT_FALSE(first.isRunning(kZNProductHushline, nullptr, false));
    FakeRunningCopy copy(kZNProductHushline);
    const CFValue arguments(kSecondLaunch);

    std::atomic<bool> stop{false};
    std::thread flood([&] { floodWithIdleConnections(copy.server.port(), 300, stop); });
    // In full swing: the server is evicting.
    for (int i = 0; i < 500 && copy.server.counters().evicted < 100; ++i)
        QThread::msleep(10);
    bool running = false;
    ELSingleInstance::HandOver handOver = ELSingleInstance::HandOver::NotTried;
    {
        ELSingleInstance second;
        running = second.isRunning(kZNProductHushline, arguments.array(), false);
        handOver = second.lastHandOver();
        EXPECT_FALSE(second.holdsSegment(kZNProductHushline));
    }
    stop = true;
    flood.join();
    EXPECT_GE(copy.server.counters().evicted, 100u) << "the flood did not reach the server";
    EXPECT_TRUE(running);
    EXPECT_EQ(handOver, ELSingleInstance::HandOver::Delivered);
    EXPECT_EQ(copy.received(), QList<QStringList>{kSecondLaunch});
    EXPECT_TRUE(first.holdsSegment(kZNProductHushline));
}

// A server that closes every connection unanswered is asked again for a
// few seconds; then the launch gives up, saying the copy did not answer,
// and still does not start.
TEST_F(SingleInstance, ServerThatNeverAnswersIsTriedAgainThenReported)
{
    ELSingleInstance first;
    ASSERT_FALSE(first.isRunning(kZNProductHushline, nullptr, false));
    ZNSocketRef listener = ZNSocketCreate();
    ASSERT_EQ(ZNSocketListen(listener, 0), 0);
    ASSERT_EQ(ZNIPCWriteEndpointFile(qs(kZNProductHushline), ZNSocketGetLocalPort(listener), ZNIPCCreateToken()), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    std::thread busy([&] {
        while (!stop) {
            ZNSocketRef client = nullptr;
            if (ZNSocketAccept(listener, 50, &client) == 0) {
                ++accepted;
                ZNSocketRelease(client);
            }
        }
    });
    const CFValue arguments(kSecondLaunch);
    ELSingleInstance second;
    EXPECT_TRUE(second.isRunning(kZNProductHushline, arguments.array(), false));
    EXPECT_EQ(second.lastHandOver(), ELSingleInstance::HandOver::NotAnswered);
    EXPECT_FALSE(second.holdsSegment(kZNProductHushline));
    stop = true;
    busy.join();
    ZNSocketRelease(listener);
    // The ping, the first hand-over and at least one more.
    EXPECT_GE(accepted.load(), 3);
}

TEST_F(SingleInstance, UnknownProductNeverRuns)
{
    ELSingleInstance single;
    EXPECT_FALSE(single.isRunning(nullptr, nullptr, false));
    EXPECT_FALSE(single.isRunning(CFSTR("NoSuchProduct"), nullptr, false));
    EXPECT_FALSE(single.holdsSegment(CFSTR("NoSuchProduct")));
    EXPECT_TRUE(ELSingleInstance::segmentKey(CFSTR("NoSuchProduct")).isEmpty());
    EXPECT_TRUE(ELSingleInstance::segmentKeyFile(CFSTR("NoSuchProduct")).isEmpty());
}

// The message check asks the server alone: the product runs when the
// hand-over is answered with content.
TEST_F(SingleInstance, MessageCheckNeedsAnAnswerWithContent)
{
    const CFValue arguments(kSecondLaunch);
    {
        ELSingleInstance single(true);
        EXPECT_FALSE(single.isRunning(kZNProductHushline, arguments.array(), false));
        EXPECT_FALSE(segmentExists(kZNProductHushline));
    }
    for (bool content : {false, true}) {
        FakeRunningCopy copy(kZNProductHushline, content);
        ELSingleInstance single(true);
        EXPECT_EQ(single.isRunning(kZNProductHushline, arguments.array(), false), content);
        EXPECT_EQ(copy.received(), QList<QStringList>{kSecondLaunch});
        EXPECT_FALSE(single.holdsSegment(kZNProductHushline));
    }
}

// ---------------------------------------------------------------------------
// The start-up step, on an application object of its own.

class ConflictResolutionStep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ELHostConfig *config = ELHostConfig::sharedInstance();
        if (!config->loaded)
            ASSERT_EQ(config->load(), 0);
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            boxes << request;
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        removeEndpointFiles();
    }

    static ELApplication::Step &step(ELApplication &app)
    {
        for (ELApplication::Step &s : app.steps()) {
            if (s.name == QLatin1String("ConflictResolution"))
                return s;
        }
        ADD_FAILURE() << "no ConflictResolution step";
        return app.steps().front();
    }

    QList<VemoMessageBoxRequest> boxes;
};

TEST_F(ConflictResolutionStep, SecondLaunchHandsOverAndStops)
{
    ELSingleInstance first;
    ASSERT_FALSE(first.isRunning(kZNProductHushline, nullptr, false));
    FakeRunningCopy copy(kZNProductHushline);

    ELTestArgv args = ELTestArgv::withArguments({"/tmp/a.jpg"});
    ELApplication app(args.argc, args.argv());
    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(step(app).start(), 1123);
    ZNLogCapture::stop();

    EXPECT_EQ(copy.received(), QList<QStringList>{ownCommandLine()});
    const QString text = QStringLiteral("Hushline is already running. Please quit it to run %1.")
                             .arg(ELHostConfig::sharedInstance()->title());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, VemoMessageBoxRequest::Critical);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Close Other Application First"));
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].standardButtons, int(QMessageBox::Ok));
    const QStringList lines = ZNLogCapture::lines();
    EXPECT_FALSE(lines.filter(QStringLiteral("Event 1123")).isEmpty());
    EXPECT_TRUE(lines.contains(text));
    EXPECT_TRUE(first.holdsSegment(kZNProductHushline));
}

TEST_F(ConflictResolutionStep, SecondLaunchThatIsNotAnsweredSaysSo)
{
    // A copy still starting: it holds the marker, but has no server yet.
    ELSingleInstance first;
    ASSERT_FALSE(first.isRunning(kZNProductHushline, nullptr, false));

    ELTestArgv args = ELTestArgv::withArguments({"/tmp/a.jpg"});
    ELApplication app(args.argc, args.argv());
    EXPECT_EQ(step(app).start(), 1123);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, VemoMessageBoxRequest::Critical);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Close Other Application First"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Hushline is already running but did not answer, so it could not open "
                                            "what you asked for. Please try again in a moment, or quit it to run %1.")
                                 .arg(ELHostConfig::sharedInstance()->title()));
    EXPECT_TRUE(first.holdsSegment(kZNProductHushline));
}

TEST_F(ConflictResolutionStep, FirstLaunchHoldsTheMarkerUntilItsStop)
{
    ELTestArgv args;
    ELApplication app(args.argc, args.argv());
    EXPECT_EQ(step(app).start(), 0);
    EXPECT_TRUE(segmentExists(kZNProductHushline));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(step(app).stop(), 0);
    EXPECT_FALSE(segmentExists(kZNProductHushline));
}

// The photo suite and the keyword product refuse to run beside each other;
// other products only check for themselves.
TEST_F(ConflictResolutionStep, ConflictingProducts)
{
    const struct {
        const char *name;
        int productID;
        CFStringRef running;   // null: nothing else runs
        int result;
        QString shown;
    } cases[] = {
        {"suite beside keyword", 1, kZNProductKeyword, 1123, QStringLiteral("Keyword")},
        {"keyword beside suite", 22, kZNProductExactoPhotoSuite, 1123, QStringLiteral("PhotoSuite")},
        {"suite alone", 1, nullptr, 0, QString()},
        {"keyword alone", 22, nullptr, 0, QString()},
        {"other product beside keyword", 18, kZNProductKeyword, 0, QString()},
    };
    for (const auto &c : cases) {
        boxes.clear();
        ScopedProduct product(c.productID);
        ASSERT_EQ(product.result, 0) << c.name;
        CFStringRef own = ELHostConfig::sharedInstance()->productName();
        CFStringRef conflicting = c.productID == 1 ? kZNProductKeyword : c.productID == 22 ? kZNProductExactoPhotoSuite
                                                                                            : nullptr;
        ELSingleInstance other;
        std::unique_ptr<FakeRunningCopy> copy;
        if (c.running) {
            ASSERT_FALSE(other.isRunning(c.running, nullptr, false)) << c.name;
            copy = std::make_unique<FakeRunningCopy>(c.running);
        }

        ELTestArgv args;
        ELApplication app(args.argc, args.argv());
        EXPECT_EQ(step(app).start(), c.result) << c.name;
        if (c.result != 0) {
            ASSERT_EQ(boxes.size(), 1) << c.name;
            EXPECT_TRUE(boxes[0].text.startsWith(c.shown + QStringLiteral(" is already running."))) << c.name;
            EXPECT_EQ(copy->received(), QList<QStringList>{ownCommandLine()}) << c.name;
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << c.name;
            EXPECT_TRUE(segmentExists(own)) << c.name;
            if (copy)
                EXPECT_TRUE(copy->received().isEmpty()) << c.name;
            // A free conflicting product's marker is given back at once.
            if (conflicting && !c.running)
                EXPECT_FALSE(segmentExists(conflicting)) << c.name;
        }
        EXPECT_EQ(step(app).stop(), 0) << c.name;
        EXPECT_FALSE(segmentExists(own)) << c.name;
    }
}

} // namespace
