#include "bridge/CProxyPluginAPI.h"

#include "bridge/BridgeExchange.h"
#include "bridge/BridgeKeys.h"
#include "bridge/CRunInfo.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNMask.h"

#include <algorithm>

namespace {

bool anyDirty(CFArrayRef channels)
{
    for (CFIndex i = 0; channels && i < CFArrayGetCount(channels); ++i)
        if (ZNChannelGetDirty(static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, i)))))
            return true;
    return false;
}

void markDirty(CFArrayRef channels)
{
    for (CFIndex i = 0; channels && i < CFArrayGetCount(channels); ++i)
        ZNChannelSetDirty(static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, i))), true);
}

bool layerDirty(ZNLayerRef layer)
{
    ZNMaskRef mask = ZNLayerGetLayerMask(layer);
    return anyDirty(ZNLayerGetChannels(layer)) || (mask && anyDirty(ZNMaskGetChannels(mask)));
}

int tilesCovering(const ZNRect &bounds, int32_t tileWidth, int32_t tileHeight)
{
    if (bounds.width <= 0 || bounds.height <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return 0;
    const int64_t columns = (int64_t(bounds.width) + tileWidth - 1) / tileWidth;
    const int64_t rows = (int64_t(bounds.height) + tileHeight - 1) / tileHeight;
    return int(std::min<int64_t>(columns * rows, INT32_MAX));
}

// Calls visit(tile bounds) for every tile of the image, rows from the top,
// columns from the left, edge tiles clipped; stops at a non-zero result.
template <typename Visit>
int forEachTile(const ZNRect &bounds, int32_t tileWidth, int32_t tileHeight, Visit visit)
{
    if (tileWidth <= 0 || tileHeight <= 0)
        return bounds.width > 0 && bounds.height > 0 ? 1005 : 0;
    for (int64_t y = 0; y < bounds.height; y += tileHeight) {
        for (int64_t x = 0; x < bounds.width; x += tileWidth) {
            ZNRect tile;
            tile.x = int32_t(bounds.x + x);
            tile.y = int32_t(bounds.y + y);
            tile.width = int32_t(std::min<int64_t>(tileWidth, bounds.width - x));
            tile.height = int32_t(std::min<int64_t>(tileHeight, bounds.height - y));
            if (const int result = visit(tile))
                return result;
        }
    }
    return 0;
}

constexpr int kStopped = -1000000;  // progress cancelled: not an error

} // namespace

CProxyPluginAPI::~CProxyPluginAPI()
{
    setStream(nullptr);
}

void CProxyPluginAPI::setStream(ZNStreamRef stream)
{
    ZNReplaceHandle(mStream, stream, ZNStreamRetain, ZNStreamRelease);
}

int CProxyPluginAPI::getImageInfo(ZNDocRef *outDoc)
{
    if (outDoc)
        *outDoc = nullptr;
    return bridge::requestDictionary(mStream, bridge::kCmdGetImageInfo, nullptr,
                                     [outDoc](CFDictionaryRef info) { return ZNDocCreateWithInfo(info, outDoc); });
}

int CProxyPluginAPI::getDocFilePath(CFStringRef *outPath)
{
    if (outPath)
        *outPath = nullptr;
    return bridge::requestDictionary(mStream, bridge::kCmdGetDocFilePath, nullptr, [outPath](CFDictionaryRef answer) {
        CFStringRef path = bridge::dictString(answer, bridge::kKeyDocFilePath);
        if (!path)
            return int(bridge::kErrorNoContent);
        if (outPath)
            *outPath = static_cast<CFStringRef>(CFRetain(path));
        return 0;
    });
}

