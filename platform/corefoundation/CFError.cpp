#include "platform/corefoundation/CFError.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFRuntime.h"

ZN_CF_CONSTANT_STRING(kCFErrorDomainCocoa, "ZNCFErrorDomainGeneral")
ZN_CF_CONSTANT_STRING(kCFErrorDomainPOSIX, "ZNCFErrorDomainPOSIX")
ZN_CF_CONSTANT_STRING(kCFErrorDescriptionKey, "Description")

__CFError::~__CFError()
{
    CFRelease(domain);
    CFRelease(userInfo);
}

QString __CFError::description() const
{
    const void *desc = userInfo ? CFDictionaryGetValue(userInfo, kCFErrorDescriptionKey) : nullptr;
    QString text = QStringLiteral("Error Domain=%1 Code=%2").arg(ZNCFDescribe(domain)).arg(code);
    if (desc)
        text += QStringLiteral(" \"%1\"").arg(ZNCFDescribe(desc));
    return text;
}

static const __CFError *toError(CFTypeRef cf)
{
    return ZNCFCast<__CFError>(cf, kZNCFTypeIDError);
}

CFTypeID CFErrorGetTypeID()
{
    return kZNCFTypeIDError;
}

CFErrorRef CFErrorCreate(CFAllocatorRef, CFStringRef domain, CFIndex code, CFDictionaryRef userInfo)
{
    if (!domain)
        return nullptr;
    auto *e = new __CFError;
    e->domain = static_cast<CFStringRef>(CFRetain(domain));
    e->code = code;
    e->userInfo = userInfo ? CFDictionaryCreateCopy(nullptr, userInfo) : nullptr;
    return e;
}

CFStringRef CFErrorGetDomain(CFErrorRef err)
{
    const __CFError *e = toError(err);
    return e ? e->domain : nullptr;
}

CFIndex CFErrorGetCode(CFErrorRef err)
{
    const __CFError *e = toError(err);
    return e ? e->code : 0;
}

CFStringRef CFErrorCopyDescription(CFErrorRef err)
{
    const __CFError *e = toError(err);
    if (!e)
        return nullptr;
    const void *desc = e->userInfo ? CFDictionaryGetValue(e->userInfo, kCFErrorDescriptionKey) : nullptr;
    if (desc && CFGetTypeID(desc) == kZNCFTypeIDString)
        return static_cast<CFStringRef>(CFRetain(desc));
    return ZNCFStringCreate(e->description());
}

CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err)
{
    const __CFError *e = toError(err);
    if (!e)
        return nullptr;
    if (e->userInfo)
        return static_cast<CFDictionaryRef>(CFRetain(e->userInfo));
    return CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                              &kCFTypeDictionaryValueCallBacks);
}
