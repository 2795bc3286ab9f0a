#include "platform/qtcore/services/ZNCoreStackCtrlr.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/ZNCoreStackConfig2.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/render/ZNCoreFilter.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"
#include "platform/qtcore/services/stack/ZNCoreStackInfoUtils.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackListener.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QThread>

#include <cmath>

#include <algorithm>

using namespace ZNCoreStack;
using namespace ZNCoreStackInfo;

namespace {
std::atomic<bool> gApplyLensCorrectionRaw{false};
std::atomic<bool> gLogUITargeting{false};

// Collects the bundles kept unchanged because their class is not known.
void collectUnknown(const ZNCoreStackNode *node, QStringList &out)
{
    if (!node)
        return;
    if (const auto *unknown = dynamic_cast<const ZNCoreStackBundleUnknown *>(node)) {
        if (!out.contains(unknown->classID()))
            out.append(unknown->classID());
    }
    if (const auto *bundle = dynamic_cast<const ZNCoreStackBundle *>(node))
        collectUnknown(bundle->maskGroup(), out);
    for (int i = 0; i < node->childCount(); ++i)
        collectUnknown(node->childAt(i), out);
}

bool isInside(const ZNCoreStackNode *node, const ZNCoreStackNode *root)
{
    for (; node; node = node->parent()) {
        if (node == root)
            return true;
    }
    return false;
}
} // namespace

void ZNCoreStackCtrlr::setDefaultApplyLensCorrectionRawDefault(bool apply)
{
    gApplyLensCorrectionRaw = apply;
}

bool ZNCoreStackCtrlr::defaultApplyLensCorrectionRawDefault()
{
    return gApplyLensCorrectionRaw;
}

void ZNCoreStackCtrlr::setLogUITargeting(bool log)
{
    gLogUITargeting = log;
}

bool ZNCoreStackCtrlr::logUITargeting()
{
    return gLogUITargeting;
}

ZNCoreStackCtrlr::ZNCoreStackCtrlr()
    : mRoot(new ZNCoreStackNode(ZNCoreStackNode::kKindGroup, QStringLiteral("ZNCoreStackRoot"))),
      mNotifier(new QObject), mAlive(std::make_shared<std::atomic<bool>>(true))
{
    mRoot->mCtrlr = this;
}

ZNCoreStackCtrlr::~ZNCoreStackCtrlr()
{
    *mAlive = false;
    mRoot->mCtrlr = nullptr;
    if (QThread::currentThread() == mNotifier->thread() && !mInQueuedCall)
        delete mNotifier;
    else
        mNotifier->deleteLater();
}

bool ZNCoreStackCtrlr::onModelThread() const
{
    return QThread::currentThread() == mNotifier->thread();
}

