#include "platform/core/ZNHttpMessage.h"

#include "platform/core/ZNBinaryPlist.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFRuntime.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

ZN_CF_CONSTANT_STRING(kZNHttpContentTypeMessage, "application/x-plist")
ZN_CF_CONSTANT_STRING(kZNHttpContentTypeJson, "application/json")
ZN_CF_CONSTANT_STRING(kZNHttpContentTypeBinaryMessage, "application/x-znbplist")

namespace {

struct Header {
    QByteArray name;
    CFStringRef value = nullptr;
};

} // namespace

struct __ZNHttpMessage {
    std::atomic<int> refs{1};
    bool request = true;
    CFStringRef method = nullptr;
    CFStringRef uri = nullptr;
    int status = 200;
    CFMutableDictionaryRef params = nullptr;
    CFTypeRef content = nullptr;      // a mutable dictionary or data
    CFDataRef raw = nullptr;          // raw content, exclusive with content
    CFStringRef rawType = nullptr;
    CFDictionaryRef jsonContent = nullptr;  // raw JSON content parsed on demand
    bool jsonParsed = false;
    std::vector<Header> headers;
    // What ZNHttpMessageReadHeader found for ZNHttpMessageReadBody.
    int64_t pendingLength = -1;
    QByteArray pendingType;
    // Kept across reads: the form the message body is written in and the
    // limits of what reading it takes in.
    bool binaryForm = false;
    int maxHeaderBytes = kZNHttpMaxHeaderBytes;
    int64_t maxBodyBytes = kZNHttpMaxBodyBytes;
};

namespace {

const CFStringRef kParamsKey = CFSTR("params");
const CFStringRef kContentKey = CFSTR("content");
const CFStringRef kCmdKey = CFSTR("cmd");

// Larger bodies are taken in steps of this size, so that a declared length
// that never arrives does not reserve its whole size up front.
constexpr int64_t kBodyStep = 1024 * 1024;
constexpr qsizetype kSeparateBodyBytes = 64 * 1024;

// Bodies between kSeparateBodyBytes and kPooledBodyBytes (tiles) are read
// into buffers kept for the next message of about the same size: taking a
// fresh buffer of a few megabytes per tile costs more in mapping and page
// faults than the copy it saves. A buffer goes back to the pool when read;
// while the message or the data read from it still shares it, it is not
// handed out again, and a buffer still shared at that time leaves the
// pool (its last user frees it). Per thread, so it needs no lock.
constexpr qsizetype kPooledBodyBytes = 8 * 1024 * 1024;
constexpr size_t kPooledBuffers = 2;

struct BodyPool {
    std::vector<QByteArray> buffers;

    QByteArray take(qsizetype length)
    {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (!it->isDetached()) {
                it = buffers.erase(it);
                continue;
            }
            // Not much larger than needed: what is read from the buffer
            // may keep all of it alive.
            if (it->capacity() >= length && it->capacity() / 2 <= length) {
                QByteArray buffer = std::move(*it);
                buffers.erase(it);
                buffer.resize(length);
                return buffer;
            }
            ++it;
        }
        return QByteArray(length, Qt::Uninitialized);
    }

    void give(const QByteArray &buffer)
    {
        if (buffers.size() >= kPooledBuffers)
            buffers.erase(buffers.begin());
        buffers.push_back(buffer);
    }
};

thread_local BodyPool tBodyPool;

// Calls set with the value as a number object that lives for the call.
template <typename Set>
int withNumber(int32_t value, Set set)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    const int result = set(number);
    CFRelease(number);
    return result;
}

bool isType(CFTypeRef value, CFTypeID type)
{
    return value && CFGetTypeID(value) == type;
}