int CProxyPluginAPI::getDocFileContents(CFDataRef *outData)
{
    if (outData)
        *outData = nullptr;
    return bridge::request(mStream, bridge::kCmdGetDocFileContents, nullptr, [outData](ZNHttpMessageRef response) {
        // The file's bytes come as the raw body, never as a dictionary.
        CFDataRef data = ZNHttpMessageGetContent(response) ? nullptr : ZNHttpMessageGetRawContent(response);
        if (!data || CFDataGetLength(data) == 0)
            return int(bridge::kErrorNoContent);
        if (outData)
            *outData = static_cast<CFDataRef>(CFRetain(data));
        return 0;
    });
}

int CProxyPluginAPI::getColorProfile(ZNColorProfileRef *outProfile)
{
    if (outProfile)
        *outProfile = nullptr;
    return bridge::requestDictionary(
        mStream, bridge::kCmdGetColorProfile, nullptr,
        [outProfile](CFDictionaryRef info) { return ZNColorProfileCreateWithInfo(info, outProfile); });
}

int CProxyPluginAPI::readColorProfile(ZNDocRef doc)
{
    ZNColorProfileRef profile = nullptr;
    const int result = getColorProfile(&profile);
    if (result == 0 && profile) {
        ZNDocSetColorProfile(doc, profile);
        ZNColorProfileRelease(profile);
    }
    return result;
}

int CProxyPluginAPI::beginImageTransaction(int transactionType, int type, CFArrayRef channels, uint32_t layerID)
{
    CFMutableDictionaryRef content =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    bridge::dictSetInt(content, bridge::kKeyTransactionType, transactionType);
    bridge::dictSetInt(content, bridge::kKeyType, type);
    bridge::dictSetInt(content, bridge::kKeyLayerID, int32_t(layerID));
    CFMutableArrayRef infos = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (CFIndex i = 0; channels && i < CFArrayGetCount(channels); ++i) {
        CFDictionaryRef info = nullptr;
        if (ZNChannelGetInfoCopy(static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, i))),
                                 &info) == 0 && info) {
            CFArrayAppendValue(infos, info);
            CFRelease(info);
        }
    }
    CFDictionarySetValue(content, bridge::kKeyChannel, infos);
    CFRelease(infos);
    const int result = bridge::request(mStream, bridge::kCmdBeginImageTransaction, bridge::withContent(content));
    CFRelease(content);
    return result;
}

int CProxyPluginAPI::endImageTransaction()
{
    return bridge::request(mStream, bridge::kCmdEndImageTransaction);
}

int CProxyPluginAPI::getImageTile(ZNTileRef tile, ZNTileRef *outTile)
{
    if (outTile)
        *outTile = nullptr;
    CFDictionaryRef info = nullptr;
    int result = ZNTileGetInfoCopy(tile, &info);
    if (result != 0)
        return result;
    result = bridge::requestDictionary(mStream, bridge::kCmdGetImageTile, bridge::withContent(info),
                                       [outTile](CFDictionaryRef answer) { return ZNTileCreateWithInfo(answer, outTile); });
    CFRelease(info);
    return result;
}

int CProxyPluginAPI::setImageTile(ZNTileRef tile)
{
    CFDictionaryRef info = nullptr;
    int result = ZNTileGetInfoCopy(tile, &info);
    if (result != 0)
        return result;
    result = bridge::request(mStream, bridge::kCmdSetImageTile, bridge::withContent(info));
    CFRelease(info);
    return result;
}

int CProxyPluginAPI::createLayer(CFStringRef name, uint32_t *inOutLayerID)
{
    return bridge::request(
        mStream, bridge::kCmdCreateLayer,
        [name](ZNHttpMessageRef r) {
            if (name)
                ZNHttpMessageAddParamString(r, bridge::kKeyName, name);
        },
        [inOutLayerID](ZNHttpMessageRef response) {
            // An answer without "layer_id" leaves the id as it was.
            CFDictionaryRef content = ZNHttpMessageGetContent(response);
            const int result = bridge::answerResult(response);
            if (result == 0 && content && CFDictionaryContainsKey(content, bridge::kKeyLayerID) && inOutLayerID)
                *inOutLayerID = uint32_t(bridge::dictInt(content, bridge::kKeyLayerID));
            return result;
        });
}

