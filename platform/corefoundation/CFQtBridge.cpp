#include "platform/corefoundation/CFQtBridge.h"

#include "platform/corefoundation/CFPropertyList.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDate.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFRuntime.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cmath>

QString ZNCFStringToQString(CFStringRef str)
{
    const __CFString *s = ZNCFCast<__CFString>(str, kZNCFTypeIDString);
    return s ? s->str : QString();
}

CFStringRef ZNCFStringCreateFromQString(const QString &str)
{
    return ZNCFStringCreate(str);
}

QByteArray ZNCFDataToByteArray(CFDataRef data)
{
    const __CFData *d = ZNCFCast<__CFData>(data, kZNCFTypeIDData);
    return d ? d->bytes : QByteArray();
}

CFDataRef ZNCFDataCreateFromByteArray(const QByteArray &bytes)
{
    return ZNCFDataCreate(bytes);
}

QString ZNCFDescription(CFTypeRef value)
{
    return ZNCFDescribe(value);
}

QVariant ZNCFToVariant(CFTypeRef value)
{
    if (!value)
        return QVariant();
    switch (CFGetTypeID(value)) {
    case kZNCFTypeIDString:
        return ZNCFStringToQString(static_cast<CFStringRef>(value));
    case kZNCFTypeIDData:
        return ZNCFDataToByteArray(static_cast<CFDataRef>(value));
    case kZNCFTypeIDBoolean:
        return bool(CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
    case kZNCFTypeIDNumber: {
        const auto *n = static_cast<const __CFNumber *>(ZNCFObject(value));
        if (n->isFloat)
            return n->d;
        return qlonglong(n->i);
    }
    case kZNCFTypeIDDate: {
        const double secs = CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)) + kCFAbsoluteTimeIntervalSince1970;
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(secs * 1000.0)), Qt::UTC);
    }
    case kZNCFTypeIDArray: {
        QVariantList list;
        const CFArrayRef a = static_cast<CFArrayRef>(value);
        const CFIndex n = CFArrayGetCount(a);
        for (CFIndex i = 0; i < n; ++i)
            list.append(ZNCFToVariant(CFArrayGetValueAtIndex(a, i)));
        return list;
    }
    case kZNCFTypeIDDictionary: {
        QVariantMap map;
        const auto *d = static_cast<const __CFDictionary *>(ZNCFObject(value));
        for (const auto &kv : d->map) {
            const QString key = CFGetTypeID(kv.first) == kZNCFTypeIDString
                                    ? ZNCFStringToQString(static_cast<CFStringRef>(kv.first))
                                    : ZNCFDescribe(kv.first);
            map.insert(key, ZNCFToVariant(kv.second));
        }
        return map;
    }
    default:
        return QVariant();
    }
}

CFTypeRef ZNCFCreateFromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return ZNCFStringCreate(value.toString());
    case QMetaType::QByteArray:
        return ZNCFDataCreate(value.toByteArray());
    case QMetaType::Bool:
        return CFRetain(value.toBool() ? kCFBooleanTrue : kCFBooleanFalse);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        const int32_t v = int32_t(value.toInt());
        return CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
    }
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const int64_t v = int64_t(value.toLongLong());
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &v);
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double v = value.toDouble();
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &v);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return nullptr;
        return CFDateCreate(nullptr, double(dt.toMSecsSinceEpoch()) / 1000.0 - kCFAbsoluteTimeIntervalSince1970);
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        for (const QVariant &v : value.toList()) {
            if (CFTypeRef cf = ZNCFCreateFromVariant(v)) {
                CFArrayAppendValue(a, cf);
                CFRelease(cf);
            }
        }
        return a;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        CFMutableDictionaryRef d =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            CFTypeRef cf = ZNCFCreateFromVariant(it.value());
            if (!cf)
                continue;
            CFStringRef key = ZNCFStringCreate(it.key());
            CFDictionarySetValue(d, key, cf);
            CFRelease(key);
            CFRelease(cf);
        }
        return d;
    }
    default:
        return nullptr;
    }
}

QVariant ZNCFVariantFromPropertyListBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QVariant();
    CFDataRef data = ZNCFDataCreateFromByteArray(bytes);
    CFPropertyListRef plist = data ? CFPropertyListCreateWithData(kCFAllocatorDefault, data, 0, nullptr, nullptr)
                                   : nullptr;
    const QVariant value = ZNCFToVariant(plist);
    if (plist)
        CFRelease(plist);
    if (data)
        CFRelease(data);
    return value;
}

QByteArray ZNCFPropertyListBytesFromVariant(const QVariant &value)
{
    CFTypeRef plist = ZNCFCreateFromVariant(value);
    if (!plist)
        return QByteArray();
    CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, plist, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFRelease(plist);
    const QByteArray bytes = ZNCFDataToByteArray(data);
    if (data)
        CFRelease(data);
    return bytes;
}