CFMutableDictionaryRef newDictionary()
{
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

CFStringRef newString(const QString &text)
{
    return ZNCFStringCreateFromQString(text);
}

void dropJson(ZNHttpMessageRef m)
{
    if (m->jsonContent)
        CFRelease(m->jsonContent);
    m->jsonContent = nullptr;
    m->jsonParsed = false;
}

void clearContent(ZNHttpMessageRef m)
{
    ZNCFAssignRetained<CFTypeRef>(m->content, nullptr);
    ZNCFAssignRetained<CFDataRef>(m->raw, nullptr);
    ZNCFAssignRetained<CFStringRef>(m->rawType, nullptr);
    dropJson(m);
}

void clearHeaders(ZNHttpMessageRef m)
{
    for (Header &h : m->headers)
        CFRelease(h.value);
    m->headers.clear();
}

void resetForRead(ZNHttpMessageRef m)
{
    CFStringRef empty = newString(QString());
    ZNCFAssignRetained(m->uri, empty);
    CFRelease(empty);
    CFStringRef post = newString(QStringLiteral("POST"));
    ZNCFAssignRetained(m->method, post);
    CFRelease(post);
    m->status = 200;
    CFDictionaryRemoveAllValues(m->params);
    clearContent(m);
    clearHeaders(m);
    m->pendingLength = -1;
    m->pendingType.clear();
}

ZNHttpMessageRef newMessage(bool request)
{
    ZNHttpMessageRef m = new __ZNHttpMessage;
    m->request = request;
    m->params = newDictionary();
    resetForRead(m);
    return m;
}

int missing()
{
    ZN_LOG_EVENT(1026);
    return 1026;
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c));
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool isOwnHeader(const QByteArray &lowerName)
{
    return lowerName == "content-type" || lowerName == "content-length" || lowerName == "transfer-encoding";
}

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// One parameter value as query text; false for values that have no text
// form (dictionaries, arrays inside arrays, data).
bool scalarText(CFTypeRef value, QByteArray *out)
{
    if (isType(value, CFStringGetTypeID())) {
        *out = ZNCFStringToQString(static_cast<CFStringRef>(value)).toUtf8();
        return true;
    }
    if (isType(value, CFBooleanGetTypeID())) {
        *out = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "1" : "0";
        return true;
    }
    if (isType(value, CFNumberGetTypeID())) {
        CFNumberRef n = static_cast<CFNumberRef>(value);
        if (CFNumberIsFloatType(n)) {
            double d = 0;
            CFNumberGetValue(n, kCFNumberDoubleType, &d);
            *out = QByteArray::number(d, 'g', 17);
        } else {
            long long i = 0;
            CFNumberGetValue(n, kCFNumberLongLongType, &i);
            *out = QByteArray::number(i);
        }
        return true;
    }
    return false;
}

struct QueryBuilder {
    QByteArray text;
    bool ok = true;
    void add(const QByteArray &key, CFTypeRef value)
    {
        QByteArray valueText;
        if (!scalarText(value, &valueText)) {
            ok = false;
            return;
        }
        text += (text.isEmpty() ? "" : "&") + key.toPercentEncoding() + '=' + valueText.toPercentEncoding();
    }
};

void addQueryParam(const void *key, const void *value, void *context)
{
    auto *q = static_cast<QueryBuilder *>(context);
    const QByteArray name = ZNCFStringToQString(static_cast<CFStringRef>(key)).toUtf8();
    if (isType(value, CFArrayGetTypeID())) {
        CFArrayRef array = static_cast<CFArrayRef>(value);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
            q->add(name, CFArrayGetValueAtIndex(array, i));
    } else {
        q->add(name, value);
    }
}

QByteArray decodeQueryPart(QByteArray part)
{
    part.replace('+', ' ');
    return QByteArray::fromPercentEncoding(part);
}

