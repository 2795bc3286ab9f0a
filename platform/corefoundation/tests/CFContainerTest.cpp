#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDate.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFSet.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

#include <cstring>

namespace {

CFStringRef make(const char *utf8)
{
    return CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
}

CFNumberRef makeInt(int32_t v)
{
    return CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
}

QString str(CFStringRef s)
{
    return ZNCFStringToQString(s);
}

} // namespace

TEST(CFContainers, ArrayRetainsItsValuesAndReleasesThemWhenFreed)
{
    CFStringRef a = make("a");
    CFNumberRef n = makeInt(1);
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(array, a);
    CFArrayAppendValue(array, n);
    CFArrayAppendValue(array, a);
    EXPECT_EQ(CFGetRetainCount(a), 3);
    EXPECT_EQ(CFGetRetainCount(n), 2);

    CFArrayRemoveValueAtIndex(array, 0);
    EXPECT_EQ(CFGetRetainCount(a), 2);

    // A copy holds its own references.
    CFArrayRef copy = CFArrayCreateCopy(nullptr, array);
    EXPECT_EQ(CFGetRetainCount(a), 3);
    EXPECT_TRUE(CFEqual(copy, array));
    CFRelease(copy);
    EXPECT_EQ(CFGetRetainCount(a), 2);

    CFRelease(array);
    EXPECT_EQ(CFGetRetainCount(a), 1);
    EXPECT_EQ(CFGetRetainCount(n), 1);
    CFRelease(a);
    CFRelease(n);
}

TEST(CFContainers, NullCallbacksStorePlainPointers)
{
    CFStringRef a = make("a");
    static int marker;
    const void *values[] = {a, &marker};
    CFArrayRef array = CFArrayCreate(nullptr, values, 2, nullptr);
    EXPECT_EQ(CFGetRetainCount(a), 1);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 1), &marker);
    // Without an equality callback only the same pointer matches.
    CFStringRef other = make("a");
    EXPECT_FALSE(CFArrayContainsValue(array, CFRangeMake(0, 2), other));
    EXPECT_TRUE(CFArrayContainsValue(array, CFRangeMake(0, 2), a));
    CFRelease(array);
    EXPECT_EQ(CFGetRetainCount(a), 1);
    CFRelease(other);
    CFRelease(a);
}

TEST(CFContainers, ArrayEditing)
{
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(array, CFSTR("b"));
    CFArrayInsertValueAtIndex(array, 0, CFSTR("a"));
    CFArrayInsertValueAtIndex(array, 2, CFSTR("c"));
    CFStringRef b = make("b");
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, 3), b), 1);
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(2, 1), b), kCFNotFound);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 3), nullptr);
    CFMutableArrayRef copy = CFArrayCreateMutableCopy(nullptr, 0, array);
    CFArrayAppendArray(copy, array, CFRangeMake(0, 2));
    EXPECT_EQ(CFArrayGetCount(copy), 5);
    CFArrayRemoveAllValues(array);
    EXPECT_EQ(CFArrayGetCount(array), 0);
    EXPECT_EQ(CFArrayGetCount(copy), 5);
    CFRelease(b);
    CFRelease(copy);
    CFRelease(array);
}

TEST(CFContainers, DictionaryComparesKeysByValueAndOwnsEntries)
{
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef key = make("key");
    CFStringRef sameKey = make("key");
    CFNumberRef one = makeInt(1);
    CFNumberRef two = makeInt(2);

    CFDictionarySetValue(dict, key, one);
    EXPECT_EQ(CFGetRetainCount(key), 2);
    EXPECT_EQ(CFGetRetainCount(one), 2);
    EXPECT_EQ(CFDictionaryGetValue(dict, sameKey), one);
    EXPECT_TRUE(CFDictionaryContainsKey(dict, CFSTR("key")));

    CFDictionaryAddValue(dict, sameKey, two);       // present: no change
    EXPECT_EQ(CFDictionaryGetValue(dict, key), one);
    CFDictionaryReplaceValue(dict, CFSTR("absent"), two);   // absent: no change
    EXPECT_EQ(CFDictionaryGetCount(dict), 1);
    CFDictionarySetValue(dict, sameKey, two);       // replaces, releasing the old value
    EXPECT_EQ(CFGetRetainCount(one), 1);
    EXPECT_EQ(CFGetRetainCount(two), 2);

    // Numbers compare by value whatever type made them.
    double oneAsDouble = 1.0;
    CFNumberRef d = CFNumberCreate(nullptr, kCFNumberFloat64Type, &oneAsDouble);
    CFDictionarySetValue(dict, one, CFSTR("int key"));
    EXPECT_TRUE(CFEqual(d, one));
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict, d), CFSTR("int key")));

    const void *value = nullptr;
    EXPECT_FALSE(CFDictionaryGetValueIfPresent(dict, CFSTR("nope"), &value));
    EXPECT_TRUE(CFDictionaryGetValueIfPresent(dict, CFSTR("key"), &value));
    EXPECT_EQ(value, two);

    const void *keys[2];
    const void *values[2];
    CFDictionaryGetKeysAndValues(dict, keys, values);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(CFDictionaryGetValue(dict, keys[i]), values[i]);

    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, dict);
    EXPECT_TRUE(CFEqual(copy, dict));
    CFDictionaryRemoveValue(copy, CFSTR("key"));
    EXPECT_FALSE(CFEqual(copy, dict));
    CFRelease(copy);

    CFRelease(dict);
    EXPECT_EQ(CFGetRetainCount(key), 1);
    EXPECT_EQ(CFGetRetainCount(two), 1);
    EXPECT_EQ(CFGetRetainCount(one), 1);
    for (CFTypeRef r : {CFTypeRef(key), CFTypeRef(sameKey), CFTypeRef(one), CFTypeRef(two), CFTypeRef(d)})
        CFRelease(r);
}

