// The host bridge's information dictionaries: a document described without
// pixels, and the skeleton rebuilt from such a description.

#include "platform/document/ZNDocHost.h"

#include "platform/document/ZNDocHostPrivate.h"
#include "platform/document/ZNDocInfoKeys.h"
#include "platform/document/ZNDocInfoPrivate.h"
#include "platform/document/ZNDocPrivate.h"
#include "platform/document/ZNLayerPrivate.h"

#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"

#include <cmath>
#include <memory>
#include <set>
#include <vector>

// --- Keys ------------------------------------------------------------------------

const CFStringRef kZNDocInfoKeyRectX = CFSTR("x");
const CFStringRef kZNDocInfoKeyRectY = CFSTR("y");
const CFStringRef kZNDocInfoKeyRectWidth = CFSTR("width");
const CFStringRef kZNDocInfoKeyRectHeight = CFSTR("height");

const CFStringRef kZNDocInfoKeyVersion = CFSTR("doc_info_version");
const CFStringRef kZNDocInfoKeyBounds = CFSTR("bounds");
const CFStringRef kZNDocInfoKeyDepth = CFSTR("depth");
const CFStringRef kZNDocInfoKeyColorSpace = CFSTR("color_space");
const CFStringRef kZNDocInfoKeyPlanes = CFSTR("planes");
const CFStringRef kZNDocInfoKeyImageMode = CFSTR("image_mode");
const CFStringRef kZNDocInfoKeyOptions = CFSTR("options");
const CFStringRef kZNDocInfoKeyInTileWidth = CFSTR("in_tile_width");
const CFStringRef kZNDocInfoKeyInTileHeight = CFSTR("in_tile_height");
const CFStringRef kZNDocInfoKeyOutTileWidth = CFSTR("out_tile_width");
const CFStringRef kZNDocInfoKeyOutTileHeight = CFSTR("out_tile_height");
const CFStringRef kZNDocInfoKeySelectionDoc = CFSTR("selection_doc");
const CFStringRef kZNDocInfoKeyName = CFSTR("name");
const CFStringRef kZNDocInfoKeyDensityX = CFSTR("density_x");
const CFStringRef kZNDocInfoKeyDensityY = CFSTR("density_y");
const CFStringRef kZNDocInfoKeyDensityUnit = CFSTR("density_unit");
const CFStringRef kZNDocInfoKeyFilterRect = CFSTR("filter_rect");
const CFStringRef kZNDocInfoKeyHaveMask = CFSTR("have_mask");
const CFStringRef kZNDocInfoKeySelectionPath = CFSTR("selection_path");
const CFStringRef kZNDocInfoKeySelectionPathTreatment = CFSTR("selection_path_treatment");
const CFStringRef kZNDocInfoKeyLayers = CFSTR("layers");
const CFStringRef kZNDocInfoKeyAlphaGroup = CFSTR("alpha_group");
const CFStringRef kZNDocInfoKeySelection = CFSTR("selection");
const CFStringRef kZNDocInfoKeyNewSelection = CFSTR("new_selection");

const CFStringRef kZNDocInfoKeyLayerID = CFSTR("id");
const CFStringRef kZNDocInfoKeyLayerPSID = CFSTR("ps_layer_id");
const CFStringRef kZNDocInfoKeyLayerName = CFSTR("name");
const CFStringRef kZNDocInfoKeyLayerType = CFSTR("layer_type");
const CFStringRef kZNDocInfoKeyLayerTarget = CFSTR("target");
const CFStringRef kZNDocInfoKeyLayerBounds = CFSTR("bounds");
const CFStringRef kZNDocInfoKeyLayerDepth = CFSTR("depth");
const CFStringRef kZNDocInfoKeyLayerColorSpace = CFSTR("color_space");
const CFStringRef kZNDocInfoKeyLayerTransparency = CFSTR("transparency");
const CFStringRef kZNDocInfoKeyLayerCreateEmpty = CFSTR("create_empty");
const CFStringRef kZNDocInfoKeyLayerChannels = CFSTR("channels");
const CFStringRef kZNDocInfoKeyLayerMask = CFSTR("mask");

const CFStringRef kZNDocInfoKeyMaskBounds = CFSTR("bounds");
const CFStringRef kZNDocInfoKeyMaskEnabled = CFSTR("enabled");
const CFStringRef kZNDocInfoKeyGroupChannels = CFSTR("channels");

