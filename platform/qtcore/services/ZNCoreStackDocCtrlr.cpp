#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNCorePixelJob.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/render/ZNCoreFilter.h"
#include "platform/qtcore/services/render/ZNCoreFilterTile.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/render/ZNCoreStackModel.h"
#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"
#include "platform/qtcore/services/stack/ZNCoreStackInfoUtils.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackListener.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>

using namespace ZNCoreStack;
using namespace ZNCoreStackInfo;

namespace {
// Archive keys of a layer's appearance in the composite (optional on
// reading: archives without them show the layer fully).
constexpr const char *kArchiveLayerVisible = "Visible";
constexpr const char *kArchiveLayerOpacity = "Opacity";
constexpr const char *kArchiveLayerBlendMode = "BlendMode";
// The blend modes the blending options number.
constexpr int kMaxBlendMode = 30;

bool readUnitDouble(CFDictionaryRef dict, const char *name, double *out)
{
    CFTypeRef value = CFDictionaryGetValue(dict, key(name));
    if (!value)
        return true;
    double d = 0;
    if (CFGetTypeID(value) != CFNumberGetTypeID()
        || !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &d) || !std::isfinite(d) || d < 0
        || d > 1)
        return false;
    *out = d;
    return true;
}

void setDouble(CFMutableDictionaryRef dict, const char *name, double value)
{
    ZNCFRef<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value));
    CFDictionarySetValue(dict, key(name), number.get());
}
} // namespace

ZNCoreStackDocCtrlr::ZNCoreStackDocCtrlr() = default;

ZNCoreStackDocCtrlr::~ZNCoreStackDocCtrlr() = default;

int ZNCoreStackDocCtrlr::loadFromArchive(const QList<QByteArray> &archiveParts)
{
    if (archiveParts.isEmpty())
        return kErrNoObject;
    mArchive = archiveParts;
    mLoaded = true;
    return 0;
}

int ZNCoreStackDocCtrlr::resolveCacheRefs(ZNPhotoSettingsCacheMgr *manager)
{
    if (!manager)
        return kErrNoObject;
    return mLoaded ? 0 : kErrInvalidIndex;
}

int ZNCoreStackDocCtrlr::removeCacheRefs(ZNPhotoSettingsCacheMgr *manager)
{
    if (!manager)
        return kErrNoObject;
    return mLoaded ? 0 : kErrInvalidIndex;
}

// ---------------------------------------------------------------------------
// Layers

ZNCoreStackCtrlr *ZNCoreStackDocCtrlr::createStackCtrlr() const
{
    return new ZNCoreStackCtrlr;
}

ZNCoreStackLayer *ZNCoreStackDocCtrlr::layerAtIndex(int index) const
{
    return index >= 0 && index < numLayers() ? mLayers[size_t(index)].get() : nullptr;
}

int ZNCoreStackDocCtrlr::indexOfLayer(const ZNCoreStackLayer *layer) const
{
    for (size_t i = 0; i < mLayers.size(); ++i) {
        if (mLayers[i].get() == layer)
            return int(i);
    }
    return -1;
}

int ZNCoreStackDocCtrlr::createLayer(const QString &name, ZNCoreStackLayer **outLayer) const
{
    if (!outLayer)
        return kErrNoObject;
    ZNRef<ZNCoreStackCtrlr> stack(createStackCtrlr());
    *outLayer = new ZNCoreStackLayer(stack.get(), name);
    return 0;
}

int ZNCoreStackDocCtrlr::insertLayer(ZNCoreStackLayer *layer, int index)
{
    if (!layer || indexOfLayer(layer) >= 0)
        return kErrNoObject;
    if (index == -1)
        index = numLayers();
    if (index < 0 || index > numLayers() || numLayers() >= kMaxLayers)
        return kErrInvalidIndex;
    mLayers.insert(mLayers.begin() + index, ZNRef<ZNCoreStackLayer>::retain(layer));
    if (mTargetLayer < 0)
        mTargetLayer = index;
    else if (index <= mTargetLayer)
        ++mTargetLayer;
    notifyDocChanged();
    return 0;
}

int ZNCoreStackDocCtrlr::removeLayer(int index)
{
    if (index < 0 || index >= numLayers())
        return kErrInvalidIndex;
    mLayers.erase(mLayers.begin() + index);
    if (mTargetLayer > index || mTargetLayer >= numLayers())
        --mTargetLayer;
    notifyDocChanged();
    return 0;
}

