#pragma once

// Byte buffers. Mutable data grows as needed; new bytes are zero.

#include "platform/corefoundation/CFBase.h"

CFTypeID CFDataGetTypeID();

CFDataRef CFDataCreate(CFAllocatorRef alloc, const uint8_t *bytes, CFIndex length);
// The bytes are copied; a deallocator other than kCFAllocatorNull frees them
// with free() right away.
CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef alloc, const uint8_t *bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator);
CFDataRef CFDataCreateCopy(CFAllocatorRef alloc, CFDataRef data);
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef alloc, CFIndex capacity);
CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFDataRef data);

CFIndex CFDataGetLength(CFDataRef data);
// Never null for a valid object, even when empty.
const uint8_t *CFDataGetBytePtr(CFDataRef data);
uint8_t *CFDataGetMutableBytePtr(CFMutableDataRef data);
void CFDataGetBytes(CFDataRef data, CFRange range, uint8_t *buffer);

void CFDataSetLength(CFMutableDataRef data, CFIndex length);
void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extraLength);
void CFDataAppendBytes(CFMutableDataRef data, const uint8_t *bytes, CFIndex length);
void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const uint8_t *newBytes, CFIndex newLength);
void CFDataDeleteBytes(CFMutableDataRef data, CFRange range);
