#include "platform/qtcore/services/stack/ZNCoreFilterMgr.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

#include <algorithm>
#include <cmath>

namespace {

CFNumberRef makeDouble(double value)
{
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value);
}

CFNumberRef makeInt(int value)
{
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &value);
}

const char *typeName(ZNCoreFilterParam::Type type)
{
    switch (type) {
    case ZNCoreFilterParam::kFloat: return "float";
    case ZNCoreFilterParam::kInt: return "int";
    case ZNCoreFilterParam::kBool: return "bool";
    case ZNCoreFilterParam::kString: return "string";
    case ZNCoreFilterParam::kVector: return "vector";
    }
    return "float";
}

QMutex gMutex;
QHash<QString, std::shared_ptr<const ZNCoreFilterInfo>> &registry()
{
    static QHash<QString, std::shared_ptr<const ZNCoreFilterInfo>> map;
    return map;
}

} // namespace

ZNCoreFilterInfo::ZNCoreFilterInfo(const QString &classID, const QString &name)
    : mClassID(classID), mName(name.isEmpty() ? classID : name)
{
}

ZNCoreFilterInfo &ZNCoreFilterInfo::add(ZNCoreFilterParam param)
{
    param.key = ZNCFRef<CFStringRef>(ZNCFStringCreateFromQString(param.name));
    mParams.push_back(std::move(param));
    return *this;
}

// The key is filled in by add().
ZNCoreFilterInfo &ZNCoreFilterInfo::addFloat(const QString &name, double minimum, double maximum, double defaultValue)
{
    return add({name, {}, ZNCoreFilterParam::kFloat, minimum, maximum, ZNCFRef<CFTypeRef>(makeDouble(defaultValue))});
}

ZNCoreFilterInfo &ZNCoreFilterInfo::addInt(const QString &name, int minimum, int maximum, int defaultValue)
{
    return add({name, {}, ZNCoreFilterParam::kInt, double(minimum), double(maximum),
                ZNCFRef<CFTypeRef>(makeInt(defaultValue))});
}

ZNCoreFilterInfo &ZNCoreFilterInfo::addBool(const QString &name, bool defaultValue)
{
    return add({name, {}, ZNCoreFilterParam::kBool, 0, 1,
                ZNCFRef<CFTypeRef>::retain(defaultValue ? kCFBooleanTrue : kCFBooleanFalse)});
}

ZNCoreFilterInfo &ZNCoreFilterInfo::addString(const QString &name, const QString &defaultValue)
{
    return add({name, {}, ZNCoreFilterParam::kString, 0, 0,
                ZNCFRef<CFTypeRef>(ZNCFStringCreateFromQString(defaultValue))});
}

ZNCoreFilterInfo &ZNCoreFilterInfo::addVector(const QString &name, double minimum, double maximum,
                                              const std::vector<double> &defaultValue)
{
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (double v : defaultValue) {
        ZNCFRef<CFNumberRef> n(makeDouble(v));
        CFArrayAppendValue(array, n.get());
    }
    return add({name, {}, ZNCoreFilterParam::kVector, minimum, maximum, ZNCFRef<CFTypeRef>(array)});
}

int ZNCoreFilterInfo::indexOf(CFStringRef key) const
{
    if (!key)
        return -1;
    for (size_t i = 0; i < mParams.size(); ++i) {
        if (CFEqual(mParams[i].key.get(), key))
            return int(i);
    }
    return -1;
}

