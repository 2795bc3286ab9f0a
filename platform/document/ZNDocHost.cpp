// The host bridge's attributes of documents.

#include "platform/document/ZNDocHost.h"

#include "platform/document/ZNDocHostPrivate.h"
#include "platform/document/ZNDocInfoKeys.h"
#include "platform/document/ZNDocModelPrivate.h"
#include "platform/document/ZNDocPrivate.h"
#include "platform/document/ZNLayerPrivate.h"

#include "platform/core/ZNTile.h"

#include <iterator>

namespace
{
int setTileSide(ZNDocRef doc, int32_t &slot, int32_t value)
{
    if (!doc)
        return 1005;
    if (value < 1 || value > kZNDocInfoMaxTileSide)
        return 1025;
    slot = value;
    return 0;
}

template <typename T> void replaceCF(T &slot, T value)
{
    if (value)
        CFRetain(value);
    if (slot)
        CFRelease(slot);
    slot = value;
}

// A document that works at 16 bits while its host sends 8: every image
// its objects make from now on is 16-bit.
void raiseTo16(ZNDocRef doc)
{
    doc->originalDepth = doc->depth;
    doc->depth = 16;
    for (ZNLayerRef layer : doc->layers) {
        if (layer->depth == 8)
            layer->depth = 16;
    }
    if (doc->host.alphaGroup && ZNAlphaGetImageDepth(doc->host.alphaGroup) == 8)
        ZNAlphaSetImageDepth(doc->host.alphaGroup, 16);
    for (ZNSelectionRef selection : {doc->host.selection, doc->host.newSelection})
        if (selection && ZNSelectionGetImageDepth(selection) == 8)
            ZNSelectionSetImageDepth(selection, 16);
}
}  // namespace

ZNDocHostState::~ZNDocHostState()
{
    ZNSelectionRelease(selection);
    ZNSelectionRelease(newSelection);
    ZNAlphaRelease(alphaGroup);
    if (selectionPath)
        CFRelease(selectionPath);
}

int ZNDocHostStateCopy(const ZNDocHostState &source, ZNDocHostState &target)
{
    ZNSelectionRef selection = nullptr;
    ZNSelectionRef newSelection = nullptr;
    ZNAlphaRef alphaGroup = nullptr;
    int result = source.selection ? ZNSelectionCreateCopy(source.selection, &selection) : 0;
    if (result == 0 && source.newSelection)
        result = ZNSelectionCreateCopy(source.newSelection, &newSelection);
    if (result == 0 && source.alphaGroup)
        result = ZNAlphaCreateCopy(source.alphaGroup, &alphaGroup);
    if (result != 0) {
        ZNSelectionRelease(selection);
        ZNSelectionRelease(newSelection);
        ZNAlphaRelease(alphaGroup);
        return result;
    }
    ZNSelectionRelease(target.selection);
    ZNSelectionRelease(target.newSelection);
    ZNAlphaRelease(target.alphaGroup);
    target.selection = selection;
    target.newSelection = newSelection;
    target.alphaGroup = alphaGroup;
    target.imageMode = source.imageMode;
    target.selectionDoc = source.selectionDoc;
    target.filterRect = source.filterRect;
    target.haveMask = source.haveMask;
    replaceCF(target.selectionPath, source.selectionPath);
    target.selectionPathTreatment = source.selectionPathTreatment;
    target.inTileWidth = source.inTileWidth;
    target.inTileHeight = source.inTileHeight;
    target.outTileWidth = source.outTileWidth;
    target.outTileHeight = source.outTileHeight;
    target.rebuilt = source.rebuilt;
    return 0;
}

void ZNDocHostLayerAdded(ZNDocRef doc, ZNLayerRef layer)
{
    // The plug-in's mirror keeps the host's samples as they come; a rebuilt
    // document holds them converted to the full scale.
    layer->hostScale16 = !doc->host.rebuilt && ZNDocGetTransferOption(doc) == kZNDocTransferHost16;
}

void ZNDocHostOptionsChanged(ZNDocRef doc)
{
    if (doc->host.rebuilt && ZNDocGetTransferOption(doc) == kZNDocTransfer8To16 && doc->depth == 8)
        raiseTo16(doc);
    for (ZNLayerRef layer : doc->layers)
        ZNDocHostLayerAdded(doc, layer);
}

