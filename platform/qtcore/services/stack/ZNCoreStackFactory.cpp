#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFData.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackInfoUtils.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"

#include <QtCore/QMutex>
#include <QtCore/QSet>

using namespace ZNCoreStack;
using namespace ZNCoreStackInfo;

void ZNCoreStackBundleInfoMgr::addInfo(ZNCoreStackBundleInfo *info)
{
    if (!info)
        return;
    for (auto &entry : mInfos) {
        if (entry->classID() == info->classID()) {
            entry = ZNRef<ZNCoreStackBundleInfo>::retain(info);
            return;
        }
    }
    mInfos.append(ZNRef<ZNCoreStackBundleInfo>::retain(info));
}

ZNCoreStackBundleInfo *ZNCoreStackBundleInfoMgr::infoWithClassID(const QString &classID) const
{
    for (const auto &entry : mInfos) {
        if (entry->classID() == classID)
            return entry.get();
    }
    return nullptr;
}

QStringList ZNCoreStackBundleInfoMgr::classIDs() const
{
    QStringList ids;
    for (const auto &entry : mInfos)
        ids.append(entry->classID());
    return ids;
}

namespace {

struct Registry {
    QMutex mutex;
    QList<ZNRef<ZNCoreStackBundleInfoMgr>> mgrs;
    QHash<QString, ZNCoreStackFactory::NodeFactory> factories;
    QSet<QString> reported;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

namespace ZNCoreStackFactory {

int registerBundleInfoMgr(ZNCoreStackBundleInfoMgr *mgr)
{
    if (!mgr)
        return kErrNoObject;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (auto &entry : r.mgrs) {
        if (entry->groupClassID() == mgr->groupClassID()) {
            entry = ZNRef<ZNCoreStackBundleInfoMgr>::retain(mgr);
            return 0;
        }
    }
    r.mgrs.append(ZNRef<ZNCoreStackBundleInfoMgr>::retain(mgr));
    return 0;
}

ZNCoreStackBundleInfoMgr *bundleInfoMgr(const QString &groupClassID)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (const auto &entry : r.mgrs) {
        if (entry->groupClassID() == groupClassID)
            return entry.get();
    }
    return nullptr;
}

ZNCoreStackBundleInfo *bundleInfo(const QString &groupClassID, const QString &classID)
{
    ZNCoreStackBundleInfoMgr *mgr = bundleInfoMgr(groupClassID);
    return mgr ? mgr->infoWithClassID(classID) : nullptr;
}

ZNCoreStackBundleInfo *anyBundleInfo(const QString &classID)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (const auto &entry : r.mgrs) {
        if (ZNCoreStackBundleInfo *info = entry->infoWithClassID(classID))
            return info;
    }
    return nullptr;
}

void registerNode(const QString &classID, NodeFactory factory)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.factories.insert(classID, std::move(factory));
}

bool isKnownBundleClass(const QString &classID)
{
    if (classID.isEmpty())
        return false;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        if (r.factories.contains(classID))
            return true;
    }
    return anyBundleInfo(classID) != nullptr;
}

int createBundle(const QString &groupClassID, const QString &classID, ZNCoreStackBundle **outBundle)
{
    if (!outBundle)
        return kErrNoObject;
    *outBundle = nullptr;
    ZNCoreStackBundleInfo *info = bundleInfo(groupClassID, classID);
    if (!info)
        info = anyBundleInfo(classID);
    NodeFactory factory;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        factory = r.factories.value(classID);
    }
    if (!info && !factory)
        return kErrNotFound;
    ZNRef<ZNCoreStackBundle> bundle(factory ? factory() : new ZNCoreStackBundle(classID));
    if (!bundle || bundle->classID() != classID)
        return kErrNotFound;
    if (info) {
        for (const QString &itemClass : info->itemClassIDs) {
            if (bundle->stackItemWithClassID(itemClass))
                continue;
            ZNCoreStackItem *item = nullptr;
            if (const int result = ZNCoreStackItem::create(itemClass, &item))
                return result;
            bundle->addStackItem(item);
            item->Release();
        }
        bundle->setBundleName(info->name);
        bundle->setPermanent(info->permanent);
        bundle->setCanDisable(info->canDisable);
        bundle->setSupportsMask(info->supportsMask);
        bundle->setEnabled(info->enabledByDefault);
        bundle->setVisible(info->visible);
    }
    *outBundle = bundle.detach();
    return 0;
}