template <typename F>
void ZNCoreStackCtrlr::onModelThreadDo(F &&f)
{
    if (onModelThread()) {
        f();
        return;
    }
    // Queued to the model's thread; dropped when the controller is gone
    // by then (its notifier goes with it).
    AddRef();
    QMetaObject::invokeMethod(
        mNotifier,
        [this, f = std::forward<F>(f)]() mutable {
            f();
            // The last reference may go here, inside a call on the notifier.
            mInQueuedCall = true;
            if (Release() > 0)
                mInQueuedCall = false;
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Groups and classes

int ZNCoreStackCtrlr::numGroups() const
{
    return mRoot->childCount();
}

ZNCoreStackGroup *ZNCoreStackCtrlr::groupAtIndex(int index) const
{
    return static_cast<ZNCoreStackGroup *>(mRoot->childAt(index));
}

ZNCoreStackGroup *ZNCoreStackCtrlr::groupWithClassID(const QString &classID) const
{
    for (int i = 0; i < numGroups(); ++i) {
        if (groupAtIndex(i)->classID() == classID)
            return groupAtIndex(i);
    }
    return nullptr;
}

ZNCoreStackGroup *ZNCoreStackCtrlr::ensureGroup(const QString &classID, bool permanent)
{
    if (ZNCoreStackGroup *group = groupWithClassID(classID))
        return group;
    if (classID.isEmpty() || numGroups() >= kMaxGroups)
        return nullptr;
    ZNRef<ZNCoreStackGroup> group(new ZNCoreStackGroup(classID));
    group->setPermanent(permanent);
    mRoot->insertChild(group.get(), -1);
    ZNCoreStackChangeMsg message;
    message.addChange(ZNCoreStackChange::kInserted, group.get(), QString(), numGroups() - 1);
    message.setNeedsToBuildPixels(false);
    postChangeMsg(message);
    return group.get();
}

int ZNCoreStackCtrlr::indexOfGroup(const ZNCoreStackGroup *group) const
{
    return mRoot->indexOfNode(group);
}

bool ZNCoreStackCtrlr::containsNode(const ZNCoreStackNode *node) const
{
    return node && isInside(node, mRoot.get());
}

ZNCoreStackBundle *ZNCoreStackCtrlr::bundleWithClassID(const QString &classID) const
{
    for (int i = 0; i < numGroups(); ++i) {
        if (ZNCoreStackBundle *bundle = groupAtIndex(i)->bundleWithClassID(classID))
            return bundle;
    }
    return nullptr;
}

ZNCoreStackBundleInfo *ZNCoreStackCtrlr::bundleInfoWithClassID(const QString &groupClassID, const QString &classID) const
{
    return ZNCoreStackFactory::bundleInfo(groupClassID, classID);
}

int ZNCoreStackCtrlr::createBundle(const QString &groupClassID, const QString &classID, ZNCoreStackBundle **outBundle) const
{
    return ZNCoreStackFactory::createBundle(groupClassID, classID, outBundle);
}

// ---------------------------------------------------------------------------
// Mutations

int ZNCoreStackCtrlr::insertBundle(ZNCoreStackGroup *group, ZNCoreStackBundle *bundle, int index, bool makeTarget,
                                   const QString &context)
{
    if (!group || !bundle || !containsNode(group) || bundle->parent())
        return kErrNoObject;
    if (group->numBundles() >= kMaxBundlesPerGroup)
        return kErrInvalidIndex;
    if (const int result = group->insertBundle(bundle, index))
        return result;
    const int at = group->indexOfNode(bundle);
    ZNCoreStackChangeMsg message(context);
    message.addChange(ZNCoreStackChange::kInserted, bundle, group->classID(), at);
    if (makeTarget) {
        mTarget = ZNRef<ZNCoreStackBundle>::retain(bundle);
        message.setRequestedTarget(ZNCoreStackChangeMsg::kTargetBundle, bundle);
    }
    message.setNeedsToBuildPixels(bundle->visible() && bundle->enabled());
    postChangeMsg(message);
    return 0;
}

int ZNCoreStackCtrlr::removeBundle(ZNCoreStackGroup *group, ZNCoreStackBundle *bundle, int *outIndex,
                                   const QString &context)
{
    if (!group || !bundle || !containsNode(group) || bundle->parent() != group)
        return kErrNoObject;
    if (bundle->permanent())
        return kErrInvalidIndex;
    const int index = group->indexOfNode(bundle);
    ZNRef<ZNCoreStackBundle> keep = ZNRef<ZNCoreStackBundle>::retain(bundle);
    group->removeBundle(bundle);
    if (isInside(mTarget.get(), bundle))
        mTarget = {};
    if (isInside(mLiveBundle.get(), bundle))
        mLiveBundle = {};
    if (outIndex)
        *outIndex = index;
    ZNCoreStackChangeMsg message(context);
    message.addChange(ZNCoreStackChange::kRemoved, bundle, group->classID(), index);
    message.setNeedsToBuildPixels(bundle->visible() && bundle->enabled());
    postChangeMsg(message);
    return 0;
}

int ZNCoreStackCtrlr::moveBundle(ZNCoreStackGroup *group, int from, int to, const QString &context)
{
    if (!group || !containsNode(group))
        return kErrNoObject;
    ZNCoreStackBundle *bundle = group->bundleAtIndex(from);
    if (const int result = group->moveBundle(from, to))
        return result;
    ZNCoreStackChangeMsg message(context);
    message.addChange(ZNCoreStackChange::kMoved, bundle, group->classID(), to, nullptr, from);
    message.setNeedsToBuildPixels(from != to);
    postChangeMsg(message);
    return 0;
}

int ZNCoreStackCtrlr::reloadBundle(ZNCoreStackBundle *bundle, CFDictionaryRef info, const QString &context)
{
    if (!bundle || !containsNode(bundle))
        return kErrNoObject;
    if (!info)
        return kErrMalformed;
    const quint64 before = bundle->changeCount();
    if (const int result = bundle->reloadInfo(info))
        return result;
    ZNCoreStackChangeMsg message(context);
    const ZNCoreStackNode *group = bundle->parent();
    message.addChange(ZNCoreStackChange::kChanged, bundle, group ? group->classID() : QString(),
                      group ? group->indexOfNode(bundle) : -1, info);
    message.setNeedsToBuildPixels(bundle->changeCount() != before);
    postChangeMsg(message);
    return 0;
}

int ZNCoreStackCtrlr::reloadBundleMask(ZNCoreStackBundle *bundle, CFDictionaryRef maskInfo, const QString &context)
{
    if (!bundle || !containsNode(bundle))
        return kErrNoObject;
    if (const int result = bundle->reloadMask(maskInfo))
        return result;
    ZNCoreStackChangeMsg message(context);
    const ZNCoreStackNode *group = bundle->parent();
    message.addChange(ZNCoreStackChange::kChanged, bundle, group ? group->classID() : QString(),
                      group ? group->indexOfNode(bundle) : -1, maskInfo);
    message.setRequestedTarget(ZNCoreStackChangeMsg::kTargetMask, bundle);
    postChangeMsg(message);
    return 0;
}

int ZNCoreStackCtrlr::resetBundle(ZNCoreStackBundle *bundle, const QString &context)
{
    if (!bundle || !containsNode(bundle))
        return kErrNoObject;
    if (const int result = bundle->reset())
        return result;
    CFDictionaryRef info = nullptr;
    bundle->createInfo(info);
    ZNCoreStackChangeMsg message(context);
    const ZNCoreStackNode *group = bundle->parent();
    message.addChange(ZNCoreStackChange::kChanged, bundle, group ? group->classID() : QString(),
                      group ? group->indexOfNode(bundle) : -1, info);
    CFRelease(info);
    postChangeMsg(message);
    return 0;
}

int ZNCoreStackCtrlr::resetBundleName(ZNCoreStackBundle *bundle)
{
    if (!bundle || !containsNode(bundle))
        return kErrNoObject;
    if (bundle->optionalBundleName().isEmpty())
        return 0;
    bundle->setOptionalBundleName(QString());
    ZNCoreStackChangeMsg message;
    const ZNCoreStackNode *group = bundle->parent();
    message.addChange(ZNCoreStackChange::kChanged, bundle, group ? group->classID() : QString(),
                      group ? group->indexOfNode(bundle) : -1);
    message.setNeedsToBuildPixels(false);
    postChangeMsg(message);
    return 0;
}

int ZNCoreStackCtrlr::resetBundleName(ZNCoreStackBundle *bundle, const QString &name, const QString &context)
{
    if (!bundle || !containsNode(bundle))
        return kErrNoObject;
    if (name != bundle->classID())
        return kErrMalformed;
    return resetBundle(bundle, context);
}

int ZNCoreStackCtrlr::setNodeEnabled(ZNCoreStackNode *node, bool enabled, bool *changed)
{
    if (changed)
        *changed = false;
    if (!node || !containsNode(node))
        return kErrNoObject;
    if (node->enabled() == enabled)
        return 0;
    if (!enabled && node->kind() == ZNCoreStackNode::kKindBundle && !static_cast<ZNCoreStackBundle *>(node)->canDisable())
        return kErrInvalidIndex;
    node->setEnabled(enabled);
    if (changed)
        *changed = true;
    ZNCoreStackChangeMsg message;
    const ZNCoreStackNode *parent = node->parent();
    CFDictionaryRef info = nullptr;
    if (node->kind() == ZNCoreStackNode::kKindBundle)
        static_cast<ZNCoreStackBundle *>(node)->createInfo(info);
    message.addChange(ZNCoreStackChange::kChanged, node, parent && parent != mRoot.get() ? parent->classID() : QString(),
                      parent ? parent->indexOfNode(node) : -1, info);
    if (info)
        CFRelease(info);
    postChangeMsg(message);
    return 0;
}

int ZNCoreStackCtrlr::setTargetBundle(ZNCoreStackBundle *bundle)
{
    if (bundle && !containsNode(bundle))
        return kErrNoObject;
    if (mTarget.get() == bundle)
        return 0;
    mTarget = ZNRef<ZNCoreStackBundle>::retain(bundle);
    ZNRef<ZNCoreStackBundle> target = mTarget;
    onModelThreadDo([this, target] {
        const std::vector<ZNCoreStackListener *> listeners = mListeners;
        for (ZNCoreStackListener *listener : listeners) {
            if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end())
                listener->targetDidChange(this, target.get());
        }
    });
    return 0;
}

// ---------------------------------------------------------------------------
// Live updates and notifications

void ZNCoreStackCtrlr::beginLiveUpdate(ZNCoreStackBundle *bundle)
{
    if (mLiveDepth++ == 0) {
        mLiveBundle = ZNRef<ZNCoreStackBundle>::retain(bundle);
        mLiveChanged = false;
    }
}

bool ZNCoreStackCtrlr::endLiveUpdate()
{
    if (mLiveDepth == 0)
        return false;
    if (--mLiveDepth > 0)
        return false;
    mLiveBundle = {};
    return std::exchange(mLiveChanged, false);
}

void ZNCoreStackCtrlr::markAllDirty(bool dirty)
{
    mAllDirty = dirty;
    if (dirty && mLiveDepth > 0)
        mLiveChanged = true;
}

void ZNCoreStackCtrlr::stackChanged(bool live)
{
    if (mLiveDepth > 0)
        mLiveChanged = true;
    onModelThreadDo([this, live] { deliverStackChanged(live); });
}

void ZNCoreStackCtrlr::deliverStackChanged(bool live)
{
    const std::vector<ZNCoreStackListener *> listeners = mListeners;
    for (ZNCoreStackListener *listener : listeners) {
        if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end())
            listener->stackDidChange(this, live);
    }
}

void ZNCoreStackCtrlr::postChangeMsg(const ZNCoreStackChangeMsg &message)
{
    onModelThreadDo([this, message] { deliver(message); });
}

void ZNCoreStackCtrlr::deliver(const ZNCoreStackChangeMsg &message)
{
    const std::vector<ZNCoreStackListener *> listeners = mListeners;
    for (ZNCoreStackListener *listener : listeners) {
        if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end())
            listener->stackModelDidChange(this, message);
    }
}

