#include "hostplugin/filter/CDocBuilder.h"

#include "hostplugin/filter/PSOwned.h"
#include "hostplugin/filter/PSProcessState.h"
#include "hostplugin/filter/PSSuites.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFData.h"
#include "platform/document/ZNDocInfoKeys.h"
#include "platform/document/ZNMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kDefaultTileSide = 256;
constexpr double kDefaultDensity = 72.0;
constexpr int kDensityUnitInch = 1;
constexpr int kNewSelectionHostType = 19;
constexpr PIType kPropertyUnicodeName = PIFourCC("unnm");
constexpr const char *kLogDomain = "ZNImaging";

#define PS_LOG_ERROR(code) ZNLogError(kLogDomain, (code), "DocBuilder", __LINE__)

bool rectsEqual(const ZNRect &a, const ZNRect &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool depthUsable(int32_t depth) { return depth == 8 || depth == 16 || depth == 32; }

bool tileSideUsable(int32_t side) { return side > 0 && side <= kZNDocInfoMaxTileSide; }

// Units up to the terminating 0, at most a bounded count (the host's
// names are short; a name without its 0 must not run through memory).
CFStringRef createName(const uint16_t *units)
{
    if (!units)
        return nullptr;
    constexpr CFIndex kMaxNameUnits = 4096;
    CFIndex n = 0;
    while (n < kMaxNameUnits && units[n])
        ++n;
    return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar *>(units), n);
}

CFMutableArrayRef createDescriptionArray() { return CFArrayCreateMutable(nullptr, 0, nullptr); }

// Appends the host list's descriptions; false for a list longer than the
// plug-in follows.
bool appendList(CFMutableArrayRef array, const PIChannelDesc *first)
{
    CFArrayRef list = nullptr;
    if (PSCopyChannelList(first, &list) != 0)
        return false;
    CFArrayAppendArray(array, list, CFRangeMake(0, CFArrayGetCount(list)));
    CFRelease(list);
    return true;
}

// One sample of a row read from an image, as a value and back.
double sampleAt(const std::vector<uint8_t> &row, int depth, int32_t x)
{
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, row.data() + size_t(x) * 2, 2);
        return v;
    }
    if (depth == 32) {
        float v;
        std::memcpy(&v, row.data() + size_t(x) * 4, 4);
        return v;
    }
    return row[size_t(x)];
}

}  // namespace

PIDocumentDesc *CDocBuilder::documentInfo() const
{
    if (filterRecord)
        return filterRecord->documentInfo;
    return selectionRecord ? selectionRecord->documentInfo : nullptr;
}

PIType CDocBuilder::hostSignature() const
{
    if (filterRecord)
        return filterRecord->hostSig;
    return selectionRecord ? selectionRecord->hostSig : 0;
}

bool CDocBuilder::channelUsable(const PIChannelDesc *d) const
{
    const PIDocumentDesc *info = documentInfo();
    if (!d || !info || !depthUsable(d->depth))
        return false;
    const PIRect32 &b = d->bounds;
    const PIRect32 &doc = info->bounds;
    return b.left < b.right && b.top < b.bottom && b.left >= doc.left && b.top >= doc.top && b.right <= doc.right
        && b.bottom <= doc.bottom && int64_t(b.right) - b.left <= kZNDocInfoMaxSide
        && int64_t(b.bottom) - b.top <= kZNDocInfoMaxSide;
}

// --- Channels ---------------------------------------------------------------------------------

