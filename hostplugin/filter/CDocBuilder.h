#pragma once

// The host records of one entry call and what the plug-in does with them:
// build the in-memory document that mirrors the host's document (its
// properties, alpha channels, selection, colour profile and layers) and
// write the main program's results back into the host's document.
//
// Everything runs on the host's thread inside one entry call. Whatever the
// host hands over is checked before use: channel and layer lists are
// followed for at most kPSMaxChannelList (kPSMaxLayerList) entries, channel
// bounds must lie inside the host document with a depth of 8, 16 or 32,
// tile sizes must be ones the document accepts.
//
// Results: 0 success; a host status or a transfer's error (PSPixelTransfer.h);
// a document-library code (1002, 1005, ...); -1 for a host description the
// plug-in refuses. A channel-ports or handle suite that cannot be obtained
// is raised (PSSuiteError) to the caller; every object an operation made
// is released on the way out, and what it already gave the document stays.

#include "hostplugin/filter/PSPixelTransfer.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNDocHost.h"
#include "platform/filterplugin/FilterPluginAPI.h"

#include <cstdint>

// The most layer descriptions a host's layer list is followed for.
inline constexpr int kPSMaxLayerList = 4096;
// The most ICC bytes taken from the document information's own pointer,
// whose true size the plug-in cannot check.
inline constexpr int32_t kPSMaxICCProfileBytes = 16 * 1024 * 1024;
// The host whose channels are reached through the channel ports.
inline constexpr PIType kPSHostAdobe = PIFourCC("8BIM");

// Sources of CDocBuilder::AddLayer.
enum : int {
    kPSLayerSourceNamed = 0,   // the host layer whose name equals the name
    kPSLayerSourceMerged = 2,  // the merged image
                               // anything else: the target layer
};
// A host layer identifier that names no layer.
inline constexpr uint32_t kPSNoHostLayer = 0xFFFFFF;

// The channel lists of one host layer (owned by the host).
struct PSChannels {
    virtual ~PSChannels() = default;
    const PIChannelDesc *composite = nullptr;
    const PIChannelDesc *transparency = nullptr;
    const PIChannelDesc *layerMask = nullptr;
};

class CDocBuilder
{
public:
    virtual ~CDocBuilder() = default;

    // The records of the current entry call (one of them, or none).
    PIFilterRecord *filterRecord = nullptr;
    PISelectionRecord *selectionRecord = nullptr;

    // The document information of the filter record, else of the selection
    // record; null without either.
    PIDocumentDesc *documentInfo() const;
    // The host's signature in the current record (0 without one).
    PIType hostSignature() const;

    // Command 1: document properties, alpha channels, selection, filter
    // rectangle or new-selection channel, colour profile.
    int32_t BuildDocument(ZNDocRef doc, int32_t pluginType, bool selectionDoc);
    // Command 2: one layer from the host (source: kPSLayerSource*, other
    // values the target layer) at insertIndex, with its pixels.
    int32_t AddLayer(ZNDocRef doc, CFStringRef name, uint32_t hostLayerID, int layerType, bool target, int source,
                     CFIndex insertIndex);

    // Document channels of a host list (a CF array of ZNChannel, one
    // reference for the caller), indexed from *runningIndex (0 without it),
    // which is advanced. Null for a list the plug-in refuses.
    CFArrayRef CreateChannels(ZNDocRef doc, const PIChannelDesc *first, int kind, bool useDocumentBounds,
                              int32_t *runningIndex) const;
    // The channels of a layer of a host without channel ports: Image-0 to
    // Image-2, and Transparency-3 when hasTransparency (else the
    // transparency array stays empty). Both arrays are the caller's.
    static void CreateDefaultChannels(const ZNRect &bounds, int depth, int32_t tileWidth, int32_t tileHeight,
                                      bool hasTransparency, CFArrayRef *outColor, CFArrayRef *outTransparency);
    // Description pointers (arrays without callbacks, the caller's): the
    // composite list then the transparency list; the layer-mask list.
    static int32_t CollectLayerChannels(const PSChannels &channels, CFArrayRef *outColorAndTransparency,
                                        CFArrayRef *outMask);
    int32_t ReadLayerPixels(ZNDocRef doc, uint32_t layerID, const PSChannels &channels);
    // The layer image's last plane multiplied by the document selection's
    // first plane, row by row; -1 (and nothing changed) when the two
    // images' bounds differ or there is no selection image.
    static int32_t MaskTransparencyBySelection(ZNDocRef doc, ZNImageRef layerImage);
    // The document's colour profile from the host's ICC data.
    int32_t CreateRGBColorProfile(ZNDocRef doc);

    // Commands 3 to 6: the results back into the host.
    int32_t WriteLayerPixels(ZNDocRef doc, uint32_t layerID, bool mask);
    int32_t WriteAlphaChannels(ZNDocRef doc);
    int32_t WriteNewSelection(ZNDocRef doc);
    int32_t WriteSelectionPath(ZNDocRef doc);

private:
    CFStringRef copyDocumentName() const;
    bool channelUsable(const PIChannelDesc *description) const;
};
