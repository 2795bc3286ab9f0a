#include "platform/corefoundation/CFSet.h"

#include "platform/corefoundation/CFRuntime.h"

#include <QtCore/QStringList>

#include <algorithm>

const CFSetCallBacks kCFTypeSetCallBacks = {
    0, ZNCFTypeRetainCallBack, ZNCFTypeReleaseCallBack, CFCopyDescription, CFEqual, CFHash};

__CFSet::__CFSet(const CFSetCallBacks *cb, bool isMutable)
    : CFObject(kZNCFTypeIDSet),
      callBacks(cb ? *cb : CFSetCallBacks{}),
      hasCallBacks(cb != nullptr),
      isMutable(isMutable),
      values(8, ZNCFSetHash{cb ? &callBacks : nullptr}, ZNCFSetEqual{cb ? &callBacks : nullptr})
{
}

__CFSet::~__CFSet()
{
    if (hasCallBacks && callBacks.release)
        for (const void *v : values)
            callBacks.release(nullptr, v);
}

bool __CFSet::equals(const CFObject *other) const
{
    const auto *o = static_cast<const __CFSet *>(other);
    if (o->values.size() != values.size())
        return false;
    for (const void *v : values)
        if (o->values.find(v) == o->values.end())
            return false;
    return true;
}

QString __CFSet::description() const
{
    QStringList parts;
    for (const void *v : values)
        parts << ZNCFDescribeMember(hasCallBacks ? callBacks.copyDescription : nullptr, v);
    std::sort(parts.begin(), parts.end());
    return QStringLiteral("{(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")}");
}

static __CFSet *toSet(CFTypeRef cf)
{
    return ZNCFCast<__CFSet>(cf, kZNCFTypeIDSet);
}

static bool usable(const __CFSet *s, const void *v)
{
    return s && (v || !(s->hasCallBacks && s->callBacks.hash));
}

static void addValue(__CFSet *s, const void *v)
{
    if (!usable(s, v) || s->values.find(v) != s->values.end())
        return;
    s->values.insert((s->hasCallBacks && s->callBacks.retain) ? s->callBacks.retain(nullptr, v) : v);
}

CFTypeID CFSetGetTypeID()
{
    return kZNCFTypeIDSet;
}

CFSetRef CFSetCreate(CFAllocatorRef, const void **values, CFIndex numValues, const CFSetCallBacks *callBacks)
{
    auto *s = new __CFSet(callBacks, false);
    for (CFIndex i = 0; values && i < numValues; ++i)
        addValue(s, values[i]);
    return s;
}

static __CFSet *copyOf(const __CFSet *src, bool isMutable)
{
    auto *s = new __CFSet(src->hasCallBacks ? &src->callBacks : nullptr, isMutable);
    for (const void *v : src->values)
        addValue(s, v);
    return s;
}

CFSetRef CFSetCreateCopy(CFAllocatorRef, CFSetRef set)
{
    const __CFSet *s = toSet(set);
    return s ? copyOf(s, false) : nullptr;
}

CFMutableSetRef CFSetCreateMutable(CFAllocatorRef, CFIndex, const CFSetCallBacks *callBacks)
{
    return new __CFSet(callBacks, true);
}

CFMutableSetRef CFSetCreateMutableCopy(CFAllocatorRef, CFIndex, CFSetRef set)
{
    const __CFSet *s = toSet(set);
    return s ? copyOf(s, true) : new __CFSet(&kCFTypeSetCallBacks, true);
}

CFIndex CFSetGetCount(CFSetRef set)
{
    const __CFSet *s = toSet(set);
    return s ? CFIndex(s->values.size()) : 0;
}

const void *CFSetGetValue(CFSetRef set, const void *candidate)
{
    const __CFSet *s = toSet(set);
    if (!usable(s, candidate))
        return nullptr;
    auto it = s->values.find(candidate);
    return it == s->values.end() ? nullptr : *it;
}

Boolean CFSetContainsValue(CFSetRef set, const void *value)
{
    const __CFSet *s = toSet(set);
    return usable(s, value) && s->values.find(value) != s->values.end();
}

void CFSetGetValues(CFSetRef set, const void **values)
{
    const __CFSet *s = toSet(set);
    if (!s || !values)
        return;
    size_t i = 0;
    for (const void *v : s->values)
        values[i++] = v;
}

void CFSetApplyFunction(CFSetRef set, CFSetApplierFunction applier, void *context)
{
    const __CFSet *s = toSet(set);
    if (!s || !applier)
        return;
    const std::vector<const void *> snapshot(s->values.begin(), s->values.end());
    for (const void *v : snapshot)
        applier(v, context);
}

void CFSetAddValue(CFMutableSetRef set, const void *value)
{
    addValue(toSet(set), value);
}

void CFSetRemoveValue(CFMutableSetRef set, const void *value)
{
    __CFSet *s = toSet(set);
    if (!usable(s, value))
        return;
    auto it = s->values.find(value);
    if (it == s->values.end())
        return;
    const void *old = *it;
    s->values.erase(it);
    if (s->hasCallBacks && s->callBacks.release)
        s->callBacks.release(nullptr, old);
}

void CFSetRemoveAllValues(CFMutableSetRef set)
{
    __CFSet *s = toSet(set);
    if (!s)
        return;
    std::vector<const void *> old(s->values.begin(), s->values.end());
    s->values.clear();
    if (s->hasCallBacks && s->callBacks.release)
        for (const void *v : old)
            s->callBacks.release(nullptr, v);
}