// Query parameters go in below body parameters: a repeated key collects
// its values in an array.
void parseQuery(ZNHttpMessageRef m, const QByteArray &query)
{
    for (const QByteArray &pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const QString key = QString::fromUtf8(decodeQueryPart(eq < 0 ? pair : pair.left(eq)));
        const QString value = QString::fromUtf8(eq < 0 ? QByteArray() : decodeQueryPart(pair.mid(eq + 1)));
        CFStringRef cfKey = newString(key);
        CFStringRef cfValue = newString(value);
        CFTypeRef existing = CFDictionaryGetValue(m->params, cfKey);
        if (!existing) {
            CFDictionarySetValue(m->params, cfKey, cfValue);
        } else {
            CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
            if (isType(existing, CFArrayGetTypeID()))
                CFArrayAppendArray(array, static_cast<CFArrayRef>(existing),
                                   CFRangeMake(0, CFArrayGetCount(static_cast<CFArrayRef>(existing))));
            else
                CFArrayAppendValue(array, existing);
            CFArrayAppendValue(array, cfValue);
            CFDictionarySetValue(m->params, cfKey, array);
            CFRelease(array);
        }
        CFRelease(cfKey);
        CFRelease(cfValue);
    }
}

void mergeParam(const void *key, const void *value, void *context)
{
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(context), key, value);
}

bool hasMessageBody(ZNHttpMessageRef m)
{
    return !m->raw && (m->content || CFDictionaryGetCount(m->params) > 0);
}

// spans: when given, large data of the binary form stays out of body
// (ZNBinaryPlistAppendSpans); the caller releases them.
int buildBody(ZNHttpMessageRef m, QByteArray *body, QByteArray *type, std::vector<ZNBinaryPlistSpan> *spans = nullptr)
{
    if (m->raw) {
        *body = ZNCFDataToByteArray(m->raw);
        *type = m->rawType ? ZNCFStringToQString(m->rawType).toUtf8() : QByteArray("application/octet-stream");
    } else if (hasMessageBody(m)) {
        CFMutableDictionaryRef root = newDictionary();
        if (CFDictionaryGetCount(m->params) > 0)
            CFDictionarySetValue(root, kParamsKey, m->params);
        if (m->content)
            CFDictionarySetValue(root, kContentKey, m->content);
        if (m->binaryForm) {
            const bool ok = spans ? ZNBinaryPlistAppendSpans(root, body, spans) : ZNBinaryPlistAppend(root, body);
            CFRelease(root);
            if (!ok)
                return kZNHttpErrorMalformed;
            *type = ZNCFStringToQString(kZNHttpContentTypeBinaryMessage).toUtf8();
        } else {
            CFDataRef data = CFPropertyListCreateXMLData(kCFAllocatorDefault, root);
            CFRelease(root);
            if (!data)
                return kZNHttpErrorMalformed;
            *body = ZNCFDataToByteArray(data);
            CFRelease(data);
            *type = ZNCFStringToQString(kZNHttpContentTypeMessage).toUtf8();
        }
    }
    int64_t total = body->size();
    for (const ZNBinaryPlistSpan &span : spans ? *spans : std::vector<ZNBinaryPlistSpan>())
        total += CFDataGetLength(span.data);
    return total > m->maxBodyBytes ? kZNHttpErrorTooLarge : 0;
}

// Header, body and the spans' bytes in their places: small pieces travel
// together, large data as it lies.
int writeWithSpans(ZNStreamRef stream, QByteArray head, const QByteArray &body,
                   const std::vector<ZNBinaryPlistSpan> &spans)
{
    QByteArray pending = std::move(head);
    qsizetype at = 0;
    for (const ZNBinaryPlistSpan &span : spans) {
        pending.append(body.constData() + at, span.offset - at);
        at = span.offset;
        int result = ZNStreamWrite(stream, pending.constData(), uint64_t(pending.size()));
        if (result == 0)
            result = ZNStreamWrite(stream, CFDataGetBytePtr(span.data), uint64_t(CFDataGetLength(span.data)));
        if (result != 0)
            return result;
        pending.clear();
    }
    pending.append(body.constData() + at, body.size() - at);
    return pending.isEmpty() ? 0 : ZNStreamWrite(stream, pending.constData(), uint64_t(pending.size()));
}