TEST(CFContainers, SetKeepsDistinctValues)
{
    CFMutableSetRef set = CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks);
    CFNumberRef a = makeInt(5);
    CFNumberRef b = makeInt(5);
    CFSetAddValue(set, a);
    CFSetAddValue(set, b);
    EXPECT_EQ(CFSetGetCount(set), 1);
    EXPECT_TRUE(CFSetContainsValue(set, b));
    CFSetRemoveValue(set, b);
    EXPECT_EQ(CFGetRetainCount(a), 1);
    CFRelease(set);
    CFRelease(a);
    CFRelease(b);
}

TEST(CFValues, NumbersConvertAndReportLoss)
{
    int64_t big = int64_t(1) << 40;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
    int32_t small = 0;
    EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt32Type, &small));
    int64_t back = 0;
    EXPECT_TRUE(CFNumberGetValue(n, kCFNumberLongLongType, &back));
    EXPECT_EQ(back, big);
    double d = 0;
    EXPECT_TRUE(CFNumberGetValue(n, kCFNumberDoubleType, &d));
    EXPECT_EQ(d, double(big));
    CFRelease(n);

    double frac = 2.5;
    CFNumberRef f = CFNumberCreate(nullptr, kCFNumberFloat64Type, &frac);
    int i = 0;
    EXPECT_FALSE(CFNumberGetValue(f, kCFNumberIntType, &i));
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(CFNumberIsFloatType(f));
    CFRelease(f);

    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    EXPECT_NE(CFGetTypeID(kCFBooleanTrue), CFNumberGetTypeID());
}

TEST(CFValues, DescriptionsOfEveryType)
{
    CFNumberRef n = makeInt(42);
    const uint8_t bytes[] = {0x01, 0xab};
    CFDataRef data = CFDataCreate(nullptr, bytes, 2);
    CFDateRef date = CFDateCreate(nullptr, 0);
    const void *values[] = {CFSTR("x"), n};
    CFArrayRef array = CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks);
    const struct {
        CFTypeRef value;
        QString expected;
    } cases[] = {
        {CFSTR("text"), "text"},
        {n, "42"},
        {kCFBooleanTrue, "true"},
        {data, "<01 ab>"},
        {date, "2001-01-01 00:00:00 +0000"},
        {array, "(x, 42)"},
    };
    for (const auto &c : cases) {
        CFStringRef desc = CFCopyDescription(c.value);
        EXPECT_EQ(str(desc), c.expected);
        CFRelease(desc);
    }
    for (CFTypeRef r : {CFTypeRef(n), CFTypeRef(data), CFTypeRef(date), CFTypeRef(array)})
        CFRelease(r);
}

TEST(CFValues, DataGrowsWithZeros)
{
    CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
    const uint8_t abc[] = {'a', 'b', 'c'};
    CFDataAppendBytes(data, abc, 3);
    CFDataSetLength(data, 5);
    ASSERT_EQ(CFDataGetLength(data), 5);
    EXPECT_EQ(std::memcmp(CFDataGetBytePtr(data), "abc\0\0", 5), 0);
    CFDataGetMutableBytePtr(data)[4] = 'z';
    CFDataSetLength(data, 2);
    CFDataIncreaseLength(data, 1);
    EXPECT_EQ(ZNCFDataToByteArray(data), QByteArray("ab\0", 3));
    CFRelease(data);
}

