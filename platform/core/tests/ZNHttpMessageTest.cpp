// Messages of the local request protocol: what goes over the wire, what
// comes back from it, and which input is refused with which code.

#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNStream.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QByteArray>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

namespace {

// Owns one CF reference for the scope.
struct CF {
    CFTypeRef ref;
    explicit CF(CFTypeRef r)
        : ref(r)
    {
    }
    ~CF()
    {
        if (ref)
            CFRelease(ref);
    }
    template <typename T>
    T as() const
    {
        return static_cast<T>(ref);
    }
};

struct Message {
    ZNHttpMessageRef ref;
    explicit Message(ZNHttpMessageRef r)
        : ref(r)
    {
    }
    ~Message() { ZNHttpMessageRelease(ref); }
    operator ZNHttpMessageRef() const { return ref; }
};

CFStringRef cfs(const char *text)
{
    return ZNCFStringCreateFromQString(QString::fromUtf8(text));
}

QString qs(CFStringRef s)
{
    return s ? ZNCFStringToQString(s) : QStringLiteral("<null>");
}

QByteArray wire(ZNHttpMessageRef message)
{
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    EXPECT_EQ(ZNHttpMessageWrite(message, stream), 0);
    const QByteArray bytes = ZNCFDataToByteArray(ZNStreamGetData(stream));
    ZNStreamRelease(stream);
    return bytes;
}

int readInto(ZNHttpMessageRef message, const QByteArray &bytes)
{
    CF data(ZNCFDataCreateFromByteArray(bytes));
    ZNStreamRef stream = ZNStreamCreateForData(data.as<CFDataRef>());
    const int result = ZNHttpMessageRead(message, stream);
    ZNStreamRelease(stream);
    return result;
}

QVariant contentOf(ZNHttpMessageRef message)
{
    return ZNCFToVariant(ZNHttpMessageGetContent(message));
}

} // namespace

TEST(ZNHttpMessage, RequestRoundTripKeepsParametersAndContent)
{
    CF uri(cfs("layers"));
    CF cmd(cfs("instance"));
    Message request(ZNHttpMessageCreateRequest(uri.as<CFStringRef>(), cmd.as<CFStringRef>()));
    const QVariantList args{QStringLiteral("/photos/a b.jpg"), QStringLiteral("--flag"), QStringLiteral("ü/ß")};
    CF argArray(ZNCFCreateFromVariant(args));
    CF argKey(cfs("arg"));
    CF countKey(cfs("count"));
    ASSERT_EQ(ZNHttpMessageAddParams(request, argKey.as<CFStringRef>(), argArray.as<CFArrayRef>()), 0);
    ASSERT_EQ(ZNHttpMessageAddParamInt(request, countKey.as<CFStringRef>(), -3), 0);
    const QVariantMap nested{{QStringLiteral("list"), QVariantList{1, QStringLiteral("two")}},
                             {QStringLiteral("flag"), true}};
    CF nestedValue(ZNCFCreateFromVariant(nested));
    CF nestedKey(cfs("nested"));
    ASSERT_EQ(ZNHttpMessageSetContentValue(request, nestedKey.as<CFStringRef>(), nestedValue.ref), 0);

    const QByteArray bytes = wire(request);
    ASSERT_TRUE(bytes.startsWith("POST /layers HTTP/1.1\r\n")) << bytes.left(40).constData();
    EXPECT_TRUE(bytes.contains("\r\nContent-Type: application/x-plist\r\n"));
    const qsizetype bodyStart = bytes.indexOf("\r\n\r\n") + 4;
    EXPECT_TRUE(bytes.contains("\r\nContent-Length: " + QByteArray::number(bytes.size() - bodyStart) + "\r\n"));

    // Two messages back to back on one stream come apart at the right place.
    CF cmd2(cfs("ping"));
    Message second(ZNHttpMessageCreateRequest(uri.as<CFStringRef>(), cmd2.as<CFStringRef>()));
    CF data(ZNCFDataCreateFromByteArray(bytes + wire(second)));
    ZNStreamRef stream = ZNStreamCreateForData(data.as<CFDataRef>());
    Message read(ZNHttpMessageCreateRequest(nullptr, nullptr));
    ASSERT_EQ(ZNHttpMessageRead(read, stream), 0);
    EXPECT_EQ(qs(ZNHttpMessageGetUri(read)), QStringLiteral("layers"));
    EXPECT_EQ(qs(ZNHttpMessageGetParamCmd(read)), QStringLiteral("instance"));
    EXPECT_EQ(ZNHttpMessageGetParamInt(read, countKey.as<CFStringRef>()), -3);
    CF argsRead(ZNHttpMessageGetParamAsArrayCopy(read, argKey.as<CFStringRef>()));
    EXPECT_EQ(ZNCFToVariant(argsRead.ref).toList(), args);
    EXPECT_EQ(contentOf(read), QVariant(QVariantMap{{QStringLiteral("nested"), nested}}));

    ASSERT_EQ(ZNHttpMessageRead(read, stream), 0);
    EXPECT_EQ(qs(ZNHttpMessageGetParamCmd(read)), QStringLiteral("ping"));
    EXPECT_EQ(ZNHttpMessageGetContent(read), nullptr) << "reading replaces what the message held";
    EXPECT_EQ(ZNHttpMessageRead(read, stream), kZNHttpErrorNoMessage);
    ZNStreamRelease(stream);
}

