#include "platform/corefoundation/CFDate.h"

#include "platform/corefoundation/CFRuntime.h"

#include <QtCore/QDateTime>

#include <chrono>
#include <cmath>

const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

bool __CFDate::equals(const CFObject *other) const
{
    return time == static_cast<const __CFDate *>(other)->time;
}

QString __CFDate::description() const
{
    const qint64 ms = qint64(std::llround((time + kCFAbsoluteTimeIntervalSince1970) * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}

CFAbsoluteTime CFAbsoluteTimeGetCurrent()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count() - kCFAbsoluteTimeIntervalSince1970;
}

static const __CFDate *toDate(CFTypeRef cf)
{
    return ZNCFCast<__CFDate>(cf, kZNCFTypeIDDate);
}

CFTypeID CFDateGetTypeID()
{
    return kZNCFTypeIDDate;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at)
{
    return new __CFDate(at);
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate)
{
    const __CFDate *d = toDate(theDate);
    return d ? d->time : 0.0;
}

CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef theDate, CFDateRef otherDate)
{
    return CFDateGetAbsoluteTime(theDate) - CFDateGetAbsoluteTime(otherDate);
}

CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void *)
{
    const double a = CFDateGetAbsoluteTime(theDate), b = CFDateGetAbsoluteTime(otherDate);
    return a < b ? kCFCompareLessThan : (a > b ? kCFCompareGreaterThan : kCFCompareEqualTo);
}
