// The local request server under a flood of idle connections: 100 clients
// with the token each send 50 requests (a connection per request, as a
// second launch does) while 2,000 connections without the token are held
// open against the server (each one it closes is opened again at once),
// and the same load without the flood, in the same run, over loopback.
// Every request must be served, and the throughput under the flood must be
// at least half of the quiet one; the ratio (flood / quiet) is printed
// after the table.

#include "bench/PairReporter.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNIPC.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/ZNQtServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QVariant>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 100;
constexpr int kRequestsPerClient = 50;
constexpr int kIdleConnections = 2000;
constexpr double kTargetRatio = 0.5;

// The server and a receiver on a thread of its own that answers pings, as
// the program's router does on its main thread.
struct Server {
    QThread thread;
    QObject *receiver = new QObject;
    ZNQtServer server;
    QString product = QStringLiteral("FloodBench-%1").arg(::getpid());

    Server()
    {
        receiver->moveToThread(&thread);
        thread.start();
        QObject::connect(
            &server, &ZNQtServer::serverRequest, receiver,
            [](const ZNQtServerMsg &msg) {
                ZNHttpMessageSetContentString(msg.reply, CFSTR("Output:"), CFSTR("Pong"));
            },
            Qt::BlockingQueuedConnection);
        server.initialize(product);
        server.startListening();
    }
    ~Server()
    {
        server.stopListening();
        QObject *r = receiver;
        QMetaObject::invokeMethod(r, [r] { delete r; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

int openIdle(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Holds kIdleConnections open. Every refreshMs the ones the server has
// closed are opened anew, so that at the start of each round the full
// number is there again (0: at once, as fast as the attacker can).
class Flood
{
public:
    Flood(quint16 port, int refreshMs)
        : mPort(port)
        , mRefreshMs(refreshMs)
    {
        mFds.reserve(kIdleConnections);
        while (int(mFds.size()) < kIdleConnections) {
            const int fd = openIdle(port);
            if (fd >= 0)
                mFds.push_back({fd, POLLIN, 0});
        }
        mThread = std::thread([this] { run(); });
    }
    ~Flood()
    {
        mStop = true;
        mThread.join();
        for (const pollfd &p : mFds)
            if (p.fd >= 0)
                ::close(p.fd);
    }
    int64_t reopened() const { return mReopened; }

private:
    void run()
    {
        auto nextRound = std::chrono::steady_clock::now();
        while (!mStop) {
            if (mRefreshMs > 0) {
                nextRound += std::chrono::milliseconds(mRefreshMs);
                while (!mStop && std::chrono::steady_clock::now() < nextRound)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (::poll(mFds.data(), mFds.size(), mRefreshMs > 0 ? 0 : 10) <= 0)
                continue;
            for (pollfd &p : mFds) {
                if (p.revents == 0)
                    continue;
                ::close(p.fd);
                p.fd = openIdle(mPort);
                p.revents = 0;
                ++mReopened;
            }
            for (pollfd &p : mFds)
                if (p.fd < 0)
                    p.fd = openIdle(mPort);
        }
    }

    quint16 mPort;
    int mRefreshMs;
    std::vector<pollfd> mFds;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<int64_t> mReopened{0};
};

// Seconds for the whole load; the requests that did not get their Pong.
double runLoad(const QString &product, int *failed)
{
    std::atomic<int> failures{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    clients.reserve(kClients);
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            for (int i = 0; i < kRequestsPerClient; ++i) {
                ZNHttpMessageRef response = ZNHttpMessageCreateResponse();
                const int result = ZNIPCSendRequest(product, CFSTR("layers"), CFSTR("ping"), nullptr, 10000, response);
                const QVariantMap content = ZNCFToVariant(ZNHttpMessageGetContent(response)).toMap();
                if (result != 0 || content.value(QStringLiteral("Output:")).toString() != QLatin1String("Pong"))
                    ++failures;
                ZNHttpMessageRelease(response);
            }
        });
    }
    for (std::thread &t : clients)
        t.join();
    *failed = failures;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void loadBesideFlood(benchmark::State &state, int refreshMs)
{
    Server server;
    if (!server.server.isListening()) {
        state.SkipWithError("the server does not listen");
        return;
    }
    constexpr double kRequests = double(kClients) * kRequestsPerClient;
    for (auto _ : state) {
        int quietFailed = 0;
        const double quiet = runLoad(server.product, &quietFailed);
        int floodFailed = 0;
        double flooded = 0;
        int64_t reopened = 0;
        quint64 evictedBefore = 0;
        {
            Flood flood(server.server.port(), refreshMs);
            // The server has worked through the first wave before timing.
            for (int i = 0; i < 500 && server.server.counters().evicted < quint64(kIdleConnections / 2); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            evictedBefore = server.server.counters().evicted;
            const int64_t reopenedBefore = flood.reopened();
            flooded = runLoad(server.product, &floodFailed);
            reopened = flood.reopened() - reopenedBefore;
        }
        state.SetIterationTime(quiet + flooded);
        state.counters["quiet_rps"] = kRequests / quiet;
        state.counters["flood_rps"] = kRequests / flooded;
        state.counters["ratio"] = quiet / flooded;
        state.counters["evicted_during"] = double(server.server.counters().evicted - evictedBefore);
        state.counters["reopened_during"] = double(reopened);
        state.counters["failed"] = quietFailed + floodFailed;
        if (quietFailed + floodFailed > 0)
            state.SkipWithError("a request was not served");
    }
}
// Opened anew once per authentication window (2 s), which keeps the
// server's unauthenticated slots full all the time: the target applies.
void BM_LoadBesideRefreshedFlood(benchmark::State &state)
{
    loadBesideFlood(state, 2000);
}
BENCHMARK(BM_LoadBesideRefreshedFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opened anew at once, the flooding process and the server spend whole
// cores on connecting and closing; every request must still be served,
// and the figures are reported without a target.
void BM_LoadBesideChurningFlood(benchmark::State &state)
{
    loadBesideFlood(state, 0);
}
BENCHMARK(BM_LoadBesideChurningFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The flood and the clients together need more descriptors than a
// process gets by default.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 8192) {
        limit.rlim_cur = std::min<rlim_t>(8192, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char **argv)
{
    raiseDescriptorLimit();
    // The endpoint file goes to the runtime folder, which must exist.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        static QByteArray folder = QByteArray("/tmp/hushdesk-bench-") + QByteArray::number(::getuid());
        ::mkdir(folder.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", folder);
    }
    QCoreApplication app(argc, argv);
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    const char *name = "BM_LoadBesideRefreshedFlood";
    const double ratio = reporter.counter(name, "ratio");
    if (ratio > 0) {
        std::printf("\n%d clients x %d requests: quiet %.0f requests/s, beside %d idle connections %.0f requests/s, "
                    "ratio %.2fx (target >= %.1fx: %s)\n",
                    kClients, kRequestsPerClient, reporter.counter(name, "quiet_rps"),
                    kIdleConnections, reporter.counter(name, "flood_rps"), ratio, kTargetRatio,
                    ratio >= kTargetRatio ? "met" : "MISSED");
    }
    const char *churn = "BM_LoadBesideChurningFlood";
    const double churnRatio = reporter.counter(churn, "ratio");
    if (churnRatio > 0)
        std::printf("the same, the flood reopened at once (%.0f connections evicted): ratio %.2fx (no target)\n",
                    reporter.counter(churn, "evicted_during"), churnRatio);
    benchmark::Shutdown();
    return 0;
}
