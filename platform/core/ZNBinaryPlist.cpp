#include "platform/core/ZNBinaryPlist.h"

#include "platform/core/ZNSharedBytes.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDate.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QByteArray>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr char kMagic[4] = {'Z', 'N', 'B', '1'};

template <typename T>
void put(QByteArray *out, T value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(bytes, bytes + sizeof(T));
    out->append(reinterpret_cast<const char *>(bytes), sizeof(T));
}

bool appendValue(CFTypeRef value, QByteArray *out, int depth, std::vector<ZNBinaryPlistSpan> *spans)
{
    if (!value)
        return false;
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        const QByteArray utf8 = ZNCFStringToQString(static_cast<CFStringRef>(value)).toUtf8();
        out->append('s');
        put<uint32_t>(out, uint32_t(utf8.size()));
        out->append(utf8);
        return true;
    }
    if (type == CFDataGetTypeID()) {
        CFDataRef data = static_cast<CFDataRef>(value);
        out->append('b');
        put<uint64_t>(out, uint64_t(CFDataGetLength(data)));
        if (spans && CFDataGetLength(data) >= kZNBinaryPlistSpanBytes) {
            spans->push_back(ZNBinaryPlistSpan{out->size(), static_cast<CFDataRef>(CFRetain(data))});
            return true;
        }
        out->append(reinterpret_cast<const char *>(CFDataGetBytePtr(data)), qsizetype(CFDataGetLength(data)));
        return true;
    }
    if (type == CFBooleanGetTypeID()) {
        out->append(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 'T' : 'F');
        return true;
    }
    if (type == CFNumberGetTypeID()) {
        CFNumberRef number = static_cast<CFNumberRef>(value);
        if (CFNumberIsFloatType(number)) {
            double d = 0;
            CFNumberGetValue(number, kCFNumberDoubleType, &d);
            out->append('r');
            put<double>(out, d);
        } else {
            int64_t i = 0;
            CFNumberGetValue(number, kCFNumberSInt64Type, &i);
            out->append('i');
            put<int64_t>(out, i);
        }
        return true;
    }
    if (type == CFDateGetTypeID()) {
        out->append('D');
        put<double>(out, CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)));
        return true;
    }
    if (depth >= kZNBinaryPlistMaxDepth)
        return false;
    if (type == CFArrayGetTypeID()) {
        CFArrayRef array = static_cast<CFArrayRef>(value);
        const CFIndex count = CFArrayGetCount(array);
        out->append('a');
        put<uint32_t>(out, uint32_t(count));
        for (CFIndex i = 0; i < count; ++i)
            if (!appendValue(CFArrayGetValueAtIndex(array, i), out, depth + 1, spans))
                return false;
        return true;
    }
    if (type == CFDictionaryGetTypeID()) {
        CFDictionaryRef dict = static_cast<CFDictionaryRef>(value);
        const CFIndex count = CFDictionaryGetCount(dict);
        std::vector<const void *> keys(static_cast<size_t>(count));
        std::vector<const void *> values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        out->append('d');
        put<uint32_t>(out, uint32_t(count));
        for (CFIndex i = 0; i < count; ++i) {
            CFTypeRef key = static_cast<CFTypeRef>(keys[size_t(i)]);
            if (!key || CFGetTypeID(key) != CFStringGetTypeID())
                return false;
            if (!appendValue(key, out, depth + 1, spans) ||
                !appendValue(static_cast<CFTypeRef>(values[size_t(i)]), out, depth + 1, spans))
                return false;
        }
        return true;
    }
    return false;
}

struct Reader {
    const uint8_t *p = nullptr;
    size_t left = 0;
    // When set, the buffer p lies in: large data values share it.
    const QByteArray *whole = nullptr;

    bool take(void *to, size_t n)
    {
        if (n > left)
            return false;
        std::memcpy(to, p, n);
        p += n;
        left -= n;
        return true;
    }
    template <typename T>
    bool get(T *value)
    {
        unsigned char bytes[sizeof(T)];
        if (!take(bytes, sizeof(T)))
            return false;
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(bytes, bytes + sizeof(T));
        std::memcpy(value, bytes, sizeof(T));
        return true;
    }

    CFTypeRef value(int depth)
    {
        uint8_t tag = 0;
        return take(&tag, 1) ? valueOf(tag, depth) : nullptr;
    }