TEST(CFValues, QtBridgeRoundTrip)
{
    const QVariantMap map{{"name", "Grüße"},
                          {"count", 3},
                          {"ratio", 0.5},
                          {"on", true},
                          {"bytes", QByteArray("\x00\x01", 2)},
                          {"when", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)},
                          {"list", QVariantList{1, "two"}}};
    CFTypeRef cf = ZNCFCreateFromVariant(map);
    ASSERT_NE(cf, nullptr);
    EXPECT_EQ(CFGetTypeID(cf), CFDictionaryGetTypeID());
    const QVariantMap back = ZNCFToVariant(cf).toMap();
    EXPECT_EQ(back.value("name").toString(), QStringLiteral("Grüße"));
    EXPECT_EQ(back.value("count").toLongLong(), 3);
    EXPECT_EQ(back.value("ratio").toDouble(), 0.5);
    EXPECT_EQ(back.value("on").toBool(), true);
    EXPECT_EQ(back.value("bytes").toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_EQ(back.value("when").toDateTime(), map.value("when").toDateTime());
    EXPECT_EQ(back.value("list").toList().value(1).toString(), QStringLiteral("two"));
    CFRelease(cf);
    EXPECT_FALSE(ZNCFToVariant(nullptr).isValid());
}

TEST(CFURL, FileURLsAndTheirParts)
{
    CFURLRef dir = CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp/My Photos"), kCFURLPOSIXPathStyle, true);
    EXPECT_EQ(str(CFURLGetString(dir)), QStringLiteral("file:///tmp/My%20Photos/"));
    EXPECT_TRUE(CFURLHasDirectoryPath(dir));

    CFURLRef file = CFURLCreateCopyAppendingPathComponent(nullptr, dir, CFSTR("bild ü.jpg"), false);
    EXPECT_FALSE(CFURLHasDirectoryPath(file));
    CFStringRef path = CFURLCopyFileSystemPath(file, kCFURLPOSIXPathStyle);
    EXPECT_EQ(str(path), QStringLiteral("/tmp/My Photos/bild ü.jpg"));
    uint8_t buf[256];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(file, true, buf, sizeof buf));
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<char *>(buf)), str(path));
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(file, true, buf, 5));
    CFStringRef last = CFURLCopyLastPathComponent(file);
    EXPECT_EQ(str(last), QStringLiteral("bild ü.jpg"));
    CFStringRef ext = CFURLCopyPathExtension(file);
    EXPECT_EQ(str(ext), QStringLiteral("jpg"));

    CFURLRef parent = CFURLCreateCopyDeletingLastPathComponent(nullptr, file);
    EXPECT_TRUE(CFEqual(parent, dir));
    CFStringRef dirPath = CFURLCopyFileSystemPath(dir, kCFURLPOSIXPathStyle);
    EXPECT_EQ(str(dirPath), QStringLiteral("/tmp/My Photos"));

    // A relative path is taken against the current folder.
    CFURLRef rel = CFURLCreateWithFileSystemPath(nullptr, CFSTR("x.txt"), kCFURLPOSIXPathStyle, false);
    CFStringRef relPath = CFURLCopyFileSystemPath(rel, kCFURLPOSIXPathStyle);
    EXPECT_EQ(str(relPath), QDir::currentPath() + QStringLiteral("/x.txt"));

    for (CFTypeRef r : {CFTypeRef(dir), CFTypeRef(file), CFTypeRef(path), CFTypeRef(last), CFTypeRef(ext),
                        CFTypeRef(parent), CFTypeRef(dirPath), CFTypeRef(rel), CFTypeRef(relPath)})
        CFRelease(r);
}

TEST(CFURL, StringsAndEscapes)
{
    CFURLRef web = CFURLCreateWithString(nullptr, CFSTR("http://127.0.0.1:8080/a/b?x=1"), nullptr);
    ASSERT_NE(web, nullptr);
    CFStringRef host = CFURLCopyHostName(web);
    EXPECT_EQ(str(host), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(CFURLGetPortNumber(web), 8080);
    CFURLRef relative = CFURLCreateWithString(nullptr, CFSTR("c"), web);
    CFURLRef absolute = CFURLCopyAbsoluteURL(relative);
    EXPECT_EQ(str(CFURLGetString(absolute)), QStringLiteral("http://127.0.0.1:8080/a/c"));
    EXPECT_EQ(CFURLCreateWithString(nullptr, CFSTR("http://exa mple.com/"), nullptr), nullptr);

    CFStringRef escaped = CFURLCreateStringByAddingPercentEscapes(nullptr, CFSTR("a b&c/ü%"), nullptr, CFSTR("&"),
                                                                  kCFStringEncodingUTF8);
    EXPECT_EQ(str(escaped), QStringLiteral("a%20b%26c/%C3%BC%25"));
    CFStringRef unescaped = CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, CFSTR(""));
    EXPECT_EQ(str(unescaped), QStringLiteral("a b&c/ü%"));
    EXPECT_EQ(CFURLCreateStringByReplacingPercentEscapes(nullptr, CFSTR("%zz"), CFSTR("")), nullptr);

    for (CFTypeRef r : {CFTypeRef(web), CFTypeRef(host), CFTypeRef(relative), CFTypeRef(absolute),
                        CFTypeRef(escaped), CFTypeRef(unescaped)})
        CFRelease(r);
}
