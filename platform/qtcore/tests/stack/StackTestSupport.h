#pragma once

// Shared helpers of the stack-model tests.

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

inline CFStringRef K(const char *text)
{
    return ZNCoreStack::key(text);
}

inline QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// A bundle snapshot with one entry replaced (or removed when value is null)
// at items/itemClass/key, or at the top when itemClass is null.
inline ZNCFRef<CFDictionaryRef> withEntry(CFDictionaryRef info, const char *itemClass, const char *key, CFTypeRef value)
{
    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, info);
    if (!itemClass) {
        if (value)
            CFDictionarySetValue(copy, K(key), value);
        else
            CFDictionaryRemoveValue(copy, K(key));
        return ZNCFRef<CFDictionaryRef>(copy);
    }
    auto items = static_cast<CFDictionaryRef>(CFDictionaryGetValue(copy, K(ZNCoreStack::kInfoItems)));
    CFMutableDictionaryRef itemsCopy = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, items);
    auto values = static_cast<CFDictionaryRef>(CFDictionaryGetValue(itemsCopy, K(itemClass)));
    CFMutableDictionaryRef valuesCopy = values ? CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, values)
                                               : CFDictionaryCreateMutable(kCFAllocatorDefault, 0,
                                                                           &kCFTypeDictionaryKeyCallBacks,
                                                                           &kCFTypeDictionaryValueCallBacks);
    if (value)
        CFDictionarySetValue(valuesCopy, K(key), value);
    else
        CFDictionaryRemoveValue(valuesCopy, K(key));
    CFDictionarySetValue(itemsCopy, K(itemClass), valuesCopy);
    CFDictionarySetValue(copy, K(ZNCoreStack::kInfoItems), itemsCopy);
    CFRelease(valuesCopy);
    CFRelease(itemsCopy);
    return ZNCFRef<CFDictionaryRef>(copy);
}

inline ZNCFRef<CFNumberRef> number(double value)
{
    return ZNCFRef<CFNumberRef>(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value));
}
