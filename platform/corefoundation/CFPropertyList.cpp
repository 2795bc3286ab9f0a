#include "platform/corefoundation/CFPropertyList.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFDate.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFError.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFRuntime.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

// Deeper trees are refused rather than risking the stack.
constexpr int kMaxDepth = 512;

// Dates are written as "yyyy-MM-ddTHH:mm:ssZ": only the years 1 to 9999 (in
// UTC) have that form. A date outside them is refused on both sides, since
// one that was read but could not be written back the same way would make
// the file unreadable at its next save.
bool isWritableDate(const QDateTime &utc)
{
    return utc.isValid() && utc.date().year() >= 1 && utc.date().year() <= 9999;
}

// ---------------------------------------------------------------------------
// Writing

class Writer
{
public:
    bool write(CFTypeRef value)
    {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n";
        if (!writeValue(value, 0))
            return false;
        out += "</plist>\n";
        return true;
    }

    QByteArray out;
    QString error;

private:
    void indent(int depth) { out.append(QByteArray(depth, '\t')); }

    bool appendEscaped(const QString &text)
    {
        QString escaped;
        escaped.reserve(text.size());
        for (QChar c : text) {
            switch (c.unicode()) {
            case '&': escaped += QLatin1String("&amp;"); break;
            case '<': escaped += QLatin1String("&lt;"); break;
            case '>': escaped += QLatin1String("&gt;"); break;
            case '\r': escaped += QLatin1String("&#13;"); break;   // a raw CR would be read as LF
            case '\t':
            case '\n': escaped += c; break;
            default:
                if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
                    error = QStringLiteral("a string holds a character that XML cannot carry");
                    return false;
                }
                escaped += c;
            }
        }
        out += escaped.toUtf8();
        return true;
    }

    bool leaf(int depth, const char *tag, const QString &text, bool escape = true)
    {
        indent(depth);
        out += '<';
        out += tag;
        out += '>';
        if (escape) {
            if (!appendEscaped(text))
                return false;
        } else {
            out += text.toUtf8();
        }
        out += "</";
        out += tag;
        out += ">\n";
        return true;
    }

    bool writeValue(CFTypeRef value, int depth)
    {
        if (depth > kMaxDepth) {
            error = QStringLiteral("the property list is nested too deeply");
            return false;
        }
        switch (CFGetTypeID(value)) {
        case kZNCFTypeIDString:
            return leaf(depth, "string", static_cast<const __CFString *>(ZNCFObject(value))->str);
        case kZNCFTypeIDBoolean:
            indent(depth);
            out += CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>\n" : "<false/>\n";
            return true;
        case kZNCFTypeIDNumber: {
            const auto *n = static_cast<const __CFNumber *>(ZNCFObject(value));
            if (!n->isFloat)
                return leaf(depth, "integer", QString::number(qlonglong(n->i)), false);
            QString text;
            if (std::isnan(n->d))
                text = QStringLiteral("nan");
            else if (std::isinf(n->d))
                text = n->d > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
            else
                text = QString::number(n->d, 'g', QLocale::FloatingPointShortest);
            return leaf(depth, "real", text, false);
        }
        case kZNCFTypeIDDate: {
            const double secs = CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)) + kCFAbsoluteTimeIntervalSince1970;
            // Years 1 to 9999 lie within 4e11 seconds of 1970; the test also
            // keeps the conversion below from overflowing.
            const bool inRange = std::fabs(secs) < 4e11;
            const QDateTime dt =
                inRange ? QDateTime::fromSecsSinceEpoch(qint64(std::floor(secs)), Qt::UTC) : QDateTime();
            if (!isWritableDate(dt)) {
                error = QStringLiteral("a date outside the years 1 to 9999");
                return false;
            }
            return leaf(depth, "date", dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")), false);
        }
        case kZNCFTypeIDData: {
            const QByteArray b64 = static_cast<const __CFData *>(ZNCFObject(value))->bytes.toBase64();
            indent(depth);
            out += "<data>\n";
            for (qsizetype i = 0; i < b64.size(); i += 68) {
                indent(depth);
                out += b64.mid(i, 68);
                out += '\n';
            }
            indent(depth);
            out += "</data>\n";
            return true;
        }
        case kZNCFTypeIDArray: {
            const auto *a = static_cast<const __CFArray *>(ZNCFObject(value));
            indent(depth);
            if (a->values.empty()) {
                out += "<array/>\n";
                return true;
            }
            out += "<array>\n";
            for (const void *v : a->values)
                if (!writeValue(v, depth + 1))
                    return false;
            indent(depth);
            out += "</array>\n";
            return true;
        }
        case kZNCFTypeIDDictionary: {
            const auto *d = static_cast<const __CFDictionary *>(ZNCFObject(value));
            indent(depth);
            if (d->map.empty()) {
                out += "<dict/>\n";
                return true;
            }
            // Sorted keys keep the output the same from run to run.
            std::vector<std::pair<QString, const void *>> entries;
            entries.reserve(d->map.size());
            for (const auto &kv : d->map) {
                if (CFGetTypeID(kv.first) != kZNCFTypeIDString) {
                    error = QStringLiteral("a dictionary key is not a string");
                    return false;
                }
                entries.emplace_back(static_cast<const __CFString *>(ZNCFObject(kv.first))->str, kv.second);
            }
            std::sort(entries.begin(), entries.end(),
                      [](const auto &x, const auto &y) { return x.first < y.first; });
            out += "<dict>\n";
            for (const auto &e : entries) {
                if (!leaf(depth + 1, "key", e.first) || !writeValue(e.second, depth + 1))
                    return false;
            }
            indent(depth);
            out += "</dict>\n";
            return true;
        }
        default:
            error = QStringLiteral("a value of a type that property lists cannot hold: %1").arg(ZNCFDescribe(value));
            return false;
        }
    }
};