int ZNCoreStackDocCtrlr::moveLayer(int from, int to)
{
    if (from < 0 || from >= numLayers() || to < 0 || to >= numLayers())
        return kErrInvalidIndex;
    if (from == to)
        return 0;
    ZNCoreStackLayer *target = targetLayer();
    ZNRef<ZNCoreStackLayer> layer = std::move(mLayers[size_t(from)]);
    mLayers.erase(mLayers.begin() + from);
    mLayers.insert(mLayers.begin() + to, std::move(layer));
    mTargetLayer = indexOfLayer(target);
    notifyDocChanged();
    return 0;
}

ZNCoreStackLayer *ZNCoreStackDocCtrlr::targetLayer() const
{
    return layerAtIndex(mTargetLayer);
}

int ZNCoreStackDocCtrlr::setTargetLayer(int index)
{
    if (index < 0 || index >= numLayers())
        return kErrInvalidIndex;
    if (index != mTargetLayer) {
        mTargetLayer = index;
        notifyTargetChanged();
    }
    return 0;
}

ZNCoreStackCtrlr *ZNCoreStackDocCtrlr::docStackCtrlr() const
{
    ZNCoreStackLayer *layer = targetLayer();
    return layer ? layer->stackCtrlr() : nullptr;
}

ZNCoreStackBundle *ZNCoreStackDocCtrlr::targetBundle() const
{
    ZNCoreStackCtrlr *stack = docStackCtrlr();
    return stack ? stack->targetBundle() : nullptr;
}

ZNCoreStackNode *ZNCoreStackDocCtrlr::target() const
{
    return targetBundle();
}

// ---------------------------------------------------------------------------
// Archives

int ZNCoreStackDocCtrlr::writeArchive(CFDataRef &outArchive, bool forComparison) const
{
    outArchive = nullptr;
    CFMutableDictionaryRef archive = createMutable();
    setString(archive, kArchiveFormat, QString::fromLatin1(kArchiveFormatDoc));
    setInt(archive, kArchiveVersion, kArchiveVersionCurrent);
    CFMutableArrayRef layers = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const auto &layer : mLayers) {
        CFMutableDictionaryRef entry = createMutable();
        setString(entry, kArchiveLayerName, layer->name());
        setBool(entry, kArchiveLayerVisible, layer->visible());
        setDouble(entry, kArchiveLayerOpacity, layer->opacity());
        setInt(entry, kArchiveLayerBlendMode, layer->blendMode());
        if (ZNCoreStackCtrlr *stack = layer->stackCtrlr()) {
            CFDictionaryRef info = nullptr;
            stack->createInfo(info);
            if (forComparison) {
                CFMutableDictionaryRef stripped = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, info);
                CFDictionaryRemoveValue(stripped, key(kInfoTargetGroup));
                CFDictionaryRemoveValue(stripped, key(kInfoTargetBundle));
                CFRelease(info);
                info = stripped;
            }
            CFDictionarySetValue(entry, key(kArchiveStack), info);
            CFRelease(info);
        }
        CFArrayAppendValue(layers, entry);
        CFRelease(entry);
    }
    CFDictionarySetValue(archive, key(kArchiveLayers), layers);
    CFRelease(layers);
    if (!forComparison)
        setInt(archive, kArchiveTargetLayer, mTargetLayer);
    outArchive = CFPropertyListCreateData(kCFAllocatorDefault, archive, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFRelease(archive);
    return outArchive ? 0 : kErrMalformed;
}

int ZNCoreStackDocCtrlr::createArchive(CFDataRef &outArchive) const
{
    return writeArchive(outArchive, false);
}

int ZNCoreStackDocCtrlr::createArchiveForComparison(CFDataRef &outArchive) const
{
    return writeArchive(outArchive, true);
}