// Reads one line of the header block into line (without its end), adding
// what it took to *used. atStart: the stream ending before any byte is a
// clean end, not a truncated message.
int readLine(ZNStreamRef stream, QByteArray *line, int *used, bool atStart, int maxUsed)
{
    line->clear();
    for (;;) {
        if (*used >= maxUsed)
            return kZNHttpErrorTooLarge;
        char c = 0;
        uint64_t got = 0;
        const int result = ZNStreamRead(stream, &c, 1, &got);
        if (result != 0)
            return result;
        if (got == 0)
            return atStart && *used == 0 ? kZNHttpErrorNoMessage : kZNHttpErrorTruncated;
        ++*used;
        if (c == '\n') {
            if (line->endsWith('\r'))
                line->chop(1);
            return 0;
        }
        line->append(c);
    }
}

bool parseRequestLine(ZNHttpMessageRef m, const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
        return false;
    const QByteArray &method = parts[0];
    if (method.isEmpty() || method.size() > 16)
        return false;
    for (char c : method)
        if (c < 'A' || c > 'Z')
            return false;
    const QByteArray &target = parts[1];
    if (!target.startsWith('/'))
        return false;
    const qsizetype q = target.indexOf('?');
    const QByteArray path = QByteArray::fromPercentEncoding(q < 0 ? target : target.left(q));
    CFStringRef uri = newString(QString::fromUtf8(path.mid(1)));
    ZNCFAssignRetained(m->uri, uri);
    CFRelease(uri);
    CFStringRef cfMethod = newString(QString::fromLatin1(method));
    ZNCFAssignRetained(m->method, cfMethod);
    CFRelease(cfMethod);
    if (q >= 0)
        parseQuery(m, target.mid(q + 1));
    return true;
}

bool parseStatusLine(ZNHttpMessageRef m, const QByteArray &line)
{
    if (!line.startsWith("HTTP/1.1 ") && !line.startsWith("HTTP/1.0 "))
        return false;
    const QByteArray code = line.mid(9, 3);
    if (code.size() != 3 || (line.size() > 12 && line.at(12) != ' '))
        return false;
    for (char c : code)
        if (c < '0' || c > '9')
            return false;
    m->status = code.toInt();
    return m->status >= 100;
}

} // namespace

ZNHttpMessageRef ZNHttpMessageCreateRequest(CFStringRef uri, CFStringRef cmd)
{
    ZNHttpMessageRef m = newMessage(true);
    if (uri)
        ZNCFAssignRetained(m->uri, uri);
    if (cmd)
        CFDictionarySetValue(m->params, kCmdKey, cmd);
    return m;
}

ZNHttpMessageRef ZNHttpMessageCreateResponse()
{
    return newMessage(false);
}

ZNHttpMessageRef ZNHttpMessageRetain(ZNHttpMessageRef message)
{
    if (message)
        message->refs.fetch_add(1, std::memory_order_relaxed);
    return message;
}