void ZNCoreStackCtrlr::addListener(ZNCoreStackListener *listener)
{
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void ZNCoreStackCtrlr::removeListener(ZNCoreStackListener *listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

// ---------------------------------------------------------------------------
// Snapshots and archives

int ZNCoreStackCtrlr::createInfo(CFDictionaryRef &outInfo) const
{
    CFMutableDictionaryRef info = createMutable();
    CFMutableArrayRef groups = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    int targetGroup = -1, targetBundle = -1, written = 0;
    for (int i = 0; i < numGroups(); ++i) {
        ZNCoreStackGroup *group = groupAtIndex(i);
        if (group->temporary())
            continue;
        CFDictionaryRef groupInfo = nullptr;
        group->createInfo(groupInfo);
        CFArrayAppendValue(groups, groupInfo);
        CFRelease(groupInfo);
        if (mTarget && mTarget->parent() == group && !mTarget->temporary()) {
            int index = 0;
            for (int b = 0; b < group->numBundles() && group->bundleAtIndex(b) != mTarget.get(); ++b)
                index += group->bundleAtIndex(b)->temporary() ? 0 : 1;
            targetGroup = written;
            targetBundle = index;
        }
        ++written;
    }
    CFDictionarySetValue(info, key(kInfoGroups), groups);
    CFRelease(groups);
    setInt(info, kInfoTargetGroup, targetGroup);
    setInt(info, kInfoTargetBundle, targetBundle);
    outInfo = info;
    return 0;
}

int ZNCoreStackCtrlr::buildGroupsFromInfo(CFDictionaryRef info, std::vector<ZNRef<ZNCoreStackGroup>> &groups,
                                          QStringList *unknown)
{
    if (!isDict(info))
        return kErrMalformed;
    if (const int result = ZNCoreStackFactory::checkShape(info, kMaxPlistDepth))
        return result;
    CFTypeRef list = CFDictionaryGetValue(info, key(kInfoGroups));
    if (!isArray(list) || CFArrayGetCount(static_cast<CFArrayRef>(list)) > kMaxGroups)
        return kErrMalformed;
    QStringList seen;
    for (CFIndex i = 0; i < CFArrayGetCount(static_cast<CFArrayRef>(list)); ++i) {
        CFTypeRef entry = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(list), i);
        ZNCoreStackGroup *group = nullptr;
        if (const int result =
                ZNCoreStackFactory::createGroupFromInfo(static_cast<CFDictionaryRef>(entry), 0, &group, unknown))
            return result;
        if (seen.contains(group->classID())) {   // one group per class
            group->Release();
            return kErrMalformed;
        }
        seen.append(group->classID());
        groups.push_back(ZNRef<ZNCoreStackGroup>(group));
    }
    int targetGroup = -1, targetBundle = -1;
    if (!readInt(info, kInfoTargetGroup, &targetGroup) || !readInt(info, kInfoTargetBundle, &targetBundle))
        return kErrMalformed;
    return 0;
}

void ZNCoreStackCtrlr::replaceGroups(std::vector<ZNRef<ZNCoreStackGroup>> groups)
{
    while (mRoot->childCount() > 0)
        mRoot->takeChildAt(mRoot->childCount() - 1);
    for (auto &group : groups)
        mRoot->insertChild(group.get(), -1);
    mTarget = {};
    mLiveBundle = {};
    mLiveDepth = 0;
}

int ZNCoreStackCtrlr::reloadInfo(CFDictionaryRef info, const QString &context)
{
    std::vector<ZNRef<ZNCoreStackGroup>> groups;
    QStringList unknown;
    if (const int result = buildGroupsFromInfo(info, groups, &unknown))
        return result;
    int targetGroup = -1, targetBundle = -1;
    readInt(info, kInfoTargetGroup, &targetGroup);
    readInt(info, kInfoTargetBundle, &targetBundle);
    replaceGroups(std::move(groups));
    if (ZNCoreStackGroup *group = groupAtIndex(targetGroup))
        mTarget = ZNRef<ZNCoreStackBundle>::retain(group->bundleAtIndex(targetBundle));
    mUnsupported.clear();
    collectUnknown(mRoot.get(), mUnsupported);
    if (!mUnsupported.isEmpty()) {
        ZNCoreStackFactory::reportUnknownClasses(mUnsupported);
        PCModel::setUnsupportedBundles(mUnsupported);
    }
    stackDidLoad();
    ZNCoreStackChangeMsg message(context);
    for (int i = 0; i < numGroups(); ++i)
        message.addChange(ZNCoreStackChange::kChanged, groupAtIndex(i), QString(), i);
    if (mTarget)
        message.setRequestedTarget(ZNCoreStackChangeMsg::kTargetBundle, mTarget.get());
    postChangeMsg(message);
    return 0;
}

int ZNCoreStackCtrlr::createArchive(CFDataRef &outArchive) const
{
    outArchive = nullptr;
    CFDictionaryRef stack = nullptr;
    createInfo(stack);
    CFMutableDictionaryRef archive = createMutable();
    setString(archive, kArchiveFormat, QString::fromLatin1(kArchiveFormatStack));
    setInt(archive, kArchiveVersion, kArchiveVersionCurrent);
    CFDictionarySetValue(archive, key(kArchiveStack), stack);
    CFRelease(stack);
    outArchive = CFPropertyListCreateData(kCFAllocatorDefault, archive, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFRelease(archive);
    return outArchive ? 0 : kErrMalformed;
}

namespace {
// The archive's top dictionary when it is a property list of the format
// and a version this program reads; null otherwise.
CFDictionaryRef copyArchiveTop(CFDataRef archive, const char *format)
{
    if (CFDataGetLength(archive) > kMaxArchiveBytes)
        return nullptr;
    ZNCFRef<CFPropertyListRef> plist(
        CFPropertyListCreateWithData(kCFAllocatorDefault, archive, kCFPropertyListImmutable, nullptr, nullptr));
    if (!isDict(plist.get()) || ZNCoreStackFactory::checkShape(plist.get(), kMaxPlistDepth))
        return nullptr;
    const auto top = static_cast<CFDictionaryRef>(plist.get());
    QString formatText;
    int version = 0;
    if (!readString(top, kArchiveFormat, &formatText, true) || formatText != QLatin1String(format)
        || !readInt(top, kArchiveVersion, &version, true) || version < 1 || version > kArchiveVersionCurrent)
        return nullptr;
    return static_cast<CFDictionaryRef>(CFRetain(top));
}
} // namespace

int ZNCoreStackCtrlr::loadArchive(CFDataRef archive)
{
    if (!archive)
        return kErrNoObject;
    ZNCFRef<CFDictionaryRef> top(copyArchiveTop(archive, kArchiveFormatStack));
    if (!top)
        return kErrMalformed;
    CFTypeRef stack = CFDictionaryGetValue(top.get(), key(kArchiveStack));
    if (!isDict(stack))
        return kErrMalformed;
    if (const int result = reloadInfo(static_cast<CFDictionaryRef>(stack)))
        return result;
    mHasArchive = true;
    return 0;
}

int ZNCoreStackCtrlr::createCopy(ZNCoreStackCtrlr **outCopy) const
{
    if (!outCopy)
        return kErrNoObject;
    *outCopy = nullptr;
    std::vector<ZNRef<ZNCoreStackGroup>> groups;
    for (int i = 0; i < numGroups(); ++i) {
        ZNCoreStackGroup *group = nullptr;
        if (const int result = groupAtIndex(i)->createCopy(&group))
            return result;
        groups.push_back(ZNRef<ZNCoreStackGroup>(group));
    }
    ZNRef<ZNCoreStackCtrlr> copy(createEmpty());
    copy->replaceGroups(std::move(groups));
    if (mTarget && mTarget->parent()) {
        const int g = indexOfGroup(static_cast<const ZNCoreStackGroup *>(mTarget->parent()));
        if (ZNCoreStackGroup *group = copy->groupAtIndex(g))
            copy->mTarget = ZNRef<ZNCoreStackBundle>::retain(group->bundleAtIndex(mTarget->parent()->indexOfNode(mTarget.get())));
    }
    // Pixels never change once handed over: the copy shares them.
    copy->mMips = mMips;
    copy->mOrientation = mOrientation;
    copy->mAllDirty = mAllDirty;
    copy->mHasArchive = mHasArchive;
    copy->mUnsupported = mUnsupported;
    copy->stackDidLoad();
    *outCopy = copy.detach();
    return 0;
}

void ZNCoreStackCtrlr::close()
{
    *mAlive = false;
    if (onModelThread())
        ZNCoreStackConfig2::sharedInstance()->cancelJobs(this);
}

// ---------------------------------------------------------------------------
// Pixels and render graphs

void ZNCoreStackCtrlr::setMips(ZNCoreStackMips *mips)
{
    if (mips == mMips.get())
        return;
    mMips = ZNRef<ZNCoreStackMips>::retain(mips);
    stackChanged(false);
}

bool ZNCoreStackCtrlr::hasPixels() const
{
    return mMips && mMips->hasPixels();
}

int ZNCoreStackCtrlr::setOrientation(int orientation)
{
    if (orientation < 1 || orientation > 8)
        return kErrInvalidIndex;
    if (orientation != mOrientation) {
        mOrientation = orientation;
        stackChanged(false);
    }
    return 0;
}

int ZNCoreStackCtrlr::maxCPUCount()
{
    return std::max(1, QThread::idealThreadCount());
}

namespace {

const QString &imageTypeFullStack()
{
    static const QString type = QStringLiteral("full_stack");
    return type;
}
const QString &imageTypeOriginal()
{
    static const QString type = QStringLiteral("original_image");
    return type;
}
const QString &imageTypeOriginalWithHeal()
{
    static const QString type = QStringLiteral("original_image_with_heal");
    return type;
}

// The parts of the stack an image type takes.
enum class StackPart { kAll, kNone, kRetouchOnly, kUnknown };

StackPart partOfImageType(const QString &type)
{
    if (type.isEmpty() || type == imageTypeFullStack())
        return StackPart::kAll;
    if (type == imageTypeOriginal())
        return StackPart::kNone;
    if (type == imageTypeOriginalWithHeal())
        return StackPart::kRetouchOnly;
    return StackPart::kUnknown;
}

// A new node of the filter over input (the node holds its own copy of the
// filter and the input); image becomes it.
int appendFilter(ZNCoreFilter *filter, ZNRef<ZNCoreImage> &image)
{
    if (const int result = filter->setInputImage(0, image.get()))
        return result;
    ZNCoreImage *node = nullptr;
    if (const int result = ZNCoreImage::imageFromZNCoreFilter(filter, &node))
        return result;
    image = ZNRef<ZNCoreImage>(node);
    return 0;
}

// The bundle's output over image: its items' filters in order, then, with
// blending options, that output blended over the bundle's input. Values
// are copied out of the items here, on the model's thread.
int appendBundle(const ZNCoreStackBundle *bundle, ZNRef<ZNCoreImage> &image)
{
    const QString blendingClass = QString::fromLatin1(PCModel::kItemBlendingOptions);
    ZNRef<ZNCoreImage> output = image;
    for (int i = 0; i < bundle->childCount(); ++i) {
        const ZNCoreStackItem *item = bundle->stackItemAt(i);
        if (!item || item->classID() == blendingClass)
            continue;
        ZNCoreFilter *created = nullptr;
        if (const int result = ZNCoreFilter::createWithClassID(item->classID(), &created))
            return result;
        ZNRef<ZNCoreFilter> filter(created);
        ZNCFRef<CFDictionaryRef> values(item->createValues());
        filter->setValues(values.get());
        filter->setInputImage(0, output.get());
        // A filter at values that change nothing adds no node.
        if (filter->isIdentity())
            continue;
        if (const int result = appendFilter(filter.get(), output))
            return result;
    }
    double opacity = 1;
    int mode = 0;
    if (const ZNCoreStackItem *blending = bundle->stackItemWithClassID(blendingClass)) {
        opacity = blending->paramFloat(key("BlendingOptionsOpacity"));
        mode = blending->paramInt(key("BlendingOptionsMode"));
    }
    if (!(opacity > 0))
        return 0;   // the bundle shows nothing: its input passes
    // Normal blending of an unchanged image changes nothing; other modes
    // blend the input with itself.
    if (output.get() == image.get() && mode == 0)
        return 0;
    {
        if (opacity < 1 || mode != 0) {
            ZNCoreFilter *created = nullptr;
            if (const int result = ZNCoreFilter::createWithClassID(QString::fromLatin1(kZNCoreFilterBlend), &created))
                return result;
            ZNRef<ZNCoreFilter> blend(created);
            blend->setValue(QStringLiteral("Opacity"), std::min(1.0, opacity));
            blend->setValue(QStringLiteral("Mode"), mode);
            blend->setInputImage(0, image.get());
            blend->setInputImage(1, output.get());
            ZNCoreImage *node = nullptr;
            if (const int result = ZNCoreImage::imageFromZNCoreFilter(blend.get(), &node))
                return result;
            output = ZNRef<ZNCoreImage>(node);
        }
    }
    image = output;
    return 0;
}

} // namespace

bool ZNCoreStackCtrlr::knownImageType(const QString &imageType)
{
    return partOfImageType(imageType) != StackPart::kUnknown;
}

int ZNCoreStackCtrlr::baseImageForMag(const QString &renderID, double mag, ZNCoreImage **outImage) const
{
    if (!outImage)
        return kErrNoObject;
    *outImage = nullptr;
    if (!hasPixels() || !(mag > 0) || !std::isfinite(mag))
        return kErrMalformed;
    ZNImageRef level = nullptr;
    if (const int result = mMips->imageForMag(renderID, mag, &level, nullptr))
        return result;
    const int result = ZNCoreImage::imageFromZNImage(level, outImage);
    ZNImageRelease(level);
    return result;
}

int ZNCoreStackCtrlr::createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage) const
{
    if (!outImage)
        return kErrNoObject;
    *outImage = nullptr;
    const StackPart part = partOfImageType(params.imageType());
    if (part == StackPart::kUnknown)
        return kErrInvalidIndex;
    ZNCoreImage *source = nullptr;
    if (const int result = baseImageForMag(params.renderID(), params.completeScaleFactor(), &source))
        return result;
    ZNRef<ZNCoreImage> image(source);
    if (const int result = appendBaseFilters(params, image))
        return result;
    if (mOrientation != 1) {
        ZNCoreFilter *created = nullptr;
        if (const int result = ZNCoreFilter::createWithClassID(QString::fromLatin1(kZNCoreFilterOrientation), &created))
            return result;
        ZNRef<ZNCoreFilter> orientation(created);
        orientation->setValue(QStringLiteral("Orientation"), mOrientation);
        if (const int result = appendFilter(orientation.get(), image))
            return result;
    }
    if (part != StackPart::kNone) {
        const QString retouch = QString::fromLatin1(PCModel::kGroupRetouch);
        const QString denoise = QString::fromLatin1(PCModel::kBundleDenoiseAI);
        for (int g = 0; g < numGroups(); ++g) {
            const ZNCoreStackGroup *group = groupAtIndex(g);
            if (!group->enabled() || (part == StackPart::kRetouchOnly && group->classID() != retouch))
                continue;
            for (int b = 0; b < group->numBundles(); ++b) {
                const ZNCoreStackBundle *bundle = group->bundleAtIndex(b);
                if (!bundle->enabled() || !bundle->visible() || bundle->temporary())
                    continue;
                if (params.before() && bundle->classID() == denoise)
                    continue;
                if (const int result = appendBundle(bundle, image))
                    return result;
            }
        }
    }
    // Renders of the graph tag their cache tiles with its name: the
    // consumer's render id when it has one.
    const QString name = params.renderID().isEmpty() ? params.name() : params.renderID();
    if (!name.isEmpty())
        image->setName(name);
    *outImage = image.detach();
    return 0;
}

int ZNCoreStackCtrlr::createNamedImage(const QString &name, const ZNCoreStackCreateImageParams &params,
                                       ZNCoreImage **outImage) const
{
    if (!outImage)
        return kErrNoObject;
    *outImage = nullptr;
    if (name.isEmpty() || partOfImageType(name) == StackPart::kUnknown)
        return kErrNotFound;
    ZNCoreStackCreateImageParams named(params);
    named.setImageType(name);
    return createImage(named, outImage);
}

namespace {
// The extent of a stack's graph of the image type at 100 %.
ZNRect extentAt100(const ZNCoreStackCtrlr &stack, const QString &imageType)
{
    if (!stack.hasPixels())
        return ZNRect();
    ZNCoreStackCreateImageParams params(QStringLiteral("extentAt100"));
    params.setImageType(imageType);
    ZNCoreImage *image = nullptr;
    if (stack.createImage(params, &image) != 0)
        return ZNRect();
    const ZNRect extent = image->extent();
    image->Release();
    return extent;
}
} // namespace

ZNRect ZNCoreStackCtrlr::origImageRectAt100() const
{
    return extentAt100(*this, imageTypeOriginal());
}

ZNRect ZNCoreStackCtrlr::filteredImageRectAt100() const
{
    return extentAt100(*this, imageTypeFullStack());
}
