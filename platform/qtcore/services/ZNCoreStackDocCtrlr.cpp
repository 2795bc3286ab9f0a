#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"

#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"
#include "platform/qtcore/services/stack/ZNCoreStackInfoUtils.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackListener.h"

#include <algorithm>

using namespace ZNCoreStack;
using namespace ZNCoreStackInfo;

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
        if (!isDict(entry) || !readString(static_cast<CFDictionaryRef>(entry), kArchiveLayerName, &name))
            return kErrMalformed;
        CFTypeRef stackInfo = CFDictionaryGetValue(static_cast<CFDictionaryRef>(entry), key(kArchiveStack));
        ZNRef<ZNCoreStackCtrlr> stack(createStackCtrlr());
        if (stackInfo) {
            if (!isDict(stackInfo))
                return kErrMalformed;
            if (const int result = stack->reloadInfo(static_cast<CFDictionaryRef>(stackInfo)))
                return result;
        }
        layers.push_back(ZNRef<ZNCoreStackLayer>(new ZNCoreStackLayer(stack.get(), name)));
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
    copy->mArchive = mArchive;
    copy->mLoaded = mLoaded;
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
    const auto listeners = mListeners;
    for (ZNCoreStackListener *listener : listeners) {
        if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end())
            listener->docModelDidChange(this);
    }
}

void ZNCoreStackDocCtrlr::notifyTargetChanged()
{
    const auto listeners = mListeners;
    for (ZNCoreStackListener *listener : listeners) {
        if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end())
            listener->docTargetDidChange(this);
    }
}