const CFStringRef kZNDocInfoKeyChannelBounds = CFSTR("bounds");
const CFStringRef kZNDocInfoKeyChannelPSType = CFSTR("ps_type");
const CFStringRef kZNDocInfoKeyChannelDepth = CFSTR("depth");
const CFStringRef kZNDocInfoKeyChannelType = CFSTR("type");
const CFStringRef kZNDocInfoKeyChannelIndex = CFSTR("index");
const CFStringRef kZNDocInfoKeyChannelName = CFSTR("name");
const CFStringRef kZNDocInfoKeyChannelTarget = CFSTR("target");
const CFStringRef kZNDocInfoKeyChannelExternalID = CFSTR("external_id");
const CFStringRef kZNDocInfoKeyChannelTileWidth = CFSTR("tile_width");
const CFStringRef kZNDocInfoKeyChannelTileHeight = CFSTR("tile_height");
const CFStringRef kZNDocInfoKeyChannelDirty = CFSTR("dirty");

// --- Reading -----------------------------------------------------------------------

ZNInfoReader::ZNInfoReader(CFTypeRef dict)
{
    if (dict && CFGetTypeID(dict) == CFDictionaryGetTypeID())
        mDict = static_cast<CFDictionaryRef>(dict);
    else
        mOk = false;
}

const void *ZNInfoReader::value(CFStringRef key, CFTypeID type, bool required)
{
    if (!mOk)
        return nullptr;
    const void *found = CFDictionaryGetValue(mDict, key);
    if (!found) {
        if (required)
            mOk = false;
        return nullptr;
    }
    if (CFGetTypeID(found) != type) {
        mOk = false;
        return nullptr;
    }
    return found;
}

int64_t ZNInfoReader::integer(CFStringRef key, int64_t min, int64_t max, bool required, int64_t fallback)
{
    const auto number = static_cast<CFNumberRef>(value(key, CFNumberGetTypeID(), required));
    if (!number)
        return fallback;
    int64_t result = 0;
    if (CFNumberIsFloatType(number) || !CFNumberGetValue(number, kCFNumberSInt64Type, &result) || result < min ||
        result > max) {
        mOk = false;
        return fallback;
    }
    return result;
}

bool ZNInfoReader::boolean(CFStringRef key, bool fallback)
{
    const auto flag = static_cast<CFBooleanRef>(value(key, CFBooleanGetTypeID(), false));
    return flag ? CFBooleanGetValue(flag) != 0 : fallback;
}

double ZNInfoReader::number(CFStringRef key, double min, double max, double fallback)
{
    const auto number = static_cast<CFNumberRef>(value(key, CFNumberGetTypeID(), false));
    if (!number)
        return fallback;
    double result = 0;
    CFNumberGetValue(number, kCFNumberFloat64Type, &result);
    if (!std::isfinite(result) || result < min || result > max) {
        mOk = false;
        return fallback;
    }
    return result;
}

CFStringRef ZNInfoReader::string(CFStringRef key)
{
    return static_cast<CFStringRef>(value(key, CFStringGetTypeID(), false));
}

CFDataRef ZNInfoReader::data(CFStringRef key) { return static_cast<CFDataRef>(value(key, CFDataGetTypeID(), false)); }

CFArrayRef ZNInfoReader::array(CFStringRef key, int64_t maxCount, bool required)
{
    const auto found = static_cast<CFArrayRef>(value(key, CFArrayGetTypeID(), required));
    if (found && CFArrayGetCount(found) > maxCount) {
        mOk = false;
        return nullptr;
    }
    return found;
}

CFDictionaryRef ZNInfoReader::dictionary(CFStringRef key, bool required)
{
    return static_cast<CFDictionaryRef>(value(key, CFDictionaryGetTypeID(), required));
}

ZNRect ZNInfoReader::rect(CFStringRef key, bool required)
{
    CFDictionaryRef found = dictionary(key, required);
    if (!found)
        return ZNRect{};
    ZNInfoReader inner(found);
    const int64_t x = inner.integer(kZNDocInfoKeyRectX, -kZNDocInfoMaxOrigin, kZNDocInfoMaxOrigin, true);
    const int64_t y = inner.integer(kZNDocInfoKeyRectY, -kZNDocInfoMaxOrigin, kZNDocInfoMaxOrigin, true);
    const int64_t width = inner.integer(kZNDocInfoKeyRectWidth, 0, kZNDocInfoMaxSide, true);
    const int64_t height = inner.integer(kZNDocInfoKeyRectHeight, 0, kZNDocInfoMaxSide, true);
    if (!inner.ok()) {
        mOk = false;
        return ZNRect{};
    }
    return ZNRectMake(int32_t(x), int32_t(y), int32_t(width), int32_t(height));
}

