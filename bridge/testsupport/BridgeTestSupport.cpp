#include "bridge/testsupport/BridgeTestSupport.h"

#include "bridge/BridgeExchange.h"
#include "bridge/BridgeKeys.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNTile.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNMask.h"

namespace bridgetest {

ZNDocRef createDoc(const DocShape &shape)
{
    ZNDocRef doc = ZNDocCreate();
    ZNDocSetImageMode(doc, shape.mode);
    ZNDocSetBounds(doc, shape.bounds);
    ZNDocSetInTileWidth(doc, shape.inTileWidth);
    ZNDocSetInTileHeight(doc, shape.inTileHeight);
    ZNDocSetOutTileWidth(doc, shape.outTileWidth);
    ZNDocSetOutTileHeight(doc, shape.outTileHeight);
    ZNDocSetOptions(doc, shape.options);
    return doc;
}

void finishDoc(ZNDocRef doc, ZNLayerRef target)
{
    ZNDocSetTargetLayer(doc, target);
    ZNColorProfileRef profile = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    ZNDocSetColorProfile(doc, profile);
    ZNColorProfileRelease(profile);
}

CFMutableArrayRef makeChannels(const ZNRect &bounds, int kind, int count, int firstIndex, int psType, int depth,
                               int32_t channelTile)
{
    CFMutableArrayRef channels = ZNChannelCreateArray();
    for (int i = 0; i < count; ++i) {
        ZNChannelRef channel = ZNChannelCreate();
        ZNChannelSetBounds(channel, bounds);
        ZNChannelSetPSType(channel, psType ? psType : i + 1);
        ZNChannelSetDepth(channel, depth);
        ZNChannelSetType(channel, kind);
        ZNChannelSetIndex(channel, firstIndex + i);
        CFStringRef id = ZNChannelCreateExternalID(kind, firstIndex + i);
        ZNChannelSetExternalID(channel, id);
        CFRelease(id);
        ZNChannelSetTileSize(channel, channelTile, channelTile);
        CFArrayAppendValue(channels, channel);
        ZNChannelRelease(channel);
    }
    return channels;
}

ZNLayerRef addLayer(ZNDocRef doc, const LayerShape &shape)
{
    ZNLayerRef layer = ZNLayerCreate();
    if (shape.name) {
        CFStringRef cfName = CFStringCreateWithCString(nullptr, shape.name, kCFStringEncodingUTF8);
        ZNLayerSetName(layer, cfName);
        CFRelease(cfName);
    }
    ZNLayerSetPSLayerID(layer, shape.psID);
    struct Group {
        bool wanted;
        int kind, count, first, psType;
    };
    for (const Group &g : {Group{true, kZNChannelTypeColor, 3, 0, 0},
                           Group{shape.transparency, kZNChannelTypeTransparency, 1, 3, kZNChannelPSTypeTransparency},
                           Group{shape.mask, kZNChannelTypeLayerMask, 1, 4, kZNChannelPSTypeLayerMask}}) {
        if (!g.wanted)
            continue;
        CFMutableArrayRef channels = makeChannels(shape.bounds, g.kind, g.count, g.first, g.psType, shape.depth,
                                                  shape.channelTile);
        ZNLayerAddChannels(layer, channels);
        CFRelease(channels);
    }
    ZNDocAddLayer(doc, layer, -1, 0);
    if (shape.mask)
        ZNLayerCreateLayerMask(layer);
    ZNLayerCreateImage(layer);
    ZNLayerRelease(layer);
    return layer;
}

ZNLayerRef addLayer(ZNDocRef doc, const char *name, uint32_t psID, const ZNRect &bounds, bool mask,
                    std::mt19937 *random)
{
    LayerShape shape;
    shape.name = name;
    shape.psID = psID;
    shape.bounds = bounds;
    shape.mask = mask;
    ZNLayerRef layer = addLayer(doc, shape);
    fill(ZNLayerGetImage(layer), random);
    if (mask)
        fill(ZNMaskGetImage(ZNLayerGetLayerMask(layer)), random);
    return layer;
}

void fill(ZNImageRef image, std::mt19937 *random)
{
    const size_t bytes = size_t(ZNImageGetRowBytes(image)) * size_t(ZNImageGetHeight(image));
    auto *buffer = static_cast<uint8_t *>(ZNImageLockBuffer(image));
    for (size_t i = 0; i < bytes; ++i)
        buffer[i] = random ? uint8_t((*random)()) : 0;
    ZNImageUnlockBuffer(image);
}

std::vector<uint8_t> pixels(ZNImageRef image)
{
    if (!image)
        return {};
    std::vector<uint8_t> bytes(size_t(ZNImageGetRowBytes(image)) * size_t(ZNImageGetHeight(image)));
    ZNImageRead2(image, ZNImageGetBounds(image), 0, -1, bytes.data(), -1, 0);
    return bytes;
}

ZNDocRef buildHostDoc(bool filled, int width, int height)
{
    std::mt19937 random(47);
    std::mt19937 *source = filled ? &random : nullptr;
    DocShape shape;
    shape.bounds = ZNRectMake(0, 0, width, height);
    ZNDocRef doc = createDoc(shape);
    ZNLayerRef below = addLayer(doc, "Below", 11, shape.bounds, true, source);
    ZNLayerRef target = addLayer(doc, "Target", 12, shape.bounds, false, source);
    ZNLayerSetLayerType(below, kZNLayerTypeBelow);
    ZNLayerSetLayerType(target, kZNLayerTypeTarget);
    ZNLayerSetTarget(target, 1);
    finishDoc(doc, target);
    return doc;
}

int serveRequests(ZNStreamRef stream, const Answer &answer)
{
    for (;;) {
        ZNHttpMessageRef request = bridge::createRequest(nullptr);
        ZNHttpMessageRef response = bridge::createResponse();
        int result = ZNHttpMessageRead(request, stream);
        bool more = false;
        if (result == 0) {
            more = answer(ZNCFStringToQString(ZNHttpMessageGetParamCmd(request)).toLatin1(), request, response);
            result = ZNHttpMessageWrite(response, stream);
        }
        ZNHttpMessageRelease(request);
        ZNHttpMessageRelease(response);
        if (result != 0 || !more)
            return result;
    }
}

void replyInfo(ZNHttpMessageRef response, CFDictionaryRef info)
{
    ZNHttpMessageSetContent(response, info);
    if (info)
        CFRelease(info);
}

void answerTile(ZNImageRef image, bool get, ZNHttpMessageRef request, ZNHttpMessageRef response)
{
    ZNTileRef tile = nullptr;
    int error = ZNTileCreateWithInfo(ZNHttpMessageGetContent(request), &tile);
    if (error == 0)
        error = get ? ZNImageGetImageTile2(image, tile, 0, -1, 0) : ZNImageSetImageTile2(image, tile, 0, -1, 0);
    CFDictionaryRef info = nullptr;
    if (error == 0 && get)
        error = ZNTileGetInfoCopy(tile, &info);
    if (info)
        replyInfo(response, info);
    else if (error != 0)
        ZNHttpMessageSetContentInt(response, bridge::kKeyResult, error);
    if (tile)
        ZNTileRelease(tile);
}

QString describeRequest(const QByteArray &cmd, ZNHttpMessageRef request)
{
    CFDictionaryRef content = ZNHttpMessageGetContent(request);
    QString line = QString::fromLatin1(cmd);
    if (cmd == "begin_image_transaction")
        line += QStringLiteral(" %1 %2 %3")
                    .arg(bridge::dictInt(content, bridge::kKeyTransactionType))
                    .arg(bridge::dictInt(content, bridge::kKeyType))
                    .arg(bridge::dictInt(content, bridge::kKeyLayerID));
    if (cmd == "get_image_tile" || cmd == "set_image_tile") {
        ZNTileRef tile = nullptr;
        if (ZNTileCreateWithInfo(content, &tile) == 0) {
            const ZNRect r = ZNTileGetBounds(tile);
            line += QStringLiteral(" %1,%2 %3x%4").arg(r.x).arg(r.y).arg(r.width).arg(r.height);
            ZNTileRelease(tile);
        }
    }
    if (cmd == "create_layer")
        line += QLatin1Char(' ') + ZNCFStringToQString(ZNHttpMessageGetParamString(request, bridge::kKeyName));
    return line;
}

bool DocAnswers::answer(const QByteArray &cmd, ZNHttpMessageRef request, ZNHttpMessageRef response)
{
    CFDictionaryRef content = ZNHttpMessageGetContent(request);
    if (cmd == "get_image_info") {
        CFDictionaryRef info = nullptr;
        ZNDocGetInfoCopy(doc, &info);
        replyInfo(response, info);
    } else if (cmd == "get_color_profile") {
        CFDictionaryRef info = nullptr;
        ZNColorProfileGetInfoCopy(ZNDocGetColorProfile(doc), &info);
        replyInfo(response, info);
    } else if (cmd == "begin_image_transaction") {
        const bool write = bridge::dictInt(content, bridge::kKeyTransactionType) == 2;
        const int type = bridge::dictInt(content, bridge::kKeyType);
        const uint32_t psID = uint32_t(bridge::dictInt(content, bridge::kKeyLayerID));
        ZNDocRef from = write ? back : doc;
        // The wire names the host's layer id; the model looks images up by
        // its own.
        ZNLayerRef layer = psID ? ZNDocGetLayerWithPSID(from, psID) : nullptr;
        if (write && !layer)
            layer = ZNDocGetTargetLayer(from);
        mImage = ZNDocGetImage(from, type, layer ? ZNLayerGetID(layer) : 0);
        if (!mImage)
            ZNHttpMessageSetContentInt(response, bridge::kKeyResult, 1006);
    } else if (cmd == "get_image_tile" || cmd == "set_image_tile") {
        answerTile(mImage, cmd == "get_image_tile", request, response);
    } else {
        return false;
    }
    return true;
}

LoopbackPeer::LoopbackPeer(int timeoutSeconds, Answer answer)
    : mAnswer(std::move(answer))
{
    mListener = ZNSocketCreate();
    if (ZNSocketListen(mListener, 0) != 0)
        return;
    const uint16_t port = ZNSocketGetLocalPort(mListener);
    mThread = std::thread([this, timeoutSeconds] {
        ZNSocketRef client = nullptr;
        if (ZNSocketAccept(mListener, timeoutSeconds * 1000, &client) != 0)
            return;
        ZNStreamRef stream = ZNStreamCreateForSocket(client);
        ZNSocketRelease(client);
        serveRequests(stream, mAnswer);
        ZNStreamRelease(stream);
    });
    ZNSocketRef socket = ZNSocketCreate();
    mConnected = ZNSocketSetAddressHostName(socket, CFSTR("127.0.0.1"), port) == 0;
    ZNSocketSetTimeouts(socket, timeoutSeconds, timeoutSeconds);
    mConnected = ZNSocketOpen(socket) == 0 && mConnected;
    mStream = ZNStreamCreateForSocket(socket);
    ZNSocketRelease(socket);
}

LoopbackPeer::~LoopbackPeer()
{
    stop();
    if (mStream)
        ZNStreamRelease(mStream);
    ZNSocketRelease(mListener);
}

void LoopbackPeer::stop()
{
    if (mStream && !mClosed) {
        ZNStreamClose(mStream);
        mClosed = true;
    }
    if (mThread.joinable())
        mThread.join();
}

} // namespace bridgetest
