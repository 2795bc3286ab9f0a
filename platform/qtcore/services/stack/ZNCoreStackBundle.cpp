#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"

#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackInfoUtils.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"

using namespace ZNCoreStack;
using namespace ZNCoreStackInfo;

namespace {
// How deep in masks the bundle sits: 0 in a stack's group, 1 in a mask.
int maskDepthOf(const ZNCoreStackBundle *bundle)
{
    int depth = 0;
    for (const ZNCoreStackNode *node = bundle->parent(); node; node = node->parent()) {
        if (node->kind() == ZNCoreStackNode::kKindBundle)
            ++depth;
    }
    return depth;
}
} // namespace

ZNCoreStackBundle::ZNCoreStackBundle(const QString &classID) : ZNCoreStackNode(kKindBundle, classID) {}

ZNCoreStackBundle::~ZNCoreStackBundle()
{
    if (mMask)
        mMask->setParent(nullptr);
}

ZNCoreStackItem *ZNCoreStackBundle::stackItemWithClassID(const QString &classID) const
{
    for (const auto &child : mChildren) {
        if (child->classID() == classID)
            return static_cast<ZNCoreStackItem *>(child.get());
    }
    return nullptr;
}

ZNCoreStackItem *ZNCoreStackBundle::stackItemAt(int index) const
{
    return static_cast<ZNCoreStackItem *>(childAt(index));
}

int ZNCoreStackBundle::addStackItem(ZNCoreStackItem *item)
{
    if (!item)
        return kErrNoObject;
    if (stackItemWithClassID(item->classID()))
        return kErrMalformed;
    return insertChild(item, -1);
}

bool ZNCoreStackBundle::resetStackItemKey(ZNCoreStackItem *item, CFStringRef key)
{
    if (!item || item->parent() != this)
        return false;
    return item->resetKey(key);
}

bool ZNCoreStackBundle::hasBlendingOptions() const
{
    return stackItemWithClassID(QStringLiteral("blending_options")) != nullptr;
}

int ZNCoreStackBundle::makeMask(ZNCoreStackGroup **outMask)
{
    if (outMask)
        *outMask = nullptr;
    if (!mSupportsMask)
        return kErrNoObject;
    if (!mMask)
        setMask(ZNRef<ZNCoreStackGroup>(new ZNCoreStackGroup(QString::fromLatin1(ZNCoreStack::kGroupMask))));
    if (outMask)
        *outMask = mMask.get();
    return 0;
}

void ZNCoreStackBundle::removeMask()
{
    if (mMask)
        setMask({});
}

void ZNCoreStackBundle::setMask(ZNRef<ZNCoreStackGroup> mask)
{
    if (mMask)
        mMask->setParent(nullptr);
    mMask = std::move(mask);
    if (mMask)
        mMask->setParent(this);
    noteChanged();
}

void ZNCoreStackBundle::setBundleName(const QString &name)
{
    if (mName != name) {
        mName = name;
        noteChanged();
    }
}

void ZNCoreStackBundle::setOptionalBundleName(const QString &name)
{
    if (mOptionalName != name) {
        mOptionalName = name;
        noteChanged();
    }
}

QString ZNCoreStackBundle::displayName() const
{
    if (!mOptionalName.isEmpty())
        return mOptionalName;
    if (!mName.isEmpty())
        return mName;
    return classID();
}

void ZNCoreStackBundle::setPresetStyleID(const QString &styleID)
{
    if (mStyleID != styleID) {
        mStyleID = styleID;
        noteChanged();
    }
}

bool ZNCoreStackBundle::parentGroupEnabled() const
{
    for (const ZNCoreStackNode *node = parent(); node; node = node->parent()) {
        if (!node->enabled())
            return false;
    }
    return true;
}

int ZNCoreStackBundle::createInfo(CFDictionaryRef &outInfo) const
{
    CFMutableDictionaryRef info = createMutable();
    setString(info, kInfoClassID, classID());
    setBool(info, kInfoEnabled, enabled());
    setBool(info, kInfoVisible, visible());
    setString(info, kInfoName, mName);
    setString(info, kInfoOptionalName, mOptionalName);
    setString(info, kInfoStyleID, mStyleID);
    setBool(info, kInfoPlaceholder, mPlaceholder);
    CFMutableDictionaryRef items = createMutable();
    for (const auto &child : mChildren) {
        if (child->temporary())
            continue;
        ZNCFRef<CFDictionaryRef> values(static_cast<ZNCoreStackItem *>(child.get())->createValues());
        ZNCFRef<CFStringRef> itemKey(ZNCFStringCreateFromQString(child->classID()));
        CFDictionarySetValue(items, itemKey.get(), values.get());
    }
    CFDictionarySetValue(info, key(kInfoItems), items);
    CFRelease(items);
    writeExtra(info);
    outInfo = info;
    return 0;
}