TEST(ZNHttpMessage, ResponseRoundTripKeepsStatusAndContentKinds)
{
    Message response(ZNHttpMessageCreateResponse());
    CF key(cfs("Output:"));
    CF value(cfs("Pong"));
    ASSERT_EQ(ZNHttpMessageSetContentString(response, key.as<CFStringRef>(), value.as<CFStringRef>()), 0);
    QByteArray bytes = wire(response);
    EXPECT_TRUE(bytes.startsWith("HTTP/1.1 200 OK\r\n"));
    Message read(ZNHttpMessageCreateResponse());
    ASSERT_EQ(readInto(read, bytes), 0);
    EXPECT_EQ(contentOf(read), QVariant(QVariantMap{{QStringLiteral("Output:"), QStringLiteral("Pong")}}));

    // Binary content of the message form, with an error status.
    const QByteArray pixels("\x00\x01\xff\r\n\r\nend", 10);
    CF data(ZNCFDataCreateFromByteArray(pixels));
    ASSERT_EQ(ZNHttpMessageSetContent(response, data.ref), 0);
    ASSERT_EQ(ZNHttpMessageSetStatus(response, 404), 0);
    ASSERT_EQ(readInto(read, wire(response)), 0);
    EXPECT_EQ(ZNHttpMessageGetStatus(read), 404);
    EXPECT_EQ(ZNCFDataToByteArray(ZNHttpMessageGetRawContent(read)), pixels);
    EXPECT_EQ(ZNHttpMessageGetContent(read), nullptr);

    // An empty reply has no body and no content type.
    Message empty(ZNHttpMessageCreateResponse());
    bytes = wire(empty);
    EXPECT_EQ(bytes, QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_EQ(readInto(read, bytes), 0);
    EXPECT_EQ(ZNHttpMessageGetRawContentType(read), nullptr);
    EXPECT_EQ(ZNHttpMessageGetContent(read), nullptr);
}

TEST(ZNHttpMessage, RawJsonBodyWithParametersInTheQuery)
{
    CF uri(cfs("camera"));
    CF cmd(cfs("status & more"));
    Message request(ZNHttpMessageCreateRequest(uri.as<CFStringRef>(), cmd.as<CFStringRef>()));
    CF argKey(cfs("arg"));
    CF args(ZNCFCreateFromVariant(QVariantList{QStringLiteral("a=b"), 7}));
    ASSERT_EQ(ZNHttpMessageAddParams(request, argKey.as<CFStringRef>(), args.as<CFArrayRef>()), 0);
    const QByteArray json = R"({"action":"start","config":{"naming":[{"type":"Serial","next":4}]}})";
    CF body(ZNCFDataCreateFromByteArray(json));
    ASSERT_EQ(ZNHttpMessageSetContentJson(request, body.as<CFDataRef>()), 0);

    const QByteArray bytes = wire(request);
    EXPECT_TRUE(bytes.startsWith("POST /camera?")) << bytes.left(60).constData();
    EXPECT_TRUE(bytes.contains("\r\nContent-Type: application/json\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n\r\n" + json));

    Message read(ZNHttpMessageCreateRequest(nullptr, nullptr));
    ASSERT_EQ(readInto(read, bytes), 0);
    EXPECT_EQ(qs(ZNHttpMessageGetUri(read)), QStringLiteral("camera"));
    EXPECT_EQ(qs(ZNHttpMessageGetRawContentType(read)), QStringLiteral("application/json"));
    EXPECT_EQ(ZNCFDataToByteArray(ZNHttpMessageGetRawContent(read)), json);
    EXPECT_EQ(qs(ZNHttpMessageGetParamCmd(read)), QStringLiteral("status & more"));
    CF argsRead(ZNHttpMessageGetParamAsArrayCopy(read, argKey.as<CFStringRef>()));
    EXPECT_EQ(ZNCFToVariant(argsRead.ref).toList(), (QVariantList{QStringLiteral("a=b"), QStringLiteral("7")}));
    // The JSON object is also offered as the dictionary content.
    const QVariantMap content = contentOf(read).toMap();
    EXPECT_EQ(content.value(QStringLiteral("action")).toString(), QStringLiteral("start"));
    EXPECT_EQ(content.value(QStringLiteral("config")).toMap().value(QStringLiteral("naming")).toList().size(), 1);

    // A parameter without a text form cannot go into a query.
    CF dictKey(cfs("options"));
    CF dict(ZNCFCreateFromVariant(QVariantMap{{QStringLiteral("a"), 1}}));
    ZNHttpMessageAddParamValue(request, dictKey.as<CFStringRef>(), dict.ref);
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    EXPECT_EQ(ZNHttpMessageWrite(request, stream), kZNHttpErrorMalformed);
    EXPECT_EQ(CFDataGetLength(ZNStreamGetData(stream)), 0) << "nothing half-written";
    ZNStreamRelease(stream);
}

TEST(ZNHttpMessage, QueryParametersAndIntegersFromText)
{
    Message read(ZNHttpMessageCreateRequest(nullptr, nullptr));
    ASSERT_EQ(readInto(read, "GET /a%20b/c?cmd=ping&id=42&id=43&name=x+y%26z&bad=4x HTTP/1.0\r\n\r\n"), 0);
    EXPECT_EQ(qs(ZNHttpMessageGetUri(read)), QStringLiteral("a b/c"));
    EXPECT_EQ(qs(ZNHttpMessageGetMethod(read)), QStringLiteral("GET"));
    CF id(cfs("id"));
    CF name(cfs("name"));
    CF bad(cfs("bad"));
    CF cmd(cfs("cmd"));
    CF ids(ZNHttpMessageGetParamAsArrayCopy(read, id.as<CFStringRef>()));
    EXPECT_EQ(ZNCFToVariant(ids.ref).toList(), (QVariantList{QStringLiteral("42"), QStringLiteral("43")}));
    EXPECT_EQ(qs(ZNHttpMessageGetParamString(read, name.as<CFStringRef>())), QStringLiteral("x y&z"));
    EXPECT_EQ(ZNHttpMessageGetParamInt(read, bad.as<CFStringRef>(), -1), -1);
    // A single value is offered as an array of one.
    CF cmds(ZNHttpMessageGetParamAsArrayCopy(read, cmd.as<CFStringRef>()));
    EXPECT_EQ(ZNCFToVariant(cmds.ref).toList(), QVariantList{QStringLiteral("ping")});
}

TEST(ZNHttpMessage, HeadersAreCaseInsensitiveAndCannotBeInjected)
{
    Message request(ZNHttpMessageCreateRequest(nullptr, nullptr));
    CF name(cfs("X-Client"));
    CF lower(cfs("x-client"));
    CF value(cfs("one"));
    CF injected(cfs("one\r\nX-Other: two"));
    CF length(cfs("Content-Length"));
    CF spaced(cfs("Bad Name"));
    ASSERT_EQ(ZNHttpMessageSetHeader(request, name.as<CFStringRef>(), value.as<CFStringRef>()), 0);
    EXPECT_EQ(qs(ZNHttpMessageGetHeader(request, lower.as<CFStringRef>())), QStringLiteral("one"));
    EXPECT_EQ(ZNHttpMessageSetHeader(request, name.as<CFStringRef>(), injected.as<CFStringRef>()), kZNHttpErrorMalformed);
    EXPECT_EQ(ZNHttpMessageSetHeader(request, spaced.as<CFStringRef>(), value.as<CFStringRef>()), kZNHttpErrorMalformed);
    EXPECT_EQ(ZNHttpMessageSetHeader(request, length.as<CFStringRef>(), value.as<CFStringRef>()), 1009);

    Message read(ZNHttpMessageCreateRequest(nullptr, nullptr));
    ASSERT_EQ(readInto(read, wire(request)), 0);
    EXPECT_EQ(qs(ZNHttpMessageGetHeader(read, lower.as<CFStringRef>())), QStringLiteral("one"));
}

namespace {

struct BadInput {
    const char *name;
    QByteArray bytes;
    bool request;
    int expected;
};

QByteArray plistBody(const QByteArray &body)
{
    return "POST /x HTTP/1.1\r\nContent-Type: application/x-plist\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

TEST(ZNHttpMessage, ReadRefusesBadInputWithItsCode)
{
    const QByteArray plistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    const std::vector<BadInput> cases = {
        {"garbage start line", "HELLO\r\n\r\n", true, kZNHttpErrorMalformed},
        {"lower-case method", "post /x HTTP/1.1\r\n\r\n", true, kZNHttpErrorMalformed},
        {"target without slash", "POST x HTTP/1.1\r\n\r\n", true, kZNHttpErrorMalformed},
        {"unknown version", "POST /x HTTP/2.0\r\n\r\n", true, kZNHttpErrorMalformed},
        {"status line read as a request", "HTTP/1.1 200 OK\r\n\r\n", true, kZNHttpErrorMalformed},
        {"request line read as a response", "POST /x HTTP/1.1\r\n\r\n", false, kZNHttpErrorMalformed},
        {"status code not a number", "HTTP/1.1 2x0 OK\r\n\r\n", false, kZNHttpErrorMalformed},
        {"header without colon", "POST /x HTTP/1.1\r\nBroken\r\n\r\n", true, kZNHttpErrorMalformed},
        {"folded header line", "POST /x HTTP/1.1\r\nA: 1\r\n more: 2\r\n\r\n", true, kZNHttpErrorMalformed},
        {"length not a number", "POST /x HTTP/1.1\r\nContent-Length: 12a\r\n\r\n", true, kZNHttpErrorMalformed},
        {"negative length", "POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", true, kZNHttpErrorMalformed},
        {"two different lengths", "POST /x HTTP/1.1\r\nContent-Length: 1\r\ncontent-length: 2\r\n\r\nab", true,
         kZNHttpErrorMalformed},
        {"chunked body", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", true, kZNHttpErrorMalformed},
        {"header block over the limit", "POST /x HTTP/1.1\r\nX-Pad: " + QByteArray(kZNHttpMaxHeaderBytes, 'a') + "\r\n\r\n",
         true, kZNHttpErrorTooLarge},
        {"endless start line", QByteArray(kZNHttpMaxHeaderBytes + 10, 'A'), true, kZNHttpErrorTooLarge},
        {"declared body over the limit",
         "POST /x HTTP/1.1\r\nContent-Length: " + QByteArray::number(kZNHttpMaxBodyBytes + 1) + "\r\n\r\n", true,
         kZNHttpErrorTooLarge},
        {"body shorter than declared", "POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", true, kZNHttpErrorTruncated},
        {"header block cut off", "POST /x HTTP/1.1\r\nA: 1\r\n", true, kZNHttpErrorTruncated},
        {"nothing at all", "", true, kZNHttpErrorNoMessage},
        {"message body not a property list", plistBody("not xml"), true, kZNHttpErrorMalformed},
        {"message body an array", plistBody(plistHead + "<array/></plist>"), true, kZNHttpErrorMalformed},
        {"parameters not a dictionary",
         plistBody(plistHead + "<dict><key>params</key><string>x</string></dict></plist>"), true,
         kZNHttpErrorMalformed},
    };
    for (const BadInput &c : cases) {
        Message message(c.request ? ZNHttpMessageCreateRequest(nullptr, nullptr) : ZNHttpMessageCreateResponse());
        EXPECT_EQ(readInto(message, c.bytes), c.expected) << c.name;
    }
}

TEST(ZNHttpMessage, ReadHeaderLeavesTheBodyForLater)
{
    const QByteArray bytes = "POST /layers HTTP/1.1\r\nX-Token: t\r\nContent-Length: 5\r\n\r\nhello";
    CF data(ZNCFDataCreateFromByteArray(bytes));
    ZNStreamRef stream = ZNStreamCreateForData(data.as<CFDataRef>());
    Message request(ZNHttpMessageCreateRequest(nullptr, nullptr));
    ASSERT_EQ(ZNHttpMessageReadHeader(request, stream), 0);
    EXPECT_EQ(ZNStreamGetPos(stream), bytes.size() - 5);
    ASSERT_EQ(ZNHttpMessageReadBody(request, stream), 0);
    EXPECT_EQ(ZNCFDataToByteArray(ZNHttpMessageGetRawContent(request)), QByteArray("hello"));
    EXPECT_EQ(ZNHttpMessageGetRawContentType(request), nullptr);
    ZNStreamRelease(stream);
}

// Tile-sized bodies are read into buffers kept for the next message, and
// the data read out of them share those buffers: data still held from one
// message must keep its bytes while later messages are read, whatever holds
// it (the message, or the data alone).
TEST(ZNHttpMessage, LargeDataKeepsItsBytesAcrossLaterReads)
{
    const qsizetype size = 300 * 1024;
    auto payload = [size](char seed) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(seed + i * 7);
        return bytes;
    };
    const QByteArray payloads[] = {payload(1), payload(2), payload(3), payload(4)};
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    for (int i = 0; i < 4; ++i) {
        Message out(ZNHttpMessageCreateResponse());
        CF data(ZNCFDataCreateFromByteArray(payloads[i]));
        if (i == 3) {
            ASSERT_EQ(ZNHttpMessageSetRawContent(out, data.as<CFDataRef>(), nullptr), 0);
        } else {
            ASSERT_EQ(ZNHttpMessageSetBinaryForm(out, true), 0);
            CF key(cfs("data"));
            ASSERT_EQ(ZNHttpMessageSetContentValue(out, key.as<CFStringRef>(), data.ref), 0);
        }
        ASSERT_EQ(ZNHttpMessageWrite(out, stream), 0);
    }
    ASSERT_EQ(ZNStreamSetPos(stream, 0), 0);

    CF key(cfs("data"));
    auto readNext = [&](ZNHttpMessageRef into) {
        EXPECT_EQ(ZNHttpMessageRead(into, stream), 0);
        CFTypeRef data = ZNHttpMessageGetContent(into)
                             ? CFDictionaryGetValue(ZNHttpMessageGetContent(into), key.as<CFStringRef>())
                             : ZNHttpMessageGetRawContent(into);
        EXPECT_NE(data, nullptr);
        return data ? CFRetain(data) : nullptr;
    };
    ZNHttpMessageRef first = ZNHttpMessageCreateResponse();
    CF firstData(readNext(first));
    ZNHttpMessageRef second = ZNHttpMessageCreateResponse();
    CF secondData(readNext(second));
    ZNHttpMessageRelease(second);
    ZNHttpMessageRef third = ZNHttpMessageCreateResponse();
    CF thirdData(readNext(third));
    // A copy of the third's data written to must leave the third as read.
    CF changed(CFDataCreateMutableCopy(nullptr, 0, thirdData.as<CFDataRef>()));
    CFDataGetMutableBytePtr(static_cast<CFMutableDataRef>(const_cast<void *>(changed.ref)))[0] ^= 0x5a;
    ZNHttpMessageRelease(third);
    ZNHttpMessageRelease(first);
    Message fourth(ZNHttpMessageCreateResponse());
    CF fourthData(readNext(fourth));

    EXPECT_EQ(ZNCFDataToByteArray(firstData.as<CFDataRef>()), payloads[0]);
    EXPECT_EQ(ZNCFDataToByteArray(secondData.as<CFDataRef>()), payloads[1]);
    EXPECT_EQ(ZNCFDataToByteArray(thirdData.as<CFDataRef>()), payloads[2]);
    EXPECT_EQ(ZNCFDataToByteArray(fourthData.as<CFDataRef>()), payloads[3]);
    ZNStreamRelease(stream);
}
