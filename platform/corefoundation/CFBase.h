#pragma once

// Reference-counted value types in the Core Foundation model: every object is
// created with one reference, CFRetain adds one, CFRelease drops one and frees
// the object at zero. Objects are immutable unless made by a "Mutable"
// creator. All functions are thread-safe for distinct objects; reference
// counting is atomic.

#include <cstdint>

typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFHashCode;
typedef unsigned long CFOptionFlags;
typedef unsigned char Boolean;
typedef double CFAbsoluteTime;     // seconds since 2001-01-01 00:00:00 UTC
typedef double CFTimeInterval;
typedef uint32_t CFStringEncoding;
typedef uint16_t UniChar;

typedef const void *CFTypeRef;
typedef const struct __CFAllocator *CFAllocatorRef;
typedef const struct __CFString *CFStringRef;
typedef struct __CFString *CFMutableStringRef;
typedef const struct __CFArray *CFArrayRef;
typedef struct __CFArray *CFMutableArrayRef;
typedef const struct __CFDictionary *CFDictionaryRef;
typedef struct __CFDictionary *CFMutableDictionaryRef;
typedef const struct __CFData *CFDataRef;
typedef struct __CFData *CFMutableDataRef;
typedef const struct __CFURL *CFURLRef;
typedef const struct __CFNumber *CFNumberRef;
typedef const struct __CFBoolean *CFBooleanRef;
typedef const struct __CFDate *CFDateRef;
typedef CFTypeRef CFPropertyListRef;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

enum CFComparisonResult : CFIndex {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1
};

enum : CFIndex { kCFNotFound = -1 };

// The allocator argument exists for the calling convention only: every
// object comes from the one process heap.
extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFAllocatorRef kCFAllocatorNull;
extern const CFAllocatorRef kCFAllocatorSystemDefault;
extern const CFAllocatorRef kCFAllocatorMalloc;

CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);

// Makes slot hold value: takes a reference to the new value before giving
// up the old one, so assigning what the slot holds is safe; null clears it.
template <typename T>
void ZNCFAssignRetained(T &slot, T value)
{
    if (value)
        CFRetain(value);
    if (slot)
        CFRelease(slot);
    slot = value;
}
CFIndex CFGetRetainCount(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
CFHashCode CFHash(CFTypeRef cf);
CFStringRef CFCopyDescription(CFTypeRef cf);
// Prints the description (a string prints as itself) and a newline to
// standard error.
void CFShow(CFTypeRef obj);
CFAllocatorRef CFGetAllocator(CFTypeRef cf);

// A string constant that lives for the whole process; equal literals give the
// same object. Retain and release on it do nothing.
CFStringRef __CFStringMakeConstantString(const char *cStr);
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")