// --- Image mode ---------------------------------------------------------------

void ZNDocImageModeGetFormat(int mode, int *outDepth, int *outPlanes, int *outModel)
{
    struct Format {
        int depth, planes, model;
    };
    static constexpr Format kModes[] = {
        {8, 3, kZNImageModelBitmap},         // 0 bitmap
        {8, 1, kZNImageModelGray},           // 1 grayscale
        {8, 3, kZNImageModelIndexed},        // 2 indexed
        {8, 3, kZNImageModelRGB},            // 3 RGB
        {8, 4, kZNImageModelCMYK},           // 4 CMYK
        {8, 3, kZNImageModelNone},           // 5 HSL
        {8, 3, kZNImageModelNone},           // 6 HSB
        {8, 3, kZNImageModelMultichannel},   // 7 multichannel
        {8, 1, kZNImageModelDuotone},        // 8 duotone
        {8, 3, kZNImageModelLab},            // 9 Lab
        {16, 1, kZNImageModelGray},          // 10 grayscale 16
        {16, 3, kZNImageModelRGB},           // 11 RGB 48
        {16, 3, kZNImageModelLab},           // 12 Lab 48
        {16, 4, kZNImageModelCMYK},          // 13 CMYK 64
        {8, 3, kZNImageModelMultichannel},   // 14 deep multichannel
        {16, 1, kZNImageModelDuotone},       // 15 duotone 16
        {32, 3, kZNImageModelRGB},           // 16 RGB 96
        {32, 1, kZNImageModelGray},          // 17 grayscale 32
    };
    const Format format = mode >= 0 && mode < int(std::size(kModes)) ? kModes[mode] : Format{8, 3, kZNImageModelNone};
    if (outDepth)
        *outDepth = format.depth;
    if (outPlanes)
        *outPlanes = format.planes;
    if (outModel)
        *outModel = format.model;
}

int ZNDocGetImageMode(ZNDocRef doc) { return doc ? doc->host.imageMode : -1; }

int ZNDocSetImageMode(ZNDocRef doc, int mode)
{
    if (!doc)
        return 1005;
    if (mode < 0 || mode > 0xFFFF)
        return 1025;
    int depth = 8;
    int planes = 3;
    int model = kZNImageModelNone;
    ZNDocImageModeGetFormat(mode, &depth, &planes, &model);
    doc->host.imageMode = mode;
    doc->depth = depth;
    doc->planes = planes;
    // Models the document cannot hold (HSL, HSB, unknown) count as RGB.
    doc->colorSpaceType = model == kZNImageModelNone ? kZNImageModelRGB : model;
    return 0;
}

// --- Flags, selections and the alpha group ---------------------------------------

bool ZNDocGetSelectionDoc(ZNDocRef doc) { return doc && doc->host.selectionDoc; }

int ZNDocSetSelectionDoc(ZNDocRef doc, bool selectionDoc)
{
    return setIfPresent(doc, [&] { doc->host.selectionDoc = selectionDoc; });
}

ZNSelectionRef ZNDocGetSelection(ZNDocRef doc) { return doc ? doc->host.selection : nullptr; }

int ZNDocSetSelection(ZNDocRef doc, ZNSelectionRef selection)
{
    return setIfPresent(doc, [&] {
        assignRetained(doc->host.selection, selection, ZNSelectionRetain, ZNSelectionRelease);
    });
}

ZNSelectionRef ZNDocGetNewSelection(ZNDocRef doc) { return doc ? doc->host.newSelection : nullptr; }

int ZNDocSetNewSelection(ZNDocRef doc, ZNSelectionRef selection)
{
    return setIfPresent(doc, [&] {
        assignRetained(doc->host.newSelection, selection, ZNSelectionRetain, ZNSelectionRelease);
    });
}

ZNAlphaRef ZNDocGetAlphaGroup(ZNDocRef doc) { return doc ? doc->host.alphaGroup : nullptr; }

int ZNDocSetAlphaGroup(ZNDocRef doc, ZNAlphaRef alpha)
{
    return setIfPresent(doc, [&] { assignRetained(doc->host.alphaGroup, alpha, ZNAlphaRetain, ZNAlphaRelease); });
}

