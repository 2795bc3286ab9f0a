#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// Owns one reference for the length of a test.
struct CFHolder
{
    CFTypeRef ref;
    explicit CFHolder(CFTypeRef r) : ref(r) {}
    ~CFHolder() { CFRelease(ref); }
    CFHolder(const CFHolder &) = delete;
    CFHolder &operator=(const CFHolder &) = delete;
};

CFStringRef make(const char *utf8)
{
    return CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
}

QString fmt(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    QString s = ZNCFFormatToQString(format, args);
    va_end(args);
    return s;
}

} // namespace

TEST(CFString, IntValueReadsTheLeadingInteger)
{
    const struct {
        const char *text;
        int expected;
    } cases[] = {
        {"03", 3},        {" 12abc", 12},   {"abc", 0},       {"", 0},          {"-42", -42},
        {"+7", 7},        {"\t\n 5", 5},    {"1.9", 1},       {"- 3", 0},       {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN}, {"12 34", 12},
    };
    for (const auto &c : cases) {
        CFHolder s(make(c.text));
        EXPECT_EQ(CFStringGetIntValue(static_cast<CFStringRef>(s.ref)), c.expected) << "text: \"" << c.text << "\"";
    }
}

TEST(CFString, DoubleValueReadsTheLeadingNumber)
{
    const struct {
        const char *text;
        double expected;
    } cases[] = {
        {"1.5", 1.5}, {" -2.25xyz", -2.25}, {"3e2", 300.0}, {"3e", 3.0}, {".5", 0.5}, {"abc", 0.0}, {"7", 7.0},
    };
    for (const auto &c : cases) {
        CFHolder s(make(c.text));
        EXPECT_DOUBLE_EQ(CFStringGetDoubleValue(static_cast<CFStringRef>(s.ref)), c.expected) << c.text;
    }
}

TEST(CFString, SeparatingKeepsEmptyPartsAndCombiningRejoins)
{
    const struct {
        const char *text;
        const char *separator;
        QStringList parts;
    } cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,,c", ",", {"a", "", "c"}},
        {",a,", ",", {"", "a", ""}},
        {"", ",", {""}},
        {"abc", ",", {"abc"}},
        {"1::2::", "::", {"1", "2", ""}},
        {"dark-blue", "-", {"dark", "blue"}},
    };
    for (const auto &c : cases) {
        CFHolder text(make(c.text));
        CFHolder sep(make(c.separator));
        CFHolder array(CFStringCreateArrayBySeparatingStrings(nullptr, static_cast<CFStringRef>(text.ref),
                                                               static_cast<CFStringRef>(sep.ref)));
        ASSERT_NE(array.ref, nullptr);
        const auto a = static_cast<CFArrayRef>(array.ref);
        QStringList got;
        for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
            got << ZNCFStringToQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(a, i)));
        EXPECT_EQ(got, c.parts) << c.text;

        CFHolder joined(CFStringCreateByCombiningStrings(nullptr, a, static_cast<CFStringRef>(sep.ref)));
        EXPECT_TRUE(CFEqual(joined.ref, text.ref)) << c.text;
    }
}