void ZNHttpMessageRelease(ZNHttpMessageRef message)
{
    if (!message || message->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    clearContent(message);
    clearHeaders(message);
    CFRelease(message->params);
    CFRelease(message->uri);
    CFRelease(message->method);
    delete message;
}

bool ZNHttpMessageIsRequest(ZNHttpMessageRef message)
{
    return message && message->request;
}

CFStringRef ZNHttpMessageGetUri(ZNHttpMessageRef message)
{
    return message ? message->uri : nullptr;
}

CFStringRef ZNHttpMessageGetMethod(ZNHttpMessageRef message)
{
    return message ? message->method : nullptr;
}

int ZNHttpMessageGetStatus(ZNHttpMessageRef message)
{
    return message ? message->status : 0;
}

int ZNHttpMessageSetStatus(ZNHttpMessageRef message, int status)
{
    if (!message)
        return missing();
    if (status < 100 || status > 999)
        return kZNHttpErrorMalformed;
    message->status = status;
    return 0;
}

int ZNHttpMessageAddParamValue(ZNHttpMessageRef message, CFStringRef key, CFTypeRef value)
{
    if (!message || !key || !value)
        return missing();
    CFDictionarySetValue(message->params, key, value);
    return 0;
}

int ZNHttpMessageAddParamString(ZNHttpMessageRef message, CFStringRef key, CFStringRef value)
{
    return ZNHttpMessageAddParamValue(message, key, value);
}

int ZNHttpMessageAddParamInt(ZNHttpMessageRef message, CFStringRef key, int32_t value)
{
    return withNumber(value, [&](CFNumberRef number) { return ZNHttpMessageAddParamValue(message, key, number); });
}

int ZNHttpMessageAddParams(ZNHttpMessageRef message, CFStringRef key, CFArrayRef values)
{
    return ZNHttpMessageAddParamValue(message, key, values);
}

CFDictionaryRef ZNHttpMessageGetParams(ZNHttpMessageRef message)
{
    return message ? message->params : nullptr;
}

CFTypeRef ZNHttpMessageGetParam(ZNHttpMessageRef message, CFStringRef key)
{
    return message && key ? CFDictionaryGetValue(message->params, key) : nullptr;
}

CFStringRef ZNHttpMessageGetParamString(ZNHttpMessageRef message, CFStringRef key)
{
    CFTypeRef value = ZNHttpMessageGetParam(message, key);
    return isType(value, CFStringGetTypeID()) ? static_cast<CFStringRef>(value) : nullptr;
}

CFStringRef ZNHttpMessageGetParamCmd(ZNHttpMessageRef message)
{
    return ZNHttpMessageGetParamString(message, kCmdKey);
}

int32_t ZNHttpMessageGetParamInt(ZNHttpMessageRef message, CFStringRef key, int32_t defaultValue)
{
    CFTypeRef value = ZNHttpMessageGetParam(message, key);
    if (isType(value, CFNumberGetTypeID())) {
        int32_t n = defaultValue;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &n);
        return n;
    }
    if (isType(value, CFBooleanGetTypeID()))
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
    if (isType(value, CFStringGetTypeID())) {
        bool ok = false;
        const int n = ZNCFStringToQString(static_cast<CFStringRef>(value)).trimmed().toInt(&ok, 10);
        return ok ? n : defaultValue;
    }
    return defaultValue;
}

CFArrayRef ZNHttpMessageGetParamAsArrayCopy(ZNHttpMessageRef message, CFStringRef key)
{
    CFTypeRef value = ZNHttpMessageGetParam(message, key);
    if (!value)
        return nullptr;
    if (isType(value, CFArrayGetTypeID()))
        return CFArrayCreateCopy(kCFAllocatorDefault, static_cast<CFArrayRef>(value));
    const void *values[] = {value};
    return CFArrayCreate(kCFAllocatorDefault, values, 1, &kCFTypeArrayCallBacks);
}

int ZNHttpMessageSetContent(ZNHttpMessageRef message, CFTypeRef content)
{
    if (!message)
        return missing();
    if (content && !isType(content, CFDictionaryGetTypeID()) && !isType(content, CFDataGetTypeID()))
        return 1009;
    // The new content may be the message's own.
    if (content)
        CFRetain(content);
    clearContent(message);
    if (isType(content, CFDictionaryGetTypeID()))
        message->content = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, static_cast<CFDictionaryRef>(content));
    else if (content)
        message->content = CFRetain(content);
    if (content)
        CFRelease(content);
    return 0;
}

int ZNHttpMessageSetContentValue(ZNHttpMessageRef message, CFStringRef key, CFTypeRef value)
{
    if (!message || !key || !value)
        return missing();
    if (!isType(message->content, CFDictionaryGetTypeID())) {
        clearContent(message);
        message->content = newDictionary();
    }
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void *>(message->content)), key, value);
    return 0;
}

int ZNHttpMessageSetContentInt(ZNHttpMessageRef message, CFStringRef key, int32_t value)
{
    return withNumber(value, [&](CFNumberRef number) { return ZNHttpMessageSetContentValue(message, key, number); });
}

int ZNHttpMessageSetContentString(ZNHttpMessageRef message, CFStringRef key, CFStringRef value)
{
    return ZNHttpMessageSetContentValue(message, key, value);
}