int ZNInfoCheckVersion(CFTypeRef info)
{
    ZNInfoReader reader(info);
    if (!reader.ok())
        return 1003;
    const auto version =
        static_cast<CFNumberRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(info), kZNDocInfoKeyVersion));
    if (!version)
        return 1025;
    const int64_t value = reader.integer(kZNDocInfoKeyVersion, INT32_MIN, INT32_MAX, true);
    if (!reader.ok())
        return 1003;
    return value == kZNDocInfoVersion ? 0 : 1025;
}

// --- Writing -----------------------------------------------------------------------

CFMutableDictionaryRef ZNInfoCreateDictionary()
{
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

void ZNInfoSetInt(CFMutableDictionaryRef dict, CFStringRef key, int64_t value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
    CFDictionarySetValue(dict, key, number);
    CFRelease(number);
}

void ZNInfoSetBool(CFMutableDictionaryRef dict, CFStringRef key, bool value)
{
    CFDictionarySetValue(dict, key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

void ZNInfoSetNumber(CFMutableDictionaryRef dict, CFStringRef key, double value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &value);
    CFDictionarySetValue(dict, key, number);
    CFRelease(number);
}

void ZNInfoSetRect(CFMutableDictionaryRef dict, CFStringRef key, const ZNRect &rect)
{
    CFMutableDictionaryRef value = ZNInfoCreateDictionary();
    ZNInfoSetInt(value, kZNDocInfoKeyRectX, rect.x);
    ZNInfoSetInt(value, kZNDocInfoKeyRectY, rect.y);
    ZNInfoSetInt(value, kZNDocInfoKeyRectWidth, rect.width);
    ZNInfoSetInt(value, kZNDocInfoKeyRectHeight, rect.height);
    CFDictionarySetValue(dict, key, value);
    CFRelease(value);
}

void ZNInfoSetValue(CFMutableDictionaryRef dict, CFStringRef key, CFTypeRef value)
{
    if (value)
        CFDictionarySetValue(dict, key, value);
}

namespace
{
struct CFReleaser {
    void operator()(CFTypeRef value) const
    {
        if (value)
            CFRelease(value);
    }
};
using CFHolder = std::unique_ptr<const void, CFReleaser>;

struct DocReleaser {
    void operator()(ZNDocRef doc) const { ZNDocRelease(doc); }
};
struct LayerReleaser {
    void operator()(ZNLayerRef layer) const { ZNLayerRelease(layer); }
};

ZNChannelRef channelAt(CFArrayRef channels, CFIndex index)
{
    return static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, index)));
}

CFMutableArrayRef channelsInfo(CFArrayRef channels)
{
    CFMutableArrayRef infos = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    const CFIndex count = channels ? CFArrayGetCount(channels) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        CFMutableDictionaryRef info = ZNChannelCreateInfoInternal(channelAt(channels, i));
        CFArrayAppendValue(infos, info);
        CFRelease(info);
    }
    return infos;
}

void setChannels(CFMutableDictionaryRef dict, CFStringRef key, CFArrayRef channels)
{
    CFMutableArrayRef infos = channelsInfo(channels);
    CFDictionarySetValue(dict, key, infos);
    CFRelease(infos);
}