CFArrayRef CDocBuilder::CreateChannels(ZNDocRef doc, const PIChannelDesc *first, int kind, bool useDocumentBounds,
                                       int32_t *runningIndex) const
{
    PSOwnedArray descriptions;
    if (PSCopyChannelList(first, descriptions.out()) != 0)
        return nullptr;
    CFMutableArrayRef channels = ZNChannelCreateArray();
    int32_t index = runningIndex ? *runningIndex : 0;
    const ZNRect docBounds = ZNDocGetBounds(doc);
    const int32_t tileWidth = ZNDocGetInTileWidth(doc);
    const int32_t tileHeight = ZNDocGetInTileHeight(doc);
    for (CFIndex i = 0; i < CFArrayGetCount(descriptions.get()); ++i) {
        const auto *d = static_cast<const PIChannelDesc *>(CFArrayGetValueAtIndex(descriptions.get(), i));
        if (!channelUsable(d)) {
            CFRelease(channels);
            return nullptr;
        }
        PSOwnedChannel channel(ZNChannelCreate());
        PSOwnedString name(createName(d->unicodeName));
        PSOwnedString externalID;
        if (kind >= 1 && kind <= 5)
            externalID.reset(ZNChannelCreateExternalID(kind, int(index)));
        ZNChannelSetBounds(channel.get(), useDocumentBounds ? docBounds : PSRectFromHost(d->bounds));
        ZNChannelSetPSType(channel.get(), int(d->channelType));
        ZNChannelSetDepth(channel.get(), d->depth);
        ZNChannelSetType(channel.get(), kind);
        ZNChannelSetIndex(channel.get(), int(index));
        ZNChannelSetName(channel.get(), name.get());
        ZNChannelSetTarget(channel.get(), d->target != 0);
        ZNChannelSetExternalID(channel.get(), externalID.get());
        ZNChannelSetTileSize(channel.get(), tileWidth, tileHeight);
        CFArrayAppendValue(channels, channel.get());
        ++index;
    }
    if (runningIndex)
        *runningIndex = index;
    return channels;
}

void CDocBuilder::CreateDefaultChannels(const ZNRect &bounds, int depth, int32_t tileWidth, int32_t tileHeight,
                                        bool hasTransparency, CFArrayRef *outColor, CFArrayRef *outTransparency)
{
    CFMutableArrayRef color = ZNChannelCreateArray();
    CFMutableArrayRef transparency = ZNChannelCreateArray();
    auto make = [&](int kind, int index, CFMutableArrayRef into) {
        PSOwnedChannel channel(ZNChannelCreate());
        PSOwnedString externalID(ZNChannelCreateExternalID(kind, index));
        ZNChannelSetBounds(channel.get(), bounds);
        ZNChannelSetPSType(channel.get(), 0);
        ZNChannelSetDepth(channel.get(), depth);
        ZNChannelSetType(channel.get(), kind);
        ZNChannelSetIndex(channel.get(), index);
        ZNChannelSetTarget(channel.get(), false);
        ZNChannelSetExternalID(channel.get(), externalID.get());
        ZNChannelSetTileSize(channel.get(), tileWidth, tileHeight);
        CFArrayAppendValue(into, channel.get());
    };
    for (int i = 0; i < 3; ++i)
        make(kZNChannelTypeColor, i, color);
    if (hasTransparency)
        make(kZNChannelTypeTransparency, 3, transparency);
    *outColor = color;
    *outTransparency = transparency;
}

int32_t CDocBuilder::CollectLayerChannels(const PSChannels &channels, CFArrayRef *outColorAndTransparency,
                                          CFArrayRef *outMask)
{
    *outColorAndTransparency = nullptr;
    *outMask = nullptr;
    CFMutableArrayRef colors = createDescriptionArray();
    CFMutableArrayRef masks = createDescriptionArray();
    if (!appendList(colors, channels.composite) || !appendList(colors, channels.transparency)
        || !appendList(masks, channels.layerMask)) {
        CFRelease(colors);
        CFRelease(masks);
        return -1;
    }
    *outColorAndTransparency = colors;
    *outMask = masks;
    return 0;
}

// --- Building the document -----------------------------------------------------------------

CFStringRef CDocBuilder::copyDocumentName() const
{
    // The name is optional: a host without the property, or without the
    // suites to ask for it, gives an empty name.
    UniChar none = 0;
    CFStringRef name = nullptr;
    try {
        const PIPropertySuiteProcs *properties = PSPropertySuite();
        const PIHandleSuiteProcs *handles = PSHandleSuite();
        PIHandle handle = nullptr;
        intptr_t simple = 0;
        if (properties->GetProperty
            && properties->GetProperty(kPSHostAdobe, kPropertyUnicodeName, 0, &simple, &handle) == 0 && handle) {
            const int32_t size = handles->GetSize ? handles->GetSize(handle) : 0;
            if (size > 0 && handles->SetLock) {
                char *data = nullptr;
                uint8_t oldLock = 0;
                handles->SetLock(handle, 1, &data, &oldLock);
                if (data) {
                    CFIndex count = size / 2;
                    std::vector<UniChar> units(static_cast<size_t>(count));
                    std::memcpy(units.data(), data, size_t(count) * 2);
                    if (count != 0 && units[size_t(count - 1)] == 0)
                        --count;
                    name = CFStringCreateWithCharacters(nullptr, units.data(), count);
                    handles->SetLock(handle, 0, nullptr, &oldLock);
                }
            }
            if (handles->Dispose)
                handles->Dispose(handle);
        }
    } catch (const PSSuiteError &) {
    }
    return name ? name : CFStringCreateWithCharacters(nullptr, &none, 0);
}