// ---------------------------------------------------------------------------
// Reading

class Reader
{
public:
    Reader(const QByteArray &bytes, CFOptionFlags options) : xml(bytes), options(options) {}

    CFPropertyListRef read()
    {
        if (!nextStart())
            return fail(QStringLiteral("no root element"));
        if (xml.name() != QLatin1String("plist"))
            return fail(QStringLiteral("the root element is <%1>, not <plist>").arg(xml.name()));
        if (!nextStart())
            return fail(QStringLiteral("the property list holds no value"));
        CFPropertyListRef value = readValue(0);
        if (!value)
            return nullptr;
        // Nothing but the closing tag may follow.
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            if (t == QXmlStreamReader::StartElement || (t == QXmlStreamReader::Characters && !xml.isWhitespace())) {
                CFRelease(value);
                return fail(QStringLiteral("more than one value in the property list"));
            }
        }
        if (xml.hasError()) {
            CFRelease(value);
            return fail(xml.errorString());
        }
        return value;
    }

    QString error;

private:
    QXmlStreamReader xml;
    CFOptionFlags options;

    std::nullptr_t fail(const QString &why)
    {
        if (error.isEmpty())
            error = QStringLiteral("%1 (line %2)").arg(xml.hasError() ? xml.errorString() : why).arg(xml.lineNumber());
        return nullptr;
    }

    // Moves to the next start element; false at an end element, the end of
    // the document, stray text or an error.
    bool nextStart()
    {
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!xml.isWhitespace())
                    return false;
                break;
            default:
                break;
            }
        }
        return false;
    }

    bool mutableContainers() const { return options != kCFPropertyListImmutable; }
    bool mutableLeaves() const { return options == kCFPropertyListMutableContainersAndLeaves; }

    CFPropertyListRef readValue(int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("the property list is nested too deeply"));
        const QString tag = xml.name().toString();
        if (tag == QLatin1String("dict"))
            return readDict(depth);
        if (tag == QLatin1String("array"))
            return readArray(depth);
        if (tag == QLatin1String("true") || tag == QLatin1String("false")) {
            const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError() || !text.trimmed().isEmpty())
                return fail(QStringLiteral("<%1> must be empty").arg(tag));
            return CFRetain(tag == QLatin1String("true") ? kCFBooleanTrue : kCFBooleanFalse);
        }
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            return fail(QString());
        if (tag == QLatin1String("string"))
            return ZNCFStringCreate(text, mutableLeaves());
        if (tag == QLatin1String("integer"))
            return readInteger(text.trimmed());
        if (tag == QLatin1String("real"))
            return readReal(text.trimmed());
        if (tag == QLatin1String("date")) {
            QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
            if (!dt.isValid())
                return fail(QStringLiteral("bad date \"%1\"").arg(text));
            // A time without zone is taken as UTC, as the format writes it.
            if (dt.timeSpec() == Qt::LocalTime)
                dt.setTimeSpec(Qt::UTC);
            if (!isWritableDate(dt.toUTC()))
                return fail(QStringLiteral("date \"%1\" lies outside the years 1 to 9999").arg(text));
            return CFDateCreate(nullptr, double(dt.toMSecsSinceEpoch()) / 1000.0 - kCFAbsoluteTimeIntervalSince1970);
        }
        if (tag == QLatin1String("data")) {
            QByteArray b64 = text.toLatin1();
            b64.erase(std::remove_if(b64.begin(), b64.end(),
                                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }),
                      b64.end());
            const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return fail(QStringLiteral("bad base64 in <data>"));
            return ZNCFDataCreate(*decoded, mutableLeaves());
        }
        return fail(QStringLiteral("unknown element <%1>").arg(tag));
    }

    CFPropertyListRef readInteger(const QString &text)
    {
        bool ok = false;
        qlonglong v = 0;
        QString t = text;
        bool negative = false;
        if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
            negative = t.startsWith(QLatin1Char('-'));
            t.remove(0, 1);
        }
        if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
            const qulonglong u = t.mid(2).toULongLong(&ok, 16);
            ok = ok && u <= qulonglong(std::numeric_limits<qlonglong>::max()) + (negative ? 1 : 0);
            v = negative ? qlonglong(0 - u) : qlonglong(u);
        } else if (!t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; })) {
            v = (negative ? QStringLiteral("-") + t : t).toLongLong(&ok, 10);
        }
        if (!ok)
            return fail(QStringLiteral("bad integer \"%1\"").arg(text));
        const int64_t value = v;
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
    }

    CFPropertyListRef readReal(const QString &text)
    {
        double d = 0;
        const QString lower = text.toLower();
        if (lower == QLatin1String("nan")) {
            d = std::numeric_limits<double>::quiet_NaN();
        } else if (lower == QLatin1String("+infinity") || lower == QLatin1String("infinity")
                   || lower == QLatin1String("inf") || lower == QLatin1String("+inf")) {
            d = std::numeric_limits<double>::infinity();
        } else if (lower == QLatin1String("-infinity") || lower == QLatin1String("-inf")) {
            d = -std::numeric_limits<double>::infinity();
        } else {
            bool ok = false;
            d = QLocale::c().toDouble(text, &ok);
            if (!ok)
                return fail(QStringLiteral("bad real \"%1\"").arg(text));
        }
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
    }

    CFPropertyListRef readArray(int depth)
    {
        CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        while (nextStart()) {
            CFPropertyListRef v = readValue(depth + 1);
            if (!v) {
                CFRelease(array);
                return nullptr;
            }
            CFArrayAppendValue(array, v);
            CFRelease(v);
        }
        if (xml.hasError() || !xml.isEndElement()) {
            CFRelease(array);
            return fail(QStringLiteral("unfinished <array>"));
        }
        static_cast<__CFArray *>(ZNCFMutableObject(array))->isMutable = mutableContainers();
        return array;
    }

    CFPropertyListRef readDict(int depth)
    {
        CFMutableDictionaryRef dict =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        while (nextStart()) {
            if (xml.name() != QLatin1String("key")) {
                CFRelease(dict);
                return fail(QStringLiteral("<%1> where a <key> belongs").arg(xml.name()));
            }
            const QString keyText = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError() || !nextStart()) {
                CFRelease(dict);
                return fail(QStringLiteral("a <key> without a value"));
            }
            CFPropertyListRef v = readValue(depth + 1);
            if (!v) {
                CFRelease(dict);
                return nullptr;
            }
            CFStringRef key = ZNCFStringCreate(keyText);
            CFDictionarySetValue(dict, key, v);
            CFRelease(key);
            CFRelease(v);
        }
        if (xml.hasError() || !xml.isEndElement()) {
            CFRelease(dict);
            return fail(QStringLiteral("unfinished <dict>"));
        }
        static_cast<__CFDictionary *>(ZNCFMutableObject(dict))->isMutable = mutableContainers();
        return dict;
    }
};