int ZNCoreStackDocCtrlr::loadArchive(CFDataRef archive)
{
    if (!archive)
        return kErrNoObject;
    if (CFDataGetLength(archive) > kMaxArchiveBytes)
        return kErrMalformed;
    ZNCFRef<CFPropertyListRef> plist(
        CFPropertyListCreateWithData(kCFAllocatorDefault, archive, kCFPropertyListImmutable, nullptr, nullptr));
    if (!isDict(plist.get()) || ZNCoreStackFactory::checkShape(plist.get(), kMaxPlistDepth))
        return kErrMalformed;
    const auto top = static_cast<CFDictionaryRef>(plist.get());
    QString format;
    int version = 0, target = -1;
    if (!readString(top, kArchiveFormat, &format, true) || format != QLatin1String(kArchiveFormatDoc)
        || !readInt(top, kArchiveVersion, &version, true) || version < 1 || version > kArchiveVersionCurrent
        || !readInt(top, kArchiveTargetLayer, &target))
        return kErrMalformed;
    CFTypeRef list = CFDictionaryGetValue(top, key(kArchiveLayers));
    if (!isArray(list) || CFArrayGetCount(static_cast<CFArrayRef>(list)) > kMaxLayers)
        return kErrMalformed;
    // Every layer is built and checked before the document changes.
    std::vector<ZNRef<ZNCoreStackLayer>> layers;
    for (CFIndex i = 0; i < CFArrayGetCount(static_cast<CFArrayRef>(list)); ++i) {
        CFTypeRef entry = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(list), i);
        QString name;
        bool visible = true;
        double opacity = 1;
        int blendMode = 0;
        if (!isDict(entry))
            return kErrMalformed;
        const auto entryDict = static_cast<CFDictionaryRef>(entry);
        if (!readString(entryDict, kArchiveLayerName, &name) || !readBool(entryDict, kArchiveLayerVisible, &visible)
            || !readUnitDouble(entryDict, kArchiveLayerOpacity, &opacity)
            || !readInt(entryDict, kArchiveLayerBlendMode, &blendMode) || blendMode < 0 || blendMode > kMaxBlendMode)
            return kErrMalformed;
        CFTypeRef stackInfo = CFDictionaryGetValue(static_cast<CFDictionaryRef>(entry), key(kArchiveStack));
        ZNRef<ZNCoreStackCtrlr> stack(createStackCtrlr());
        if (stackInfo) {
            if (!isDict(stackInfo))
                return kErrMalformed;
            if (const int result = stack->reloadInfo(static_cast<CFDictionaryRef>(stackInfo)))
                return result;
        }
        // An archive holds settings, not pixels: a layer keeps the pixels
        // of the layer it replaces.
        const ZNCoreStackLayer *old = layerAtIndex(int(i));
        if (old && old->stackCtrlr()) {
            stack->setOrientation(old->stackCtrlr()->orientation());
            stack->setMips(old->stackCtrlr()->mips());
        }
        ZNRef<ZNCoreStackLayer> layer(new ZNCoreStackLayer(stack.get(), name));
        if (old) {
            // The mask is pixels as well.
            layer->setLayerMask(old->layerMask());
            layer->setLayerMaskEnabled(old->layerMaskEnabled());
        }
        layer->setVisible(visible);
        layer->setOpacity(opacity);
        layer->setBlendMode(blendMode);
        layers.push_back(std::move(layer));
    }
    mLayers = std::move(layers);
    mTargetLayer = target >= 0 && target < numLayers() ? target : (numLayers() > 0 ? 0 : -1);
    mLoaded = true;
    notifyDocChanged();
    return 0;
}

int ZNCoreStackDocCtrlr::createCopy(ZNCoreStackDocCtrlr **outCopy) const
{
    if (!outCopy)
        return kErrNoObject;
    *outCopy = nullptr;
    ZNRef<ZNCoreStackDocCtrlr> copy(createEmpty());
    for (const auto &layer : mLayers) {
        ZNCoreStackLayer *layerCopy = nullptr;
        if (const int result = layer->createCopy(&layerCopy))
            return result;
        copy->mLayers.push_back(ZNRef<ZNCoreStackLayer>(layerCopy));
    }
    copy->mTargetLayer = mTargetLayer;
    copy->mDocPath = mDocPath;
    copy->mDocKey = mDocKey;
    copy->mDocName = mDocName;
    copy->mArchive = mArchive;
    copy->mLoaded = mLoaded;
    copy->mHasArchive = mHasArchive;
    *outCopy = copy.detach();
    return 0;
}

// ---------------------------------------------------------------------------
// Changes and listeners

int ZNCoreStackDocCtrlr::bundleChanged(ZNCoreStackBundle *bundle)
{
    if (!bundle)
        return kErrNoObject;
    for (const auto &layer : mLayers) {
        ZNCoreStackCtrlr *stack = layer->stackCtrlr();
        if (stack && stack->containsNode(bundle)) {
            stack->stackChanged(false);
            notifyDocChanged();
            return 0;
        }
    }
    return kErrNoObject;
}

