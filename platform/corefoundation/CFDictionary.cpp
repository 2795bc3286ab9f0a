#include "platform/corefoundation/CFDictionary.h"

#include "platform/corefoundation/CFRuntime.h"

#include <QtCore/QStringList>

#include <algorithm>

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0, ZNCFTypeRetainCallBack, ZNCFTypeReleaseCallBack, CFCopyDescription, CFEqual, CFHash};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = kCFTypeDictionaryKeyCallBacks;
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0, ZNCFTypeRetainCallBack, ZNCFTypeReleaseCallBack, CFCopyDescription, CFEqual};

__CFDictionary::__CFDictionary(const CFDictionaryKeyCallBacks *kcb, const CFDictionaryValueCallBacks *vcb,
                               bool isMutable)
    : CFObject(kZNCFTypeIDDictionary),
      keyCallBacks(kcb ? *kcb : CFDictionaryKeyCallBacks{}),
      valueCallBacks(vcb ? *vcb : CFDictionaryValueCallBacks{}),
      hasKeyCallBacks(kcb != nullptr),
      hasValueCallBacks(vcb != nullptr),
      isMutable(isMutable),
      map(8, ZNCFKeyHash{kcb ? &keyCallBacks : nullptr}, ZNCFKeyEqual{kcb ? &keyCallBacks : nullptr})
{
}

__CFDictionary::~__CFDictionary()
{
    clear();
}

void __CFDictionary::clear()
{
    decltype(map) old(8, map.hash_function(), map.key_eq());
    old.swap(map);
    for (const auto &kv : old) {
        if (hasKeyCallBacks && keyCallBacks.release)
            keyCallBacks.release(nullptr, kv.first);
        if (hasValueCallBacks && valueCallBacks.release)
            valueCallBacks.release(nullptr, kv.second);
    }
}

void __CFDictionary::set(const void *key, const void *value, bool add, bool replace)
{
    auto it = map.find(key);
    const bool retainValues = hasValueCallBacks && valueCallBacks.retain;
    if (it != map.end()) {
        if (!replace)
            return;
        const void *old = it->second;
        it->second = retainValues ? valueCallBacks.retain(nullptr, value) : value;
        if (hasValueCallBacks && valueCallBacks.release)
            valueCallBacks.release(nullptr, old);
        return;
    }
    if (!add)
        return;
    const void *k = (hasKeyCallBacks && keyCallBacks.retain) ? keyCallBacks.retain(nullptr, key) : key;
    const void *v = retainValues ? valueCallBacks.retain(nullptr, value) : value;
    map.emplace(k, v);
}

void __CFDictionary::remove(const void *key)
{
    auto it = map.find(key);
    if (it == map.end())
        return;
    const void *k = it->first;
    const void *v = it->second;
    map.erase(it);
    if (hasKeyCallBacks && keyCallBacks.release)
        keyCallBacks.release(nullptr, k);
    if (hasValueCallBacks && valueCallBacks.release)
        valueCallBacks.release(nullptr, v);
}

bool __CFDictionary::equals(const CFObject *other) const
{
    const auto *o = static_cast<const __CFDictionary *>(other);
    if (o->map.size() != map.size())
        return false;
    for (const auto &kv : map) {
        auto it = o->map.find(kv.first);
        if (it == o->map.end())
            return false;
        if (it->second == kv.second)
            continue;
        if (!(hasValueCallBacks && valueCallBacks.equal && valueCallBacks.equal(kv.second, it->second)))
            return false;
    }
    return true;
}

QString __CFDictionary::description() const
{
    QList<QPair<QString, QString>> entries;
    for (const auto &kv : map)
        entries.append({ZNCFDescribeMember(hasKeyCallBacks ? keyCallBacks.copyDescription : nullptr, kv.first),
                        ZNCFDescribeMember(hasValueCallBacks ? valueCallBacks.copyDescription : nullptr, kv.second)});
    std::sort(entries.begin(), entries.end());
    QString out = QStringLiteral("{");
    for (const auto &e : entries)
        out += QStringLiteral("%1 = %2; ").arg(e.first, e.second);
    if (!entries.isEmpty())
        out.chop(1);
    return out + QStringLiteral("}");
}

static __CFDictionary *toDict(CFTypeRef cf)
{
    return ZNCFCast<__CFDictionary>(cf, kZNCFTypeIDDictionary);
}