CFErrorRef makeError(CFIndex code, const QString &why)
{
    CFStringRef desc = ZNCFStringCreate(why);
    const void *keys[] = {kCFErrorDescriptionKey};
    const void *values[] = {desc};
    CFDictionaryRef info =
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFErrorRef err = CFErrorCreate(nullptr, kCFErrorDomainCocoa, code, info);
    CFRelease(info);
    CFRelease(desc);
    return err;
}

bool isValid(CFTypeRef value, int depth)
{
    if (!value || depth > kMaxDepth)
        return false;
    switch (CFGetTypeID(value)) {
    case kZNCFTypeIDString:
    case kZNCFTypeIDBoolean:
    case kZNCFTypeIDNumber:
    case kZNCFTypeIDDate:
    case kZNCFTypeIDData:
        return true;
    case kZNCFTypeIDArray:
        for (const void *v : static_cast<const __CFArray *>(ZNCFObject(value))->values)
            if (!isValid(v, depth + 1))
                return false;
        return true;
    case kZNCFTypeIDDictionary:
        for (const auto &kv : static_cast<const __CFDictionary *>(ZNCFObject(value))->map)
            if (CFGetTypeID(kv.first) != kZNCFTypeIDString || !isValid(kv.second, depth + 1))
                return false;
        return true;
    default:
        return false;
    }
}