int32_t CDocBuilder::BuildDocument(ZNDocRef doc, int32_t pluginType, bool selectionDoc)
{
    PIDocumentDesc *info = documentInfo();
    if (!doc || !info)
        return 1005;
    PSOwnedString name(copyDocumentName());
    if (int rc = ZNDocSetImageMode(doc, info->imageMode))
        return rc;

    // Bounds.
    int rc = 0;
    if (selectionDoc && info->selection) {
        if (!channelUsable(info->selection))
            return -1;
        const ZNRect selection = PSRectFromHost(info->selection->bounds);
        rc = ZNDocSetBounds(doc, ZNRect{0, 0, selection.width, selection.height});
        if (rc == 0)
            rc = ZNDocSetSelectionDoc(doc, true);
    } else {
        const PIRect32 &b = info->bounds;
        if (b.right <= b.left || b.bottom <= b.top || int64_t(b.right) - b.left > kZNDocInfoMaxSide
            || int64_t(b.bottom) - b.top > kZNDocInfoMaxSide)
            return -1;
        rc = ZNDocSetBounds(doc, PSRectFromHost(b));
    }
    if (rc)
        return rc;

    // Tile size and resolution.
    int32_t tileWidth = kDefaultTileSide;
    int32_t tileHeight = kDefaultTileSide;
    if (const PIChannelDesc *c = info->targetCompositeChannels) {
        if (tileSideUsable(c->tileSize.h) && tileSideUsable(c->tileSize.v)) {
            tileWidth = c->tileSize.h;
            tileHeight = c->tileSize.v;
        }
    }
    double densityX = kDefaultDensity;
    double densityY = kDefaultDensity;
    if (info->hResolution != 0 && info->vResolution != 0) {
        densityX = info->hResolution / 65536.0;
        densityY = info->vResolution / 65536.0;
    }
    ZNDocSetDensityUnit(doc, kDensityUnitInch);
    ZNDocSetDensityX(doc, densityX);
    ZNDocSetDensityY(doc, densityY);
    ZNDocSetInTileWidth(doc, tileWidth);
    ZNDocSetInTileHeight(doc, tileHeight);
    ZNDocSetOutTileWidth(doc, tileWidth);
    ZNDocSetOutTileHeight(doc, tileHeight);
    ZNDocSetName(doc, name.get());

    // Alpha channels.
    if (info->alphaChannels) {
        PSOwnedArray channels(CreateChannels(doc, info->alphaChannels, kZNChannelTypeAlpha, false, nullptr));
        PSOwnedArray descriptions;
        if (!channels || PSCopyChannelList(info->alphaChannels, descriptions.out()) != 0)
            return -1;
        PSOwnedAlpha alpha(ZNAlphaCreate());
        ZNAlphaAddChannels(alpha.get(), channels.get());
        ZNDocSetAlphaGroup(doc, alpha.get());
        if ((rc = ZNAlphaCreateImage(alpha.get())))
            return rc;
        if ((rc = ReadChannelPorts(ZNAlphaGetImage(alpha.get()), descriptions.get(),
                                   PSRectToHost(ZNAlphaGetBounds(alpha.get())))))
            return rc;
    }

    // Selection.
    if (info->selection) {
        PSOwnedArray channels(CreateChannels(doc, info->selection, kZNChannelTypeSelection, false, nullptr));
        PSOwnedArray descriptions;
        if (!channels || PSCopyChannelList(info->selection, descriptions.out()) != 0)
            return -1;
        PSOwnedSelection selection(ZNSelectionCreate());
        ZNSelectionAddChannels(selection.get(), channels.get());
        ZNDocSetSelection(doc, selection.get());
        if ((rc = ZNSelectionCreateImage(selection.get())))
            return rc;
        if ((rc = ReadChannelPorts(ZNSelectionGetImage(selection.get()), descriptions.get(),
                                   PSRectToHost(ZNSelectionGetBounds(selection.get())))))
            return rc;
    }

    // What the plug-in type works on.
    if ((pluginType == 1 || pluginType == 3) && filterRecord) {
        const PIRect16 &r = filterRecord->filterRect;
        ZNDocSetFilterRect(doc, ZNRect{r.left, r.top, r.right - r.left, r.bottom - r.top});
        ZNDocSetHaveMask(doc, filterRecord->haveMask != 0);
    } else if (pluginType == 2) {
        PSOwnedArray channels(ZNChannelCreateArray());
        PSOwnedChannel channel(ZNChannelCreate());
        PSOwnedString externalID(ZNChannelCreateExternalID(kZNChannelTypeNewSelection, 0));
        PSOwnedString channelName(CFStringCreateWithCString(nullptr, "New Selection", kCFStringEncodingUTF8));
        ZNChannelSetBounds(channel.get(), ZNDocGetBounds(doc));
        ZNChannelSetPSType(channel.get(), kNewSelectionHostType);
        ZNChannelSetDepth(channel.get(), 8);
        ZNChannelSetType(channel.get(), kZNChannelTypeNewSelection);
        ZNChannelSetIndex(channel.get(), 0);
        ZNChannelSetName(channel.get(), channelName.get());
        ZNChannelSetExternalID(channel.get(), externalID.get());
        ZNChannelSetTileSize(channel.get(), ZNDocGetInTileWidth(doc), ZNDocGetInTileHeight(doc));
        CFArrayAppendValue(const_cast<CFMutableArrayRef>(channels.get()), channel.get());
        PSOwnedSelection selection(ZNSelectionCreate());
        ZNSelectionAddChannels(selection.get(), channels.get());
        ZNDocSetNewSelection(doc, selection.get());
        if ((rc = ZNSelectionCreateImage(selection.get())))
            return rc;
    }

    // Colour profile.
    if (filterRecord && filterRecord->iCCprofileData)
        return CreateRGBColorProfile(doc);
    ZNDocSetColorProfile(doc, nullptr);
    return 0;
}

