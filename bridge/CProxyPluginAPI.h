#pragma once

// The application's client of the filter plug-in, on the message
// connection: every request the application sends, and moving a whole host
// document tile by tile in both directions. Every call returns 0 or an
// error code; -1 for an answer without its content or with a non-zero
// "result".

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNProgress.h"
#include "platform/core/ZNStream.h"
#include "platform/core/ZNTile.h"
#include "platform/document/ZNDocHost.h"

class CRunInfo;

class CProxyPluginAPI : public CBaseCore
{
public:
    CProxyPluginAPI() = default;
    ~CProxyPluginAPI() override;

    // Retained.
    void setStream(ZNStreamRef stream);
    ZNStreamRef stream() const { return mStream; }

    int getImageInfo(ZNDocRef *outDoc);
    int getDocFilePath(CFStringRef *outPath);
    int getDocFileContents(CFDataRef *outData);
    int getColorProfile(ZNColorProfileRef *outProfile);
    int readColorProfile(ZNDocRef doc);
    int beginImageTransaction(int transactionType, int type, CFArrayRef channels, uint32_t layerID);
    int endImageTransaction();
    int getImageTile(ZNTileRef tile, ZNTileRef *outTile);
    int setImageTile(ZNTileRef tile);
    int createLayer(CFStringRef name, uint32_t *inOutLayerID);
    int setSelectionPath(CFDataRef pathData, int32_t treatment);
    int sendProgress(int stage, int value);
    int resizeDocument(int resizeLayerData);
    int runCompleted(CRunInfo *runInfo, CRunInfo **outRunInfo);
    int proxyFinished(CRunInfo *runInfo);
    int saveJpegData(ZNDocRef doc);

    int readDocument(ZNDocRef doc, ZNDocRef reuseDoc, bool addTransparency, ZNProgressRef progress);
    // A null image (a host layer with empty bounds) still begins and ends
    // its transaction, with no tile request in between.
    int readChannels(ZNProgressRef progress, ZNDocRef doc, int type, ZNImageRef image, CFArrayRef channels,
                     uint32_t layerID, int conversionFlags, int *inOutTileCount);
    int writeChannels(ZNDocRef doc, int type, ZNImageRef image, CFArrayRef channels, uint32_t layerID,
                      int conversionFlags);
    int writeTargetLayer(ZNDocRef doc, ZNLayerRef layer, bool toNewLayer);
    int writeDirtyLayers(ZNDocRef doc);
    int writeLayerAndBelow(ZNDocRef doc, uint32_t writeID, uint32_t layerID, uint32_t skipID, bool toNewLayers);
    int countDocumentTiles(ZNDocRef doc);
    static int tileConversionFlags(ZNDocRef doc, bool forWrite);

    // How many times "end_image_transaction" is sent after a read whose
    // first end failed (the connection may be broken): once more.
    static constexpr int kEndRetries = 1;

private:
    int writeLayer(ZNDocRef doc, ZNLayerRef layer, uint32_t targetID, int flags);
    int writeRest(ZNDocRef doc, int flags, int result);

    ZNStreamRef mStream = nullptr;
};
