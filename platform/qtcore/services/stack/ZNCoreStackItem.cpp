#include "platform/qtcore/services/stack/ZNCoreStackItem.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <cmath>

using namespace ZNCoreStack;

ZNCoreStackItem::ZNCoreStackItem(std::shared_ptr<const ZNCoreFilterInfo> info)
    : ZNCoreStackNode(kKindItem, info->classID()), mInfo(std::move(info)),
      mDescription(mInfo->createDescription())
{
    for (const ZNCoreFilterParam &param : mInfo->params())
        mValues.push_back(param.defaultValue);
}

int ZNCoreStackItem::create(const QString &classID, ZNCoreStackItem **outItem)
{
    if (!outItem)
        return kErrNoObject;
    *outItem = nullptr;
    auto info = ZNCoreFilterMgr::infoWithClassID(classID);
    if (!info)
        return kErrNotFound;
    *outItem = new ZNCoreStackItem(std::move(info));
    return 0;
}

int ZNCoreStackItem::createCopy(ZNCoreStackItem **outItem) const
{
    if (!outItem)
        return kErrNoObject;
    auto *copy = new ZNCoreStackItem(mInfo);
    copy->mValues = mValues;   // values are immutable, sharing them is a deep copy
    copy->mRandomKeys = mRandomKeys;
    copy->setEnabled(enabled());
    copy->setVisible(visible());
    copy->setPermanent(permanent());
    copy->setTemporary(temporary());
    *outItem = copy;
    return 0;
}

int ZNCoreStackItem::indexOrLog(CFStringRef key) const
{
    const int index = mInfo->indexOf(key);
    if (index < 0)
        ZNLogWithParams(1, "ZNCoreStackItem", kErrNotFound, "unknown key '%@' of item '%s'", key,
                        classID().toUtf8().constData());
    return index;
}

CFTypeRef ZNCoreStackItem::parameter(CFStringRef key) const
{
    const int index = mInfo->indexOf(key);
    return index < 0 ? nullptr : mValues[size_t(index)].get();
}

bool ZNCoreStackItem::setAt(int index, CFTypeRef conformingValue)
{
    if (CFEqual(mValues[size_t(index)].get(), conformingValue))
        return false;
    mValues[size_t(index)] = ZNCFRef<CFTypeRef>::retain(conformingValue);
    noteChanged();
    return true;
}

int ZNCoreStackItem::setParamValue(CFStringRef key, CFTypeRef value, bool *changed)
{
    if (changed)
        *changed = false;
    const int index = indexOrLog(key);
    if (index < 0)
        return kErrNotFound;
    ZNCFRef<CFTypeRef> conforming(ZNCoreFilterInfo::createConformingValue(mInfo->params()[size_t(index)], value));
    if (!conforming)
        return kErrMalformed;
    const bool didChange = setAt(index, conforming.get());
    if (changed)
        *changed = didChange;
    return 0;
}

namespace {
double numberOf(CFTypeRef value)
{
    double d = 0;
    if (value && CFGetTypeID(value) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &d);
    else if (value && CFGetTypeID(value) == CFBooleanGetTypeID())
        d = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
    return d;
}
} // namespace

float ZNCoreStackItem::paramFloat(CFStringRef key) const
{
    return float(numberOf(parameter(key)));
}

bool ZNCoreStackItem::setParamFloat(CFStringRef key, float value)
{
    const double d = value;
    ZNCFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &d));
    bool changed = false;
    setParamValue(key, n.get(), &changed);
    return changed;
}

int ZNCoreStackItem::paramInt(CFStringRef key) const
{
    return int(numberOf(parameter(key)));
}

bool ZNCoreStackItem::setParamInt(CFStringRef key, int value)
{
    ZNCFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &value));
    bool changed = false;
    setParamValue(key, n.get(), &changed);
    return changed;
}

bool ZNCoreStackItem::paramBool(CFStringRef key) const
{
    return numberOf(parameter(key)) != 0;
}

bool ZNCoreStackItem::setParamBool(CFStringRef key, bool value)
{
    // paramBool reads any number as a flag, so a switch may drive an
    // integer parameter too: it writes 1 or 0 there.
    const int index = mInfo->indexOf(key);
    if (index >= 0 && mInfo->params()[size_t(index)].type == ZNCoreFilterParam::kInt)
        return setParamInt(key, value ? 1 : 0);
    bool changed = false;
    setParamValue(key, value ? kCFBooleanTrue : kCFBooleanFalse, &changed);
    return changed;
}