int32_t CDocBuilder::CreateRGBColorProfile(ZNDocRef doc)
{
    PIDocumentDesc *info = documentInfo();
    const bool basicSuite = filterRecord && (filterRecord->sSPBasic || PSGetBasicSuite());
    if (!filterRecord || !basicSuite || !info) {
        PS_LOG_ERROR(1005);
        return 1005;
    }
    PSOwnedProfile profile(ZNColorProfileCreate());
    if (!profile) {
        PS_LOG_ERROR(1002);
        return 1002;
    }
    PSOwnedData data;
    if (info->iCCProfileData && info->iCCProfileSize > 0) {
        if (hostSignature() == kPSHostAdobe) {
            // The document information gives no size of its own to check
            // against: a declared size beyond any real profile is refused.
            if (info->iCCProfileSize <= kPSMaxICCProfileBytes)
                data.reset(CFDataCreate(nullptr, static_cast<const uint8_t *>(info->iCCProfileData),
                                        info->iCCProfileSize));
        } else if (const PIHandleProcs *handles = filterRecord->handleProcs;
                   handles && handles->lockProc && handles->getSizeProc) {
            // Never more than the handle holds, whatever size is declared.
            const int32_t size = std::min(info->iCCProfileSize, handles->getSizeProc(filterRecord->iCCprofileData));
            if (size > 0) {
                if (const char *bytes = handles->lockProc(filterRecord->iCCprofileData, 1)) {
                    data.reset(CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes), size));
                    if (handles->unlockProc)
                        handles->unlockProc(filterRecord->iCCprofileData);
                }
            }
        }
    }
    if (data)
        ZNColorProfileSetICCData(profile.get(), data.get());
    else
        ZNLog("ERROR: Hit the fallback position in CDocBuilder::CreateRGBColorProfile.");
    ZNDocSetColorProfile(doc, profile.get());
    return 0;
}

// --- Layers --------------------------------------------------------------------------------------

