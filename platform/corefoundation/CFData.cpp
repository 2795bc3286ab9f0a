#include "platform/corefoundation/CFData.h"

#include "platform/corefoundation/CFRuntime.h"

#include <QtCore/QHashFunctions>

#include <cstring>

bool __CFData::equals(const CFObject *other) const
{
    return bytes == static_cast<const __CFData *>(other)->bytes;
}

CFHashCode __CFData::hash() const
{
    return CFHashCode(qHash(bytes, 0));
}

QString __CFData::description() const
{
    return QStringLiteral("<") + QString::fromLatin1(bytes.toHex(' ')) + QStringLiteral(">");
}

CFDataRef ZNCFDataCreate(const QByteArray &b, bool isMutable)
{
    return new __CFData(b, isMutable);
}

static __CFData *toData(CFTypeRef cf)
{
    return ZNCFCast<__CFData>(cf, kZNCFTypeIDData);
}

CFTypeID CFDataGetTypeID()
{
    return kZNCFTypeIDData;
}

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t *bytes, CFIndex length)
{
    if (length < 0 || (!bytes && length > 0))
        return nullptr;
    return ZNCFDataCreate(QByteArray(reinterpret_cast<const char *>(bytes), length));
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef alloc, const uint8_t *bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator)
{
    CFDataRef d = CFDataCreate(alloc, bytes, length);
    ZNCFFreeNoCopyBuffer(bytes, bytesDeallocator);
    return d;
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef data)
{
    const __CFData *d = toData(data);
    return d ? ZNCFDataCreate(d->bytes) : nullptr;
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity)
{
    QByteArray b;
    if (capacity > 0)
        b.reserve(capacity);
    return const_cast<CFMutableDataRef>(ZNCFDataCreate(b, true));
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef data)
{
    const __CFData *d = toData(data);
    return const_cast<CFMutableDataRef>(ZNCFDataCreate(d ? d->bytes : QByteArray(), true));
}

CFIndex CFDataGetLength(CFDataRef data)
{
    const __CFData *d = toData(data);
    return d ? CFIndex(d->bytes.size()) : 0;
}

const uint8_t *CFDataGetBytePtr(CFDataRef data)
{
    const __CFData *d = toData(data);
    return d ? reinterpret_cast<const uint8_t *>(d->bytes.constData()) : nullptr;
}

uint8_t *CFDataGetMutableBytePtr(CFMutableDataRef data)
{
    __CFData *d = toData(data);
    return d ? reinterpret_cast<uint8_t *>(d->bytes.data()) : nullptr;
}

void CFDataGetBytes(CFDataRef data, CFRange range, uint8_t *buffer)
{
    const __CFData *d = toData(data);
    if (!d || !buffer || range.location < 0 || range.length < 0 || range.location + range.length > d->bytes.size())
        return;
    std::memcpy(buffer, d->bytes.constData() + range.location, size_t(range.length));
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length)
{
    __CFData *d = toData(data);
    if (!d || length < 0)
        return;
    const qsizetype old = d->bytes.size();
    d->bytes.resize(length);
    if (length > old)
        std::memset(d->bytes.data() + old, 0, size_t(length - old));
}

void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extraLength)
{
    if (extraLength > 0)
        CFDataSetLength(data, CFDataGetLength(data) + extraLength);
}

void CFDataAppendBytes(CFMutableDataRef data, const uint8_t *bytes, CFIndex length)
{
    __CFData *d = toData(data);
    if (d && bytes && length > 0)
        d->bytes.append(reinterpret_cast<const char *>(bytes), length);
}

void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const uint8_t *newBytes, CFIndex newLength)
{
    __CFData *d = toData(data);
    if (!d || range.location < 0 || range.length < 0 || range.location + range.length > d->bytes.size()
        || newLength < 0 || (!newBytes && newLength > 0))
        return;
    d->bytes.replace(range.location, range.length, QByteArray(reinterpret_cast<const char *>(newBytes), newLength));
}

void CFDataDeleteBytes(CFMutableDataRef data, CFRange range)
{
    CFDataReplaceBytes(data, range, nullptr, 0);
}