namespace {
int checkShapeAt(CFTypeRef value, int depth, int maxDepth)
{
    if (!value)
        return kErrMalformed;
    if (depth > maxDepth)
        return kErrMalformed;
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFDictionaryGetTypeID()) {
        const auto dict = static_cast<CFDictionaryRef>(value);
        const CFIndex count = CFDictionaryGetCount(dict);
        if (count > kMaxContainerCount)
            return kErrMalformed;
        std::vector<const void *> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i) {
            if (CFGetTypeID(keys[size_t(i)]) != CFStringGetTypeID()
                || CFStringGetLength(static_cast<CFStringRef>(keys[size_t(i)])) > kMaxStringLength)
                return kErrMalformed;
            if (const int result = checkShapeAt(values[size_t(i)], depth + 1, maxDepth))
                return result;
        }
        return 0;
    }
    if (type == CFArrayGetTypeID()) {
        const auto array = static_cast<CFArrayRef>(value);
        const CFIndex count = CFArrayGetCount(array);
        if (count > kMaxContainerCount)
            return kErrMalformed;
        for (CFIndex i = 0; i < count; ++i) {
            if (const int result = checkShapeAt(CFArrayGetValueAtIndex(array, i), depth + 1, maxDepth))
                return result;
        }
        return 0;
    }
    if (type == CFStringGetTypeID())
        return CFStringGetLength(static_cast<CFStringRef>(value)) > 16 * kMaxStringLength ? kErrMalformed : 0;
    return 0;
}
} // namespace

int checkShape(CFTypeRef plist, int maxDepth)
{
    return checkShapeAt(plist, 0, maxDepth);
}

int createBundleFromInfo(CFDictionaryRef info, const QString &groupClassID, int maskDepth,
                         ZNCoreStackBundle **outBundle, QStringList *unknown)
{
    if (!outBundle)
        return kErrNoObject;
    *outBundle = nullptr;
    QString classID;
    if (!isDict(info) || !readString(info, kInfoClassID, &classID, true) || classID.isEmpty())
        return kErrMalformed;
    if (!isKnownBundleClass(classID)) {
        if (const int result = checkShape(info, kMaxPlistDepth))
            return result;
        *outBundle = new ZNCoreStackBundleUnknown(classID, info);
        if (unknown && !unknown->contains(classID))
            unknown->append(classID);
        return 0;
    }
    ZNCoreStackBundle *bundle = nullptr;
    if (const int result = createBundle(groupClassID, classID, &bundle))
        return result;
    int result = bundle->validateInfo(info, maskDepth);
    if (!result)
        result = bundle->reloadInfo(info);
    if (!result && maskDepth > 0 && bundle->maskGroup())
        result = kErrMalformed;
    if (result) {
        bundle->Release();
        return result;
    }
    *outBundle = bundle;
    return 0;
}

int createGroupFromInfo(CFDictionaryRef info, int maskDepth, ZNCoreStackGroup **outGroup, QStringList *unknown)
{
    if (!outGroup)
        return kErrNoObject;
    *outGroup = nullptr;
    QString classID;
    if (!isDict(info) || !readString(info, kInfoClassID, &classID, true) || classID.isEmpty())
        return kErrMalformed;
    bool enabled = true, visible = true;
    if (!readBool(info, kInfoEnabled, &enabled) || !readBool(info, kInfoVisible, &visible))
        return kErrMalformed;
    CFTypeRef bundles = CFDictionaryGetValue(info, key(kInfoBundles));
    if (bundles && (!isArray(bundles) || CFArrayGetCount(static_cast<CFArrayRef>(bundles)) > kMaxBundlesPerGroup))
        return kErrMalformed;
    ZNRef<ZNCoreStackGroup> group(new ZNCoreStackGroup(classID));
    group->setEnabled(enabled);
    group->setVisible(visible);
    const CFIndex count = bundles ? CFArrayGetCount(static_cast<CFArrayRef>(bundles)) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        CFTypeRef entry = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(bundles), i);
        if (!isDict(entry))
            return kErrMalformed;
        ZNCoreStackBundle *bundle = nullptr;
        if (const int result = createBundleFromInfo(static_cast<CFDictionaryRef>(entry), classID, maskDepth, &bundle, unknown))
            return result;
        group->insertBundle(bundle, -1);
        bundle->Release();
    }
    *outGroup = group.detach();
    return 0;
}

QStringList reportUnknownClasses(const QStringList &classIDs)
{
    QStringList fresh;
    Registry &r = registry();
    {
        QMutexLocker lock(&r.mutex);
        for (const QString &id : classIDs) {
            if (!r.reported.contains(id)) {
                r.reported.insert(id);
                fresh.append(id);
            }
        }
    }
    for (const QString &id : fresh)
        ZNLogWithParams(2, "ZNCoreStackCtrlr", 0, "unsupported bundle '%s' kept unchanged", id.toUtf8().constData());
    return fresh;
}

} // namespace ZNCoreStackFactory
