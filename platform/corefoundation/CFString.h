#pragma once

// Immutable and mutable Unicode strings. Lengths and ranges count UTF-16
// code units. Creators ("Create", "Copy") return one reference for the
// caller; "Get" functions return values owned by their argument.

#include "platform/corefoundation/CFBase.h"

#include <cstdarg>

enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,        // read and written as Latin-1
    kCFStringEncodingWindowsLatin1 = 0x0500,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingNextStepLatin = 0x0B01,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUnicode = 0x0100,     // UTF-16 in host order
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingNonLossyASCII = 0x0BFF,
    kCFStringEncodingUTF16 = 0x0100,
    kCFStringEncodingUTF16BE = 0x10000100,
    kCFStringEncodingUTF16LE = 0x14000100,
    kCFStringEncodingUTF32 = 0x0c000100,
    kCFStringEncodingUTF32BE = 0x18000100,
    kCFStringEncodingUTF32LE = 0x1c000100,
    kCFStringEncodingInvalidId = 0xffffffffU,
};

typedef CFOptionFlags CFStringCompareFlags;
enum : CFStringCompareFlags {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareLocalized = 32,
    kCFCompareNumerically = 64,
    kCFCompareDiacriticInsensitive = 128,
    kCFCompareWidthInsensitive = 256,
    kCFCompareForcedOrdering = 512,
};

CFTypeID CFStringGetTypeID();

CFStringRef CFStringMakeConstantString(const char *cStr);
// Null for bytes that are not valid in the encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char *cStr, CFStringEncoding encoding);
// isExternalRepresentation: the bytes may start with a byte-order mark,
// which is honoured and removed.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const uint8_t *bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar *chars, CFIndex numChars);
// The characters are copied; a deallocator other than kCFAllocatorNull
// frees them with free() right away.
CFStringRef CFStringCreateWithCharactersNoCopy(CFAllocatorRef alloc, const UniChar *chars, CFIndex numChars,
                                               CFAllocatorRef contentsDeallocator);
CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef alloc, const char *cStr, CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator);
// printf formats plus "%@" for any value's description. formatOptions is
// ignored.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFTypeRef formatOptions, CFStringRef format, ...);
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFTypeRef formatOptions, CFStringRef format,
                                                 va_list arguments);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef str);
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range);
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef str);

void CFStringAppend(CFMutableStringRef str, CFStringRef appended);
void CFStringAppendCString(CFMutableStringRef str, const char *cStr, CFStringEncoding encoding);
void CFStringAppendCharacters(CFMutableStringRef str, const UniChar *chars, CFIndex numChars);
void CFStringAppendFormat(CFMutableStringRef str, CFTypeRef formatOptions, CFStringRef format, ...);
void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr);
void CFStringDelete(CFMutableStringRef str, CFRange range);
void CFStringReplace(CFMutableStringRef str, CFRange range, CFStringRef replacement);
void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement);
// Returns the number of replacements.
CFIndex CFStringFindAndReplace(CFMutableStringRef str, CFStringRef stringToFind, CFStringRef replacementString,
                               CFRange rangeToSearch, CFStringCompareFlags compareOptions);
void CFStringTrimWhitespace(CFMutableStringRef str);
void CFStringLowercase(CFMutableStringRef str, CFTypeRef locale);
void CFStringUppercase(CFMutableStringRef str, CFTypeRef locale);

CFIndex CFStringGetLength(CFStringRef str);
UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx);
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar *buffer);
// Writes a NUL-terminated string; false when the buffer is too small or a
// character cannot be encoded.
Boolean CFStringGetCString(CFStringRef str, char *buffer, CFIndex bufferSize, CFStringEncoding encoding);
// An inner pointer when one is at hand (strings made by CFSTR and
// unchangeable strings in UTF-8 or ASCII); null otherwise. Callers must be
// ready for null and then use CFStringGetCString.
const char *CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding);
const UniChar *CFStringGetCharactersPtr(CFStringRef str);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Converts the range; returns the number of characters converted and the
// byte count in usedBufLen. lossByte 0 stops at the first unencodable
// character, otherwise it is written in its place.
CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, uint8_t lossByte,
                         Boolean isExternalRepresentation, uint8_t *buffer, CFIndex maxBufLen, CFIndex *usedBufLen);
CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef str, CFStringEncoding encoding,
                                               uint8_t lossByte);
CFStringEncoding CFStringGetSystemEncoding();
CFStringEncoding CFStringGetFastestEncoding(CFStringRef str);

CFComparisonResult CFStringCompare(CFStringRef str1, CFStringRef str2, CFStringCompareFlags options);
CFComparisonResult CFStringCompareWithOptions(CFStringRef str1, CFStringRef str2, CFRange rangeToCompare,
                                              CFStringCompareFlags options);
Boolean CFStringHasPrefix(CFStringRef str, CFStringRef prefix);
Boolean CFStringHasSuffix(CFStringRef str, CFStringRef suffix);
// {kCFNotFound, 0} when absent. Honours kCFCompareCaseInsensitive,
// kCFCompareBackwards and kCFCompareAnchored.
CFRange CFStringFind(CFStringRef str, CFStringRef stringToFind, CFStringCompareFlags compareOptions);
Boolean CFStringFindWithOptions(CFStringRef str, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange *result);
// Every part between separators, empty parts kept.
CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef str, CFStringRef separator);
CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef alloc, CFArrayRef strings, CFStringRef separator);

// The leading integer after optional white space and sign; 0 when there is
// none. Values beyond the int range are clamped.
int CFStringGetIntValue(CFStringRef str);
// The leading decimal number; 0 when there is none.
double CFStringGetDoubleValue(CFStringRef str);