namespace {
void collectAssets(const ZNCoreStackNode *node, QStringList &out)
{
    if (!node)
        return;
    if (const auto *denoise = dynamic_cast<const ZNCoreStackBundleDenoiseAI *>(node); denoise && denoise->enabled()) {
        if (denoise->denoiseID())
            out.append(QStringLiteral("denoise-%1").arg(denoise->denoiseID()));
        if (denoise->deblurID())
            out.append(QStringLiteral("deblur-%1").arg(denoise->deblurID()));
    }
    if (const auto *bundle = dynamic_cast<const ZNCoreStackBundle *>(node)) {
        if (bundle->enabled() && bundle->classID() == QLatin1String(PCModel::kBundleLensCorrection)) {
            if (ZNCoreStackItem *item = bundle->stackItemWithClassID(QString::fromLatin1(PCModel::kItemLensCorrection))) {
                if (CFStringRef profile = item->paramCFString(key("LensProfile")); profile && CFStringGetLength(profile) > 0)
                    out.append(QStringLiteral("lens:") + ZNCFStringToQString(profile));
            }
        }
        collectAssets(bundle->maskGroup(), out);
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectAssets(node->childAt(i), out);
}
} // namespace

QStringList ZNCoreStackDocCtrlr::requiredAssets() const
{
    QStringList assets;
    for (const auto &layer : mLayers) {
        ZNCoreStackCtrlr *stack = layer->stackCtrlr();
        for (int g = 0; stack && g < stack->numGroups(); ++g)
            collectAssets(stack->groupAtIndex(g), assets);
    }
    assets.removeDuplicates();
    assets.sort();
    return assets;
}

void ZNCoreStackDocCtrlr::addListener(ZNCoreStackListener *listener)
{
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void ZNCoreStackDocCtrlr::removeListener(ZNCoreStackListener *listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void ZNCoreStackDocCtrlr::notifyDocChanged()
{
    if (!mBroadcast)
        return;
    const auto listeners = mListeners;
    for (ZNCoreStackListener *listener : listeners) {
        if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end())
            listener->docModelDidChange(this);
    }
}

void ZNCoreStackDocCtrlr::notifyTargetChanged()
{
    if (!mBroadcast)
        return;
    const auto listeners = mListeners;
    for (ZNCoreStackListener *listener : listeners) {
        if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end())
            listener->docTargetDidChange(this);
    }
}

// ---------------------------------------------------------------------------
// Pixels and render graphs

int ZNCoreStackDocCtrlr::setLayerPixels(int layerIndex, ZNImageRef base16, int orientation)
{
    if (!base16)
        return kErrNoObject;
    if (layerIndex < 0 || layerIndex > numLayers() || orientation < 1 || orientation > 8)
        return kErrInvalidIndex;
    if (ZNImageGetColorSpaceType(base16) != kZNImageModelRGB)
        return 1025;
    ZNImageRef base = nullptr;
    if (ZNImageGetDepth(base16) == 16) {
        base = ZNImageRetain(base16);
    } else if (const int result = ZNImageConvertToDepth(base16, 16, &base)) {
        return result;
    }
    ZNRef<ZNCoreStackMips> mips(new ZNCoreStackMips(base));
    ZNImageRelease(base);
    if (!mips->hasPixels())
        return kErrMalformed;
    if (layerIndex == numLayers()) {
        ZNCoreStackLayer *created = nullptr;
        if (const int result = createLayer(QFileInfo(mDocPath).fileName(), &created))
            return result;
        ZNRef<ZNCoreStackLayer> layer(created);
        if (const int result = insertLayer(layer.get(), layerIndex))
            return result;
    }
    ZNCoreStackCtrlr *stack = layerAtIndex(layerIndex)->stackCtrlr();
    if (!stack)
        return kErrNoObject;
    stack->setOrientation(orientation);
    stack->setMips(mips.get());
    return 0;
}

namespace {

ZNRef<ZNCoreFilter> createRenderFilter(const char *classID, int *outResult)
{
    ZNCoreFilter *filter = nullptr;
    *outResult = ZNCoreFilter::createWithClassID(QString::fromLatin1(classID), &filter);
    return ZNRef<ZNCoreFilter>(filter);
}

// The layer's mask at the graph's scale, or null when none shows.
int maskGraph(const ZNCoreStackLayer *layer, const ZNCoreStackCreateImageParams &params, ZNRef<ZNCoreImage> &outMask)
{
    outMask = ZNRef<ZNCoreImage>();
    if (!layer->layerMaskShows())
        return 0;
    ZNImageRef level = nullptr;
    if (const int result =
            layer->layerMaskMips()->imageForMag(params.renderID(), params.completeScaleFactor(), &level))
        return result;
    ZNCoreImage *node = nullptr;
    const int result = ZNCoreImage::imageFromZNImage(level, &node);
    ZNImageRelease(level);
    outMask = ZNRef<ZNCoreImage>(node);
    return result;
}

// above blended over below with the opacity and mode, the opacity times
// the mask where there is one.
int blendOver(ZNRef<ZNCoreImage> &below, ZNCoreImage *above, double opacity, int mode, ZNCoreImage *mask)
{
    int result = 0;
    ZNRef<ZNCoreFilter> blend = createRenderFilter(kZNCoreFilterBlend, &result);
    if (result)
        return result;
    blend->setValue(QStringLiteral("Opacity"), opacity);
    blend->setValue(QStringLiteral("Mode"), mode);
    blend->setValue(QStringLiteral("Masked"), mask != nullptr);
    blend->setInputImage(0, below.get());
    blend->setInputImage(1, above);
    if (mask)
        blend->setInputImage(2, mask);
    ZNCoreImage *node = nullptr;
    if ((result = ZNCoreImage::imageFromZNCoreFilter(blend.get(), &node)))
        return result;
    below = ZNRef<ZNCoreImage>(node);
    return 0;
}

// The lowest layer below its opacity or under its mask: nothing lies under
// it, so its pixels fade towards transparency (premultiplied samples all
// scale alike).
class LayerOpacityFilter : public ZNCoreFilter
{
public:
    LayerOpacityFilter() : ZNCoreFilter(QStringLiteral("ZNCoreFilterLayerOpacity")) {}
    int numInputs() const override { return masked() ? 2 : 1; }
    bool masked() const { return paramBool(QStringLiteral("Masked")); }
    float opacity() const { return float(std::clamp(paramFloat(QStringLiteral("Opacity"), 1.0), 0.0, 1.0)); }
    bool isIdentity() const override { return opacity() >= 1 && !masked(); }
    ZNRect inputRect(int, const ZNRect &outputRect) const override { return outputRect; }
    int processTile(ZNCoreFilterTile &tile) const override
    {
        tile.inputCovering(0, tile.rect).convertTo(tile.outputMat(), CV_32FC4, opacity());
        if (!masked())
            return 0;
        const cv::Mat mask = tile.maskCovering(1, tile.rect);
        cv::Mat &out = tile.outputMat();
        for (int y = 0; y < tile.rect.height; ++y) {
            const float *m = mask.ptr<float>(y);
            float *o = out.ptr<float>(y);
            for (int x = 0; x < tile.rect.width; ++x) {
                const float k = std::clamp(m[x], 0.0f, 1.0f);
                for (int c = 0; c < 4; ++c)
                    o[x * 4 + c] *= k;
            }
        }
        return 0;
    }
    ZNCoreFilter *copy() const override
    {
        auto *filter = new LayerOpacityFilter;
        filter->copyStateFrom(*this);
        return filter;
    }
};

int fadeOut(ZNRef<ZNCoreImage> &image, double opacity, ZNCoreImage *mask)
{
    LayerOpacityFilter fade;
    fade.setValue(QStringLiteral("Opacity"), opacity);
    fade.setValue(QStringLiteral("Masked"), mask != nullptr);
    fade.setInputImage(0, image.get());
    if (mask)
        fade.setInputImage(1, mask);
    ZNCoreImage *node = nullptr;
    if (const int result = ZNCoreImage::imageFromZNCoreFilter(&fade, &node))
        return result;
    image = ZNRef<ZNCoreImage>(node);
    return 0;
}

} // namespace

int ZNCoreStackDocCtrlr::compositeLayers(const ZNCoreStackCreateImageParams &params, const std::vector<int> &indexes,
                                         ZNCoreImage **outImage) const
{
    *outImage = nullptr;
    if (!ZNCoreStackCtrlr::knownImageType(params.imageType()))
        return kErrInvalidIndex;
    ZNRef<ZNCoreImage> composite;
    for (const int index : indexes) {
        const ZNCoreStackLayer *layer = layerAtIndex(index);
        const ZNCoreStackCtrlr *stack = layer ? layer->stackCtrlr() : nullptr;
        if (!stack || !stack->hasPixels() || !(layer->opacity() > 0))
            continue;
        ZNCoreImage *created = nullptr;
        if (const int result = stack->createImage(params, &created))
            return result;
        ZNRef<ZNCoreImage> graph(created);
        ZNRef<ZNCoreImage> mask;
        if (const int result = maskGraph(layer, params, mask))
            return result;
        if (!composite) {
            composite = graph;
            if (layer->opacity() < 1 || mask) {
                // Nothing lies below the lowest layer: it shows over
                // transparency, its own pixels the backdrop at opacity 0.
                if (const int result = fadeOut(composite, layer->opacity(), mask.get()))
                    return result;
            }
            continue;
        }
        if (const int result = blendOver(composite, graph.get(), layer->opacity(), layer->blendMode(), mask.get()))
            return result;
    }
    if (!composite)
        return kErrMalformed;
    // Renders of the graph tag their cache tiles with its name: the
    // consumer's render id when it has one.
    const QString name = params.renderID().isEmpty() ? params.name() : params.renderID();
    if (!name.isEmpty())
        composite->setName(name);
    *outImage = composite.detach();
    return 0;
}

int ZNCoreStackDocCtrlr::createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage)
{
    if (!outImage)
        return kErrNoObject;
    std::vector<int> indexes;
    for (int i = 0; i < numLayers(); ++i) {
        if (mLayers[size_t(i)]->visible())
            indexes.push_back(i);
    }
    return compositeLayers(params, indexes, outImage);
}