TEST(CFString, BytesInTheSupportedEncodings)
{
    // UTF-8 with a byte-order mark: kept as a character unless the bytes are
    // an external representation.
    const uint8_t bom[] = {0xEF, 0xBB, 0xBF, 'h', 'i'};
    CFHolder kept(CFStringCreateWithBytes(nullptr, bom, sizeof bom, kCFStringEncodingUTF8, false));
    CFHolder stripped(CFStringCreateWithBytes(nullptr, bom, sizeof bom, kCFStringEncodingUTF8, true));
    EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(kept.ref)), 3);
    EXPECT_EQ(ZNCFStringToQString(static_cast<CFStringRef>(stripped.ref)), QStringLiteral("hi"));

    // Invalid UTF-8 and non-ASCII bytes in ASCII give no string.
    const uint8_t bad[] = {'a', 0xC3};
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, bad, sizeof bad, kCFStringEncodingUTF8, false), nullptr);
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, bad, sizeof bad, kCFStringEncodingASCII, false), nullptr);

    // The Mac Roman constant reads bytes as Latin-1.
    const uint8_t latin[] = {'G', 'r', 0xFC, 0xDF, 'e'};
    CFHolder l(CFStringCreateWithBytes(nullptr, latin, sizeof latin, kCFStringEncodingMacRoman, false));
    EXPECT_EQ(ZNCFStringToQString(static_cast<CFStringRef>(l.ref)), QStringLiteral("Grüße"));

    // UTF-16 external representation with a little-endian mark.
    const uint8_t utf16[] = {0xFF, 0xFE, 'o', 0, 'k', 0};
    CFHolder u(CFStringCreateWithBytes(nullptr, utf16, sizeof utf16, kCFStringEncodingUnicode, true));
    EXPECT_EQ(ZNCFStringToQString(static_cast<CFStringRef>(u.ref)), QStringLiteral("ok"));

    const UniChar chars[] = {0x65E5, 0x672C};
    CFHolder c(CFStringCreateWithCharacters(nullptr, chars, 2));
    EXPECT_EQ(ZNCFStringToQString(static_cast<CFStringRef>(c.ref)), QStringLiteral("日本"));
}

TEST(CFString, GetCStringChecksEncodingAndBufferSize)
{
    CFHolder s(make("Grüße"));
    const auto str = static_cast<CFStringRef>(s.ref);
    char buf[32];
    ASSERT_TRUE(CFStringGetCString(str, buf, sizeof buf, kCFStringEncodingUTF8));
    EXPECT_STREQ(buf, "Grüße");
    EXPECT_FALSE(CFStringGetCString(str, buf, sizeof buf, kCFStringEncodingASCII));
    ASSERT_TRUE(CFStringGetCString(str, buf, sizeof buf, kCFStringEncodingISOLatin1));
    EXPECT_EQ(std::strlen(buf), 5u);
    // "Grüße" is 7 bytes of UTF-8 plus the terminator.
    EXPECT_FALSE(CFStringGetCString(str, buf, 7, kCFStringEncodingUTF8));
    EXPECT_TRUE(CFStringGetCString(str, buf, 8, kCFStringEncodingUTF8));
    EXPECT_LE(7, CFStringGetMaximumSizeForEncoding(CFStringGetLength(str), kCFStringEncodingUTF8));

    // The inner pointer, when given, is the right text; mutable strings give none.
    const char *p = CFStringGetCStringPtr(str, kCFStringEncodingUTF8);
    if (p) {
        EXPECT_STREQ(p, "Grüße");
    }
    EXPECT_EQ(CFStringGetCStringPtr(str, kCFStringEncodingASCII), nullptr);
    CFMutableStringRef m = CFStringCreateMutableCopy(nullptr, 0, str);
    EXPECT_EQ(CFStringGetCStringPtr(m, kCFStringEncodingUTF8), nullptr);
    CFRelease(m);
}

TEST(CFString, ConstantsAreSharedAndEqualToMadeStrings)
{
    CFHolder made(make("Hushline"));
    EXPECT_EQ(CFSTR("Hushline"), CFSTR("Hushline"));
    EXPECT_EQ(CFSTR("Hushline"), CFStringMakeConstantString("Hushline"));
    EXPECT_TRUE(CFEqual(CFSTR("Hushline"), made.ref));
    EXPECT_EQ(CFHash(CFSTR("Hushline")), CFHash(made.ref));
    // Retain and release leave a constant alive.
    CFRelease(CFSTR("Hushline"));
    CFRelease(CFSTR("Hushline"));
    EXPECT_EQ(ZNCFStringToQString(CFSTR("Hushline")), QStringLiteral("Hushline"));
}