int CProxyPluginAPI::setSelectionPath(CFDataRef pathData, int32_t treatment)
{
    CFMutableDictionaryRef content =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    bridge::dictSetInt(content, bridge::kKeySelectionPathTreatment, treatment);
    if (pathData)
        CFDictionarySetValue(content, bridge::kKeyRaw, pathData);
    const int result = bridge::request(mStream, bridge::kCmdSetSelectionPath, bridge::withContent(content));
    CFRelease(content);
    return result;
}

int CProxyPluginAPI::sendProgress(int stage, int value)
{
    return bridge::request(mStream, bridge::kCmdProgress, [stage, value](ZNHttpMessageRef r) {
        ZNHttpMessageAddParamInt(r, bridge::kKeyProgressStage, stage);
        ZNHttpMessageAddParamInt(r, bridge::kKeyProgressValue, value);
    });
}

int CProxyPluginAPI::resizeDocument(int resizeLayerData)
{
    // The plug-in keeps the run's parameters to resize the host document;
    // its answer carries nothing to read.
    return bridge::exchange(
        mStream, bridge::kCmdResizeDoc,
        [resizeLayerData](ZNHttpMessageRef r) { ZNHttpMessageAddParamInt(r, bridge::kKeyResizeLayerData, resizeLayerData); },
        nullptr);
}

int CProxyPluginAPI::runCompleted(CRunInfo *runInfo, CRunInfo **outRunInfo)
{
    if (outRunInfo)
        *outRunInfo = nullptr;
    if (!runInfo)
        return 1005;
    CFMutableDictionaryRef content = runInfo->toDictionary();
    const int result = bridge::requestDictionary(mStream, bridge::kCmdRunCompleted, bridge::withContent(content),
                                                 [outRunInfo](CFDictionaryRef answer) {
                                                     if (outRunInfo) {
                                                         *outRunInfo = new CRunInfo;
                                                         (*outRunInfo)->fromDictionary(answer);
                                                     }
                                                     return 0;
                                                 });
    CFRelease(content);
    return result;
}

int CProxyPluginAPI::proxyFinished(CRunInfo *runInfo)
{
    if (!runInfo)
        return 1005;
    CFMutableDictionaryRef content = runInfo->toDictionary();
    const int result = bridge::request(mStream, bridge::kCmdProxyFinished, bridge::withContent(content));
    CFRelease(content);
    return result;
}

int CProxyPluginAPI::saveJpegData(ZNDocRef doc)
{
    ZNLayerRef target = doc ? ZNDocGetTargetLayer(doc) : nullptr;
    ZNImageRef image = target ? ZNLayerGetImage(target) : nullptr;
    if (!image) {
        ZN_LOG_EVENT(1006);
        return 1006;
    }
    // A document of the target layer's pixels alone, with the host
    // document's profile, written as JPEG into memory.
    const ZNRect bounds = ZNImageGetBounds(image);
    ZNDocRef flat = ZNDocCreateWithParams(ZNRect{0, 0, bounds.width, bounds.height}, ZNImageGetColorSpaceType(image),
                                          ZNImageGetDepth(image), ZNImageGetNumPlanes(image), 0, 72.0, 72.0);
    ZNDocSetCompositeImage(flat, image);
    ZNDocSetColorProfile(flat, ZNDocGetColorProfile(doc));
    ZNStreamRef memory = ZNStreamCreateForData(nullptr);
    int result = ZNImageFormatSaveDocToStream(memory, 2, nullptr, flat, nullptr);
    ZNDocRelease(flat);
    if (result != 0) {
        if (result != 1007)
            ZN_LOG_EVENT(result);
        ZNStreamRelease(memory);
        return result;
    }
    CFDataRef jpeg = CFDataCreateCopy(nullptr, ZNStreamGetData(memory));
    ZNStreamRelease(memory);
    result = bridge::request(mStream, bridge::kCmdSaveJpegData, bridge::withContent(jpeg));
    CFRelease(jpeg);
    return result;
}

