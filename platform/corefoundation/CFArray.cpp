#include "platform/corefoundation/CFArray.h"

#include "platform/corefoundation/CFRuntime.h"

#include <QtCore/QStringList>

#include <algorithm>

const CFArrayCallBacks kCFTypeArrayCallBacks = {
    0, ZNCFTypeRetainCallBack, ZNCFTypeReleaseCallBack, CFCopyDescription, CFEqual};

__CFArray::__CFArray(const CFArrayCallBacks *cb, bool isMutable)
    : CFObject(kZNCFTypeIDArray), hasCallBacks(cb != nullptr), isMutable(isMutable)
{
    if (cb)
        callBacks = *cb;
}

__CFArray::~__CFArray()
{
    for (const void *v : values)
        releaseValue(v);
}

const void *__CFArray::retainValue(const void *v) const
{
    return (hasCallBacks && callBacks.retain) ? callBacks.retain(nullptr, v) : v;
}

void __CFArray::releaseValue(const void *v) const
{
    if (hasCallBacks && callBacks.release)
        callBacks.release(nullptr, v);
}

bool __CFArray::valuesEqual(const void *a, const void *b) const
{
    if (a == b)
        return true;
    return hasCallBacks && callBacks.equal && callBacks.equal(a, b);
}

bool __CFArray::equals(const CFObject *other) const
{
    const auto *o = static_cast<const __CFArray *>(other);
    if (o->values.size() != values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (!valuesEqual(values[i], o->values[i]))
            return false;
    return true;
}

QString __CFArray::description() const
{
    QStringList parts;
    for (const void *v : values)
        parts << ZNCFDescribeMember(hasCallBacks ? callBacks.copyDescription : nullptr, v);
    return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

static __CFArray *toArray(CFTypeRef cf)
{
    return ZNCFCast<__CFArray>(cf, kZNCFTypeIDArray);
}

static bool rangeOK(const __CFArray *a, CFRange r)
{
    return a && r.location >= 0 && r.length >= 0 && size_t(r.location + r.length) <= a->values.size();
}

CFTypeID CFArrayGetTypeID()
{
    return kZNCFTypeIDArray;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void **values, CFIndex numValues, const CFArrayCallBacks *callBacks)
{
    auto *a = new __CFArray(callBacks, false);
    for (CFIndex i = 0; values && i < numValues; ++i)
        a->values.push_back(a->retainValue(values[i]));
    return a;
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef array)
{
    const __CFArray *src = toArray(array);
    if (!src)
        return nullptr;
    auto *a = new __CFArray(src->hasCallBacks ? &src->callBacks : nullptr, false);
    for (const void *v : src->values)
        a->values.push_back(a->retainValue(v));
    return a;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks *callBacks)
{
    return new __CFArray(callBacks, true);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef array)
{
    const __CFArray *src = toArray(array);
    auto *a = new __CFArray(src ? (src->hasCallBacks ? &src->callBacks : nullptr) : &kCFTypeArrayCallBacks, true);
    if (src)
        for (const void *v : src->values)
            a->values.push_back(a->retainValue(v));
    return a;
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
    const __CFArray *a = toArray(array);
    return a ? CFIndex(a->values.size()) : 0;
}

const void *CFArrayGetValueAtIndex(CFArrayRef array, CFIndex idx)
{
    const __CFArray *a = toArray(array);
    if (!a || idx < 0 || size_t(idx) >= a->values.size())
        return nullptr;
    return a->values[size_t(idx)];
}

void CFArrayGetValues(CFArrayRef array, CFRange range, const void **values)
{
    const __CFArray *a = toArray(array);
    if (!values || !rangeOK(a, range))
        return;
    std::copy_n(a->values.begin() + range.location, range.length, values);
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void *value)
{
    const __CFArray *a = toArray(array);
    if (!rangeOK(a, range))
        return kCFNotFound;
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        if (a->valuesEqual(a->values[size_t(i)], value))
            return i;
    return kCFNotFound;
}

CFIndex CFArrayGetLastIndexOfValue(CFArrayRef array, CFRange range, const void *value)
{
    const __CFArray *a = toArray(array);
    if (!rangeOK(a, range))
        return kCFNotFound;
    for (CFIndex i = range.location + range.length - 1; i >= range.location; --i)
        if (a->valuesEqual(a->values[size_t(i)], value))
            return i;
    return kCFNotFound;
}

Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void *value)
{
    return CFArrayGetFirstIndexOfValue(array, range, value) != kCFNotFound;
}

CFIndex CFArrayGetCountOfValue(CFArrayRef array, CFRange range, const void *value)
{
    const __CFArray *a = toArray(array);
    if (!rangeOK(a, range))
        return 0;
    CFIndex n = 0;
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        if (a->valuesEqual(a->values[size_t(i)], value))
            ++n;
    return n;
}

void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier, void *context)
{
    const __CFArray *a = toArray(array);
    if (!applier || !rangeOK(a, range))
        return;
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        applier(a->values[size_t(i)], context);
}

void CFArrayAppendValue(CFMutableArrayRef array, const void *value)
{
    if (__CFArray *a = toArray(array))
        a->values.push_back(a->retainValue(value));
}

void CFArrayAppendArray(CFMutableArrayRef array, CFArrayRef otherArray, CFRange otherRange)
{
    __CFArray *a = toArray(array);
    const __CFArray *o = toArray(otherArray);
    if (!a || !rangeOK(o, otherRange))
        return;
    // Copy first: the other array may be this one.
    const std::vector<const void *> add(o->values.begin() + otherRange.location,
                                        o->values.begin() + otherRange.location + otherRange.length);
    for (const void *v : add)
        a->values.push_back(a->retainValue(v));
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex idx, const void *value)
{
    __CFArray *a = toArray(array);
    if (!a || idx < 0 || size_t(idx) > a->values.size())
        return;
    a->values.insert(a->values.begin() + idx, a->retainValue(value));
}

void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex idx, const void *value)
{
    __CFArray *a = toArray(array);
    if (!a || idx < 0 || size_t(idx) > a->values.size())
        return;
    if (size_t(idx) == a->values.size()) {
        a->values.push_back(a->retainValue(value));
        return;
    }
    const void *old = a->values[size_t(idx)];
    a->values[size_t(idx)] = a->retainValue(value);
    a->releaseValue(old);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex idx)
{
    __CFArray *a = toArray(array);
    if (!a || idx < 0 || size_t(idx) >= a->values.size())
        return;
    const void *old = a->values[size_t(idx)];
    a->values.erase(a->values.begin() + idx);
    a->releaseValue(old);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array)
{
    __CFArray *a = toArray(array);
    if (!a)
        return;
    std::vector<const void *> old;
    old.swap(a->values);
    for (const void *v : old)
        a->releaseValue(v);
}

void CFArrayExchangeValuesAtIndices(CFMutableArrayRef array, CFIndex idx1, CFIndex idx2)
{
    __CFArray *a = toArray(array);
    if (!a || idx1 < 0 || idx2 < 0 || size_t(idx1) >= a->values.size() || size_t(idx2) >= a->values.size())
        return;
    std::swap(a->values[size_t(idx1)], a->values[size_t(idx2)]);
}

void CFArraySortValues(CFMutableArrayRef array, CFRange range, CFComparatorFunction comparator, void *context)
{
    __CFArray *a = toArray(array);
    if (!comparator || !rangeOK(a, range))
        return;
    std::stable_sort(a->values.begin() + range.location, a->values.begin() + range.location + range.length,
                     [&](const void *x, const void *y) { return comparator(x, y, context) == kCFCompareLessThan; });
}