int ZNHttpMessageSetRawContent(ZNHttpMessageRef message, CFDataRef bytes, CFStringRef contentType)
{
    if (!message || !bytes)
        return missing();
    CFStringRef type = contentType ? contentType : CFSTR("application/octet-stream");
    // Either may be what the message holds already.
    CFRetain(bytes);
    CFRetain(type);
    clearContent(message);
    message->raw = bytes;
    message->rawType = type;
    return 0;
}

int ZNHttpMessageSetContentJson(ZNHttpMessageRef message, CFDataRef utf8Json)
{
    return ZNHttpMessageSetRawContent(message, utf8Json, kZNHttpContentTypeJson);
}

CFDictionaryRef ZNHttpMessageGetContent(ZNHttpMessageRef message)
{
    if (!message)
        return nullptr;
    if (isType(message->content, CFDictionaryGetTypeID()))
        return static_cast<CFDictionaryRef>(message->content);
    if (!message->raw || !message->rawType)
        return nullptr;
    if (!message->jsonParsed) {
        message->jsonParsed = true;
        const QByteArray type = ZNCFStringToQString(message->rawType).toUtf8().split(';').first().trimmed().toLower();
        if (type == "application/json") {
            const QJsonDocument doc = QJsonDocument::fromJson(ZNCFDataToByteArray(message->raw));
            if (doc.isObject())
                message->jsonContent = static_cast<CFDictionaryRef>(ZNCFCreateFromVariant(doc.object().toVariantMap()));
        }
    }
    return message->jsonContent;
}

CFDataRef ZNHttpMessageGetRawContent(ZNHttpMessageRef message)
{
    if (!message)
        return nullptr;
    if (message->raw)
        return message->raw;
    return isType(message->content, CFDataGetTypeID()) ? static_cast<CFDataRef>(message->content) : nullptr;
}

CFStringRef ZNHttpMessageGetRawContentType(ZNHttpMessageRef message)
{
    if (!message)
        return nullptr;
    if (message->raw)
        return message->rawType;
    return hasMessageBody(message) ? kZNHttpContentTypeMessage : nullptr;
}

int ZNHttpMessageSetHeader(ZNHttpMessageRef message, CFStringRef name, CFStringRef value)
{
    if (!message || !name)
        return missing();
    const QByteArray headerName = ZNCFStringToQString(name).toUtf8();
    if (!isToken(headerName))
        return kZNHttpErrorMalformed;
    const QByteArray lower = headerName.toLower();
    if (isOwnHeader(lower))
        return 1009;
    if (value) {
        const QString text = ZNCFStringToQString(value);
        if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0)))
            return kZNHttpErrorMalformed;
    }
    for (auto it = message->headers.begin(); it != message->headers.end(); ++it) {
        if (it->name.toLower() == lower) {
            CFRelease(it->value);
            message->headers.erase(it);
            break;
        }
    }
    if (value)
        message->headers.push_back(Header{headerName, static_cast<CFStringRef>(CFRetain(value))});
    return 0;
}

CFStringRef ZNHttpMessageGetHeader(ZNHttpMessageRef message, CFStringRef name)
{
    if (!message || !name)
        return nullptr;
    const QByteArray lower = ZNCFStringToQString(name).toUtf8().toLower();
    for (const Header &h : message->headers)
        if (h.name.toLower() == lower)
            return h.value;
    return nullptr;
}

