// A 50-megapixel 16-bit RGBA layer moved tile by tile between two processes
// over loopback, as the host round trip moves it: the application's client
// reads it from a second process playing the filter plug-in, then writes it
// back, one "get_image_tile" / "set_image_tile" exchange per 512 x 512
// tile. Its throughput (both directions' bytes over the time of both) is
// set against the loopback throughput iperf3 measures in the same run; the
// target is at least 0.3 of it. The ratio is printed after the table.
//
//   BridgeTileBench                      the benchmark
//   BridgeTileBench --serve <port>       the plug-in's side (started by it)

#include "bench/PairReporter.h"
#include "bridge/BridgeExchange.h"
#include "bridge/BridgeKeys.h"
#include "bridge/CProxyPluginAPI.h"
#include "bridge/testsupport/BridgeTestSupport.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNSocket.h"
#include "platform/core/ZNStream.h"
#include "platform/core/ZNTile.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDocHost.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern char **environ;

namespace {

constexpr int32_t kWidth = 8192;  // 8192 x 6144: 50.3 megapixels
constexpr int32_t kHeight = 6144;
constexpr int32_t kTile = 512;
constexpr double kTargetRatio = 0.3;

ZNImageRef makeLayer(uint8_t seed)
{
    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(ZNRect{0, 0, kWidth, kHeight}, 16, 4, kZNImageModelRGB, 1, 0, &image) != 0)
        return nullptr;
    auto *bytes = static_cast<uint8_t *>(ZNImageLockBuffer(image));
    const size_t count = size_t(ZNImageGetRowBytes(image)) * size_t(kHeight);
    uint32_t state = seed;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = uint8_t(state >> 24);
    }
    ZNImageUnlockBuffer(image);
    return image;
}

// The plug-in's side: answers the transactions and tiles of one connection
// from its own layer until the connection ends.
int serve(uint16_t port)
{
    ZNImageRef layer = makeLayer(7);
    ZNSocketRef socket = ZNSocketCreate();
    if (!layer || ZNSocketSetAddressHostName(socket, CFSTR("127.0.0.1"), port) != 0 || ZNSocketOpen(socket) != 0)
        return 1;
    ZNStreamRef stream = ZNStreamCreateForSocket(socket);
    // The transactions' begins and ends need no more than an empty answer.
    bridgetest::serveRequests(stream, [layer](const QByteArray &cmd, ZNHttpMessageRef request, ZNHttpMessageRef response) {
        const bool get = cmd == "get_image_tile";
        if (get || cmd == "set_image_tile")
            bridgetest::answerTile(layer, get, request, response);
        return true;
    });
    ZNStreamRelease(stream);
    ZNSocketRelease(socket);
    ZNImageRelease(layer);
    return 0;
}

// The application's side: a listening socket, the plug-in process started
// on it, and the accepted connection as the client's stream.
struct PlugInProcess {
    pid_t pid = -1;
    ZNSocketRef listener = nullptr;
    ZNStreamRef stream = nullptr;

    bool start(const char *self)
    {
        listener = ZNSocketCreate();
        if (ZNSocketListen(listener, 0) != 0)
            return false;
        const std::string port = std::to_string(ZNSocketGetLocalPort(listener));
        char *args[] = {const_cast<char *>(self), const_cast<char *>("--serve"), const_cast<char *>(port.c_str()),
                        nullptr};
        if (posix_spawn(&pid, self, nullptr, nullptr, args, environ) != 0)
            return false;
        ZNSocketRef client = nullptr;
        if (ZNSocketAccept(listener, 60000, &client) != 0)
            return false;
        stream = ZNStreamCreateForSocket(client);
        ZNSocketRelease(client);
        return true;
    }
    ~PlugInProcess()
    {
        if (stream) {
            ZNStreamClose(stream);
            ZNStreamRelease(stream);
        }
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        if (listener)
            ZNSocketRelease(listener);
    }
};

// iperf3's loopback throughput in bytes per second (what the receiver got
// in three seconds); 0 when it did not run.
double iperfLoopback()
{
    const int port = 20000 + int(getpid() % 20000);
    const std::string server = "iperf3 -s -1 -p " + std::to_string(port) + " > /dev/null 2>&1 &";
    if (std::system(server.c_str()) != 0)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string client = "iperf3 -c 127.0.0.1 -t 3 -J -p " + std::to_string(port) + " 2>/dev/null";
    FILE *pipe = popen(client.c_str(), "r");
    if (!pipe)
        return 0;
    QByteArray json;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        json.append(buffer, qsizetype(n));
    pclose(pipe);
    const QJsonObject end = QJsonDocument::fromJson(json).object().value(QLatin1String("end")).toObject();
    return end.value(QLatin1String("sum_received")).toObject().value(QLatin1String("bits_per_second")).toDouble() / 8;
}

const char *gSelf = nullptr;

void BM_LayerTilesOverLoopback(benchmark::State &state)
{
    if (std::system("command -v iperf3 > /dev/null 2>&1") != 0) {
        state.SkipWithError("iperf3 is not installed");
        return;
    }
    PlugInProcess plugIn;
    if (!plugIn.start(gSelf)) {
        state.SkipWithError("the plug-in process did not connect");
        return;
    }
    ZNImageRef layer = makeLayer(3);
    ZNDocRef doc = ZNDocCreate();
    ZNDocSetInTileWidth(doc, kTile);
    ZNDocSetInTileHeight(doc, kTile);
    ZNDocSetOutTileWidth(doc, kTile);
    ZNDocSetOutTileHeight(doc, kTile);
    CProxyPluginAPI *api = new CProxyPluginAPI;
    api->setStream(plugIn.stream);
    const double layerBytes = double(ZNImageGetRowBytes(layer)) * kHeight;
    double oursTotal = 0;
    double toolTotal = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int tiles = 0;
        int result = api->readChannels(nullptr, doc, kZNDocItemLayerImage, layer, nullptr, 1, 0, &tiles);
        if (result == 0)
            result = api->writeChannels(doc, kZNDocItemLayerImage, layer, nullptr, 1, 0);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != 0) {
            state.SkipWithError("a tile exchange failed");
            break;
        }
        const double tool = iperfLoopback();
        if (tool <= 0) {
            state.SkipWithError("iperf3 did not measure");
            break;
        }
        state.SetIterationTime(elapsed);
        oursTotal += 2 * layerBytes / elapsed;
        toolTotal += tool;
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_MBps"] = oursTotal / n / 1e6;
    state.counters["iperf3_MBps"] = toolTotal / n / 1e6;
    state.counters["ratio"] = toolTotal > 0 ? oursTotal / toolTotal : 0;
    api->Release();
    ZNDocRelease(doc);
    ZNImageRelease(layer);
}
BENCHMARK(BM_LayerTilesOverLoopback)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0)
        return serve(uint16_t(std::atoi(argv[2])));
    gSelf = "/proc/self/exe";
    static std::string self;
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        self.assign(path, size_t(n));
        gSelf = self.c_str();
    }
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    const double ratio = reporter.counter("BM_LayerTilesOverLoopback", "ratio");
    if (ratio > 0)
        std::printf("\n50 MP 16-bit RGBA layer read and written tile by tile over loopback: ours %.0f MB/s, "
                    "iperf3 %.0f MB/s, ratio %.2fx (target >= %.1fx: %s)\n",
                    reporter.counter("BM_LayerTilesOverLoopback", "ours_MBps"),
                    reporter.counter("BM_LayerTilesOverLoopback", "iperf3_MBps"), ratio, kTargetRatio,
                    ratio >= kTargetRatio ? "met" : "MISSED");
    return 0;
}