CFMutableDictionaryRef layerInfo(ZNLayerRef layer)
{
    CFMutableDictionaryRef info = ZNInfoCreateDictionary();
    ZNInfoSetInt(info, kZNDocInfoKeyLayerID, layer->id);
    ZNInfoSetInt(info, kZNDocInfoKeyLayerPSID, layer->psLayerID);
    ZNInfoSetValue(info, kZNDocInfoKeyLayerName, layer->name);
    ZNInfoSetInt(info, kZNDocInfoKeyLayerType, layer->layerType);
    ZNInfoSetBool(info, kZNDocInfoKeyLayerTarget, layer->target != 0);
    ZNInfoSetRect(info, kZNDocInfoKeyLayerBounds, layer->bounds);
    ZNInfoSetInt(info, kZNDocInfoKeyLayerDepth, layer->depth);
    ZNInfoSetInt(info, kZNDocInfoKeyLayerColorSpace, layer->colorSpaceType);
    ZNInfoSetBool(info, kZNDocInfoKeyLayerTransparency, layer->transparency);
    ZNInfoSetBool(info, kZNDocInfoKeyLayerCreateEmpty, layer->createEmpty != 0);
    setChannels(info, kZNDocInfoKeyLayerChannels, layer->channels);
    if (layer->mask) {
        CFMutableDictionaryRef mask = ZNInfoCreateDictionary();
        ZNInfoSetRect(mask, kZNDocInfoKeyMaskBounds, ZNMaskGetBounds(layer->mask));
        ZNInfoSetBool(mask, kZNDocInfoKeyMaskEnabled, ZNMaskGetEnabled(layer->mask));
        setChannels(mask, kZNDocInfoKeyGroupChannels, ZNMaskGetChannels(layer->mask));
        CFDictionarySetValue(info, kZNDocInfoKeyLayerMask, mask);
        CFRelease(mask);
    }
    return info;
}

void setGroup(CFMutableDictionaryRef dict, CFStringRef key, CFArrayRef channels)
{
    CFMutableDictionaryRef group = ZNInfoCreateDictionary();
    setChannels(group, kZNDocInfoKeyGroupChannels, channels);
    CFDictionarySetValue(dict, key, group);
    CFRelease(group);
}

// Bytes of the pixels a rebuilt document may go on to make, added up as
// its parts are read; past the cap the dictionary is refused.
class PixelBudget
{
public:
    bool add(const ZNRect &bounds, int64_t planes, int depth)
    {
        mTotal += int64_t(bounds.width) * bounds.height * planes * (depth / 8);
        return mTotal <= kZNDocInfoMaxTotalBytes;
    }

private:
    int64_t mTotal = 0;
};

bool knownDepth(int64_t depth) { return depth == 8 || depth == 16 || depth == 32; }

// The channels of a received array, each of one of the kinds allowed.
// Null for a malformed entry.
CFMutableArrayRef readChannels(CFArrayRef infos, int kindA, int kindB)
{
    CFMutableArrayRef channels = ZNChannelCreateArray();
    for (CFIndex i = 0; i < CFArrayGetCount(infos); ++i) {
        ZNChannelRef channel = nullptr;
        if (ZNChannelCreateWithInfoInternal(CFArrayGetValueAtIndex(infos, i), &channel) != 0) {
            CFRelease(channels);
            return nullptr;
        }
        const int kind = ZNChannelGetType(channel);
        CFArrayAppendValue(channels, channel);
        ZNChannelRelease(channel);
        if (kind != kindA && kind != kindB) {
            CFRelease(channels);
            return nullptr;
        }
    }
    return channels;
}

int channelBytesDepth(CFArrayRef channels, int fallback)
{
    return CFArrayGetCount(channels) ? ZNChannelGetDepth(channelAt(channels, 0)) : fallback;
}

// A channel group (alpha group, selection, new selection) from its
// dictionary: its channels, or null for a malformed one.
CFMutableArrayRef readGroup(CFDictionaryRef info, int kind, PixelBudget &budget)
{
    ZNInfoReader reader(info);
    CFArrayRef infos = reader.array(kZNDocInfoKeyGroupChannels, kZNDocInfoMaxChannels, true);
    if (!reader.ok())
        return nullptr;
    CFMutableArrayRef channels = readChannels(infos, kind, kind);
    if (!channels)
        return nullptr;
    const CFIndex count = CFArrayGetCount(channels);
    if (count > 0 && !budget.add(ZNChannelGetBounds(channelAt(channels, 0)), count, channelBytesDepth(channels, 8))) {
        CFRelease(channels);
        return nullptr;
    }
    return channels;
}

