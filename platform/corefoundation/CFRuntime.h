#pragma once

// The object model behind the reference-counted values. Every value is a
// CFObject: a type id, an atomic reference count and virtual equality, hash
// and description. Only this library's sources (and libraries that define
// string constants with ZN_CF_CONSTANT_STRING) include this header; users
// see the opaque pointer types of CFBase.h.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>

#include <atomic>

enum : CFTypeID {
    kZNCFTypeIDString = 1,
    kZNCFTypeIDArray,
    kZNCFTypeIDDictionary,
    kZNCFTypeIDData,
    kZNCFTypeIDNumber,
    kZNCFTypeIDBoolean,
    kZNCFTypeIDDate,
    kZNCFTypeIDURL,
    kZNCFTypeIDSet,
    kZNCFTypeIDError,
    kZNCFTypeIDNull,
    kZNCFTypeIDAllocator,
};

class CFObject
{
public:
    constexpr explicit CFObject(CFTypeID typeID, bool permanent = false) : mTypeID(typeID), mPermanent(permanent) {}
    virtual ~CFObject() = default;
    CFObject(const CFObject &) = delete;
    CFObject &operator=(const CFObject &) = delete;

    CFTypeID typeID() const { return mTypeID; }
    // Only called with an object of the same type id.
    virtual bool equals(const CFObject *other) const { return this == other; }
    virtual CFHashCode hash() const { return CFHashCode(reinterpret_cast<uintptr_t>(this) >> 4); }
    virtual QString description() const;

    // Objects that live for the whole process ignore retain and release.
    void makePermanent() { mPermanent = true; }
    bool isPermanent() const { return mPermanent; }

    std::atomic<long> refCount{1};

private:
    CFTypeID mTypeID;
    bool mPermanent = false;
};

inline const CFObject *ZNCFObject(CFTypeRef cf) { return static_cast<const CFObject *>(cf); }
inline CFObject *ZNCFMutableObject(CFTypeRef cf) { return const_cast<CFObject *>(static_cast<const CFObject *>(cf)); }

// Typed access: null when cf is null or of another type.
template <typename T> inline T *ZNCFCast(CFTypeRef cf, CFTypeID id)
{
    if (!cf || ZNCFObject(cf)->typeID() != id)
        return nullptr;
    return static_cast<T *>(ZNCFMutableObject(cf));
}

// The description of any value as a QString ("(null)" for null).
QString ZNCFDescribe(CFTypeRef cf);

// ---------------------------------------------------------------------------
// The concrete objects.

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFSet.h"

#include <QtCore/QByteArray>

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct __CFString : CFObject
{
    explicit __CFString(QString s = {}, bool isMutable = false)
        : CFObject(kZNCFTypeIDString), str(std::move(s)), isMutable(isMutable) {}
    ~__CFString() override { delete utf8Cache.load(); }
    bool equals(const CFObject *other) const override;
    CFHashCode hash() const override;
    QString description() const override { return str; }

    QString str;
    bool isMutable;
    const char *constantCStr = nullptr;            // for CFSTR strings
    std::atomic<QByteArray *> utf8Cache{nullptr};  // for CFStringGetCStringPtr
};

struct __CFArray : CFObject
{
    __CFArray(const CFArrayCallBacks *cb, bool isMutable);
    ~__CFArray() override;
    bool equals(const CFObject *other) const override;
    CFHashCode hash() const override { return CFHashCode(values.size()); }
    QString description() const override;

    const void *retainValue(const void *v) const;
    void releaseValue(const void *v) const;
    bool valuesEqual(const void *a, const void *b) const;

    std::vector<const void *> values;
    CFArrayCallBacks callBacks{};
    bool hasCallBacks;
    bool isMutable;
};

// Hashing and equality of a hashed container's members through its
// callbacks (a set's, or a dictionary's key callbacks); without callbacks,
// or without the one needed, members are compared as pointers.
template <typename CallBacks>
struct ZNCFCallBackHash
{
    const CallBacks *cb;
    size_t operator()(const void *k) const
    {
        if (cb && cb->hash)
            return size_t(cb->hash(k));
        return std::hash<const void *>()(k);
    }
};
template <typename CallBacks>
struct ZNCFCallBackEqual
{
    const CallBacks *cb;
    bool operator()(const void *a, const void *b) const
    {
        if (a == b)
            return true;
        return cb && cb->equal && cb->equal(a, b);
    }
};

using ZNCFKeyHash = ZNCFCallBackHash<CFDictionaryKeyCallBacks>;
using ZNCFKeyEqual = ZNCFCallBackEqual<CFDictionaryKeyCallBacks>;

struct __CFDictionary : CFObject
{
    __CFDictionary(const CFDictionaryKeyCallBacks *kcb, const CFDictionaryValueCallBacks *vcb, bool isMutable);
    ~__CFDictionary() override;
    bool equals(const CFObject *other) const override;
    CFHashCode hash() const override { return CFHashCode(map.size()); }
    QString description() const override;