TEST(CFString, FormatHandlesPrintfAndValues)
{
    int32_t seven = 7;
    CFHolder number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven));
    EXPECT_EQ(fmt("%@ is %d", CFSTR("x"), 3), QStringLiteral("x is 3"));
    EXPECT_EQ(fmt("[%5.2f|%-4s|%03d|%x|%%]", 3.14159, "ab", 5, 255u), QStringLiteral("[ 3.14|ab  |005|ff|%]"));
    EXPECT_EQ(fmt("%lld %zu %hhd", 1LL << 40, size_t(9), 300), QStringLiteral("1099511627776 9 44"));
    EXPECT_EQ(fmt("%@ %@ %s", number.ref, nullptr, nullptr), QStringLiteral("7 (null) (null)"));
    EXPECT_EQ(fmt("%*d|%.*s", 4, 1, 2, "abc"), QStringLiteral("   1|ab"));
    EXPECT_EQ(fmt("%s", "Grüße"), QStringLiteral("Grüße"));

    CFHolder made(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@-%d"), CFSTR("a"), 2));
    EXPECT_EQ(ZNCFStringToQString(static_cast<CFStringRef>(made.ref)), QStringLiteral("a-2"));
}

TEST(CFString, CompareAndFindHonourOptions)
{
    const struct {
        const char *a;
        const char *b;
        CFStringCompareFlags flags;
        CFComparisonResult expected;
    } cases[] = {
        {"abc", "abd", 0, kCFCompareLessThan},
        {"ABC", "abc", 0, kCFCompareLessThan},
        {"ABC", "abc", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"file9", "file10", 0, kCFCompareGreaterThan},
        {"file9", "file10", kCFCompareNumerically, kCFCompareLessThan},
        {"file010", "file10", kCFCompareNumerically, kCFCompareEqualTo},
        {"résumé", "resume", kCFCompareDiacriticInsensitive, kCFCompareEqualTo},
        {"b", "a", 0, kCFCompareGreaterThan},
    };
    for (const auto &c : cases) {
        CFHolder a(make(c.a)), b(make(c.b));
        EXPECT_EQ(CFStringCompare(static_cast<CFStringRef>(a.ref), static_cast<CFStringRef>(b.ref), c.flags),
                  c.expected)
            << c.a << " vs " << c.b;
    }

    CFHolder s(make("one two one"));
    const auto str = static_cast<CFStringRef>(s.ref);
    EXPECT_EQ(CFStringFind(str, CFSTR("one"), 0).location, 0);
    EXPECT_EQ(CFStringFind(str, CFSTR("one"), kCFCompareBackwards).location, 8);
    EXPECT_EQ(CFStringFind(str, CFSTR("TWO"), kCFCompareCaseInsensitive).location, 4);
    EXPECT_EQ(CFStringFind(str, CFSTR("two"), kCFCompareAnchored).location, kCFNotFound);
    EXPECT_EQ(CFStringFind(str, CFSTR("three"), 0).location, kCFNotFound);
    EXPECT_TRUE(CFStringHasPrefix(str, CFSTR("one ")));
    EXPECT_TRUE(CFStringHasSuffix(str, CFSTR(" one")));
    EXPECT_FALSE(CFStringHasPrefix(str, CFSTR("")));
}

TEST(CFString, MutableStringsChange)
{
    CFMutableStringRef m = CFStringCreateMutable(nullptr, 0);
    CFStringAppend(m, CFSTR("abc"));
    CFStringAppendCString(m, "-ü", kCFStringEncodingUTF8);
    EXPECT_EQ(ZNCFStringToQString(m), QStringLiteral("abc-ü"));
    CFStringRef copy = CFStringCreateCopy(nullptr, m);
    CFStringAppend(m, CFSTR("!"));
    EXPECT_EQ(ZNCFStringToQString(copy), QStringLiteral("abc-ü"));   // a copy, not a view
    EXPECT_EQ(CFStringFindAndReplace(m, CFSTR("b"), CFSTR("bb"), CFRangeMake(0, CFStringGetLength(m)), 0), 1);
    EXPECT_EQ(ZNCFStringToQString(m), QStringLiteral("abbc-ü!"));
    CFRelease(copy);
    CFRelease(m);
}
