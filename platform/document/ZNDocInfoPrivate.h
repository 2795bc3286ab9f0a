#pragma once

// Reading and writing the host bridge's information dictionaries
// (ZNDocInfoKeys.h), shared by the channel and document sources.

#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNChannel.h"

#include <cstdint>

// Typed reads from a dictionary that may come from another process. Every
// read checks the value's type and range; the first failure sticks (ok()
// turns false and later reads give their fallback), so a caller reads all
// it needs and checks once.
class ZNInfoReader
{
public:
    explicit ZNInfoReader(CFTypeRef dict);

    bool ok() const { return mOk; }
    void fail() { mOk = false; }

    // An integer in min..max. Absent: the fallback, or a failure when
    // required.
    int64_t integer(CFStringRef key, int64_t min, int64_t max, bool required, int64_t fallback = 0);
    bool boolean(CFStringRef key, bool fallback = false);
    // Any finite number in min..max.
    double number(CFStringRef key, double min, double max, double fallback);
    // Null when absent (or after a failure).
    CFStringRef string(CFStringRef key);
    CFDataRef data(CFStringRef key);
    // An array of at most maxCount values.
    CFArrayRef array(CFStringRef key, int64_t maxCount, bool required);
    CFDictionaryRef dictionary(CFStringRef key, bool required);
    // A rectangle: sides 0..kZNDocInfoMaxSide, origin within
    // +-kZNDocInfoMaxOrigin.
    ZNRect rect(CFStringRef key, bool required);

private:
    const void *value(CFStringRef key, CFTypeID type, bool required);

    CFDictionaryRef mDict = nullptr;
    bool mOk = true;
};

// 0 for a dictionary of this version of the key set; 1025 for one without
// a version or of another; 1003 for something that is not a dictionary or
// whose version is not an integer.
int ZNInfoCheckVersion(CFTypeRef info);

// Writing.
CFMutableDictionaryRef ZNInfoCreateDictionary();
void ZNInfoSetInt(CFMutableDictionaryRef dict, CFStringRef key, int64_t value);
void ZNInfoSetBool(CFMutableDictionaryRef dict, CFStringRef key, bool value);
void ZNInfoSetNumber(CFMutableDictionaryRef dict, CFStringRef key, double value);
void ZNInfoSetRect(CFMutableDictionaryRef dict, CFStringRef key, const ZNRect &rect);
// Null values are left out.
void ZNInfoSetValue(CFMutableDictionaryRef dict, CFStringRef key, CFTypeRef value);

// A channel's dictionary without the version (inside a document's), and a
// channel read from one. 0, or 1003 for a malformed dictionary.
CFMutableDictionaryRef ZNChannelCreateInfoInternal(ZNChannelRef channel);
int ZNChannelCreateWithInfoInternal(CFTypeRef info, ZNChannelRef *outChannel);
