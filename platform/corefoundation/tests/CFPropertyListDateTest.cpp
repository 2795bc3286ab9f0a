// Dates at the edges of what the XML form can carry: whatever a property
// list reads it must be able to write back in a form it reads again, or a
// file that was read fine becomes unreadable at its next save.

#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDate.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QByteArray dateList(const char *text)
{
    return QByteArray("<plist version=\"1.0\"><date>") + text + "</date></plist>";
}

struct DateCase {
    const char *text;
    const char *writtenAs;   // null: the date is refused
};

TEST(CFPropertyListDates, ReadDatesWriteBackReadably)
{
    const DateCase cases[] = {
        {"2024-01-02T03:04:05Z", "2024-01-02T03:04:05Z"},
        {"2024-01-02T03:04:05.999Z", "2024-01-02T03:04:05Z"},     // the form keeps whole seconds
        {"2024-01-02T05:04:05+02:00", "2024-01-02T03:04:05Z"},
        {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
        // Valid as written, but in UTC they fall into year 0 or 10000.
        {"0001-01-01T00:00:00+01:00", nullptr},
        {"9999-12-31T23:59:59-01:00", nullptr},
        {"2024-02-30T00:00:00Z", nullptr},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.text);
        const QVariant value = ZNCFVariantFromPropertyListBytes(dateList(c.text));
        if (!c.writtenAs) {
            EXPECT_FALSE(value.isValid());
            continue;
        }
        ASSERT_EQ(value.typeId(), QMetaType::QDateTime);
        const QByteArray written = ZNCFPropertyListBytesFromVariant(value);
        EXPECT_TRUE(written.contains(QByteArray("<date>") + c.writtenAs + "</date>")) << written.constData();
        const QVariant again = ZNCFVariantFromPropertyListBytes(written);
        ASSERT_EQ(again.typeId(), QMetaType::QDateTime);
        EXPECT_EQ(again.toDateTime(), QDateTime::fromString(QLatin1String(c.writtenAs), Qt::ISODate));
    }
}

TEST(CFPropertyListDates, DatesWithoutAWrittenFormAreRefusedByTheWriter)
{
    const double year10000 = 253402300800.0 - kCFAbsoluteTimeIntervalSince1970;   // 10000-01-01
    const double beforeYear1 = -62135596801.0 - kCFAbsoluteTimeIntervalSince1970;  // 0000-12-31T23:59:59
    const double times[] = {year10000, beforeYear1, 1e300, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (const double t : times) {
        SCOPED_TRACE(t);
        CFDateRef date = CFDateCreate(nullptr, t);
        CFErrorRef error = nullptr;
        CFDataRef data = CFPropertyListCreateData(nullptr, date, kCFPropertyListXMLFormat_v1_0, 0, &error);
        EXPECT_EQ(data, nullptr) << ZNCFDataToByteArray(data).constData();
        EXPECT_NE(error, nullptr);
        if (data)
            CFRelease(data);
        if (error)
            CFRelease(error);
        CFRelease(date);
    }
}

} // namespace