int CProxyPluginAPI::tileConversionFlags(ZNDocRef doc, bool forWrite)
{
    return ZNDocGetTileConversionFlags(doc, forWrite);
}

int CProxyPluginAPI::countDocumentTiles(ZNDocRef doc)
{
    const int32_t tw = ZNDocGetInTileWidth(doc);
    const int32_t th = ZNDocGetInTileHeight(doc);
    int64_t count = 0;
    for (CFIndex i = 0; i < ZNDocGetLayerCount(doc); ++i)
        count += tilesCovering(ZNLayerGetBounds(ZNDocGetLayerAtIndex(doc, i)), tw, th);
    if (ZNAlphaRef alpha = ZNDocGetAlphaGroup(doc))
        count += tilesCovering(ZNAlphaGetBounds(alpha), tw, th);
    if (ZNSelectionRef selection = ZNDocGetSelection(doc))
        count += tilesCovering(ZNSelectionGetBounds(selection), tw, th);
    return int(std::min<int64_t>(count, INT32_MAX));
}

int CProxyPluginAPI::readChannels(ZNProgressRef progress, ZNDocRef doc, int type, ZNImageRef image,
                                  CFArrayRef channels, uint32_t layerID, int conversionFlags, int *inOutTileCount)
{
    if (!doc)
        return 1005;
    // An item without pixels (a host layer with empty bounds has no image)
    // still gets its transaction, with no tile in it.
    const ZNRect bounds = image ? ZNImageGetBounds(image) : ZNRect{0, 0, 0, 0};
    int result = beginImageTransaction(1, type, channels, layerID);
    if (result == 0 && image) {
        ZNTileRef request = nullptr;
        result = ZNTileCreateWithParams(ZNRect{bounds.x, bounds.y, 1, 1}, ZNImageGetNumPlanes(image),
                                        ZNImageGetDepth(image), false, &request);
        if (result == 0) {
            result = forEachTile(bounds, ZNDocGetInTileWidth(doc), ZNDocGetInTileHeight(doc), [&](const ZNRect &r) {
                int error = ZNTileSetBounds(request, r);
                ZNTileRef answer = nullptr;
                if (error == 0)
                    error = getImageTile(request, &answer);
                if (error == 0)
                    error = ZNImageSetImageTile2(image, answer, 0, -1, conversionFlags);
                if (answer)
                    ZNTileRelease(answer);
                if (error != 0)
                    return error;
                const int done = inOutTileCount ? *inOutTileCount : 0;
                const bool cancelled = progress && ZNProgressDoProgressUpdateStage(progress, done) != 0;
                if (inOutTileCount)
                    ++*inOutTileCount;
                return cancelled ? kStopped : 0;
            });
            ZNTileRelease(request);
        }
        if (result == kStopped)
            result = 0;
    }
    // The plug-in must see the end of every transaction it was asked to
    // begin; on a broken connection once more is enough.
    if (endImageTransaction() != 0)
        for (int i = 0; i < kEndRetries && endImageTransaction() != 0; ++i) {
        }
    return result;
}

int CProxyPluginAPI::writeChannels(ZNDocRef doc, int type, ZNImageRef image, CFArrayRef channels, uint32_t layerID,
                                   int conversionFlags)
{
    if (!doc || !image)
        return 1005;
    const ZNRect bounds = ZNImageGetBounds(image);
    int result = beginImageTransaction(2, type, channels, layerID);
    if (result != 0) {
        endImageTransaction();
        return result;
    }
    result = forEachTile(bounds, ZNDocGetOutTileWidth(doc), ZNDocGetOutTileHeight(doc), [&](const ZNRect &r) {
        ZNTileRef tile = nullptr;
        int error = ZNTileCreateWithParams(r, ZNImageGetNumPlanes(image), ZNImageGetDepth(image), false, &tile);
        if (error == 0)
            error = ZNImageGetImageTile2(image, tile, 0, -1, conversionFlags);
        if (error == 0)
            error = setImageTile(tile);
        if (tile)
            ZNTileRelease(tile);
        return error;
    });
    const int ended = endImageTransaction();
    return result != 0 ? result : ended;
}