CFTypeID CFDictionaryGetTypeID()
{
    return kZNCFTypeIDDictionary;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void **keys, const void **values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks *keyCallBacks,
                                   const CFDictionaryValueCallBacks *valueCallBacks)
{
    auto *d = new __CFDictionary(keyCallBacks, valueCallBacks, false);
    for (CFIndex i = 0; keys && values && i < numValues; ++i)
        d->set(keys[i], values[i], true, true);
    return d;
}

static __CFDictionary *copyOf(const __CFDictionary *src, bool isMutable)
{
    auto *d = new __CFDictionary(src->hasKeyCallBacks ? &src->keyCallBacks : nullptr,
                                 src->hasValueCallBacks ? &src->valueCallBacks : nullptr, isMutable);
    for (const auto &kv : src->map)
        d->set(kv.first, kv.second, true, true);
    return d;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef dict)
{
    const __CFDictionary *src = toDict(dict);
    return src ? copyOf(src, false) : nullptr;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks *keyCallBacks,
                                                 const CFDictionaryValueCallBacks *valueCallBacks)
{
    return new __CFDictionary(keyCallBacks, valueCallBacks, true);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex, CFDictionaryRef dict)
{
    const __CFDictionary *src = toDict(dict);
    if (!src)
        return new __CFDictionary(&kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks, true);
    return copyOf(src, true);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dict)
{
    const __CFDictionary *d = toDict(dict);
    return d ? CFIndex(d->map.size()) : 0;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dict, const void *key, const void **value)
{
    const __CFDictionary *d = toDict(dict);
    if (!d)
        return false;
    // Null is never a key under the standard callbacks (it cannot be hashed).
    if (!key && d->hasKeyCallBacks && d->keyCallBacks.hash)
        return false;
    auto it = d->map.find(key);
    if (it == d->map.end())
        return false;
    if (value)
        *value = it->second;
    return true;
}

const void *CFDictionaryGetValue(CFDictionaryRef dict, const void *key)
{
    const void *v = nullptr;
    return CFDictionaryGetValueIfPresent(dict, key, &v) ? v : nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void *key)
{
    return CFDictionaryGetValueIfPresent(dict, key, nullptr);
}

Boolean CFDictionaryContainsValue(CFDictionaryRef dict, const void *value)
{
    const __CFDictionary *d = toDict(dict);
    if (!d)
        return false;
    for (const auto &kv : d->map) {
        if (kv.second == value)
            return true;
        if (d->hasValueCallBacks && d->valueCallBacks.equal && d->valueCallBacks.equal(kv.second, value))
            return true;
    }
    return false;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void **keys, const void **values)
{
    const __CFDictionary *d = toDict(dict);
    if (!d)
        return;
    size_t i = 0;
    for (const auto &kv : d->map) {
        if (keys)
            keys[i] = kv.first;
        if (values)
            values[i] = kv.second;
        ++i;
    }
}

void CFDictionaryApplyFunction(CFDictionaryRef dict, CFDictionaryApplierFunction applier, void *context)
{
    const __CFDictionary *d = toDict(dict);
    if (!d || !applier)
        return;
    // A snapshot, so the applier may look values up again.
    std::vector<std::pair<const void *, const void *>> entries(d->map.begin(), d->map.end());
    for (const auto &kv : entries)
        applier(kv.first, kv.second, context);
}

static bool keyUsable(const __CFDictionary *d, const void *key)
{
    return d && (key || !(d->hasKeyCallBacks && d->keyCallBacks.hash));
}

void CFDictionaryAddValue(CFMutableDictionaryRef dict, const void *key, const void *value)
{
    __CFDictionary *d = toDict(dict);
    if (keyUsable(d, key))
        d->set(key, value, true, false);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef dict, const void *key, const void *value)
{
    __CFDictionary *d = toDict(dict);
    if (keyUsable(d, key))
        d->set(key, value, false, true);
}

void CFDictionarySetValue(CFMutableDictionaryRef dict, const void *key, const void *value)
{
    __CFDictionary *d = toDict(dict);
    if (keyUsable(d, key))
        d->set(key, value, true, true);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void *key)
{
    __CFDictionary *d = toDict(dict);
    if (keyUsable(d, key))
        d->remove(key);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dict)
{
    if (__CFDictionary *d = toDict(dict))
        d->clear();
}