ZNRect ZNDocGetFilterRect(ZNDocRef doc) { return doc ? doc->host.filterRect : ZNRect{}; }

int ZNDocSetFilterRect(ZNDocRef doc, const ZNRect &rect)
{
    return setIfPresent(doc, [&] { doc->host.filterRect = rect; });
}

bool ZNDocGetHaveMask(ZNDocRef doc) { return doc && doc->host.haveMask; }

int ZNDocSetHaveMask(ZNDocRef doc, bool haveMask)
{
    return setIfPresent(doc, [&] { doc->host.haveMask = haveMask; });
}

CFDataRef ZNDocGetSelectionPath(ZNDocRef doc) { return doc ? doc->host.selectionPath : nullptr; }

int ZNDocSetSelectionPath(ZNDocRef doc, CFDataRef path)
{
    return setIfPresent(doc, [&] { replaceCF(doc->host.selectionPath, path); });
}

int32_t ZNDocGetSelectionPathTreatment(ZNDocRef doc) { return doc ? doc->host.selectionPathTreatment : 0; }

int ZNDocSetSelectionPathTreatment(ZNDocRef doc, int32_t treatment)
{
    return setIfPresent(doc, [&] { doc->host.selectionPathTreatment = treatment; });
}

// --- Tiles ---------------------------------------------------------------------

int32_t ZNDocGetInTileWidth(ZNDocRef doc) { return doc ? doc->host.inTileWidth : 0; }
int32_t ZNDocGetInTileHeight(ZNDocRef doc) { return doc ? doc->host.inTileHeight : 0; }
int32_t ZNDocGetOutTileWidth(ZNDocRef doc) { return doc ? doc->host.outTileWidth : 0; }
int32_t ZNDocGetOutTileHeight(ZNDocRef doc) { return doc ? doc->host.outTileHeight : 0; }

int ZNDocSetInTileWidth(ZNDocRef doc, int32_t width)
{
    return doc ? setTileSide(doc, doc->host.inTileWidth, width) : 1005;
}

int ZNDocSetInTileHeight(ZNDocRef doc, int32_t height)
{
    return doc ? setTileSide(doc, doc->host.inTileHeight, height) : 1005;
}

int ZNDocSetOutTileWidth(ZNDocRef doc, int32_t width)
{
    return doc ? setTileSide(doc, doc->host.outTileWidth, width) : 1005;
}

int ZNDocSetOutTileHeight(ZNDocRef doc, int32_t height)
{
    return doc ? setTileSide(doc, doc->host.outTileHeight, height) : 1005;
}

int ZNDocGetTransferOption(ZNDocRef doc) { return doc ? (doc->options & 3) : 0; }

int ZNDocGetTileConversionFlags(ZNDocRef doc, bool forWrite)
{
    switch (ZNDocGetTransferOption(doc)) {
    case kZNDocTransfer8To16:
        return forWrite ? kZNTileFlagTo8 : kZNTileFlagFrom8;
    case kZNDocTransferHost16:
        return forWrite ? kZNTileFlagReduceHost16 : kZNTileFlagExpandHost16;
    default:
        return 0;
    }
}

// --- Items ---------------------------------------------------------------------

CFArrayRef ZNDocGetChannels(ZNDocRef doc, int itemType, uint32_t layerID)
{
    if (!doc)
        return nullptr;
    switch (itemType) {
    case kZNDocItemSelection:
        return ZNSelectionGetChannels(doc->host.selection);
    case kZNDocItemNewSelection:
        return ZNSelectionGetChannels(doc->host.newSelection);
    case kZNDocItemAlphaGroup:
        return ZNAlphaGetChannels(doc->host.alphaGroup);
    case kZNDocItemLayerImage:
    case kZNDocItemLayerMask: {
        ZNLayerRef layer = layerID == 0 ? ZNDocGetTargetLayer(doc) : ZNDocGetLayerWithID(doc, layerID);
        if (itemType == kZNDocItemLayerImage)
            return ZNLayerGetChannels(layer);
        return ZNMaskGetChannels(ZNLayerGetLayerMask(layer));
    }
    default:
        return nullptr;
    }
}