int ZNCoreStackBundle::validateInfo(CFDictionaryRef info, int maskDepth) const
{
    if (!isDict(info))
        return kErrMalformed;
    QString classText;
    if (!readString(info, kInfoClassID, &classText, true) || classText != classID())
        return kErrMalformed;
    if (!readBool(info, kInfoEnabled, nullptr) || !readBool(info, kInfoVisible, nullptr)
        || !readBool(info, kInfoPlaceholder, nullptr) || !readString(info, kInfoName, nullptr)
        || !readString(info, kInfoOptionalName, nullptr) || !readString(info, kInfoStyleID, nullptr))
        return kErrMalformed;
    if (CFTypeRef items = CFDictionaryGetValue(info, key(kInfoItems))) {
        if (!isDict(items))
            return kErrMalformed;
        const auto itemDict = static_cast<CFDictionaryRef>(items);
        const CFIndex count = CFDictionaryGetCount(itemDict);
        if (count > kMaxItemsPerBundle)
            return kErrMalformed;
        std::vector<const void *> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(itemDict, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i) {
            if (CFGetTypeID(keys[size_t(i)]) != CFStringGetTypeID())
                return kErrMalformed;
            ZNCoreStackItem *item = stackItemWithClassID(ZNCFStringToQString(static_cast<CFStringRef>(keys[size_t(i)])));
            if (!item)
                return kErrNotFound;
            if (!isDict(values[size_t(i)]))
                return kErrMalformed;
            if (const int result = item->validateValues(static_cast<CFDictionaryRef>(values[size_t(i)])))
                return result;
        }
    }
    if (CFTypeRef mask = CFDictionaryGetValue(info, key(kInfoMask))) {
        if (!isDict(mask) || maskDepth + 1 > kMaxMaskDepth || !mSupportsMask)
            return kErrMalformed;
        ZNCoreStackGroup *group = nullptr;
        const int result = ZNCoreStackFactory::createGroupFromInfo(static_cast<CFDictionaryRef>(mask), maskDepth + 1,
                                                                   &group, nullptr);
        if (group)
            group->Release();
        if (result)
            return result;
    }
    return validateExtra(info);
}

int ZNCoreStackBundle::reloadInfo(CFDictionaryRef info)
{
    const int depth = maskDepthOf(this);
    if (const int result = validateInfo(info, depth))
        return result;
    ZNRef<ZNCoreStackGroup> mask;
    const bool hasMask = CFDictionaryContainsKey(info, key(kInfoMask));
    if (hasMask) {
        ZNCoreStackGroup *group = nullptr;
        if (const int result = ZNCoreStackFactory::createGroupFromInfo(
                static_cast<CFDictionaryRef>(CFDictionaryGetValue(info, key(kInfoMask))), depth + 1, &group, nullptr))
            return result;
        mask = ZNRef<ZNCoreStackGroup>(group);
    }
    bool flag = enabled();
    readBool(info, kInfoEnabled, &flag);
    setEnabled(flag);
    flag = visible();
    readBool(info, kInfoVisible, &flag);
    setVisible(flag);
    readBool(info, kInfoPlaceholder, &mPlaceholder);
    QString text = mName;
    readString(info, kInfoName, &text);
    setBundleName(text);
    text = mOptionalName;
    readString(info, kInfoOptionalName, &text);
    setOptionalBundleName(text);
    text = mStyleID;
    readString(info, kInfoStyleID, &text);
    setPresetStyleID(text);
    if (CFTypeRef items = CFDictionaryGetValue(info, key(kInfoItems))) {
        for (const auto &child : mChildren) {
            ZNCFRef<CFStringRef> itemKey(ZNCFStringCreateFromQString(child->classID()));
            if (CFTypeRef values = CFDictionaryGetValue(static_cast<CFDictionaryRef>(items), itemKey.get()))
                static_cast<ZNCoreStackItem *>(child.get())->applyValues(static_cast<CFDictionaryRef>(values));
        }
    }
    applyExtra(info);
    if (hasMask)
        setMask(std::move(mask));
    return 0;
}

