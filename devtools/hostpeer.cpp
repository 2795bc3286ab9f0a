// hostpeer: plays a host image editor's filter plug-in against a running
// Hushdesk, to walk through the host round trip by hand.
//
//   hostpeer [--product NAME] [--plugin ID] [--cancel-after S] [--apply-after S] PHOTO
//
// Builds a two-layer 16-bit host document from the photo (both layers hold
// it; the upper one is the target), connects to the program's local server
// (the endpoint file of the product, "Hushline" by default, the edition the program starts as), polls
// "server_info" until the program is ready, and sends "run_plugin" for the
// module (the noise-reduction module by default). It then answers the
// program's requests on the message connection until "proxy_finished",
// printing one line per request (tiles are counted), and sends
// "proxy_finished" itself at the end. --cancel-after and --apply-after send
// "proxy_cancel" or "apply_changes" after so many seconds instead of
// waiting for the user's Done or Cancel. Exit status 0 when the program
// answered the round trip with result 0 and the target layer came back
// changed; 1 otherwise.

#include "bridge/BridgeExchange.h"
#include "bridge/BridgeKeys.h"
#include "bridge/CRemotePluginAPI.h"
#include "bridge/CRunInfo.h"
#include "bridge/testsupport/BridgeTestSupport.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNIPC.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNTile.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNDocHost.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatType.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace bridge;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

using bridgetest::pixels;

// The host's document: the photo in both layers, full-scale 16 bits.
ZNDocRef buildDoc(ZNImageRef photo16)
{
    bridgetest::DocShape shape;
    shape.bounds = ZNImageGetBounds(photo16);
    shape.inTileWidth = shape.inTileHeight = shape.outTileWidth = shape.outTileHeight = 256;
    shape.options = kZNDocTransfer16;
    ZNDocRef doc = bridgetest::createDoc(shape);
    const std::vector<uint8_t> bytes = pixels(photo16);
    ZNLayerRef target = nullptr;
    for (const auto &[name, psID] : {std::pair{"Background", 1u}, std::pair{"Photo", 2u}}) {
        bridgetest::LayerShape layerShape;
        layerShape.name = name;
        layerShape.psID = psID;
        layerShape.bounds = shape.bounds;
        layerShape.channelTile = 256;
        ZNLayerRef layer = bridgetest::addLayer(doc, layerShape);
        ZNImageWrite2(ZNLayerGetImage(layer), shape.bounds, 0, -1, bytes.data(), -1, 0);
        ZNLayerSetLayerType(layer, psID == 2 ? kZNLayerTypeTarget : kZNLayerTypeBelow);
        target = layer;
    }
    bridgetest::finishDoc(doc, target);
    return doc;
}

// The mean step between horizontal neighbours of the green samples (16
// bits, the first three planes colour): a rough measure of noise.
double roughness(ZNImageRef image)
{
    const std::vector<uint8_t> bytes = pixels(image);
    const int planes = ZNImageGetNumPlanes(image);
    const int width = ZNImageGetBounds(image).width;
    const int height = ZNImageGetBounds(image).height;
    const auto *samples = reinterpret_cast<const uint16_t *>(bytes.data());
    const size_t rowSamples = size_t(ZNImageGetRowBytes(image)) / 2;
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 1; x < width; ++x)
            sum += std::abs(int(samples[y * rowSamples + size_t(x) * planes + 1])
                            - int(samples[y * rowSamples + size_t(x - 1) * planes + 1]));
    return sum / (double(width - 1) * height);
}

struct Peer {
    bridgetest::DocAnswers answers;
    int tilesRead = 0, tilesWritten = 0;
    std::atomic<int> result{1};
    std::atomic<bool> finished{false};
};

bool answer(Peer &peer, const QByteArray &cmd, ZNHttpMessageRef request, ZNHttpMessageRef response)
{
    if (cmd == "get_image_tile" || cmd == "set_image_tile") {
        ++(cmd == "get_image_tile" ? peer.tilesRead : peer.tilesWritten);
        peer.answers.answer(cmd, request, response);
        return true;
    }
    CFDictionaryRef content = ZNHttpMessageGetContent(request);
    peer.answers.answer(cmd, request, response);
    QString line = QString::fromLatin1(cmd);
    if (cmd == "begin_image_transaction") {
        line += QStringLiteral(" %1 type %2 layer %3")
                    .arg(dictInt(content, kKeyTransactionType) == 2 ? "write" : "read")
                    .arg(dictInt(content, kKeyType))
                    .arg(uint32_t(dictInt(content, kKeyLayerID)));
    } else if (cmd == "end_image_transaction") {
        line += QStringLiteral(" (tiles read %1, written %2)").arg(peer.tilesRead).arg(peer.tilesWritten);
    } else if (cmd == "create_layer") {
        line += QStringLiteral(" \"%1\"").arg(ZNCFStringToQString(ZNHttpMessageGetParamString(request, kKeyName)));
        ZNHttpMessageSetContentInt(response, kKeyLayerID, 3);
    } else if (cmd == "run_completed") {
        CRunInfo info;
        info.fromDictionary(content);
        line += QStringLiteral(" (settings archive: %1 bytes)")
                    .arg(info.scriptingParams() ? CFDataGetLength(info.scriptingParams()) : 0);
        CFMutableDictionaryRef dict = info.toDictionary();
        ZNHttpMessageSetContent(response, dict);
        CFRelease(dict);
    } else if (cmd == "proxy_finished") {
        peer.result = dictInt(content, kKeyPluginResult);
        line += QStringLiteral(" result %1").arg(peer.result.load());
        say(line);
        return false;
    }
    say(line);
    return true;
}

