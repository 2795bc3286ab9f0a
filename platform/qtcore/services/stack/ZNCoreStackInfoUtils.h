#pragma once

// Helpers for reading and writing snapshot dictionaries. Readers answer
// false when an entry is present with the wrong type (a missing optional
// entry is fine and leaves the output unchanged).

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QString>

#include <cmath>

namespace ZNCoreStackInfo {

inline CFMutableDictionaryRef createMutable()
{
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

inline bool isDict(CFTypeRef value)
{
    return value && CFGetTypeID(value) == CFDictionaryGetTypeID();
}

inline bool isArray(CFTypeRef value)
{
    return value && CFGetTypeID(value) == CFArrayGetTypeID();
}

inline void setString(CFMutableDictionaryRef dict, const char *key, const QString &value)
{
    ZNCFRef<CFStringRef> text(ZNCFStringCreateFromQString(value));
    CFDictionarySetValue(dict, ZNCoreStack::key(key), text.get());
}

inline void setBool(CFMutableDictionaryRef dict, const char *key, bool value)
{
    CFDictionarySetValue(dict, ZNCoreStack::key(key), value ? kCFBooleanTrue : kCFBooleanFalse);
}

inline void setInt(CFMutableDictionaryRef dict, const char *key, int value)
{
    ZNCFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &value));
    CFDictionarySetValue(dict, ZNCoreStack::key(key), n.get());
}

inline bool readString(CFDictionaryRef dict, const char *key, QString *out, bool required = false)
{
    CFTypeRef value = CFDictionaryGetValue(dict, ZNCoreStack::key(key));
    if (!value)
        return !required;
    if (CFGetTypeID(value) != CFStringGetTypeID()
        || CFStringGetLength(static_cast<CFStringRef>(value)) > ZNCoreStack::kMaxStringLength)
        return false;
    if (out)
        *out = ZNCFStringToQString(static_cast<CFStringRef>(value));
    return true;
}

inline bool readBool(CFDictionaryRef dict, const char *key, bool *out)
{
    CFTypeRef value = CFDictionaryGetValue(dict, ZNCoreStack::key(key));
    if (!value)
        return true;
    if (CFGetTypeID(value) != CFBooleanGetTypeID())
        return false;
    if (out)
        *out = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
    return true;
}

inline bool readInt(CFDictionaryRef dict, const char *key, int *out, bool required = false)
{
    CFTypeRef value = CFDictionaryGetValue(dict, ZNCoreStack::key(key));
    if (!value)
        return !required;
    double d = 0;
    if (CFGetTypeID(value) != CFNumberGetTypeID() || !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &d)
        || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e9)
        return false;
    if (out)
        *out = int(d);
    return true;
}

} // namespace ZNCoreStackInfo