int ZNHttpMessageWrite(ZNHttpMessageRef message, ZNStreamRef stream)
{
    if (!message || !stream)
        return missing();
    QByteArray body;
    QByteArray type;
    std::vector<ZNBinaryPlistSpan> spans;
    struct SpansReleased {
        std::vector<ZNBinaryPlistSpan> &spans;
        ~SpansReleased() { ZNBinaryPlistReleaseSpans(&spans); }
    } released{spans};
    int result = buildBody(message, &body, &type, &spans);
    if (result != 0)
        return result;
    int64_t bodyLength = body.size();
    for (const ZNBinaryPlistSpan &span : spans)
        bodyLength += CFDataGetLength(span.data);

    QByteArray head;
    if (message->request) {
        head = ZNCFStringToQString(message->method).toLatin1() + " /" +
               ZNCFStringToQString(message->uri).toUtf8().toPercentEncoding("/");
        if (message->raw && CFDictionaryGetCount(message->params) > 0) {
            QueryBuilder query;
            CFDictionaryApplyFunction(message->params, addQueryParam, &query);
            if (!query.ok)
                return kZNHttpErrorMalformed;
            head += '?' + query.text;
        }
        head += " HTTP/1.1\r\n";
    } else {
        head = "HTTP/1.1 " + QByteArray::number(message->status) + ' ' + reasonPhrase(message->status) + "\r\n";
    }
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    head += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n";
    for (const Header &h : message->headers)
        head += h.name + ": " + ZNCFStringToQString(h.value).toUtf8() + "\r\n";
    head += "\r\n";
    if (head.size() > message->maxHeaderBytes)
        return kZNHttpErrorTooLarge;
    if (!spans.empty())
        return writeWithSpans(stream, std::move(head), body, spans);
    // A large body (tile pixels, a whole file) goes out as it is rather
    // than copied behind the header once more.
    if (body.size() > kSeparateBodyBytes) {
        result = ZNStreamWrite(stream, head.constData(), uint64_t(head.size()));
        return result != 0 ? result : ZNStreamWrite(stream, body.constData(), uint64_t(body.size()));
    }
    head += body;
    return ZNStreamWrite(stream, head.constData(), uint64_t(head.size()));
}

int ZNHttpMessageReadHeader(ZNHttpMessageRef message, ZNStreamRef stream)
{
    if (!message || !stream)
        return missing();
    resetForRead(message);
    int used = 0;
    QByteArray line;
    // Empty lines before the start line are tolerated, as in HTTP.
    do {
        const int result = readLine(stream, &line, &used, true, message->maxHeaderBytes);
        if (result != 0)
            return result;
    } while (line.isEmpty());
    if (!(message->request ? parseRequestLine(message, line) : parseStatusLine(message, line)))
        return kZNHttpErrorMalformed;

    int64_t length = -1;
    for (;;) {
        const int result = readLine(stream, &line, &used, false, message->maxHeaderBytes);
        if (result != 0)
            return result;
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return kZNHttpErrorMalformed;
        const QByteArray name = line.left(colon);
        if (!isToken(name))
            return kZNHttpErrorMalformed;
        const QByteArray value = line.mid(colon + 1).trimmed();
        const QByteArray lower = name.toLower();
        if (lower == "content-length") {
            bool ok = !value.isEmpty() && value.size() <= 18;
            for (char c : value)
                ok = ok && c >= '0' && c <= '9';
            if (!ok)
                return kZNHttpErrorMalformed;
            const int64_t n = value.toLongLong();
            if (length >= 0 && n != length)
                return kZNHttpErrorMalformed;
            if (n > message->maxBodyBytes)
                return kZNHttpErrorTooLarge;
            length = n;
        } else if (lower == "transfer-encoding") {
            return kZNHttpErrorMalformed;
        } else if (lower == "content-type") {
            message->pendingType = value;
        } else {
            CFStringRef cfValue = newString(QString::fromUtf8(value));
            message->headers.push_back(Header{name, cfValue});
        }
    }
    message->pendingLength = length < 0 ? 0 : length;
    return 0;
}

