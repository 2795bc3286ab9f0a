// The filter plug-in's side of the bridge tests, run as a second process:
//   bridge_test_responder <product> <mode>
// mode "run": connects (host name "LOCALHOST"), sends every request of the
// command connection, answers the application's requests on the message
// connection from its host document until "proxy_finished", and prints
// what it saw, one line each, and "ROUNDTRIP OK" when every image written
// back equals the one it handed out. mode "wrong-token": connects with a
// token that is not the program's and prints the result.
#include "bridge/BridgeExchange.h"
#include "bridge/BridgeKeys.h"
#include "bridge/CRemotePluginAPI.h"
#include "bridge/CRunInfo.h"
#include "bridge/testsupport/BridgeTestSupport.h"
#include "platform/core/CHTTPMessage.h"
#include "platform/core/ZNIPC.h"
#include "platform/core/ZNTile.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QCoreApplication>

#include <cstdio>
#include <thread>

using namespace bridge;

namespace {

struct Host {
    ZNDocRef doc = bridgetest::buildHostDoc(true);
    ZNDocRef back = bridgetest::buildHostDoc(false);
    ZNImageRef readImage = nullptr;
    ZNImageRef writeImage = nullptr;
    bool jpegSeen = false;
};

void say(const char *format, const QByteArray &text)
{
    std::printf(format, text.constData());
    std::printf("\n");
    std::fflush(stdout);
}

// A request that failed here is answered with its error as "result".
void fail(CHTTPMessage &response, int result)
{
    CBaseResponse error;
    error.SetResult(result);
    response.SetContent(error);
}

// One answer for one request; false once "proxy_finished" was answered.
bool answer(Host &host, CHTTPMessage &request, CHTTPMessage &response)
{
    const QByteArray cmd = ZNCFStringToQString(request.GetParamCmd()).toLatin1();
    CFDictionaryRef content = request.GetResponse();
    say("request %s", cmd);
    if (cmd == "get_image_info") {
        CFDictionaryRef info = nullptr;
        ZNDocGetInfoCopy(host.doc, &info);
        response.SetContent(CBaseMsg(info));
        CFRelease(info);
    } else if (cmd == "get_doc_file_path") {
        CBaseMsg msg;
        msg.SetField(kKeyDocFilePath, CFSTR("/photos/harbour.jpg"));
        response.SetContent(msg);
    } else if (cmd == "get_doc_file_contents") {
        CFDataRef bytes = CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>("\xff\xd8 file bytes"), 13);
        response.SetContent(bytes);
        CFRelease(bytes);
    } else if (cmd == "begin_image_transaction") {
        const int type = dictInt(content, kKeyType);
        const uint32_t layer = uint32_t(dictInt(content, kKeyLayerID));
        const bool write = dictInt(content, kKeyTransactionType) == 2;
        // The wire names the host's layer id; the model looks images up by
        // its own.
        ZNDocRef doc = write ? host.back : host.doc;
        ZNLayerRef hostLayer = layer ? ZNDocGetLayerWithPSID(doc, layer) : nullptr;
        ZNImageRef image = ZNDocGetImage(doc, type, hostLayer ? ZNLayerGetID(hostLayer) : 0);
        (write ? host.writeImage : host.readImage) = image;
        say("  type %s", QByteArray::number(type) + " layer " + QByteArray::number(layer) +
                              (write ? " write" : " read"));
        if (!image)
            fail(response, 1006);
    } else if (cmd == "get_image_tile") {
        ZNTileRef tile = nullptr;
        int result = ZNTileCreateWithInfo(content, &tile);
        if (result == 0)
            result = ZNImageGetImageTile2(host.readImage, tile, 0, -1, 0);
        CFDictionaryRef info = nullptr;
        if (result == 0)
            result = ZNTileGetInfoCopy(tile, &info);
        if (result == 0) {
            response.SetContent(CBaseMsg(info));
            CFRelease(info);
        } else {
            fail(response, result);
        }
        const ZNRect r = ZNTileGetBounds(tile);
        say("  tile %s", QByteArray::number(r.x) + ',' + QByteArray::number(r.y) + ' ' + QByteArray::number(r.width) +
                             'x' + QByteArray::number(r.height));
        if (tile)
            ZNTileRelease(tile);
    } else if (cmd == "set_image_tile") {
        ZNTileRef tile = nullptr;
        int result = ZNTileCreateWithInfo(content, &tile);
        if (result == 0)
            result = ZNImageSetImageTile2(host.writeImage, tile, 0, -1, 0);
        if (result != 0)
            fail(response, result);
        if (tile)
            ZNTileRelease(tile);
    } else if (cmd == "get_color_profile") {
        CFDictionaryRef info = nullptr;
        ZNColorProfileGetInfoCopy(ZNDocGetColorProfile(host.doc), &info);
        response.SetContent(CBaseMsg(info));
        CFRelease(info);
    } else if (cmd == "create_layer") {
        const QByteArray name = ZNCFStringToQString(request.GetParam(kKeyName)).toUtf8();
        say("  name %s", name);
        CBaseMsg msg;
        if (name != "keep")
            msg.SetField(kKeyLayerID, 77);
        response.SetContent(msg);
    } else if (cmd == "set_selection_path") {
        say("  treatment %s", QByteArray::number(dictInt(content, kKeySelectionPathTreatment)));
    } else if (cmd == "progress") {
        say("  stage %s", QByteArray::number(request.GetParamInt(kKeyProgressStage)) + " value " +
                              QByteArray::number(request.GetParamInt(kKeyProgressValue)));
    } else if (cmd == "resize_doc") {
        say("  resize %s", QByteArray::number(request.GetParamInt(kKeyResizeLayerData)));
    } else if (cmd == "run_completed") {
        CRunInfo info;
        info.fromDictionary(content);
        info.setScriptingParams(CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>("params"), 6));
        CFRelease(info.scriptingParams());  // the record keeps its own reference
        CFMutableDictionaryRef dict = info.toDictionary();
        response.SetContent(CBaseMsg(dict));
        CFRelease(dict);
    } else if (cmd == "save_jpeg_data") {
        CFDataRef data = request.GetData();
        const bool jpeg = data && CFDataGetLength(data) > 2 && CFDataGetBytePtr(data)[0] == 0xff &&
                          CFDataGetBytePtr(data)[1] == 0xd8;
        say("  jpeg %s", jpeg ? "yes" : "no");
    } else if (cmd == "proxy_finished") {
        say("  result %s", QByteArray::number(dictInt(content, kKeyPluginResult)));
        bool same = true;
        for (CFIndex i = 0; i < ZNDocGetLayerCount(host.doc); ++i) {
            ZNLayerRef a = ZNDocGetLayerAtIndex(host.doc, i);
            ZNLayerRef b = ZNDocGetLayerAtIndex(host.back, i);
            same = same && bridgetest::pixels(ZNLayerGetImage(a)) == bridgetest::pixels(ZNLayerGetImage(b));
            if (ZNLayerGetLayerMask(a))
                same = same && bridgetest::pixels(ZNMaskGetImage(ZNLayerGetLayerMask(a))) ==
                                   bridgetest::pixels(ZNMaskGetImage(ZNLayerGetLayerMask(b)));
        }
        say("%s", same ? "ROUNDTRIP OK" : "ROUNDTRIP MISMATCH");
        return false;
    }
    return true;
}