CFPropertyListRef deepCopy(CFTypeRef value, CFOptionFlags options, int depth)
{
    if (!value || depth > kMaxDepth)
        return nullptr;
    const bool containers = options != kCFPropertyListImmutable;
    const bool leaves = options == kCFPropertyListMutableContainersAndLeaves;
    switch (CFGetTypeID(value)) {
    case kZNCFTypeIDString:
        return ZNCFStringCreate(static_cast<const __CFString *>(ZNCFObject(value))->str, leaves);
    case kZNCFTypeIDData:
        return ZNCFDataCreate(static_cast<const __CFData *>(ZNCFObject(value))->bytes, leaves);
    case kZNCFTypeIDBoolean:
    case kZNCFTypeIDNumber:
    case kZNCFTypeIDDate:
        return CFRetain(value);
    case kZNCFTypeIDArray: {
        CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        for (const void *v : static_cast<const __CFArray *>(ZNCFObject(value))->values) {
            CFPropertyListRef c = deepCopy(v, options, depth + 1);
            if (!c) {
                CFRelease(a);
                return nullptr;
            }
            CFArrayAppendValue(a, c);
            CFRelease(c);
        }
        static_cast<__CFArray *>(ZNCFMutableObject(a))->isMutable = containers;
        return a;
    }
    case kZNCFTypeIDDictionary: {
        CFMutableDictionaryRef d =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        for (const auto &kv : static_cast<const __CFDictionary *>(ZNCFObject(value))->map) {
            CFPropertyListRef k = deepCopy(kv.first, kCFPropertyListImmutable, depth + 1);
            CFPropertyListRef c = deepCopy(kv.second, options, depth + 1);
            if (k && c)
                CFDictionarySetValue(d, k, c);
            if (k)
                CFRelease(k);
            if (c)
                CFRelease(c);
            if (!k || !c) {
                CFRelease(d);
                return nullptr;
            }
        }
        static_cast<__CFDictionary *>(ZNCFMutableObject(d))->isMutable = containers;
        return d;
    }
    default:
        return nullptr;
    }
}

} // namespace

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList, CFPropertyListFormat format,
                                   CFOptionFlags, CFErrorRef *error)
{
    if (error)
        *error = nullptr;
    QString why;
    if (!propertyList)
        why = QStringLiteral("no property list given");
    else if (format != kCFPropertyListXMLFormat_v1_0)
        why = QStringLiteral("only the XML property-list format is written");
    if (why.isEmpty()) {
        Writer w;
        if (w.write(propertyList))
            return ZNCFDataCreate(w.out);
        why = w.error;
    }
    if (error)
        *error = makeError(kCFPropertyListWriteStreamError, why);
    return nullptr;
}

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat *format, CFErrorRef *error)
{
    if (error)
        *error = nullptr;
    const __CFData *d = ZNCFCast<__CFData>(data, kZNCFTypeIDData);
    QString why;
    CFPropertyListRef result = nullptr;
    if (!d || d->bytes.isEmpty()) {
        why = QStringLiteral("no data");
    } else {
        Reader r(d->bytes, options);
        result = r.read();
        why = r.error;
    }
    if (result) {
        if (format)
            *format = kCFPropertyListXMLFormat_v1_0;
        return result;
    }
    if (error)
        *error = makeError(kCFPropertyListReadCorruptError, why);
    return nullptr;
}

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef alloc, CFPropertyListRef propertyList)
{
    return CFPropertyListCreateData(alloc, propertyList, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
}

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef alloc, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption, CFStringRef *errorString)
{
    if (errorString)
        *errorString = nullptr;
    CFErrorRef err = nullptr;
    CFPropertyListRef result =
        CFPropertyListCreateWithData(alloc, xmlData, mutabilityOption, nullptr, errorString ? &err : nullptr);
    if (err) {
        *errorString = CFErrorCopyDescription(err);
        CFRelease(err);
    }
    return result;
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption)
{
    return deepCopy(propertyList, mutabilityOption, 0);
}

Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format)
{
    return format == kCFPropertyListXMLFormat_v1_0 && isValid(plist, 0);
}