// A layer from its dictionary; null for a malformed one.
ZNLayerRef readLayer(CFTypeRef info, std::set<uint32_t> &ids, PixelBudget &budget)
{
    ZNInfoReader reader(info);
    const int64_t id = reader.integer(kZNDocInfoKeyLayerID, 1, UINT32_MAX, true);
    const int64_t psID = reader.integer(kZNDocInfoKeyLayerPSID, 0, UINT32_MAX, false);
    CFStringRef name = reader.string(kZNDocInfoKeyLayerName);
    const int64_t type = reader.integer(kZNDocInfoKeyLayerType, INT32_MIN, INT32_MAX, false);
    const bool target = reader.boolean(kZNDocInfoKeyLayerTarget);
    const ZNRect bounds = reader.rect(kZNDocInfoKeyLayerBounds, true);
    const int64_t depth = reader.integer(kZNDocInfoKeyLayerDepth, 8, 32, true);
    const int64_t colorSpace =
        reader.integer(kZNDocInfoKeyLayerColorSpace, kZNImageModelGray, kZNImageModelLab, false, kZNImageModelRGB);
    const bool transparency = reader.boolean(kZNDocInfoKeyLayerTransparency);
    const bool createEmpty = reader.boolean(kZNDocInfoKeyLayerCreateEmpty);
    CFArrayRef channelInfos = reader.array(kZNDocInfoKeyLayerChannels, kZNDocInfoMaxChannels, true);
    CFDictionaryRef maskInfo = reader.dictionary(kZNDocInfoKeyLayerMask, false);
    if (!reader.ok() || !knownDepth(depth) || !ids.insert(uint32_t(id)).second)
        return nullptr;

    CFHolder channels(readChannels(channelInfos, kZNChannelTypeColor, kZNChannelTypeTransparency));
    if (!channels)
        return nullptr;
    std::unique_ptr<ZNLayer, LayerReleaser> layer(ZNLayerCreate());
    ZNLayerSetIDInternal(layer.get(), uint32_t(id));
    ZNLayerSetPSLayerID(layer.get(), uint32_t(psID));
    ZNLayerSetName(layer.get(), name);
    ZNLayerSetLayerType(layer.get(), int(type));
    ZNLayerSetTarget(layer.get(), target);
    ZNLayerSetBounds(layer.get(), bounds);
    ZNLayerSetTransparency(layer.get(), transparency);
    ZNLayerSetCreateEmpty(layer.get(), createEmpty);
    // Colour channels after the transparency channel, or two of those, are
    // refused here as in ZNLayerAddChannels.
    if (ZNLayerAddChannels(layer.get(), static_cast<CFArrayRef>(channels.get())) != 0)
        return nullptr;
    // The dictionary's format, whatever the channels suggested.
    ZNLayerSetFormatInternal(layer.get(), int(colorSpace), int(depth));
    ZNLayerSetBounds(layer.get(), bounds);
    ZNLayerSetTransparency(layer.get(), transparency);
    const CFIndex count = CFArrayGetCount(static_cast<CFArrayRef>(channels.get()));
    const int64_t planes = count > 0 ? count : (colorSpace == kZNImageModelCMYK ? 4 : 3) + 1;
    if (!budget.add(bounds, planes, int(depth)))
        return nullptr;

    if (maskInfo) {
        ZNInfoReader maskReader(maskInfo);
        const ZNRect maskBounds = maskReader.rect(kZNDocInfoKeyMaskBounds, true);
        const bool enabled = maskReader.boolean(kZNDocInfoKeyMaskEnabled, true);
        CFArrayRef maskChannelInfos = maskReader.array(kZNDocInfoKeyGroupChannels, 1, true);
        if (!maskReader.ok())
            return nullptr;
        CFHolder maskChannels(readChannels(maskChannelInfos, kZNChannelTypeLayerMask, kZNChannelTypeLayerMask));
        if (!maskChannels || !budget.add(maskBounds, 1, int(depth)))
            return nullptr;
        // A mask without pixels: they are made with the layer's image.
        layer->mask = ZNMaskCreateInternal(nullptr, maskBounds);
        ZNMaskSetEnabled(layer->mask, enabled);
        CFArrayRef received = static_cast<CFArrayRef>(maskChannels.get());
        CFArrayAppendArray(ZNMaskGetChannelsInternal(layer->mask), received,
                           CFRangeMake(0, CFArrayGetCount(received)));
    }
    return layer.release();
}
}  // namespace