// The plug-in's reader loop: read a request, answer it on the same stream.
void serve(Host &host, ZNStreamRef stream)
{
    for (;;) {
        CHTTPMessage *request = new CHTTPMessage(kHTTPMessageRequest);
        CHTTPMessage *response = new CHTTPMessage(kHTTPMessageResponse);
        for (CHTTPMessage *m : {request, response}) {
            m->SetBinaryForm(true);
            m->SetLimits(kZNHttpMaxHeaderBytes, kMaxBodyBytes);
        }
        int result = request->Read(stream);
        const bool more = result == 0 && answer(host, *request, *response);
        if (result == 0)
            result = request->SendResponse(response);
        request->Release();
        response->Release();
        if (result != 0 || !more) {
            if (result != 0)
                say("reader ended %s", QByteArray::number(result));
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString product = QString::fromUtf8(argv[1]);
    const QByteArray mode = argv[2];
    uint16_t port = 0;
    ZNIPCReadEndpointFile(product, &port, nullptr);
    CRemotePluginAPI *api = new CRemotePluginAPI;
    api->SetProductName(product);
    if (mode == "wrong-token")
        api->SetAuthToken(ZNIPCCreateToken());
    int result = api->connectToServer(CFSTR("LOCALHOST"), port);
    say("connect %s", QByteArray::number(result));
    if (result != 0) {
        api->Release();
        return 0;
    }
    bool inUse = true, ready = false, nonRGB = false;
    const int infoResult = api->getServerInfo(&inUse, &ready, &nonRGB);
    say("server_info %s", QByteArray::number(infoResult) + ' ' +
                              QByteArray::number(inUse) + QByteArray::number(ready) + QByteArray::number(nonRGB));
    int32_t pid = 0;
    result = api->getProcessPID(&pid);
    say("get_process_pid %s", QByteArray::number(result) + ' ' + QByteArray::number(pid));
    Host host;
    std::thread reader([&] { serve(host, api->GetMsgStream()); });
    CRunInfo *run = new CRunInfo;
    run->productType = 12;
    run->addPlugin(nullptr, CFSTR("com.example.filter"), 3);
    say("run_plugin %s", QByteArray::number(api->runPlugin(run)));
    say("apply_changes %s", QByteArray::number(api->applyChanges()));
    say("proxy_cancel %s", QByteArray::number(api->proxyCancel()));
    reader.join();
    say("proxy_finished %s", QByteArray::number(api->proxyFinished()));
    api->Disconnect();
    run->Release();
    api->Release();
    ZNDocRelease(host.doc);
    ZNDocRelease(host.back);
    return 0;
}
