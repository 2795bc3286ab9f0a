#include "platform/corefoundation/CFNumber.h"

#include "platform/corefoundation/CFRuntime.h"

#include <QtCore/QLocale>

#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Numbers

namespace {

bool isFloatType(CFNumberType t)
{
    return t == kCFNumberFloat32Type || t == kCFNumberFloat64Type || t == kCFNumberFloatType
        || t == kCFNumberDoubleType || t == kCFNumberCGFloatType;
}

CFIndex byteSize(CFNumberType t)
{
    switch (t) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return 1;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return 2;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return 4;
    case kCFNumberLongType:
        return sizeof(long);
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
        return sizeof(CFIndex);
    default:
        return 8;
    }
}

// An integral double within the 64-bit range, as an integer.
bool asExactInteger(double d, int64_t *out)
{
    if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
    *out = int64_t(d);
    return true;
}

template <typename T> bool storeInt(int64_t v, void *out)
{
    const T t = T(v);
    std::memcpy(out, &t, sizeof(T));
    return int64_t(t) == v;
}

template <typename T> bool storeFromDouble(double d, void *out)
{
    T t;
    if (std::isnan(d))
        t = 0;
    else if (d <= double(std::numeric_limits<T>::min()))
        t = std::numeric_limits<T>::min();
    else if (d >= double(std::numeric_limits<T>::max()))
        t = std::numeric_limits<T>::max();
    else
        t = T(d);
    std::memcpy(out, &t, sizeof(T));
    return double(t) == d;
}

} // namespace

bool __CFNumber::equals(const CFObject *other) const
{
    const auto *o = static_cast<const __CFNumber *>(other);
    if (!isFloat && !o->isFloat)
        return i == o->i;
    const double a = isFloat ? d : double(i);
    const double b = o->isFloat ? o->d : double(o->i);
    if (std::isnan(a) && std::isnan(b))
        return true;
    if (isFloat != o->isFloat) {
        // An integer equals a double only when the double is exactly it.
        int64_t exact;
        const double fd = isFloat ? d : o->d;
        const int64_t iv = isFloat ? o->i : i;
        return asExactInteger(fd, &exact) && exact == iv;
    }
    return a == b;
}

CFHashCode __CFNumber::hash() const
{
    int64_t exact;
    if (!isFloat)
        return CFHashCode(i);
    if (asExactInteger(d, &exact))
        return CFHashCode(exact);
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return CFHashCode(bits ^ (bits >> 29));
}

QString __CFNumber::description() const
{
    if (!isFloat)
        return QString::number(qlonglong(i));
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

static __CFNumber *toNumber(CFTypeRef cf)
{
    return ZNCFCast<__CFNumber>(cf, kZNCFTypeIDNumber);
}

CFTypeID CFNumberGetTypeID()
{
    return kZNCFTypeIDNumber;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void *valuePtr)
{
    if (!valuePtr)
        return nullptr;
    auto *n = new __CFNumber;
    n->type = theType;
    switch (theType) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType: n->i = *static_cast<const int8_t *>(valuePtr); break;
    case kCFNumberSInt16Type:
    case kCFNumberShortType: n->i = *static_cast<const int16_t *>(valuePtr); break;
    case kCFNumberSInt32Type:
    case kCFNumberIntType: n->i = *static_cast<const int32_t *>(valuePtr); break;
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType: n->i = *static_cast<const int64_t *>(valuePtr); break;
    case kCFNumberLongType: n->i = *static_cast<const long *>(valuePtr); break;
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType: n->i = *static_cast<const CFIndex *>(valuePtr); break;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        n->isFloat = true;
        n->d = *static_cast<const float *>(valuePtr);
        break;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
        n->isFloat = true;
        n->d = *static_cast<const double *>(valuePtr);
        break;
    default:
        delete n;
        return nullptr;
    }
    return n;
}

CFNumberType CFNumberGetType(CFNumberRef number)
{
    const __CFNumber *n = toNumber(number);
    return n ? n->type : kCFNumberSInt32Type;
}