int ZNDocGetInfoCopy(ZNDocRef doc, CFDictionaryRef *outInfo)
{
    if (outInfo)
        *outInfo = nullptr;
    if (!doc || !outInfo)
        return 1005;
    CFMutableDictionaryRef info = ZNInfoCreateDictionary();
    ZNInfoSetInt(info, kZNDocInfoKeyVersion, kZNDocInfoVersion);
    ZNInfoSetRect(info, kZNDocInfoKeyBounds, doc->bounds);
    ZNInfoSetInt(info, kZNDocInfoKeyDepth, doc->depth);
    ZNInfoSetInt(info, kZNDocInfoKeyColorSpace, doc->colorSpaceType);
    ZNInfoSetInt(info, kZNDocInfoKeyPlanes, doc->planes);
    ZNInfoSetInt(info, kZNDocInfoKeyImageMode, doc->host.imageMode);
    ZNInfoSetInt(info, kZNDocInfoKeyOptions, doc->options);
    ZNInfoSetInt(info, kZNDocInfoKeyInTileWidth, doc->host.inTileWidth);
    ZNInfoSetInt(info, kZNDocInfoKeyInTileHeight, doc->host.inTileHeight);
    ZNInfoSetInt(info, kZNDocInfoKeyOutTileWidth, doc->host.outTileWidth);
    ZNInfoSetInt(info, kZNDocInfoKeyOutTileHeight, doc->host.outTileHeight);
    ZNInfoSetBool(info, kZNDocInfoKeySelectionDoc, doc->host.selectionDoc);
    ZNInfoSetValue(info, kZNDocInfoKeyName, doc->name);
    ZNInfoSetNumber(info, kZNDocInfoKeyDensityX, doc->densityX);
    ZNInfoSetNumber(info, kZNDocInfoKeyDensityY, doc->densityY);
    ZNInfoSetInt(info, kZNDocInfoKeyDensityUnit, doc->densityUnit);
    ZNInfoSetRect(info, kZNDocInfoKeyFilterRect, doc->host.filterRect);
    ZNInfoSetBool(info, kZNDocInfoKeyHaveMask, doc->host.haveMask);
    ZNInfoSetValue(info, kZNDocInfoKeySelectionPath, doc->host.selectionPath);
    ZNInfoSetInt(info, kZNDocInfoKeySelectionPathTreatment, doc->host.selectionPathTreatment);
    CFMutableArrayRef layers = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (ZNLayerRef layer : doc->layers) {
        CFMutableDictionaryRef layerDict = layerInfo(layer);
        CFArrayAppendValue(layers, layerDict);
        CFRelease(layerDict);
    }
    CFDictionarySetValue(info, kZNDocInfoKeyLayers, layers);
    CFRelease(layers);
    if (doc->host.alphaGroup)
        setGroup(info, kZNDocInfoKeyAlphaGroup, ZNAlphaGetChannels(doc->host.alphaGroup));
    if (doc->host.selection)
        setGroup(info, kZNDocInfoKeySelection, ZNSelectionGetChannels(doc->host.selection));
    if (doc->host.newSelection)
        setGroup(info, kZNDocInfoKeyNewSelection, ZNSelectionGetChannels(doc->host.newSelection));
    *outInfo = info;
    return 0;
}