int32_t CDocBuilder::AddLayer(ZNDocRef doc, CFStringRef name, uint32_t hostLayerID, int layerType, bool target,
                              int source, CFIndex insertIndex)
{
    PIDocumentDesc *info = documentInfo();
    if (!doc || !info)
        return 1005;
    PSOwnedLayer layer(ZNLayerCreate());
    const bool selectionDoc = ZNDocGetSelectionDoc(doc);
    PSChannels channels;
    const PILayerDesc *found = nullptr;

    if (source == kPSLayerSourceNamed) {
        int n = 0;
        for (const PILayerDesc *l = info->layersDescriptor; l && n < kPSMaxLayerList; l = l->next, ++n) {
            PSOwnedString layerName(createName(l->unicodeLayerName));
            if (name && layerName && CFStringCompare(layerName.get(), name, 0) == kCFCompareEqualTo) {
                channels.composite = l->compositeChannelsList;
                channels.transparency = l->transparency;
                channels.layerMask = l->layerMask;
                found = l;
                break;
            }
        }
    } else if (source == kPSLayerSourceMerged) {
        channels.composite = info->mergedCompositeChannels;
        channels.transparency = info->mergedTransparency;
    }
    if (!channels.composite) {
        channels.composite = info->targetCompositeChannels;
        channels.transparency = info->targetTransparency;
        channels.layerMask = info->targetLayerMask;
    }

    const bool adobe = hostSignature() == kPSHostAdobe;
    PSOwnedArray color;
    PSOwnedArray transparency;
    bool hasMask = false;
    if (adobe) {
        int32_t index = 0;
        color.reset(CreateChannels(doc, channels.composite, kZNChannelTypeColor, selectionDoc, &index));
        transparency.reset(
            CreateChannels(doc, channels.transparency, kZNChannelTypeTransparency, selectionDoc, &index));
        if (!color || !transparency)
            return -1;
        hasMask = channels.layerMask != nullptr;
    } else {
        const bool hostTransparency = filterRecord && filterRecord->inTransparencyPlanes == 1;
        CreateDefaultChannels(ZNDocGetBounds(doc), ZNDocGetDepth(doc), ZNDocGetInTileWidth(doc),
                              ZNDocGetInTileHeight(doc), hostTransparency, color.out(), transparency.out());
    }

    PSOwnedString untitled;
    if (!name)
        untitled.reset(CFStringCreateWithCString(nullptr, "untitled", kCFStringEncodingUTF8));
    ZNLayerSetName(layer.get(), name ? name : untitled.get());
    uint32_t psID = hostLayerID;
    if (psID == kPSNoHostLayer)
        psID = target && found ? found->layerID : kPSNoHostLayer;
    ZNLayerSetPSLayerID(layer.get(), psID);
    ZNLayerSetLayerType(layer.get(), layerType);
    ZNLayerSetTarget(layer.get(), target ? 1 : 0);
    if (selectionDoc)
        ZNLayerSetBounds(layer.get(), ZNDocGetBounds(doc));

    int rc = ZNLayerAddChannels(layer.get(), color.get());
    if (rc == 0)
        rc = ZNLayerAddChannels(layer.get(), transparency.get());
    if (rc == 0)
        rc = ZNDocAddLayer(doc, layer.get(), insertIndex, 0);
    if (rc == 0 && hasMask)
        rc = ZNLayerCreateLayerMask(layer.get());
    if (rc)
        return rc;

    if ((rc = ReadLayerPixels(doc, ZNLayerGetID(layer.get()), channels)))
        return rc;
    if (adobe && CFArrayGetCount(transparency.get()) == 0) {
        ZNLayerAddChannelParams(layer.get(), kZNChannelTypeTransparency, kZNChannelPSTypeTransparency);
        if ((rc = ZNLayerUpdateImage(layer.get())))
            return rc;
        ZNImageSetTransparency(ZNLayerGetImage(layer.get()), 1);
    }
    // The main program would otherwise edit pixels the selection hides and
    // have them written back: a failed masking fails the layer.
    if (selectionDoc && ZNLayerGetTarget(layer.get()))
        rc = MaskTransparencyBySelection(doc, ZNLayerGetImage(layer.get()));
    return rc;
}