CFIndex CFNumberGetByteSize(CFNumberRef number)
{
    const __CFNumber *n = toNumber(number);
    return n ? byteSize(n->type) : 0;
}

Boolean CFNumberIsFloatType(CFNumberRef number)
{
    const __CFNumber *n = toNumber(number);
    return n && n->isFloat;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void *valuePtr)
{
    const __CFNumber *n = toNumber(number);
    if (!n || !valuePtr)
        return false;
    if (isFloatType(theType)) {
        const double v = n->isFloat ? n->d : double(n->i);
        if (byteSize(theType) == 4) {
            const float f = float(v);
            std::memcpy(valuePtr, &f, sizeof f);
            return double(f) == v || std::isnan(v);
        }
        std::memcpy(valuePtr, &v, sizeof v);
        return n->isFloat || int64_t(v) == n->i;
    }
    if (n->isFloat) {
        switch (byteSize(theType)) {
        case 1: return storeFromDouble<int8_t>(n->d, valuePtr);
        case 2: return storeFromDouble<int16_t>(n->d, valuePtr);
        case 4: return storeFromDouble<int32_t>(n->d, valuePtr);
        default: return storeFromDouble<int64_t>(n->d, valuePtr);
        }
    }
    switch (byteSize(theType)) {
    case 1: return storeInt<int8_t>(n->i, valuePtr);
    case 2: return storeInt<int16_t>(n->i, valuePtr);
    case 4: return storeInt<int32_t>(n->i, valuePtr);
    default: return storeInt<int64_t>(n->i, valuePtr);
    }
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void *)
{
    const __CFNumber *a = toNumber(number);
    const __CFNumber *b = toNumber(otherNumber);
    if (!a || !b)
        return a ? kCFCompareGreaterThan : (b ? kCFCompareLessThan : kCFCompareEqualTo);
    if (!a->isFloat && !b->isFloat)
        return a->i < b->i ? kCFCompareLessThan : (a->i > b->i ? kCFCompareGreaterThan : kCFCompareEqualTo);
    const double x = a->isFloat ? a->d : double(a->i);
    const double y = b->isFloat ? b->d : double(b->i);
    // NaN sorts below everything, as a fixed convention.
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) && std::isnan(y) ? kCFCompareEqualTo : (std::isnan(x) ? kCFCompareLessThan : kCFCompareGreaterThan);
    return x < y ? kCFCompareLessThan : (x > y ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

namespace {
// Constant-initialised, like the booleans below.
struct PermanentDouble : __CFNumber
{
    constexpr explicit PermanentDouble(double v) : __CFNumber(true)
    {
        type = kCFNumberFloat64Type;
        isFloat = true;
        d = v;
    }
};
constinit PermanentDouble sPositiveInfinity(std::numeric_limits<double>::infinity());
constinit PermanentDouble sNegativeInfinity(-std::numeric_limits<double>::infinity());
constinit PermanentDouble sNaN(std::numeric_limits<double>::quiet_NaN());
} // namespace

const CFNumberRef kCFNumberPositiveInfinity = &sPositiveInfinity;
const CFNumberRef kCFNumberNegativeInfinity = &sNegativeInfinity;
const CFNumberRef kCFNumberNaN = &sNaN;

// ---------------------------------------------------------------------------
// Booleans and null

namespace {
// Constant-initialised so that they work during other files' static set-up.
constinit __CFBoolean sTrue(true);
constinit __CFBoolean sFalse(false);
constinit __CFNull sNull;
} // namespace

const CFBooleanRef kCFBooleanTrue = &sTrue;
const CFBooleanRef kCFBooleanFalse = &sFalse;
const CFNullRef kCFNull = &sNull;

CFTypeID CFBooleanGetTypeID()
{
    return kZNCFTypeIDBoolean;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
    const __CFBoolean *b = ZNCFCast<__CFBoolean>(boolean, kZNCFTypeIDBoolean);
    return b && b->value;
}

CFTypeID CFNullGetTypeID()
{
    return kZNCFTypeIDNull;
}