CFStringRef ZNCoreStackItem::paramCFString(CFStringRef key) const
{
    CFTypeRef value = parameter(key);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

bool ZNCoreStackItem::setParamCFString(CFStringRef key, CFStringRef value)
{
    bool changed = false;
    setParamValue(key, value, &changed);
    return changed;
}

bool ZNCoreStackItem::setParamCFString(CFStringRef key, const QString &value)
{
    ZNCFRef<CFStringRef> text(ZNCFStringCreateFromQString(value));
    return setParamCFString(key, text.get());
}

std::vector<double> ZNCoreStackItem::paramVector(CFStringRef key) const
{
    std::vector<double> out;
    CFTypeRef value = parameter(key);
    if (!value || CFGetTypeID(value) != CFArrayGetTypeID())
        return out;
    const auto array = static_cast<CFArrayRef>(value);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        out.push_back(numberOf(CFArrayGetValueAtIndex(array, i)));
    return out;
}

bool ZNCoreStackItem::setParamVector(CFStringRef key, const std::vector<double> &value)
{
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (double d : value) {
        ZNCFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &d));
        CFArrayAppendValue(array, n.get());
    }
    bool changed = false;
    setParamValue(key, array, &changed);
    CFRelease(array);
    return changed;
}

bool ZNCoreStackItem::paramMinMaxFloat(CFStringRef key, float *minimum, float *maximum) const
{
    const int index = mInfo->indexOf(key);
    if (index < 0)
        return false;
    const ZNCoreFilterParam &p = mInfo->params()[size_t(index)];
    if (p.type == ZNCoreFilterParam::kString)
        return false;
    if (minimum)
        *minimum = float(p.minimum);
    if (maximum)
        *maximum = float(p.maximum);
    return true;
}

bool ZNCoreStackItem::paramMinMaxInt(CFStringRef key, int *minimum, int *maximum) const
{
    float lo = 0, hi = 0;
    if (!paramMinMaxFloat(key, &lo, &hi))
        return false;
    if (minimum)
        *minimum = int(std::ceil(lo));
    if (maximum)
        *maximum = int(std::floor(hi));
    return true;
}

bool ZNCoreStackItem::resetKey(CFStringRef key)
{
    const int index = indexOrLog(key);
    if (index < 0)
        return false;
    return setAt(index, mInfo->params()[size_t(index)].defaultValue.get());
}

bool ZNCoreStackItem::resetAll()
{
    bool changed = false;
    for (size_t i = 0; i < mValues.size(); ++i)
        changed |= setAt(int(i), mInfo->params()[i].defaultValue.get());
    return changed;
}

bool ZNCoreStackItem::isDefault() const
{
    for (size_t i = 0; i < mValues.size(); ++i) {
        if (!CFEqual(mValues[i].get(), mInfo->params()[i].defaultValue.get()))
            return false;
    }
    return true;
}

void ZNCoreStackItem::addRandomKey(CFStringRef key)
{
    if (key)
        mRandomKeys.insert(ZNCFStringToQString(key));
}

bool ZNCoreStackItem::hasRandomKey(CFStringRef key) const
{
    return key && mRandomKeys.contains(ZNCFStringToQString(key));
}

CFDictionaryRef ZNCoreStackItem::createValues() const
{
    CFMutableDictionaryRef values = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                              &kCFTypeDictionaryValueCallBacks);
    for (size_t i = 0; i < mValues.size(); ++i)
        CFDictionarySetValue(values, mInfo->params()[i].key.get(), mValues[i].get());
    return values;
}

int ZNCoreStackItem::validateValues(CFDictionaryRef values) const
{
    if (!values || CFGetTypeID(values) != CFDictionaryGetTypeID())
        return kErrMalformed;
    const CFIndex count = CFDictionaryGetCount(values);
    if (count > kMaxContainerCount)
        return kErrMalformed;
    std::vector<const void *> keys(static_cast<size_t>(count)), vals(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(values, keys.data(), vals.data());
    for (CFIndex i = 0; i < count; ++i) {
        if (CFGetTypeID(keys[size_t(i)]) != CFStringGetTypeID())
            return kErrMalformed;
        const int index = mInfo->indexOf(static_cast<CFStringRef>(keys[size_t(i)]));
        if (index < 0)
            return kErrNotFound;
        ZNCFRef<CFTypeRef> conforming(
            ZNCoreFilterInfo::createConformingValue(mInfo->params()[size_t(index)], vals[size_t(i)]));
        if (!conforming)
            return kErrMalformed;
    }
    return 0;
}

int ZNCoreStackItem::applyValues(CFDictionaryRef values, bool *changed)
{
    if (changed)
        *changed = false;
    if (const int result = validateValues(values))
        return result;
    bool any = false;
    for (size_t i = 0; i < mValues.size(); ++i) {
        CFTypeRef value = CFDictionaryGetValue(values, mInfo->params()[i].key.get());
        if (!value)
            continue;
        ZNCFRef<CFTypeRef> conforming(ZNCoreFilterInfo::createConformingValue(mInfo->params()[i], value));
        any |= setAt(int(i), conforming.get());
    }
    if (changed)
        *changed = any;
    return 0;
}
