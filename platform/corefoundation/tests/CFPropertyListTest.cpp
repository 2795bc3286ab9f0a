#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDate.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFError.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <gtest/gtest.h>

namespace {

CFStringRef make(const char *utf8)
{
    return CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
}

void set(CFMutableDictionaryRef d, const char *key, CFTypeRef value)
{
    CFStringRef k = make(key);
    CFDictionarySetValue(d, k, value);
    CFRelease(k);
    CFRelease(value);
}

CFMutableDictionaryRef newDict()
{
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

CFNumberRef int64(int64_t v)
{
    return CFNumberCreate(nullptr, kCFNumberSInt64Type, &v);
}

CFNumberRef real(double v)
{
    return CFNumberCreate(nullptr, kCFNumberFloat64Type, &v);
}

CFPropertyListRef parse(const QByteArray &xml, CFStringRef *error = nullptr)
{
    CFDataRef data = ZNCFDataCreateFromByteArray(xml);
    CFPropertyListRef plist = CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, error);
    CFRelease(data);
    return plist;
}

QByteArray write(CFPropertyListRef plist)
{
    CFDataRef data = CFPropertyListCreateXMLData(nullptr, plist);
    const QByteArray bytes = ZNCFDataToByteArray(data);
    if (data)
        CFRelease(data);
    return bytes;
}

const void *valueAt(CFTypeRef dict, const char *key)
{
    CFStringRef k = make(key);
    const void *v = CFDictionaryGetValue(static_cast<CFDictionaryRef>(dict), k);
    CFRelease(k);
    return v;
}

int64_t intOf(const void *number)
{
    int64_t v = 0;
    EXPECT_TRUE(number && CFGetTypeID(number) == CFNumberGetTypeID());
    CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt64Type, &v);
    return v;
}

} // namespace

TEST(CFPropertyList, RoundTripKeepsEveryKindOfValue)
{
    CFMutableDictionaryRef root = newDict();
    set(root, "name", make("Grüße 日本 <&> \"quoted\"\r\nline"));
    set(root, "negative", int64(-5));
    set(root, "huge", int64(INT64_C(9007199254740993)));
    set(root, "ratio", real(0.1));
    set(root, "yes", CFRetain(kCFBooleanTrue));
    set(root, "no", CFRetain(kCFBooleanFalse));
    set(root, "empty", make(""));
    set(root, "when", CFDateCreate(nullptr, 725857445.0));   // 2024-01-02T03:04:05Z
    QByteArray blob;
    for (int i = 0; i < 300; ++i)
        blob.append(char(i));
    set(root, "blob", ZNCFDataCreateFromByteArray(blob));

    CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFMutableDictionaryRef inner = newDict();
    set(inner, "deep", make("value"));
    set(inner, "none", CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(list, inner);
    CFRelease(inner);
    CFArrayAppendValue(list, kCFBooleanTrue);
    set(root, "list", list);

    CFErrorRef error = nullptr;
    CFDataRef data = CFPropertyListCreateData(nullptr, root, kCFPropertyListXMLFormat_v1_0, 0, &error);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(error, nullptr);

    CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
    CFPropertyListRef back = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, &format, &error);
    ASSERT_NE(back, nullptr) << (error ? ZNCFDescription(error).toStdString() : "");
    EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
    EXPECT_TRUE(CFEqual(back, root)) << ZNCFDataToByteArray(data).constData();
    EXPECT_EQ(ZNCFToVariant(valueAt(back, "when")).toDateTime(),
              QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));

    // Writing the same list again gives the same bytes.
    EXPECT_EQ(write(back), ZNCFDataToByteArray(data));

    CFRelease(back);
    CFRelease(data);
    CFRelease(root);
}

TEST(CFPropertyList, WritesTheStandardLayoutWithSortedKeys)
{
    CFMutableDictionaryRef root = newDict();
    set(root, "b", int64(1));
    CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(a, kCFBooleanTrue);
    set(root, "a", a);
    set(root, "c", ZNCFDataCreateFromByteArray("hi"));
    set(root, "d", newDict());
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "\t<key>a</key>\n"
        "\t<array>\n"
        "\t\t<true/>\n"
        "\t</array>\n"
        "\t<key>b</key>\n"
        "\t<integer>1</integer>\n"
        "\t<key>c</key>\n"
        "\t<data>\n"
        "\taGk=\n"
        "\t</data>\n"
        "\t<key>d</key>\n"
        "\t<dict/>\n"
        "</dict>\n"
        "</plist>\n";
    EXPECT_EQ(write(root), expected);
    CFRelease(root);
}

