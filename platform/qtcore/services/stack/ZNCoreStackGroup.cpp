#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"

#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackInfoUtils.h"

using namespace ZNCoreStack;
using namespace ZNCoreStackInfo;

ZNCoreStackGroup::ZNCoreStackGroup(const QString &classID) : ZNCoreStackNode(kKindGroup, classID) {}

ZNCoreStackBundle *ZNCoreStackGroup::bundleAtIndex(int index) const
{
    return static_cast<ZNCoreStackBundle *>(childAt(index));
}

ZNCoreStackBundle *ZNCoreStackGroup::bundleWithClassID(const QString &classID) const
{
    for (const auto &child : mChildren) {
        if (child->classID() == classID)
            return static_cast<ZNCoreStackBundle *>(child.get());
    }
    return nullptr;
}

int ZNCoreStackGroup::insertBundle(ZNCoreStackBundle *bundle, int index)
{
    return insertChild(bundle, index);
}

int ZNCoreStackGroup::removeBundle(ZNCoreStackBundle *bundle)
{
    const int index = indexOfNode(bundle);
    if (index < 0)
        return kErrNotFound;
    takeChildAt(index);
    return 0;
}

int ZNCoreStackGroup::createInfo(CFDictionaryRef &outInfo) const
{
    CFMutableDictionaryRef info = createMutable();
    setString(info, kInfoClassID, classID());
    setBool(info, kInfoEnabled, enabled());
    setBool(info, kInfoVisible, visible());
    CFMutableArrayRef bundles = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const auto &child : mChildren) {
        if (child->temporary())
            continue;
        const auto *bundle = static_cast<const ZNCoreStackBundle *>(child.get());
        CFDictionaryRef bundleInfo = nullptr;
        bundle->createInfo(bundleInfo);
        CFDictionaryRef maskInfo = nullptr;
        bundle->createMaskInfo(maskInfo);
        if (maskInfo) {
            CFMutableDictionaryRef withMask = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, bundleInfo);
            CFDictionarySetValue(withMask, key(kInfoMask), maskInfo);
            CFRelease(maskInfo);
            CFRelease(bundleInfo);
            bundleInfo = withMask;
        }
        CFArrayAppendValue(bundles, bundleInfo);
        CFRelease(bundleInfo);
    }
    CFDictionarySetValue(info, key(kInfoBundles), bundles);
    CFRelease(bundles);
    outInfo = info;
    return 0;
}

int ZNCoreStackGroup::createCopy(ZNCoreStackGroup **outGroup) const
{
    if (!outGroup)
        return kErrNoObject;
    *outGroup = nullptr;
    ZNRef<ZNCoreStackGroup> copy(new ZNCoreStackGroup(classID()));
    copy->setEnabled(enabled());
    copy->setVisible(visible());
    copy->setPermanent(permanent());
    copy->setTemporary(temporary());
    for (const auto &child : mChildren) {
        ZNCoreStackBundle *bundle = nullptr;
        if (const int result = static_cast<const ZNCoreStackBundle *>(child.get())->createCopy(&bundle))
            return result;
        copy->insertBundle(bundle, -1);
        bundle->Release();
    }
    *outGroup = copy.detach();
    return 0;
}

ZNCoreStackGroup *ZNCoreStackGroupFromBundle(const ZNCoreStackBundle *bundle)
{
    if (!bundle || !bundle->parent() || bundle->parent()->kind() != ZNCoreStackNode::kKindGroup)
        return nullptr;
    return static_cast<ZNCoreStackGroup *>(bundle->parent());
}