int ZNDocCreateWithInfo(CFDictionaryRef info, ZNDocRef *outDoc)
{
    if (outDoc)
        *outDoc = nullptr;
    if (!info || !outDoc)
        return 1005;
    if (const int result = ZNInfoCheckVersion(info))
        return result;
    ZNInfoReader reader(info);
    const ZNRect bounds = reader.rect(kZNDocInfoKeyBounds, true);
    const int64_t depth = reader.integer(kZNDocInfoKeyDepth, 8, 32, true);
    const int64_t colorSpace = reader.integer(kZNDocInfoKeyColorSpace, kZNImageModelGray, kZNImageModelLab, true);
    const int64_t planes = reader.integer(kZNDocInfoKeyPlanes, 1, 5, true);
    const int64_t mode = reader.integer(kZNDocInfoKeyImageMode, -1, 0xFFFF, false, -1);
    const int64_t options = reader.integer(kZNDocInfoKeyOptions, 0, INT32_MAX, false);
    const int64_t inTileWidth = reader.integer(kZNDocInfoKeyInTileWidth, 1, kZNDocInfoMaxTileSide, true);
    const int64_t inTileHeight = reader.integer(kZNDocInfoKeyInTileHeight, 1, kZNDocInfoMaxTileSide, true);
    const int64_t outTileWidth = reader.integer(kZNDocInfoKeyOutTileWidth, 1, kZNDocInfoMaxTileSide, true);
    const int64_t outTileHeight = reader.integer(kZNDocInfoKeyOutTileHeight, 1, kZNDocInfoMaxTileSide, true);
    const bool selectionDoc = reader.boolean(kZNDocInfoKeySelectionDoc);
    CFStringRef name = reader.string(kZNDocInfoKeyName);
    const double densityX = reader.number(kZNDocInfoKeyDensityX, 0.0, kZNDocInfoMaxDensity, 72.0);
    const double densityY = reader.number(kZNDocInfoKeyDensityY, 0.0, kZNDocInfoMaxDensity, 72.0);
    const int64_t densityUnit = reader.integer(kZNDocInfoKeyDensityUnit, kZNDocDensityUnitNone,
                                               kZNDocDensityUnitCentimeter, false, kZNDocDensityUnitInch);
    const ZNRect filterRect = reader.rect(kZNDocInfoKeyFilterRect, false);
    const bool haveMask = reader.boolean(kZNDocInfoKeyHaveMask);
    CFDataRef selectionPath = reader.data(kZNDocInfoKeySelectionPath);
    const int64_t treatment = reader.integer(kZNDocInfoKeySelectionPathTreatment, INT32_MIN, INT32_MAX, false);
    CFArrayRef layerInfos = reader.array(kZNDocInfoKeyLayers, kZNDocInfoMaxLayers, true);
    CFDictionaryRef alphaInfo = reader.dictionary(kZNDocInfoKeyAlphaGroup, false);
    CFDictionaryRef selectionInfo = reader.dictionary(kZNDocInfoKeySelection, false);
    CFDictionaryRef newSelectionInfo = reader.dictionary(kZNDocInfoKeyNewSelection, false);
    if (!reader.ok() || !knownDepth(depth))
        return 1003;

    std::unique_ptr<ZNDoc, DocReleaser> doc(ZNDocCreate());
    doc->bounds = bounds;
    doc->depth = int(depth);
    doc->colorSpaceType = int(colorSpace);
    doc->planes = int(planes);
    doc->options = int(options);
    doc->densityX = densityX;
    doc->densityY = densityY;
    doc->densityUnit = int(densityUnit);
    ZNDocSetName(doc.get(), name);
    ZNDocHostState &host = doc->host;
    host.imageMode = int(mode);
    host.inTileWidth = int32_t(inTileWidth);
    host.inTileHeight = int32_t(inTileHeight);
    host.outTileWidth = int32_t(outTileWidth);
    host.outTileHeight = int32_t(outTileHeight);
    host.selectionDoc = selectionDoc;
    host.filterRect = filterRect;
    host.haveMask = haveMask;
    ZNDocSetSelectionPath(doc.get(), selectionPath);
    host.selectionPathTreatment = int32_t(treatment);
    host.rebuilt = true;

    PixelBudget budget;
    std::set<uint32_t> ids;
    for (CFIndex i = 0; i < CFArrayGetCount(layerInfos); ++i) {
        ZNLayerRef layer = readLayer(CFArrayGetValueAtIndex(layerInfos, i), ids, budget);
        if (!layer)
            return 1003;
        doc->layers.push_back(layer);  // the document takes the reference
    }
    if (alphaInfo) {
        CFHolder channels(readGroup(alphaInfo, kZNChannelTypeAlpha, budget));
        if (!channels)
            return 1003;
        host.alphaGroup = ZNAlphaCreate();
        ZNAlphaAddChannels(host.alphaGroup, static_cast<CFArrayRef>(channels.get()));
    }
    const std::pair<CFDictionaryRef, int> selections[] = {{selectionInfo, kZNChannelTypeSelection},
                                                          {newSelectionInfo, kZNChannelTypeNewSelection}};
    for (const auto &[selectionDict, kind] : selections) {
        if (!selectionDict)
            continue;
        CFHolder channels(readGroup(selectionDict, kind, budget));
        if (!channels)
            return 1003;
        ZNSelectionRef selection = ZNSelectionCreate();
        ZNSelectionAddChannels(selection, static_cast<CFArrayRef>(channels.get()));
        (kind == kZNChannelTypeSelection ? host.selection : host.newSelection) = selection;
    }
    *outDoc = doc.release();
    return 0;
}