    CFTypeRef valueOf(uint8_t tag, int depth)
    {
        switch (tag) {
        case 's': {
            uint32_t n = 0;
            if (!get(&n) || n > left)
                return nullptr;
            CFStringRef s = CFStringCreateWithBytes(nullptr, p, CFIndex(n), kCFStringEncodingUTF8, false);
            p += n;
            left -= n;
            return s;
        }
        case 'b': {
            uint64_t n = 0;
            if (!get(&n) || n > left)
                return nullptr;
            CFDataRef d = nullptr;
            if (whole && n >= uint64_t(kZNBinaryPlistSpanBytes)) {
                const qsizetype offset = qsizetype(p - reinterpret_cast<const uint8_t *>(whole->constData()));
                d = ZNCFDataCreateFromByteArray(ZNSharedByteRange(*whole, offset, qsizetype(n)));
            } else {
                d = CFDataCreate(nullptr, p, CFIndex(n));
            }
            p += n;
            left -= size_t(n);
            return d;
        }
        case 'T': return CFRetain(kCFBooleanTrue);
        case 'F': return CFRetain(kCFBooleanFalse);
        case 'i': {
            int64_t i = 0;
            return get(&i) ? CFNumberCreate(nullptr, kCFNumberSInt64Type, &i) : nullptr;
        }
        case 'r': {
            double d = 0;
            return get(&d) ? CFNumberCreate(nullptr, kCFNumberDoubleType, &d) : nullptr;
        }
        case 'D': {
            double d = 0;
            return get(&d) ? CFDateCreate(nullptr, d) : nullptr;
        }
        case 'a': {
            uint32_t n = 0;
            // Every element takes at least its tag byte.
            if (depth >= kZNBinaryPlistMaxDepth || !get(&n) || n > left)
                return nullptr;
            CFMutableArrayRef array = CFArrayCreateMutable(nullptr, CFIndex(n), &kCFTypeArrayCallBacks);
            for (uint32_t i = 0; i < n; ++i) {
                CFTypeRef element = value(depth + 1);
                if (!element) {
                    CFRelease(array);
                    return nullptr;
                }
                CFArrayAppendValue(array, element);
                CFRelease(element);
            }
            return array;
        }
        case 'd': {
            uint32_t n = 0;
            // A pair takes at least two tags and a key length.
            if (depth >= kZNBinaryPlistMaxDepth || !get(&n) || n > left / 6)
                return nullptr;
            CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, CFIndex(n), &kCFTypeDictionaryKeyCallBacks,
                                                                    &kCFTypeDictionaryValueCallBacks);
            for (uint32_t i = 0; i < n; ++i) {
                uint8_t keyTag = 0;
                CFTypeRef key = take(&keyTag, 1) && keyTag == 's' ? valueOf(keyTag, depth + 1) : nullptr;
                CFTypeRef element = key ? value(depth + 1) : nullptr;
                if (!element) {
                    if (key)
                        CFRelease(key);
                    CFRelease(dict);
                    return nullptr;
                }
                CFDictionarySetValue(dict, key, element);
                CFRelease(key);
                CFRelease(element);
            }
            return dict;
        }
        default: return nullptr;
        }
    }
};

} // namespace

bool ZNBinaryPlistAppend(CFTypeRef value, QByteArray *out)
{
    if (!out)
        return false;
    const qsizetype start = out->size();
    out->append(kMagic, sizeof kMagic);
    if (appendValue(value, out, 0, nullptr))
        return true;
    out->truncate(start);
    return false;
}

bool ZNBinaryPlistAppendSpans(CFTypeRef value, QByteArray *out, std::vector<ZNBinaryPlistSpan> *spans)
{
    if (!out || !spans)
        return false;
    const qsizetype start = out->size();
    const size_t firstSpan = spans->size();
    out->append(kMagic, sizeof kMagic);
    if (appendValue(value, out, 0, spans))
        return true;
    out->truncate(start);
    ZNBinaryPlistReleaseSpans(spans, firstSpan);
    return false;
}

void ZNBinaryPlistReleaseSpans(std::vector<ZNBinaryPlistSpan> *spans, size_t from)
{
    if (!spans)
        return;
    for (size_t i = from; i < spans->size(); ++i)
        CFRelease((*spans)[i].data);
    spans->resize(std::min(from, spans->size()));
}

namespace {

CFTypeRef create(const uint8_t *bytes, size_t length, const QByteArray *whole)
{
    if (!bytes || length < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return nullptr;
    Reader reader;
    reader.p = bytes + sizeof kMagic;
    reader.left = length - sizeof kMagic;
    reader.whole = whole;
    CFTypeRef value = reader.value(0);
    if (value && reader.left != 0) {
        CFRelease(value);
        return nullptr;
    }
    return value;
}

} // namespace

CFTypeRef ZNBinaryPlistCreate(const uint8_t *bytes, size_t length)
{
    return create(bytes, length, nullptr);
}

CFTypeRef ZNBinaryPlistCreateSharing(const QByteArray &bytes)
{
    return create(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), &bytes);
}
