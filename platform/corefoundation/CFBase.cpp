#include "platform/corefoundation/CFRuntime.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QMutex>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

struct AllocatorObject : CFObject
{
    constexpr AllocatorObject() : CFObject(kZNCFTypeIDAllocator, true) {}
    QString description() const override { return QStringLiteral("<allocator>"); }
};

constinit AllocatorObject sNullAllocator;
constinit AllocatorObject sMallocAllocator;

} // namespace

// The default allocator is null, as callers traditionally pass either.
const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = nullptr;
const CFAllocatorRef kCFAllocatorMalloc = reinterpret_cast<CFAllocatorRef>(static_cast<CFObject *>(&sMallocAllocator));
const CFAllocatorRef kCFAllocatorNull = reinterpret_cast<CFAllocatorRef>(static_cast<CFObject *>(&sNullAllocator));

QString CFObject::description() const
{
    return QStringLiteral("<object %1>").arg(quintptr(this), 0, 16);
}

QString ZNCFDescribe(CFTypeRef cf)
{
    if (!cf)
        return QStringLiteral("(null)");
    return ZNCFObject(cf)->description();
}

const void *ZNCFTypeRetainCallBack(CFAllocatorRef, const void *value)
{
    return CFRetain(value);
}

void ZNCFTypeReleaseCallBack(CFAllocatorRef, const void *value)
{
    CFRelease(value);
}

QString ZNCFDescribeMember(CFStringRef (*copyDescription)(const void *value), const void *value)
{
    if (!copyDescription)
        return QStringLiteral("<%1>").arg(quintptr(value), 0, 16);
    CFStringRef d = copyDescription(value);
    QString s = ZNCFDescribe(d);
    CFRelease(d);
    return s;
}

void ZNCFFreeNoCopyBuffer(const void *buffer, CFAllocatorRef deallocator)
{
    if (buffer && deallocator != kCFAllocatorNull)
        std::free(const_cast<void *>(buffer));
}

CFTypeRef CFRetain(CFTypeRef cf)
{
    if (!cf)
        return nullptr;
    CFObject *obj = ZNCFMutableObject(cf);
    if (!obj->isPermanent())
        obj->refCount.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void CFRelease(CFTypeRef cf)
{
    if (!cf)
        return;
    CFObject *obj = ZNCFMutableObject(cf);
    if (obj->isPermanent())
        return;
    if (obj->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete obj;
}

CFIndex CFGetRetainCount(CFTypeRef cf)
{
    if (!cf)
        return 0;
    const CFObject *obj = ZNCFObject(cf);
    // Permanent objects report a huge count, as they are never freed.
    return obj->isPermanent() ? CFIndex(0x7fffffff) : CFIndex(obj->refCount.load(std::memory_order_relaxed));
}

CFTypeID CFGetTypeID(CFTypeRef cf)
{
    return cf ? ZNCFObject(cf)->typeID() : 0;
}

CFAllocatorRef CFGetAllocator(CFTypeRef)
{
    return kCFAllocatorDefault;
}

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2)
{
    if (cf1 == cf2)
        return true;
    if (!cf1 || !cf2)
        return false;
    const CFObject *a = ZNCFObject(cf1);
    const CFObject *b = ZNCFObject(cf2);
    if (a->typeID() != b->typeID())
        return false;
    return a->equals(b);
}

CFHashCode CFHash(CFTypeRef cf)
{
    return cf ? ZNCFObject(cf)->hash() : 0;
}

CFStringRef CFCopyDescription(CFTypeRef cf)
{
    if (!cf)
        return nullptr;
    return ZNCFStringCreate(ZNCFObject(cf)->description());
}

void CFShow(CFTypeRef obj)
{
    const QByteArray text = ZNCFDescribe(obj).toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
}

static CFStringRef makeConstantString(const char *cStr, bool isLiteral)
{
    if (!cStr)
        return nullptr;
    // Literals are looked up by address first (cheap), then by content so
    // that equal literals from different translation units share one object.
    // The tables are never destroyed: the strings must stay valid while
    // other static objects are torn down at exit.
    static QMutex mutex;
    static auto &byAddress = *new std::unordered_map<const char *, CFStringRef>;
    static auto &byContent = *new std::unordered_map<std::string, CFStringRef>;
    QMutexLocker lock(&mutex);
    if (isLiteral) {
        auto a = byAddress.find(cStr);
        if (a != byAddress.end())
            return a->second;
    }
    auto c = byContent.find(cStr);
    if (c == byContent.end()) {
        auto *s = new __CFString(QString::fromUtf8(cStr));
        s->makePermanent();
        c = byContent.emplace(std::string(cStr), s).first;
        s->constantCStr = c->first.c_str();
    }
    if (isLiteral)
        byAddress.emplace(cStr, c->second);
    return c->second;
}

CFStringRef __CFStringMakeConstantString(const char *cStr)
{
    return makeConstantString(cStr, true);
}

// The argument may be a reused buffer, so only its content counts.
CFStringRef CFStringMakeConstantString(const char *cStr)
{
    return makeConstantString(cStr, false);
}