int CProxyPluginAPI::readDocument(ZNDocRef doc, ZNDocRef reuseDoc, bool addTransparency, ZNProgressRef progress)
{
    if (!doc)
        return 1005;
    if (progress)
        ZNProgressDoProgressBeginNextStage(progress, QString(), countDocumentTiles(doc));
    const int flags = tileConversionFlags(doc, false);
    int tiles = 0;
    int result = 0;
    for (CFIndex i = 0; result == 0 && i < ZNDocGetLayerCount(doc); ++i) {
        ZNLayerRef layer = ZNDocGetLayerAtIndex(doc, i);
        // A host layer with empty bounds (a new, empty layer) has no pixels
        // to hold: it keeps no image and its transactions carry no tile.
        const ZNRect layerBounds = ZNLayerGetBounds(layer);
        const bool empty = layerBounds.width <= 0 || layerBounds.height <= 0;
        result = empty ? 0 : ZNLayerCreateImage(layer);
        if (result != 0)
            break;
        ZNLayerRef reused = reuseDoc ? ZNDocGetLayerWithPSID(reuseDoc, ZNLayerGetPSLayerID(layer)) : nullptr;
        if (reused && ZNLayerGetImage(reused)) {
            ZNLayerSetImage(layer, ZNLayerGetImage(reused));
            continue;
        }
        if (ZNLayerGetCreateEmpty(layer)) {
            ZNLayerSetImage(layer, nullptr);
            ZNLayerSetCreateEmpty(layer, 0);
            continue;
        }
        result = readChannels(progress, doc, kZNDocItemLayerImage, ZNLayerGetImage(layer), ZNLayerGetChannels(layer),
                              ZNLayerGetPSLayerID(layer), flags, &tiles);
        if (result == 0 && !empty && addTransparency && !ZNLayerGetTransparency(layer)) {
            result = ZNLayerAddChannelParams(layer, kZNChannelTypeTransparency, kZNChannelPSTypeTransparency);
            if (result == 0)
                result = ZNLayerUpdateImage(layer);
            if (result == 0)
                ZNLayerSetTransparency(layer, 1);
        }
        ZNMaskRef mask = ZNLayerGetLayerMask(layer);
        if (result == 0 && mask)
            result = readChannels(progress, doc, kZNDocItemLayerMask, ZNMaskGetImage(mask), ZNMaskGetChannels(mask),
                                  ZNLayerGetPSLayerID(layer), flags, &tiles);
    }
    if (result == 0) {
        if (ZNAlphaRef alpha = ZNDocGetAlphaGroup(doc)) {
            result = ZNAlphaCreateImage(alpha);
            if (result == 0)
                result = readChannels(progress, doc, kZNDocItemAlphaGroup, ZNAlphaGetImage(alpha),
                                      ZNAlphaGetChannels(alpha), 0, flags, &tiles);
            if (result == 0)
                result = ZNAlphaCreateDestImage(alpha);
        }
    }
    if (result == 0) {
        if (ZNSelectionRef selection = ZNDocGetSelection(doc)) {
            result = ZNSelectionCreateImage(selection);
            if (result == 0)
                result = readChannels(progress, doc, kZNDocItemSelection, ZNSelectionGetImage(selection),
                                      ZNSelectionGetChannels(selection), 0, flags, &tiles);
        }
    }
    if (result == 0)
        if (ZNSelectionRef selection = ZNDocGetNewSelection(doc))
            result = ZNSelectionCreateImage(selection);
    if (result == 0)
        result = readColorProfile(doc);
    if (progress)
        ZNProgressDoProgressEndStage(progress);
    return result;
}