int ZNCoreStackDocCtrlr::createImageForLayers(const ZNCoreStackCreateImageParams &params,
                                              const QList<int> &layerIndexes, ZNCoreImage **outImage)
{
    if (!outImage)
        return kErrNoObject;
    *outImage = nullptr;
    std::vector<int> indexes(layerIndexes.begin(), layerIndexes.end());
    for (const int index : indexes) {
        if (!layerAtIndex(index))
            return kErrInvalidIndex;
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return compositeLayers(params, indexes, outImage);
}

ZNCoreStackCtrlr *ZNCoreStackDocCtrlr::rectSourceStack() const
{
    if (ZNCoreStackCtrlr *stack = docStackCtrlr(); stack && stack->hasPixels())
        return stack;
    for (const auto &layer : mLayers) {
        if (ZNCoreStackCtrlr *stack = layer->stackCtrlr(); stack && stack->hasPixels())
            return stack;
    }
    return nullptr;
}

ZNRect ZNCoreStackDocCtrlr::origImageRectAt100() const
{
    const ZNCoreStackCtrlr *stack = rectSourceStack();
    return stack ? stack->origImageRectAt100() : ZNRect();
}

ZNRect ZNCoreStackDocCtrlr::filteredImageRectAt100() const
{
    const ZNCoreStackCtrlr *stack = rectSourceStack();
    return stack ? stack->filteredImageRectAt100() : ZNRect();
}

ZNRect ZNCoreStackDocCtrlr::canvasRect100() const
{
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (const auto &layer : mLayers) {
        const ZNCoreStackCtrlr *stack = layer->stackCtrlr();
        if (!stack || !stack->hasPixels())
            continue;
        const ZNRect rect = stack->origImageRectAt100();
        if (rect.width <= 0 || rect.height <= 0)
            continue;
        left = any ? std::min<int64_t>(left, rect.x) : rect.x;
        top = any ? std::min<int64_t>(top, rect.y) : rect.y;
        right = any ? std::max<int64_t>(right, int64_t(rect.x) + rect.width) : int64_t(rect.x) + rect.width;
        bottom = any ? std::max<int64_t>(bottom, int64_t(rect.y) + rect.height) : int64_t(rect.y) + rect.height;
        any = true;
    }
    return any ? ZNRectMake(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)) : ZNRect();
}

