#pragma once

// Error values: a domain string, a code and a description.

#include "platform/corefoundation/CFBase.h"

typedef const struct __CFError *CFErrorRef;

extern const CFStringRef kCFErrorDomainCocoa;
extern const CFStringRef kCFErrorDomainPOSIX;
extern const CFStringRef kCFErrorDescriptionKey;

CFTypeID CFErrorGetTypeID();
// userInfo may hold kCFErrorDescriptionKey with the description.
CFErrorRef CFErrorCreate(CFAllocatorRef alloc, CFStringRef domain, CFIndex code, CFDictionaryRef userInfo);
CFStringRef CFErrorGetDomain(CFErrorRef err);
CFIndex CFErrorGetCode(CFErrorRef err);
CFStringRef CFErrorCopyDescription(CFErrorRef err);
CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err);