int32_t CDocBuilder::ReadLayerPixels(ZNDocRef doc, uint32_t layerID, const PSChannels &channels)
{
    ZNLayerRef layer = ZNDocGetLayerWithID(doc, layerID);
    if (!layer)
        return 1005;
    ZNMaskRef mask = ZNLayerGetLayerMask(layer);
    if (hostSignature() != kPSHostAdobe) {
        if (!filterRecord)
            return 1005;
        PSOwnedImage image;
        int32_t rc = ReadFilterTiles(filterRecord, image.out());
        if (rc == 0)
            rc = ZNLayerSetImage(layer, image.get());
        return rc;
    }
    PSOwnedArray colors;
    PSOwnedArray masks;
    if (CollectLayerChannels(channels, colors.out(), masks.out()) != 0)
        return -1;
    int32_t rc = ZNLayerCreateImage(layer);
    if (rc)
        return rc;
    PSOwnedImage image(ZNImageRetain(ZNLayerGetImage(layer)));
    const bool selectionDoc = ZNDocGetSelectionDoc(doc);
    const ZNRect layerBounds = ZNLayerGetBounds(layer);
    const ZNRect area = selectionDoc ? ZNSelectionGetBounds(ZNDocGetSelection(doc)) : layerBounds;
    const PIRect32 rect = PSRectToHost(area);

    // In a selection document the layer spans the selection's size at the
    // origin while its host pixels lie at the selection's place: the images
    // are read there and moved back.
    auto readInto = [&](ZNImageRef target, CFArrayRef descriptions) -> int32_t {
        const ZNRect kept = ZNImageGetBounds(target);
        if (selectionDoc && !rectsEqual(kept, area)) {
            if (int moved = ZNImageAdjustBounds(target, area, 0, -1))
                return moved;
        }
        const int32_t status = ReadChannelPorts(target, descriptions, rect);
        if (selectionDoc)
            ZNImageAdjustBounds(target, kept, 0, -1);
        return status;
    };
    rc = readInto(image.get(), colors.get());
    if (rc == 0 && mask && CFArrayGetCount(masks.get()) > 0)
        rc = readInto(ZNMaskGetImage(mask), masks.get());
    return rc;
}

int32_t CDocBuilder::MaskTransparencyBySelection(ZNDocRef doc, ZNImageRef layerImage)
{
    ZNImageRef selection = ZNSelectionGetImage(ZNDocGetSelection(doc));
    if (!selection || !layerImage)
        return -1;
    const ZNRect bounds = ZNImageGetBounds(layerImage);
    if (!rectsEqual(bounds, ZNImageGetBounds(selection)))
        return -1;
    const int layerDepth = ZNImageGetDepth(layerImage);
    const int selectionDepth = ZNImageGetDepth(selection);
    if (!depthUsable(layerDepth) || !depthUsable(selectionDepth))
        return -1;
    const int last = ZNImageGetNumPlanes(layerImage) - 1;
    // A selection sample's full scale: 16-bit samples are on the host's
    // 0..32768 scale, 32-bit ones are floats of 0..1.
    const double full = selectionDepth == 8 ? 255.0 : selectionDepth == 16 ? 32768.0 : 1.0;
    std::vector<uint8_t> selectionRow(size_t(bounds.width) * size_t(selectionDepth / 8));
    std::vector<uint8_t> layerRow(size_t(bounds.width) * size_t(layerDepth / 8));
    for (int32_t r = 0; r < bounds.height; ++r) {
        const ZNRect row{bounds.x, bounds.y + r, bounds.width, 1};
        if (int rc = ZNImageRead2(selection, row, 0, 0, selectionRow.data(), -1, 0))
            return rc;
        if (int rc = ZNImageRead2(layerImage, row, last, last, layerRow.data(), -1, 0))
            return rc;
        for (int32_t x = 0; x < bounds.width; ++x) {
            const float factor = float(std::clamp(sampleAt(selectionRow, selectionDepth, x) / full, 0.0, 1.0));
            const float v = factor * float(sampleAt(layerRow, layerDepth, x));
            if (layerDepth == 16) {
                const uint16_t out = uint16_t(std::trunc(v));
                std::memcpy(layerRow.data() + size_t(x) * 2, &out, 2);
            } else if (layerDepth == 32) {
                std::memcpy(layerRow.data() + size_t(x) * 4, &v, 4);
            } else {
                layerRow[size_t(x)] = uint8_t(std::trunc(v));
            }
        }
        if (int rc = ZNImageWrite2(layerImage, row, last, last, layerRow.data(), -1, 0))
            return rc;
    }
    return 0;
}