int ZNHttpMessageReadBody(ZNHttpMessageRef message, ZNStreamRef stream)
{
    if (!message || !stream)
        return missing();
    if (message->pendingLength < 0)
        return kZNHttpErrorMalformed;
    const int64_t length = message->pendingLength;
    message->pendingLength = -1;
    QByteArray body;
    const bool pooled = length >= kSeparateBodyBytes && length <= kPooledBodyBytes;
    // A pooled buffer goes back whatever the outcome.
    struct GiveBack {
        const QByteArray *body;
        ~GiveBack()
        {
            if (body)
                tBodyPool.give(*body);
        }
    };
    if (pooled) {
        // The declared length is within the limit and small: read it in one.
        try {
            body = tBodyPool.take(qsizetype(length));
        } catch (const std::bad_alloc &) {
            return 1003;
        }
    }
    const GiveBack giveBack{pooled ? &body : nullptr};
    if (pooled) {
        uint64_t got = 0;
        const int result = ZNStreamRead(stream, body.data(), uint64_t(length), &got);
        if (result != 0)
            return result;
        if (got < uint64_t(length))
            return kZNHttpErrorTruncated;
    }
    while (body.size() < length) {
        const qsizetype start = body.size();
        const qsizetype step = qsizetype(std::min<int64_t>(length - start, kBodyStep));
        body.resize(start + step);
        uint64_t got = 0;
        const int result = ZNStreamRead(stream, body.data() + start, uint64_t(step), &got);
        if (result != 0)
            return result;
        if (got < uint64_t(step))
            return kZNHttpErrorTruncated;
    }
    if (body.isEmpty())
        return 0;

    const QByteArray mediaType = message->pendingType.split(';').first().trimmed().toLower();
    const bool binary = mediaType == ZNCFStringToQString(kZNHttpContentTypeBinaryMessage).toUtf8();
    if (!binary && mediaType != ZNCFStringToQString(kZNHttpContentTypeMessage).toUtf8()) {
        CFDataRef raw = ZNCFDataCreateFromByteArray(body);
        ZNCFAssignRetained(message->raw, raw);
        CFRelease(raw);
        CFStringRef type = message->pendingType.isEmpty() ? nullptr : newString(QString::fromUtf8(message->pendingType));
        ZNCFAssignRetained(message->rawType, type);
        if (type)
            CFRelease(type);
        return 0;
    }

    CFPropertyListRef root = nullptr;
    if (binary) {
        root = ZNBinaryPlistCreateSharing(body);
    } else {
        CFDataRef data = ZNCFDataCreateFromByteArray(body);
        root = CFPropertyListCreateWithData(kCFAllocatorDefault, data, kCFPropertyListImmutable, nullptr, nullptr);
        CFRelease(data);
    }
    int result = 0;
    if (!isType(root, CFDictionaryGetTypeID())) {
        result = kZNHttpErrorMalformed;
    } else {
        CFDictionaryRef dict = static_cast<CFDictionaryRef>(root);
        CFTypeRef params = CFDictionaryGetValue(dict, kParamsKey);
        CFTypeRef content = CFDictionaryGetValue(dict, kContentKey);
        if ((params && !isType(params, CFDictionaryGetTypeID())) ||
            (content && !isType(content, CFDictionaryGetTypeID()) && !isType(content, CFDataGetTypeID()))) {
            result = kZNHttpErrorMalformed;
        } else {
            if (params)
                CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(params), mergeParam, message->params);
            if (content)
                ZNHttpMessageSetContent(message, content);
        }
    }
    if (root)
        CFRelease(root);
    return result;
}

int ZNHttpMessageRead(ZNHttpMessageRef message, ZNStreamRef stream)
{
    int result = ZNHttpMessageReadHeader(message, stream);
    if (result == 0)
        result = ZNHttpMessageReadBody(message, stream);
    return result;
}

int ZNHttpMessageSetBinaryForm(ZNHttpMessageRef message, bool binary)
{
    if (!message)
        return missing();
    message->binaryForm = binary;
    return 0;
}

int ZNHttpMessageSetLimits(ZNHttpMessageRef message, int maxHeaderBytes, int64_t maxBodyBytes)
{
    if (!message)
        return missing();
    if (maxHeaderBytes < 64 || maxHeaderBytes > kZNHttpMaxHeaderBytes || maxBodyBytes < 0 ||
        maxBodyBytes > kZNHttpMaxBodyBytesAllowed)
        return kZNHttpErrorMalformed;
    message->maxHeaderBytes = maxHeaderBytes;
    message->maxBodyBytes = maxBodyBytes;
    return 0;
}

int64_t ZNHttpMessageGetDeclaredBodyLength(ZNHttpMessageRef message)
{
    return message ? message->pendingLength : -1;
}
