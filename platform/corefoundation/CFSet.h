#pragma once

// Unordered collections of distinct values (compared with CFEqual/CFHash
// under the standard callbacks, by identity under null callbacks).

#include "platform/corefoundation/CFBase.h"

typedef const struct __CFSet *CFSetRef;
typedef struct __CFSet *CFMutableSetRef;

typedef const void *(*CFSetRetainCallBack)(CFAllocatorRef allocator, const void *value);
typedef void (*CFSetReleaseCallBack)(CFAllocatorRef allocator, const void *value);
typedef CFStringRef (*CFSetCopyDescriptionCallBack)(const void *value);
typedef Boolean (*CFSetEqualCallBack)(const void *value1, const void *value2);
typedef CFHashCode (*CFSetHashCallBack)(const void *value);

struct CFSetCallBacks {
    CFIndex version;
    CFSetRetainCallBack retain;
    CFSetReleaseCallBack release;
    CFSetCopyDescriptionCallBack copyDescription;
    CFSetEqualCallBack equal;
    CFSetHashCallBack hash;
};

extern const CFSetCallBacks kCFTypeSetCallBacks;

typedef void (*CFSetApplierFunction)(const void *value, void *context);

CFTypeID CFSetGetTypeID();
CFSetRef CFSetCreate(CFAllocatorRef alloc, const void **values, CFIndex numValues, const CFSetCallBacks *callBacks);
CFSetRef CFSetCreateCopy(CFAllocatorRef alloc, CFSetRef set);
CFMutableSetRef CFSetCreateMutable(CFAllocatorRef alloc, CFIndex capacity, const CFSetCallBacks *callBacks);
CFMutableSetRef CFSetCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFSetRef set);

CFIndex CFSetGetCount(CFSetRef set);
Boolean CFSetContainsValue(CFSetRef set, const void *value);
// The stored value equal to candidate, or null.
const void *CFSetGetValue(CFSetRef set, const void *candidate);
void CFSetGetValues(CFSetRef set, const void **values);
void CFSetApplyFunction(CFSetRef set, CFSetApplierFunction applier, void *context);

void CFSetAddValue(CFMutableSetRef set, const void *value);
void CFSetRemoveValue(CFMutableSetRef set, const void *value);
void CFSetRemoveAllValues(CFMutableSetRef set);
