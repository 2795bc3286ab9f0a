#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

ZNCoreStackBundleChildDetails::ZNCoreStackBundleChildDetails()
    : ZNCoreStackBundle(QString::fromLatin1(PCModel::kBundleDetails))
{
    ZNCoreStackItem *item = nullptr;
    if (ZNCoreStackItem::create(QString::fromLatin1(PCModel::kItemDetails), &item) == 0) {
        addStackItem(item);
        item->Release();
    }
}

ZNCoreStackItem *ZNCoreStackBundleChildDetails::detailsItem() const
{
    return stackItemWithClassID(QString::fromLatin1(PCModel::kItemDetails));
}

bool ZNCoreStackBundleChildDetails::removeHotPixels() const
{
    ZNCoreStackItem *item = detailsItem();
    return item && item->paramBool(ZNCoreStack::key(kRemoveHotPixels));
}

bool ZNCoreStackBundleChildDetails::hotPixelsChanged(CFDictionaryRef info)
{
    if (!info || CFGetTypeID(info) != CFDictionaryGetTypeID())
        return false;
    CFTypeRef items = CFDictionaryGetValue(info, ZNCoreStack::key(ZNCoreStack::kInfoItems));
    if (!items || CFGetTypeID(items) != CFDictionaryGetTypeID())
        return false;
    CFTypeRef values = CFDictionaryGetValue(static_cast<CFDictionaryRef>(items), ZNCoreStack::key(PCModel::kItemDetails));
    if (!values || CFGetTypeID(values) != CFDictionaryGetTypeID())
        return false;
    CFTypeRef flag = CFDictionaryGetValue(static_cast<CFDictionaryRef>(values), ZNCoreStack::key(kRemoveHotPixels));
    return flag && CFGetTypeID(flag) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(flag));
}

bool ZNCoreStackBundleChildDetails::hotPixelsChanged(CFDictionaryRef before, CFDictionaryRef after)
{
    return hotPixelsChanged(before) != hotPixelsChanged(after);
}