CFDictionaryRef ZNCoreFilterInfo::createDescription() const
{
    using namespace ZNCoreStack;
    CFMutableArrayRef params = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const ZNCoreFilterParam &p : mParams) {
        CFMutableDictionaryRef entry = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(entry, key(kFilterParameterName), p.key.get());
        ZNCFRef<CFStringRef> type(CFStringCreateWithCString(kCFAllocatorDefault, typeName(p.type), kCFStringEncodingUTF8));
        CFDictionarySetValue(entry, key(kFilterParameterType), type.get());
        if (p.type != ZNCoreFilterParam::kString) {
            ZNCFRef<CFNumberRef> lo(makeDouble(p.minimum));
            ZNCFRef<CFNumberRef> hi(makeDouble(p.maximum));
            CFDictionarySetValue(entry, key(kFilterParameterMinimum), lo.get());
            CFDictionarySetValue(entry, key(kFilterParameterMaximum), hi.get());
        }
        CFDictionarySetValue(entry, key(kFilterParameterDefault), p.defaultValue.get());
        CFArrayAppendValue(params, entry);
        CFRelease(entry);
    }
    CFMutableDictionaryRef description = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    ZNCFRef<CFStringRef> name(ZNCFStringCreateFromQString(mName));
    CFDictionarySetValue(description, key(kFilterName), name.get());
    CFDictionarySetValue(description, key(kFilterParams), params);
    CFRelease(params);
    return description;
}

CFTypeRef ZNCoreFilterInfo::createConformingValue(const ZNCoreFilterParam &param, CFTypeRef value)
{
    if (!value)
        return nullptr;
    const CFTypeID type = CFGetTypeID(value);
    switch (param.type) {
    case ZNCoreFilterParam::kFloat: {
        if (type != CFNumberGetTypeID())
            return nullptr;
        double d = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &d);
        if (!std::isfinite(d))
            return nullptr;
        return makeDouble(std::clamp(d, param.minimum, param.maximum));
    }
    case ZNCoreFilterParam::kInt: {
        if (type != CFNumberGetTypeID())
            return nullptr;
        double d = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &d);
        if (!std::isfinite(d) || d != std::floor(d))
            return nullptr;
        return makeInt(int(std::clamp(d, param.minimum, param.maximum)));
    }
    case ZNCoreFilterParam::kBool:
        if (type != CFBooleanGetTypeID())
            return nullptr;
        return CFRetain(value);
    case ZNCoreFilterParam::kString:
        if (type != CFStringGetTypeID() || CFStringGetLength(static_cast<CFStringRef>(value)) > ZNCoreStack::kMaxStringLength)
            return nullptr;
        return CFRetain(value);
    case ZNCoreFilterParam::kVector: {
        if (type != CFArrayGetTypeID())
            return nullptr;
        const auto array = static_cast<CFArrayRef>(value);
        const CFIndex count = CFArrayGetCount(array);
        if (count > ZNCoreStack::kMaxVectorLength)
            return nullptr;
        CFMutableArrayRef out = CFArrayCreateMutable(kCFAllocatorDefault, count, &kCFTypeArrayCallBacks);
        for (CFIndex i = 0; i < count; ++i) {
            CFTypeRef element = CFArrayGetValueAtIndex(array, i);
            double d = 0;
            if (CFGetTypeID(element) != CFNumberGetTypeID()
                || !CFNumberGetValue(static_cast<CFNumberRef>(element), kCFNumberDoubleType, &d) || !std::isfinite(d)) {
                CFRelease(out);
                return nullptr;
            }
            ZNCFRef<CFNumberRef> n(makeDouble(std::clamp(d, param.minimum, param.maximum)));
            CFArrayAppendValue(out, n.get());
        }
        return out;
    }
    }
    return nullptr;
}

int ZNCoreFilterMgr::addInfo(const ZNCoreFilterInfo &info)
{
    if (info.classID().isEmpty())
        return ZNCoreStack::kErrMalformed;
    for (size_t i = 0; i < info.params().size(); ++i) {
        if (info.indexOf(info.params()[i].key.get()) != int(i) || info.params()[i].name.isEmpty())
            return ZNCoreStack::kErrMalformed;
    }
    QMutexLocker lock(&gMutex);
    registry().insert(info.classID(), std::make_shared<const ZNCoreFilterInfo>(info));
    return 0;
}

std::shared_ptr<const ZNCoreFilterInfo> ZNCoreFilterMgr::infoWithClassID(const QString &classID)
{
    QMutexLocker lock(&gMutex);
    return registry().value(classID);
}