TEST(CFPropertyList, ReadsAListAsOtherToolsWriteIt)
{
    const QByteArray fixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Version</key>
	<integer>11</integer>
	<key>Offset</key>
	<integer>-5</integer>
	<key>Scale</key>
	<real>1.5</real>
	<key>Enabled</key>
	<true/>
	<key>Title</key>
	<string>Caf&#233; &amp; Bar</string>
	<key>Created</key>
	<date>2024-01-02T03:04:05Z</date>
	<key>Thumbnail</key>
	<data>
	AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v
	MDEyMzQ1Njc4OTo7PD0+Pw==
	</data>
	<key>Layers</key>
	<array>
		<dict>
			<key>Name</key>
			<string>Background</string>
			<key>Opacity</key>
			<real>0.75</real>
		</dict>
		<string>second</string>
	</array>
</dict>
</plist>
)";
    CFStringRef error = nullptr;
    CFPropertyListRef plist = parse(fixture, &error);
    ASSERT_NE(plist, nullptr) << ZNCFStringToQString(error).toStdString();
    EXPECT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(plist)), 8);
    EXPECT_EQ(intOf(valueAt(plist, "Version")), 11);
    EXPECT_EQ(intOf(valueAt(plist, "Offset")), -5);
    double scale = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(valueAt(plist, "Scale")), kCFNumberDoubleType, &scale);
    EXPECT_EQ(scale, 1.5);
    EXPECT_EQ(valueAt(plist, "Enabled"), kCFBooleanTrue);
    EXPECT_EQ(ZNCFStringToQString(static_cast<CFStringRef>(valueAt(plist, "Title"))), QStringLiteral("Café & Bar"));
    QByteArray bytes;
    for (int i = 0; i < 64; ++i)
        bytes.append(char(i));
    EXPECT_EQ(ZNCFDataToByteArray(static_cast<CFDataRef>(valueAt(plist, "Thumbnail"))), bytes);
    EXPECT_EQ(ZNCFToVariant(valueAt(plist, "Created")).toDateTime(),
              QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    const auto layers = static_cast<CFArrayRef>(valueAt(plist, "Layers"));
    ASSERT_EQ(CFArrayGetCount(layers), 2);
    EXPECT_TRUE(CFEqual(valueAt(CFArrayGetValueAtIndex(layers, 0), "Name"), CFSTR("Background")));
    CFRelease(plist);
}

TEST(CFPropertyList, MalformedInputGivesNullAndAReason)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    const struct {
        const char *what;
        QByteArray xml;
    } cases[] = {
        {"unclosed tag", head + "<dict><key>a</key><string>x</string>\n</plist>"},
        {"no closing plist", head + "<string>x</string>\n"},
        {"wrong root", "<?xml version=\"1.0\"?><dict><key>a</key><true/></dict>"},
        {"integer text", head + "<integer>abc</integer></plist>"},
        {"integer with fraction", head + "<integer>1.5</integer></plist>"},
        {"real text", head + "<real>fast</real></plist>"},
        {"bad date", head + "<date>yesterday</date></plist>"},
        {"bad base64", head + "<data>!!!</data></plist>"},
        {"value without key", head + "<dict><string>x</string></dict></plist>"},
        {"key without value", head + "<dict><key>a</key></dict></plist>"},
        {"unknown element", head + "<color>red</color></plist>"},
        {"text in true", head + "<true>yes</true></plist>"},
        {"two values", head + "<true/><false/></plist>"},
        {"empty plist", head + "</plist>"},
        {"not xml", "just some text"},
        {"empty", ""},
    };
    for (const auto &c : cases) {
        CFStringRef error = nullptr;
        CFPropertyListRef plist = parse(c.xml, &error);
        EXPECT_EQ(plist, nullptr) << c.what;
        if (plist)
            CFRelease(plist);
        EXPECT_NE(error, nullptr) << c.what;
        if (error) {
            EXPECT_FALSE(ZNCFStringToQString(error).isEmpty()) << c.what;
            CFRelease(error);
        }
    }

    // The newer call reports through an error object; no out-parameter is fine.
    CFDataRef data = ZNCFDataCreateFromByteArray(head + "<integer>abc</integer></plist>");
    CFErrorRef err = nullptr;
    EXPECT_EQ(CFPropertyListCreateWithData(nullptr, data, 0, nullptr, &err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(CFErrorGetCode(err), kCFPropertyListReadCorruptError);
    CFRelease(err);
    EXPECT_EQ(CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr), nullptr);
    CFRelease(data);
}

TEST(CFPropertyList, RefusesValuesItCannotWrite)
{
    CFMutableDictionaryRef root = newDict();
    set(root, "ok", make("x"));
    CFDictionarySetValue(root, kCFBooleanTrue, CFSTR("key is not a string"));
    CFErrorRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateData(nullptr, root, kCFPropertyListXMLFormat_v1_0, 0, &error), nullptr);
    ASSERT_NE(error, nullptr);
    CFRelease(error);
    EXPECT_FALSE(CFPropertyListIsValid(root, kCFPropertyListXMLFormat_v1_0));
    CFRelease(root);

    CFStringRef control = make("bell\x07");
    EXPECT_TRUE(write(control).isEmpty());
    CFRelease(control);
}

TEST(CFPropertyList, MutableContainersCanBeChanged)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"
                           "<array><integer>1</integer></array></dict></plist>";
    CFDataRef data = ZNCFDataCreateFromByteArray(xml);
    auto plist = static_cast<CFMutableDictionaryRef>(const_cast<void *>(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListMutableContainers, nullptr)));
    ASSERT_NE(plist, nullptr);
    auto array = static_cast<CFMutableArrayRef>(const_cast<void *>(valueAt(plist, "a")));
    CFArrayAppendValue(array, kCFBooleanFalse);
    set(plist, "b", make("added"));
    EXPECT_EQ(CFArrayGetCount(array), 2);
    EXPECT_EQ(CFDictionaryGetCount(plist), 2);
    CFPropertyListRef copy = CFPropertyListCreateDeepCopy(nullptr, plist, kCFPropertyListImmutable);
    EXPECT_TRUE(CFEqual(copy, plist));
    EXPECT_NE(valueAt(copy, "a"), valueAt(plist, "a"));
    CFRelease(copy);
    CFRelease(plist);
    CFRelease(data);
}