int CProxyPluginAPI::writeLayer(ZNDocRef doc, ZNLayerRef layer, uint32_t targetID, int flags)
{
    (void)doc;
    int result = writeChannels(doc, kZNDocItemLayerImage, ZNLayerGetImage(layer), ZNLayerGetChannels(layer), targetID,
                               flags);
    ZNMaskRef mask = ZNLayerGetLayerMask(layer);
    if (result == 0 && mask)
        result = writeChannels(doc, kZNDocItemLayerMask, ZNMaskGetImage(mask), ZNMaskGetChannels(mask), targetID, flags);
    return result;
}

// The alpha group, the new selection and the selection path, after the
// layers; result is what the layers gave.
int CProxyPluginAPI::writeRest(ZNDocRef doc, int flags, int result)
{
    ZNAlphaRef alpha = ZNDocGetAlphaGroup(doc);
    if (result == 0 && alpha && ZNAlphaGetDirty(alpha))
        result = writeChannels(doc, kZNDocItemAlphaGroup, ZNAlphaGetDestImage(alpha), ZNAlphaGetChannels(alpha), 0,
                               flags);
    ZNSelectionRef selection = ZNDocGetNewSelection(doc);
    if (result == 0 && selection && ZNSelectionGetDirty(selection))
        result = writeChannels(doc, kZNDocItemNewSelection, ZNSelectionGetImage(selection),
                               ZNSelectionGetChannels(selection), 0, flags);
    if (result == 0 && ZNDocGetSelectionPath(doc))
        result = setSelectionPath(ZNDocGetSelectionPath(doc), ZNDocGetSelectionPathTreatment(doc));
    return result;
}

int CProxyPluginAPI::writeTargetLayer(ZNDocRef doc, ZNLayerRef layer, bool toNewLayer)
{
    if (!doc)
        return 1005;
    const int flags = tileConversionFlags(doc, true);
    int result = 0;
    if (layer && layerDirty(layer)) {
        uint32_t target = ZNLayerGetPSLayerID(layer);
        if (toNewLayer)
            result = createLayer(ZNLayerGetName(layer), &target);
        if (result == 0)
            result = writeLayer(doc, layer, target, flags);
    }
    return writeRest(doc, flags, result);
}

int CProxyPluginAPI::writeDirtyLayers(ZNDocRef doc)
{
    if (!doc)
        return 1005;
    const int flags = tileConversionFlags(doc, true);
    int result = 0;
    for (CFIndex i = 0; result == 0 && i < ZNDocGetLayerCount(doc); ++i) {
        ZNLayerRef layer = ZNDocGetLayerAtIndex(doc, i);
        if (layerDirty(layer))
            result = writeLayer(doc, layer, ZNLayerGetPSLayerID(layer), flags);
    }
    return writeRest(doc, flags, result);
}

int CProxyPluginAPI::writeLayerAndBelow(ZNDocRef doc, uint32_t writeID, uint32_t layerID, uint32_t skipID,
                                        bool toNewLayers)
{
    if (!doc)
        return 1005;
    const int flags = tileConversionFlags(doc, true);
    ZNLayerRef top = ZNDocGetLayerWithPSID(doc, layerID);
    int result = 0;
    if (top && layerDirty(top))
        result = writeLayer(doc, top, writeID, flags);
    const CFIndex start = top ? ZNDocGetIndexOfLayer(doc, top) - 1 : -1;
    for (CFIndex i = start; result == 0 && i >= 0; --i) {
        ZNLayerRef layer = ZNDocGetLayerAtIndex(doc, i);
        if (!layerDirty(layer) || ZNLayerGetPSLayerID(layer) == skipID)
            continue;
        uint32_t target = writeID;
        if (toNewLayers)
            result = createLayer(ZNLayerGetName(layer), &target);
        markDirty(ZNLayerGetChannels(layer));
        if (result == 0)
            result = writeLayer(doc, layer, target, flags);
    }
    return writeRest(doc, flags, result);
}