void serve(Peer &peer, ZNStreamRef stream)
{
    const int result = bridgetest::serveRequests(
        stream, [&peer](const QByteArray &cmd, ZNHttpMessageRef request, ZNHttpMessageRef response) {
            return answer(peer, cmd, request, response);
        });
    if (result != 0)
        say(QStringLiteral("message connection ended: %1").arg(result));
    peer.finished = true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("product"), QStringLiteral("product name"), QStringLiteral("name"), QStringLiteral("Hushline")});
    parser.addOption({QStringLiteral("plugin"), QStringLiteral("module id"), QStringLiteral("id"), QStringLiteral("com.corvel.hushdesk")});
    parser.addOption({QStringLiteral("cancel-after"), QStringLiteral("seconds"), QStringLiteral("s")});
    parser.addOption({QStringLiteral("apply-after"), QStringLiteral("seconds"), QStringLiteral("s")});
    parser.addPositionalArgument(QStringLiteral("photo"), QStringLiteral("a JPEG photo"));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    QFile file(parser.positionalArguments().first());
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read %1").arg(file.fileName()));
        return 2;
    }
    CFDataRef bytes = ZNCFDataCreateFromByteArray(file.readAll());
    ZNImageRef photo = nullptr;
    int result = ZNImageFormatCreateImageFromData2(bytes, kZNImageFormatTypeUnknown, nullptr, &photo, nullptr);
    CFRelease(bytes);
    ZNImageRef photo16 = nullptr;
    if (result == 0)
        result = ZNImageConvertToDepthWithTransparency(photo, 16, &photo16);
    if (photo)
        ZNImageRelease(photo);
    if (result != 0) {
        say(QStringLiteral("cannot decode the photo: %1").arg(result));
        return 2;
    }
    Peer peer;
    peer.answers.doc = buildDoc(photo16);
    peer.answers.back = buildDoc(photo16);
    ZNImageRelease(photo16);

    const QString product = parser.value(QStringLiteral("product"));
    uint16_t port = 0;
    if (ZNIPCReadEndpointFile(product, &port, nullptr) != 0) {
        say(QStringLiteral("no running %1 found").arg(product));
        return 2;
    }
    auto *api = new CRemotePluginAPI;
    api->SetProductName(product);
    result = api->connectToServer(CFSTR("localhost"), port);
    say(QStringLiteral("connect %1").arg(result));
    if (result != 0)
        return 2;
    bool inUse = false, ready = false, nonRGB = false;
    for (int i = 0; i < 240 && !ready; ++i) {
        result = api->getServerInfo(&inUse, &ready, &nonRGB);
        if (result != 0 || inUse)
            break;
        if (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    say(QStringLiteral("server_info %1 in_use %2 ready_to_run %3 supports_non_RGB %4").arg(result).arg(inUse).arg(ready).arg(nonRGB));
    if (result != 0 || inUse || !ready)
        return 1;

    std::thread reader([&] { serve(peer, api->GetMsgStream()); });
    CRunInfo *run = new CRunInfo;
    run->productType = 12;
    CFStringRef plugin = ZNCFStringCreateFromQString(parser.value(QStringLiteral("plugin")));
    run->setTYLPluginID(plugin);
    CFRelease(plugin);
    say(QStringLiteral("run_plugin %1").arg(api->runPlugin(run)));

    const auto started = std::chrono::steady_clock::now();
    bool sent = false;
    while (!peer.finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        for (const char *option : {"cancel-after", "apply-after"}) {
            const QString value = parser.value(QString::fromLatin1(option));
            if (!sent && !value.isEmpty() && seconds >= value.toDouble()) {
                sent = true;
                const bool cancel = qstrcmp(option, "cancel-after") == 0;
                say(QStringLiteral("%1 %2").arg(cancel ? "proxy_cancel" : "apply_changes")
                        .arg(cancel ? api->proxyCancel() : api->applyChanges()));
            }
        }
    }
    reader.join();
    ZNDocRef doc = peer.answers.doc;
    ZNDocRef back = peer.answers.back;
    const bool changed = pixels(ZNLayerGetImage(ZNDocGetTargetLayer(back)))
                         != pixels(ZNLayerGetImage(ZNDocGetTargetLayer(doc)));
    say(QStringLiteral("target layer came back %1 (neighbour step %2, before %3)")
            .arg(changed ? "changed" : "unchanged")
            .arg(roughness(ZNLayerGetImage(ZNDocGetTargetLayer(back))), 0, 'f', 1)
            .arg(roughness(ZNLayerGetImage(ZNDocGetTargetLayer(doc))), 0, 'f', 1));
    say(QStringLiteral("proxy_finished (command connection) %1").arg(api->proxyFinished()));
    api->Disconnect();
    run->Release();
    api->Release();
    ZNDocRelease(doc);
    ZNDocRelease(back);
    return peer.result == 0 && changed ? 0 : 1;
}