bool ZNCoreStackDocCtrlr::imageLoaded() const
{
    return std::any_of(mLayers.begin(), mLayers.end(), [](const ZNRef<ZNCoreStackLayer> &layer) {
        return layer->stackCtrlr() && layer->stackCtrlr()->hasPixels();
    });
}

void ZNCoreStackDocCtrlr::invalidateCache()
{
    ZNCoreStackModel::invalidateAll();
}

// ---------------------------------------------------------------------------
// Native documents

namespace {

// The blending options' numbering of the modes, by four-character code.
constexpr uint32_t kBlendCodes[] = {
    0x6E6F726D,   // 'norm' normal
    0x64697373,   // 'diss' dissolve
    0x6461726B,   // 'dark' darken
    0x6D756C20,   // 'mul ' multiply
    0x69646976,   // 'idiv' colour burn
    0x6C62726E,   // 'lbrn' linear burn
    0x646B436C,   // 'dkCl' darker colour
    0x6C697465,   // 'lite' lighten
    0x7363726E,   // 'scrn' screen
    0x64697620,   // 'div ' colour dodge
    0x6C646467,   // 'lddg' linear dodge
    0x6C67436C,   // 'lgCl' lighter colour
    0x6F766572,   // 'over' overlay
    0x734C6974,   // 'sLit' soft light
    0x684C6974,   // 'hLit' hard light
    0x764C6974,   // 'vLit' vivid light
    0x6C4C6974,   // 'lLit' linear light
    0x704C6974,   // 'pLit' pin light
    0x684D6978,   // 'hMix' hard mix
    0x64696666,   // 'diff' difference
    0x736D7564,   // 'smud' exclusion
    0x66737562,   // 'fsub' subtract
    0x66646976,   // 'fdiv' divide
    0x68756520,   // 'hue ' hue
    0x73617420,   // 'sat ' saturation
    0x636F6C72,   // 'colr' colour
    0x6C756D20,   // 'lum ' luminosity
};

// The stack's pixels turned upright, as 16-bit RGB(A) in the working space
// (the base itself when it needs no turn). A new reference.
int uprightPixels(const ZNCoreStackCtrlr *stack, ZNImageRef *outPixels)
{
    *outPixels = nullptr;
    ZNImageRef base = stack->mips() ? stack->mips()->baseImage() : nullptr;
    if (!base)
        return kErrMalformed;
    if (stack->orientation() == 1) {
        *outPixels = ZNImageRetain(base);
        return 0;
    }
    ZNCoreImage *graph = nullptr;
    if (const int result = stack->createNamedImage(QStringLiteral("original_image"),
                                                   ZNCoreStackCreateImageParams(QStringLiteral("createNativeDoc")),
                                                   &graph))
        return result;
    ZNRef<ZNCoreImage> owned(graph);
    ZNRef<ZNCorePixelJob> job(ZNCorePixelJob::create(graph, 2));
    job->setOutputDepth(16);
    job->setOutputTransparency(ZNImageGetTransparency(base));
    if (const int result = ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()))
        return result;
    if (!job->pixels())
        return kErrMalformed;
    *outPixels = ZNImageRetain(job->pixels());
    return 0;
}

} // namespace