int ZNCoreStackBundle::createMaskInfo(CFDictionaryRef &outInfo) const
{
    outInfo = nullptr;
    return mMask ? mMask->createInfo(outInfo) : 0;
}

int ZNCoreStackBundle::reloadMask(CFDictionaryRef maskInfo)
{
    if (!maskInfo) {
        removeMask();
        return 0;
    }
    if (!mSupportsMask)
        return kErrNoObject;
    const int depth = maskDepthOf(this);
    if (depth + 1 > kMaxMaskDepth)
        return kErrMalformed;
    ZNCoreStackGroup *group = nullptr;
    if (const int result = ZNCoreStackFactory::createGroupFromInfo(maskInfo, depth + 1, &group, nullptr))
        return result;
    setMask(ZNRef<ZNCoreStackGroup>(group));
    return 0;
}

int ZNCoreStackBundle::reset()
{
    for (const auto &child : mChildren)
        static_cast<ZNCoreStackItem *>(child.get())->resetAll();
    setOptionalBundleName(QString());
    setPresetStyleID(QString());
    return 0;
}

int ZNCoreStackBundle::createCopy(ZNCoreStackBundle **outBundle) const
{
    if (!outBundle)
        return kErrNoObject;
    *outBundle = nullptr;
    if (auto *unknown = dynamic_cast<const ZNCoreStackBundleUnknown *>(this)) {
        CFDictionaryRef info = nullptr;
        unknown->createInfo(info);
        *outBundle = new ZNCoreStackBundleUnknown(classID(), info);
        CFRelease(info);
        return 0;
    }
    ZNCoreStackBundle *copy = nullptr;
    const ZNCoreStackNode *group = parent();
    if (ZNCoreStackFactory::isKnownBundleClass(classID())) {
        if (const int result = ZNCoreStackFactory::createBundle(group ? group->classID() : QString(), classID(), &copy))
            return result;
    } else {
        copy = new ZNCoreStackBundle(classID());
    }
    for (const auto &child : mChildren) {
        if (copy->stackItemWithClassID(child->classID()))
            continue;
        ZNCoreStackItem *item = nullptr;
        static_cast<ZNCoreStackItem *>(child.get())->createCopy(&item);
        copy->addStackItem(item);
        item->Release();
    }
    copy->mSupportsMask = mSupportsMask;
    copy->mCanDisable = mCanDisable;
    copy->setPermanent(permanent());
    copy->setTemporary(temporary());
    CFDictionaryRef info = nullptr;
    createInfo(info);
    const int result = copy->reloadInfo(info);
    CFRelease(info);
    if (result) {
        copy->Release();
        return result;
    }
    if (mMask) {
        ZNCoreStackGroup *mask = nullptr;
        if (const int maskResult = mMask->createCopy(&mask)) {
            copy->Release();
            return maskResult;
        }
        copy->setMask(ZNRef<ZNCoreStackGroup>(mask));
    }
    *outBundle = copy;
    return 0;
}

// ---------------------------------------------------------------------------

ZNCoreStackBundleUnknown::ZNCoreStackBundleUnknown(const QString &classID, CFDictionaryRef info)
    : ZNCoreStackBundle(classID), mInfo(ZNCFRef<CFDictionaryRef>::retain(info))
{
    setVisible(false);
    setCanDisable(false);
}

int ZNCoreStackBundleUnknown::createInfo(CFDictionaryRef &outInfo) const
{
    outInfo = static_cast<CFDictionaryRef>(CFRetain(mInfo.get()));
    return 0;
}

int ZNCoreStackBundleUnknown::validateInfo(CFDictionaryRef info, int) const
{
    QString classText;
    if (!isDict(info) || !readString(info, kInfoClassID, &classText, true) || classText != classID())
        return kErrMalformed;
    return ZNCoreStackFactory::checkShape(info, kMaxPlistDepth);
}

int ZNCoreStackBundleUnknown::reloadInfo(CFDictionaryRef info)
{
    if (const int result = validateInfo(info))
        return result;
    if (!CFEqual(info, mInfo.get())) {
        mInfo = ZNCFRef<CFDictionaryRef>::retain(info);
        noteChanged();
    }
    return 0;
}