    void set(const void *key, const void *value, bool add, bool replace);
    void remove(const void *key);
    void clear();

    CFDictionaryKeyCallBacks keyCallBacks{};
    CFDictionaryValueCallBacks valueCallBacks{};
    bool hasKeyCallBacks;
    bool hasValueCallBacks;
    bool isMutable;
    std::unordered_map<const void *, const void *, ZNCFKeyHash, ZNCFKeyEqual> map;
};

using ZNCFSetHash = ZNCFCallBackHash<CFSetCallBacks>;
using ZNCFSetEqual = ZNCFCallBackEqual<CFSetCallBacks>;

struct __CFSet : CFObject
{
    __CFSet(const CFSetCallBacks *cb, bool isMutable);
    ~__CFSet() override;
    bool equals(const CFObject *other) const override;
    CFHashCode hash() const override { return CFHashCode(values.size()); }
    QString description() const override;

    CFSetCallBacks callBacks{};
    bool hasCallBacks;
    bool isMutable;
    std::unordered_set<const void *, ZNCFSetHash, ZNCFSetEqual> values;
};

struct __CFData : CFObject
{
    explicit __CFData(QByteArray b = {}, bool isMutable = false)
        : CFObject(kZNCFTypeIDData), bytes(std::move(b)), isMutable(isMutable) {}
    bool equals(const CFObject *other) const override;
    CFHashCode hash() const override;
    QString description() const override;

    QByteArray bytes;
    bool isMutable;
};

struct __CFNumber : CFObject
{
    constexpr explicit __CFNumber(bool permanent = false) : CFObject(kZNCFTypeIDNumber, permanent) {}
    bool equals(const CFObject *other) const override;
    CFHashCode hash() const override;
    QString description() const override;

    CFNumberType type = kCFNumberSInt64Type;
    bool isFloat = false;
    int64_t i = 0;
    double d = 0;
};

struct __CFBoolean : CFObject
{
    constexpr explicit __CFBoolean(bool v) : CFObject(kZNCFTypeIDBoolean, true), value(v) {}
    CFHashCode hash() const override { return value ? 1 : 0; }
    QString description() const override { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    bool value;
};

struct __CFNull : CFObject
{
    constexpr __CFNull() : CFObject(kZNCFTypeIDNull, true) {}
    QString description() const override { return QStringLiteral("<null>"); }
};

struct __CFDate : CFObject
{
    explicit __CFDate(double t) : CFObject(kZNCFTypeIDDate), time(t) {}
    bool equals(const CFObject *other) const override;
    CFHashCode hash() const override { return CFHashCode(int64_t(time)); }
    QString description() const override;
    double time;
};

struct __CFURL : CFObject
{
    __CFURL(const QString &text, CFURLRef base);
    ~__CFURL() override;
    bool equals(const CFObject *other) const override;
    CFHashCode hash() const override;
    QString description() const override { return text; }

    QString text;           // as given (relative to base when there is one)
    CFStringRef cfText;     // the same, for CFURLGetString
    CFURLRef base;          // retained, may be null
};

struct __CFError : CFObject
{
    __CFError() : CFObject(kZNCFTypeIDError) {}
    ~__CFError() override;
    QString description() const override;
    CFStringRef domain = nullptr;
    CFIndex code = 0;
    CFDictionaryRef userInfo = nullptr;
};

// A string constant that is usable from any other file's static set-up:
// the pointer is fixed at compile time and the object is built before any
// ordinary static object (init_priority), and never destroyed.
struct ZNCFConstantString
{
    explicit ZNCFConstantString(const char *utf8) : str(QString::fromUtf8(utf8))
    {
        str.makePermanent();
        str.constantCStr = utf8;
    }
    ~ZNCFConstantString() {}
    union {
        __CFString str;
    };
};

// Defines `const CFStringRef name` (declared extern in a header).
#define ZN_CF_CONSTANT_STRING(name, literal)                                                  \
    static ZNCFConstantString name##_object __attribute__((init_priority(200)))(literal);     \
    constinit const CFStringRef name = &name##_object.str;

// Internal creators used across the sources; each returns one reference.
CFStringRef ZNCFStringCreate(const QString &s, bool isMutable = false);
CFDataRef ZNCFDataCreate(const QByteArray &b, bool isMutable = false);

// The retain and release callbacks of the containers' kCFType callback sets.
const void *ZNCFTypeRetainCallBack(CFAllocatorRef allocator, const void *value);
void ZNCFTypeReleaseCallBack(CFAllocatorRef allocator, const void *value);
// One member in a container's description: what the container's
// copyDescription callback gives, or the member's address without one.
QString ZNCFDescribeMember(CFStringRef (*copyDescription)(const void *value), const void *value);
// The NoCopy creators copy the bytes they are given, so they free the
// caller's buffer at once, unless the deallocator is kCFAllocatorNull.
void ZNCFFreeNoCopyBuffer(const void *buffer, CFAllocatorRef deallocator);