int ZNCoreStackDocCtrlr::blendModeFromFourCC(uint32_t code)
{
    for (size_t i = 0; i < std::size(kBlendCodes); ++i) {
        if (kBlendCodes[i] == code)
            return int(i);
    }
    return 0;
}

uint32_t ZNCoreStackDocCtrlr::fourCCFromBlendMode(int mode)
{
    return mode >= 0 && size_t(mode) < std::size(kBlendCodes) ? kBlendCodes[mode] : kBlendCodes[0];
}

int ZNCoreStackDocCtrlr::createNativeDoc(bool withSettings, bool withComposite, ZNDocRef &outDoc)
{
    outDoc = nullptr;
    const ZNRect canvas = canvasRect100();
    if (canvas.width <= 0 || canvas.height <= 0)
        return kErrMalformed;
    bool anyAlpha = false;
    for (const auto &layer : mLayers) {
        const ZNCoreStackCtrlr *stack = layer->stackCtrlr();
        if (!stack || !stack->hasPixels())
            return kErrMalformed;
        anyAlpha = anyAlpha || ZNImageGetTransparency(stack->mips()->baseImage());
    }
    ZNDocRef doc = ZNDocCreateWithParams(ZNRect{0, 0, canvas.width, canvas.height}, kZNImageModelRGB, 16,
                                         anyAlpha ? 4 : 3, 1, 72, 72);
    if (!doc)
        return kErrMalformed;
    struct DocHolder {
        ZNDocRef doc;
        ~DocHolder() { ZNDocRelease(doc); }
    } holder{doc};
    if (ZNColorProfileRef working = ZNColorProfileCreateStandard(kZNColorProfileStandardProPhoto22)) {
        ZNDocSetColorProfile(doc, working);
        ZNColorProfileRelease(working);
    }

    for (int i = 0; i < numLayers(); ++i) {
        const ZNCoreStackLayer *layer = layerAtIndex(i);
        const ZNCoreStackCtrlr *stack = layer->stackCtrlr();
        ZNImageRef pixels = nullptr;
        if (const int result = uprightPixels(stack, &pixels))
            return result;
        const ZNRect bounds = ZNImageGetBounds(pixels);
        CFStringRef name = ZNCFStringCreateFromQString(layer->name());
        ZNLayerRef docLayer = ZNLayerCreateWithParams(name, kZNImageModelRGB, 16, bounds,
                                                      ZNImageGetTransparency(pixels) ? 1 : 0, 0);
        if (name)
            CFRelease(name);
        if (!docLayer) {
            ZNImageRelease(pixels);
            return kErrMalformed;
        }
        ZNLayerSetImage(docLayer, pixels);
        ZNImageRelease(pixels);
        if (ZNImageRef mask = layer->layerMask()) {
            // Shared like the pixels: neither changes once handed over.
            if (const int result = ZNLayerCreateLayerMask2(docLayer, mask)) {
                ZNLayerRelease(docLayer);
                return result;
            }
            ZNMaskSetEnabled(ZNLayerGetLayerMask(docLayer), layer->layerMaskEnabled());
        }
        ZNLayerSetBlend(docLayer, fourCCFromBlendMode(layer->blendMode()));
        ZNLayerSetOpacity(docLayer, int(std::lround(layer->opacity() * 255)));
        ZNLayerSetVisible(docLayer, layer->visible());
        ZNLayerSetBackground(docLayer, i == 0 && !ZNImageGetTransparency(ZNLayerGetImage(docLayer)) ? 1 : 0);
        if (withSettings) {
            CFDataRef archive = nullptr;
            if (const int result = stack->createArchive(archive)) {
                ZNLayerRelease(docLayer);
                return result;
            }
            CFArrayRef items = CFArrayCreate(kCFAllocatorDefault, reinterpret_cast<const void **>(&archive), 1,
                                             &kCFTypeArrayCallBacks);
            CFRelease(archive);
            ZNLayerSetSmartItems(docLayer, items);
            CFRelease(items);
        }
        const int added = ZNDocAddLayer(doc, docLayer, -1, 0);
        ZNLayerRelease(docLayer);
        if (added != 0)
            return added;
        if (i == mTargetLayer)
            ZNDocSetTargetLayer(doc, ZNDocGetLayerAtIndex(doc, i));
    }

    if (withSettings) {
        CFDataRef archive = nullptr;
        if (const int result = createArchive(archive))
            return result;
        ZNDocPhotoSettingsRef settings = ZNDocPhotoSettingsCreate(archive, nullptr, 0);
        CFRelease(archive);
        ZNDocSetPhotoSettings(doc, settings);
        ZNDocPhotoSettingsRelease(settings);
    }
    if (withComposite) {
        ZNCoreImage *graph = nullptr;
        if (const int result = createImage(
                ZNCoreStackCreateImageParams(QStringLiteral("createNativeDoc")), &graph))
            return result;
        ZNRef<ZNCoreImage> owned(graph);
        ZNRef<ZNCorePixelJob> job(ZNCorePixelJob::create(graph, 2));
        job->setOutputDepth(16);
        job->setOutputTransparency(anyAlpha);
        if (const int result = ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()))
            return result;
        ZNDocSetCompositeImage(doc, job->pixels());
    }
    if (!mDocPath.isEmpty()) {
        CFStringRef name = ZNCFStringCreateFromQString(QFileInfo(mDocPath).fileName());
        ZNDocSetName(doc, name);
        if (name)
            CFRelease(name);
    }
    outDoc = doc;
    holder.doc = nullptr;
    return 0;
}

QString ZNCoreStackDocCtrlr::docName() const
{
    return mDocName.isEmpty() ? QFileInfo(mDocPath).fileName() : mDocName;
}
