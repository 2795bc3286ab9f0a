// The binary message form, which carries tile pixels and whole files: large
// data is written from where it lies and read straight into its own
// storage, so these check that the bytes still land in their places, that
// a message cut short or malformed is refused with its code, and that the
// stream stays at the next message after a malformed one.

#include "platform/core/ZNBinaryPlist.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QByteArray>

#include <gtest/gtest.h>

namespace {

QByteArray pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t state = uint32_t(seed);
    for (char &c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return bytes;
}

ZNHttpMessageRef binaryRequest(const char *cmd)
{
    CFStringRef command = CFStringCreateWithCString(nullptr, cmd, kCFStringEncodingUTF8);
    ZNHttpMessageRef message = ZNHttpMessageCreateRequest(CFSTR("plugin_proxy"), command);
    CFRelease(command);
    ZNHttpMessageSetBinaryForm(message, true);
    ZNHttpMessageSetLimits(message, kZNHttpMaxHeaderBytes, 64 * 1024 * 1024);
    return message;
}

QByteArray wire(ZNHttpMessageRef message)
{
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    EXPECT_EQ(ZNHttpMessageWrite(message, stream), 0);
    const QByteArray bytes = ZNCFDataToByteArray(ZNStreamGetData(stream));
    ZNStreamRelease(stream);
    return bytes;
}

// Reads messages from bytes one after the other; the results in order.
std::vector<int> readAll(const QByteArray &bytes, int count, ZNHttpMessageRef into)
{
    CFDataRef data = ZNCFDataCreateFromByteArray(bytes);
    ZNStreamRef stream = ZNStreamCreateForData(data);
    CFRelease(data);
    std::vector<int> results;
    for (int i = 0; i < count; ++i)
        results.push_back(ZNHttpMessageRead(into, stream));
    ZNStreamRelease(stream);
    return results;
}

TEST(ZNBinaryMessage, LargeAndSmallDataRoundTripInPlace)
{
    struct Case {
        const char *name;
        std::vector<qsizetype> sizes;  // data values of the content, in keys "d0", "d1"...
        bool binaryContent;             // the content is the data itself
    } cases[] = {
        {"small data", {100}, false},
        {"one large data", {kZNBinaryPlistSpanBytes + 7}, false},
        {"large, small and large", {300 * 1024, 3, 2 * 1024 * 1024}, false},
        {"binary content", {kZNBinaryPlistSpanBytes * 3}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNHttpMessageRef message = binaryRequest("set_image_tile");
        CFMutableDictionaryRef content =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            CFDataRef data = ZNCFDataCreateFromByteArray(pattern(c.sizes[i], int(i) + 1));
            CFStringRef key = ZNCFStringCreateFromQString(QStringLiteral("d%1").arg(i));
            CFDictionarySetValue(content, key, data);
            CFRelease(key);
            CFRelease(data);
        }
        CFDictionarySetValue(content, CFSTR("width"), kCFBooleanTrue);
        if (c.binaryContent) {
            CFDataRef data = ZNCFDataCreateFromByteArray(pattern(c.sizes[0], 1));
            ZNHttpMessageSetContent(message, data);
            CFRelease(data);
        } else {
            ZNHttpMessageSetContent(message, content);
        }
        const QByteArray first = wire(message);
        const qsizetype bodyStart = first.indexOf("\r\n\r\n") + 4;
        EXPECT_TRUE(first.contains("\r\nContent-Length: " + QByteArray::number(first.size() - bodyStart) + "\r\n"));
        // The same value encoded in one piece: the spans went where they belong.
        CFMutableDictionaryRef root =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(root, CFSTR("params"), ZNHttpMessageGetParams(message));
        CFDictionarySetValue(root, CFSTR("content"), c.binaryContent ? CFTypeRef(ZNHttpMessageGetRawContent(message))
                                                                     : CFTypeRef(ZNHttpMessageGetContent(message)));
        QByteArray whole;
        ASSERT_TRUE(ZNBinaryPlistAppend(root, &whole));
        CFRelease(root);
        EXPECT_TRUE(first.mid(bodyStart) == whole);

        ZNHttpMessageRef second = binaryRequest("end_image_transaction");
        ZNHttpMessageRef read = binaryRequest(nullptr);
        CFDataRef bytes = ZNCFDataCreateFromByteArray(first + wire(second));
        ZNStreamRef stream = ZNStreamCreateForData(bytes);
        CFRelease(bytes);
        ASSERT_EQ(ZNHttpMessageRead(read, stream), 0);
        if (c.binaryContent)
            EXPECT_TRUE(CFEqual(ZNHttpMessageGetRawContent(read), ZNHttpMessageGetRawContent(message)));
        else
            EXPECT_TRUE(CFEqual(ZNHttpMessageGetContent(read), content));
        ASSERT_EQ(ZNHttpMessageRead(read, stream), 0);
        EXPECT_EQ(ZNCFStringToQString(ZNHttpMessageGetParamCmd(read)), QStringLiteral("end_image_transaction"));
        ZNStreamRelease(stream);
        CFRelease(content);
        for (ZNHttpMessageRef m : {message, second, read})
            ZNHttpMessageRelease(m);
    }
}

TEST(ZNBinaryMessage, CutOrMalformedBodiesAreRefused)
{
    ZNHttpMessageRef message = binaryRequest("get_doc_file_contents");
    CFDataRef data = ZNCFDataCreateFromByteArray(pattern(200 * 1024, 5));
    ZNHttpMessageSetContent(message, data);
    CFRelease(data);
    const QByteArray good = wire(message);
    const qsizetype bodyStart = good.indexOf("\r\n\r\n") + 4;
    ZNHttpMessageRef next = binaryRequest("progress");
    const QByteArray after = wire(next);
    QByteArray badTag = good;
    badTag[bodyStart + 4] = 'Q';  // the root's tag
    QByteArray badMagic = good;
    badMagic[bodyStart] = 'X';
    QByteArray shortLength = good;  // a data length past the body's end
    const qsizetype lengthAt = good.indexOf(QByteArray("content", 7)) + 8;
    shortLength[lengthAt] = char(0xff);
    shortLength[lengthAt + 4] = char(0x01);

    struct Case {
        const char *name;
        QByteArray bytes;
        std::vector<int> results;
    } cases[] = {
        {"whole", good + after, {0, 0}},
        {"cut inside the data", good.left(good.size() - 1000), {kZNHttpErrorTruncated}},
        // A malformed body is taken off the stream whole: the next message reads.
        {"bad tag", badTag + after, {kZNHttpErrorMalformed, 0}},
        {"bad magic", badMagic + after, {kZNHttpErrorMalformed, 0}},
        {"data longer than the body", shortLength + after, {kZNHttpErrorMalformed, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNHttpMessageRef read = binaryRequest(nullptr);
        EXPECT_EQ(readAll(c.bytes, int(c.results.size()), read), c.results);
        if (c.results.back() == 0 && c.results.size() == 2)
            EXPECT_EQ(ZNCFStringToQString(ZNHttpMessageGetParamCmd(read)), QStringLiteral("progress"));
        ZNHttpMessageRelease(read);
    }

    // Over the body limit: refused on writing, and on reading before the
    // body is taken in.
    ZNHttpMessageRef small = binaryRequest(nullptr);
    ZNHttpMessageSetLimits(small, kZNHttpMaxHeaderBytes, 100 * 1024);
    EXPECT_EQ(readAll(good, 1, small), std::vector<int>{kZNHttpErrorTooLarge});
    ZNHttpMessageSetLimits(message, kZNHttpMaxHeaderBytes, 100 * 1024);
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    EXPECT_EQ(ZNHttpMessageWrite(message, stream), kZNHttpErrorTooLarge);
    ZNStreamRelease(stream);
    for (ZNHttpMessageRef m : {message, next, small})
        ZNHttpMessageRelease(m);
}

} // namespace
