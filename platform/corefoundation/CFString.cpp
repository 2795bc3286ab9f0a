#include "platform/corefoundation/CFString.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFRuntime.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QLocale>
#include <QtCore/QStringDecoder>
#include <QtCore/QStringEncoder>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

// ---------------------------------------------------------------------------
// Object

bool __CFString::equals(const CFObject *other) const
{
    return str == static_cast<const __CFString *>(other)->str;
}

CFHashCode __CFString::hash() const
{
    return CFHashCode(qHash(str, 0));
}

CFStringRef ZNCFStringCreate(const QString &s, bool isMutable)
{
    return new __CFString(s, isMutable);
}

static __CFString *toString(CFTypeRef cf)
{
    return ZNCFCast<__CFString>(cf, kZNCFTypeIDString);
}

static const QString &qstr(CFStringRef s)
{
    static const QString empty;
    const __CFString *p = toString(s);
    return p ? p->str : empty;
}

// Appending to a string that someone asked an inner pointer of would leave
// that pointer stale, which is why only unchangeable strings hand them out.
static QString *mutableStr(CFMutableStringRef s)
{
    __CFString *p = toString(s);
    return p ? &p->str : nullptr;
}

CFTypeID CFStringGetTypeID()
{
    return kZNCFTypeIDString;
}

// ---------------------------------------------------------------------------
// Encodings

namespace {

enum class Enc { UTF8, ASCII, Latin1, UTF16, UTF16BE, UTF16LE, UTF32, UTF32BE, UTF32LE, Invalid };

Enc classify(CFStringEncoding e)
{
    switch (e) {
    case kCFStringEncodingUTF8:
        return Enc::UTF8;
    case kCFStringEncodingASCII:
    case kCFStringEncodingNonLossyASCII:
        return Enc::ASCII;
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingWindowsLatin1:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingNextStepLatin:
        return Enc::Latin1;
    case kCFStringEncodingUTF16:
        return Enc::UTF16;
    case kCFStringEncodingUTF16BE:
        return Enc::UTF16BE;
    case kCFStringEncodingUTF16LE:
        return Enc::UTF16LE;
    case kCFStringEncodingUTF32:
        return Enc::UTF32;
    case kCFStringEncodingUTF32BE:
        return Enc::UTF32BE;
    case kCFStringEncodingUTF32LE:
        return Enc::UTF32LE;
    default:
        return Enc::Invalid;
    }
}

bool decodeWith(QStringConverter::Encoding qe, const char *bytes, qsizetype n, bool external, QString *out)
{
    // Without external representation a leading byte-order mark is a
    // character like any other.
    QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
    if (!external)
        flags |= QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder dec(qe, flags);
    *out = dec.decode(QByteArrayView(bytes, n));
    return !dec.hasError();
}

// A UTF-16 or UTF-32 encoding whose byte order a leading mark may give.
struct MarkedEncoding
{
    qsizetype unit;   // bytes per code unit, and the length of the mark
    const char *bigEndianMark;
    const char *littleEndianMark;
    QStringConverter::Encoding bigEndian, littleEndian, host;
};

const MarkedEncoding kUTF16 = {2, "\xFE\xFF", "\xFF\xFE", QStringConverter::Utf16BE, QStringConverter::Utf16LE,
                               QStringConverter::Utf16};
const MarkedEncoding kUTF32 = {4, "\x00\x00\xFE\xFF", "\xFF\xFE\x00\x00", QStringConverter::Utf32BE,
                               QStringConverter::Utf32LE, QStringConverter::Utf32};

// With a mark the mark decides; without one, big-endian for external
// representations and host order otherwise.
bool decodeMarked(const MarkedEncoding &e, const char *p, qsizetype n, bool external, QString *out)
{
    if (n % e.unit)
        return false;
    if (n >= e.unit && std::memcmp(p, e.bigEndianMark, size_t(e.unit)) == 0)
        return decodeWith(e.bigEndian, p + e.unit, n - e.unit, true, out);
    if (n >= e.unit && std::memcmp(p, e.littleEndianMark, size_t(e.unit)) == 0)
        return decodeWith(e.littleEndian, p + e.unit, n - e.unit, true, out);
    return decodeWith(external ? e.bigEndian : e.host, p, n, false, out);
}

bool decodeBytes(const uint8_t *bytes, CFIndex n, CFStringEncoding encoding, bool external, QString *out)
{
    const char *p = reinterpret_cast<const char *>(bytes);
    if (n < 0)
        return false;
    switch (classify(encoding)) {
    case Enc::UTF8:
        return decodeWith(QStringConverter::Utf8, p, n, external, out);
    case Enc::ASCII:
        for (CFIndex i = 0; i < n; ++i)
            if (bytes[i] & 0x80)
                return false;
        *out = QString::fromLatin1(p, n);
        return true;
    case Enc::Latin1:
        *out = QString::fromLatin1(p, n);
        return true;
    case Enc::UTF16:
        return decodeMarked(kUTF16, p, n, external, out);
    case Enc::UTF16BE:
        return n % 2 == 0 && decodeWith(QStringConverter::Utf16BE, p, n, external, out);
    case Enc::UTF16LE:
        return n % 2 == 0 && decodeWith(QStringConverter::Utf16LE, p, n, external, out);
    case Enc::UTF32:
        return decodeMarked(kUTF32, p, n, external, out);
    case Enc::UTF32BE:
        return n % 4 == 0 && decodeWith(QStringConverter::Utf32BE, p, n, external, out);
    case Enc::UTF32LE:
        return n % 4 == 0 && decodeWith(QStringConverter::Utf32LE, p, n, external, out);
    case Enc::Invalid:
        break;
    }
    return false;
}

// Encodes one UTF-16 code unit sequence. For single-byte encodings, false
// when a character does not fit (unless lossByte replaces it).
bool encodeString(const QString &s, CFStringEncoding encoding, uint8_t lossByte, bool external, QByteArray *out,
                  CFIndex *charsConverted = nullptr)
{
    out->clear();
    const Enc e = classify(encoding);
    if (e == Enc::ASCII || e == Enc::Latin1) {
        const ushort limit = e == Enc::ASCII ? 0x80 : 0x100;
        out->reserve(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            const ushort c = s.at(i).unicode();
            if (c < limit) {
                out->append(char(c));
            } else if (lossByte) {
                out->append(char(lossByte));
                if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode()))
                    ++i;
            } else {
                if (charsConverted)
                    *charsConverted = i;
                return false;
            }
        }
        if (charsConverted)
            *charsConverted = s.size();
        return true;
    }
    QStringConverter::Encoding qe;
    switch (e) {
    case Enc::UTF8: qe = QStringConverter::Utf8; break;
    case Enc::UTF16: qe = external ? QStringConverter::Utf16BE : QStringConverter::Utf16; break;
    case Enc::UTF16BE: qe = QStringConverter::Utf16BE; break;
    case Enc::UTF16LE: qe = QStringConverter::Utf16LE; break;
    case Enc::UTF32: qe = external ? QStringConverter::Utf32BE : QStringConverter::Utf32; break;
    case Enc::UTF32BE: qe = QStringConverter::Utf32BE; break;
    case Enc::UTF32LE: qe = QStringConverter::Utf32LE; break;
    default:
        return false;
    }
    QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
    if (external && (e == Enc::UTF16 || e == Enc::UTF32))
        flags |= QStringConverter::Flag::WriteBom;
    QStringEncoder enc(qe, flags);
    *out = enc.encode(s);
    if (charsConverted)
        *charsConverted = s.size();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char *cStr, CFStringEncoding encoding)
{
    if (!cStr)
        return nullptr;
    QString s;
    if (!decodeBytes(reinterpret_cast<const uint8_t *>(cStr), CFIndex(std::strlen(cStr)), encoding, false, &s))
        return nullptr;
    return ZNCFStringCreate(s);
}

CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef alloc, const char *cStr, CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator)
{
    CFStringRef s = CFStringCreateWithCString(alloc, cStr, encoding);
    ZNCFFreeNoCopyBuffer(cStr, contentsDeallocator);
    return s;
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const uint8_t *bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation)
{
    if (!bytes && numBytes > 0)
        return nullptr;
    QString s;
    if (!decodeBytes(bytes, numBytes, encoding, isExternalRepresentation, &s))
        return nullptr;
    return ZNCFStringCreate(s);
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar *chars, CFIndex numChars)
{
    if (!chars && numChars > 0)
        return nullptr;
    return ZNCFStringCreate(numChars > 0 ? QString(reinterpret_cast<const QChar *>(chars), numChars) : QString());
}

CFStringRef CFStringCreateWithCharactersNoCopy(CFAllocatorRef alloc, const UniChar *chars, CFIndex numChars,
                                               CFAllocatorRef contentsDeallocator)
{
    CFStringRef s = CFStringCreateWithCharacters(alloc, chars, numChars);
    ZNCFFreeNoCopyBuffer(chars, contentsDeallocator);
    return s;
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFTypeRef formatOptions, CFStringRef format, ...)
{
    va_list args;
    va_start(args, format);
    CFStringRef s = CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, args);
    va_end(args);
    return s;
}

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFTypeRef, CFStringRef format, va_list arguments)
{
    if (!toString(format))
        return nullptr;
    const QByteArray fmt = qstr(format).toUtf8();
    va_list copy;
    va_copy(copy, arguments);
    QString s = ZNCFFormatToQString(fmt.constData(), copy);
    va_end(copy);
    return ZNCFStringCreate(s);
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef str)
{
    const __CFString *p = toString(str);
    if (!p)
        return nullptr;
    // An unchangeable string is its own copy.
    if (!p->isMutable)
        return static_cast<CFStringRef>(CFRetain(str));
    return ZNCFStringCreate(p->str);
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef str, CFRange range)
{
    const __CFString *p = toString(str);
    if (!p || range.location < 0 || range.length < 0 || range.location + range.length > p->str.size())
        return nullptr;
    return ZNCFStringCreate(p->str.mid(range.location, range.length));
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex)
{
    return const_cast<CFMutableStringRef>(ZNCFStringCreate(QString(), true));
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef str)
{
    return const_cast<CFMutableStringRef>(ZNCFStringCreate(qstr(str), true));
}

// ---------------------------------------------------------------------------
// Changing

void CFStringAppend(CFMutableStringRef str, CFStringRef appended)
{
    if (QString *s = mutableStr(str))
        s->append(qstr(appended));
}

void CFStringAppendCString(CFMutableStringRef str, const char *cStr, CFStringEncoding encoding)
{
    QString *s = mutableStr(str);
    if (!s || !cStr)
        return;
    QString add;
    if (decodeBytes(reinterpret_cast<const uint8_t *>(cStr), CFIndex(std::strlen(cStr)), encoding, false, &add))
        s->append(add);
}

void CFStringAppendCharacters(CFMutableStringRef str, const UniChar *chars, CFIndex numChars)
{
    QString *s = mutableStr(str);
    if (s && chars && numChars > 0)
        s->append(reinterpret_cast<const QChar *>(chars), numChars);
}

void CFStringAppendFormat(CFMutableStringRef str, CFTypeRef, CFStringRef format, ...)
{
    QString *s = mutableStr(str);
    if (!s || !toString(format))
        return;
    const QByteArray fmt = qstr(format).toUtf8();
    va_list args;
    va_start(args, format);
    s->append(ZNCFFormatToQString(fmt.constData(), args));
    va_end(args);
}

static bool validRange(const QString &s, CFRange r)
{
    return r.location >= 0 && r.length >= 0 && r.location + r.length <= s.size();
}

void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr)
{
    QString *s = mutableStr(str);
    if (s && idx >= 0 && idx <= s->size())
        s->insert(idx, qstr(insertedStr));
}

void CFStringDelete(CFMutableStringRef str, CFRange range)
{
    QString *s = mutableStr(str);
    if (s && validRange(*s, range))
        s->remove(range.location, range.length);
}

void CFStringReplace(CFMutableStringRef str, CFRange range, CFStringRef replacement)
{
    QString *s = mutableStr(str);
    if (s && validRange(*s, range))
        s->replace(range.location, range.length, qstr(replacement));
}

void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement)
{
    if (QString *s = mutableStr(str))
        *s = qstr(replacement);
}

CFIndex CFStringFindAndReplace(CFMutableStringRef str, CFStringRef stringToFind, CFStringRef replacementString,
                               CFRange rangeToSearch, CFStringCompareFlags compareOptions)
{
    QString *s = mutableStr(str);
    const QString &find = qstr(stringToFind);
    if (!s || find.isEmpty() || !validRange(*s, rangeToSearch))
        return 0;
    const QString &repl = qstr(replacementString);
    const Qt::CaseSensitivity cs = (compareOptions & kCFCompareCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Collect the matches first so that replacements never match again.
    QList<qsizetype> hits;
    const qsizetype end = rangeToSearch.location + rangeToSearch.length;
    if (compareOptions & kCFCompareAnchored) {
        const qsizetype at = (compareOptions & kCFCompareBackwards) ? end - find.size() : rangeToSearch.location;
        if (at >= rangeToSearch.location && at + find.size() <= end
            && QStringView(*s).mid(at, find.size()).compare(find, cs) == 0)
            hits.append(at);
    } else {
        qsizetype from = rangeToSearch.location;
        while (true) {
            const qsizetype at = s->indexOf(find, from, cs);
            if (at < 0 || at + find.size() > end)
                break;
            hits.append(at);
            from = at + find.size();
        }
    }
    for (qsizetype i = hits.size() - 1; i >= 0; --i)
        s->replace(hits[i], find.size(), repl);
    return CFIndex(hits.size());
}

void CFStringTrimWhitespace(CFMutableStringRef str)
{
    if (QString *s = mutableStr(str))
        *s = s->trimmed();
}

void CFStringLowercase(CFMutableStringRef str, CFTypeRef)
{
    if (QString *s = mutableStr(str))
        *s = s->toLower();
}

void CFStringUppercase(CFMutableStringRef str, CFTypeRef)
{
    if (QString *s = mutableStr(str))
        *s = s->toUpper();
}

// ---------------------------------------------------------------------------
// Reading

CFIndex CFStringGetLength(CFStringRef str)
{
    return CFIndex(qstr(str).size());
}

UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx)
{
    const QString &s = qstr(str);
    return (idx >= 0 && idx < s.size()) ? s.at(idx).unicode() : 0;
}

void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar *buffer)
{
    const QString &s = qstr(str);
    if (!buffer || !validRange(s, range))
        return;
    std::memcpy(buffer, s.constData() + range.location, size_t(range.length) * sizeof(UniChar));
}

Boolean CFStringGetCString(CFStringRef str, char *buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!buffer || bufferSize <= 0 || !toString(str))
        return false;
    QByteArray bytes;
    if (!encodeString(qstr(str), encoding, 0, false, &bytes) || bytes.size() + 1 > bufferSize) {
        buffer[0] = 0;
        return false;
    }
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = 0;
    return true;
}

static bool isAscii(const QByteArray &b)
{
    for (char c : b)
        if (c & 0x80)
            return false;
    return true;
}

const char *CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding)
{
    __CFString *p = toString(str);
    if (!p || p->isMutable)
        return nullptr;
    const Enc e = classify(encoding);
    if (e != Enc::UTF8 && e != Enc::ASCII && e != Enc::Latin1)
        return nullptr;
    const char *ptr = p->constantCStr;
    QByteArray *cached = nullptr;
    if (!ptr) {
        cached = p->utf8Cache.load(std::memory_order_acquire);
        if (!cached) {
            auto *made = new QByteArray(p->str.toUtf8());
            if (p->utf8Cache.compare_exchange_strong(cached, made, std::memory_order_acq_rel))
                cached = made;
            else
                delete made;
        }
        ptr = cached->constData();
    }
    if (e != Enc::UTF8) {
        // Single-byte encodings share the UTF-8 bytes only for ASCII text.
        const QByteArray view = cached ? *cached : QByteArray::fromRawData(ptr, qsizetype(std::strlen(ptr)));
        if (!isAscii(view))
            return nullptr;
    }
    return ptr;
}

const UniChar *CFStringGetCharactersPtr(CFStringRef str)
{
    const __CFString *p = toString(str);
    if (!p || p->isMutable)
        return nullptr;
    return reinterpret_cast<const UniChar *>(p->str.utf16());
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    switch (classify(encoding)) {
    case Enc::UTF8:
        return length * 3;
    case Enc::ASCII:
    case Enc::Latin1:
        return length;
    case Enc::UTF16:
    case Enc::UTF16BE:
    case Enc::UTF16LE:
        return length * 2;
    case Enc::UTF32:
    case Enc::UTF32BE:
    case Enc::UTF32LE:
        return length * 4;
    case Enc::Invalid:
        break;
    }
    return kCFNotFound;
}

CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, uint8_t lossByte,
                         Boolean isExternalRepresentation, uint8_t *buffer, CFIndex maxBufLen, CFIndex *usedBufLen)
{
    const QString &s = qstr(str);
    if (usedBufLen)
        *usedBufLen = 0;
    if (!validRange(s, range))
        return 0;
    QByteArray bytes;
    CFIndex converted = 0;
    encodeString(s.mid(range.location, range.length), encoding, lossByte, isExternalRepresentation, &bytes,
                 &converted);
    if (classify(encoding) == Enc::ASCII || classify(encoding) == Enc::Latin1) {
        // Single-byte: whole characters fit one byte each.
        if (buffer && converted > maxBufLen)
            converted = maxBufLen;
        bytes.truncate(converted);
    } else if (buffer && bytes.size() > maxBufLen) {
        // Multi-byte: convert the longest prefix that fits.
        const QString part = s.mid(range.location, range.length);
        CFIndex lo = 0, hi = part.size();
        while (lo < hi) {
            const CFIndex mid = (lo + hi + 1) / 2;
            QByteArray b;
            encodeString(part.left(mid), encoding, lossByte, isExternalRepresentation, &b);
            if (b.size() <= maxBufLen)
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo > 0 && lo < part.size() && part.at(lo - 1).isHighSurrogate())
            --lo;
        converted = lo;
        encodeString(part.left(lo), encoding, lossByte, isExternalRepresentation, &bytes);
    }
    if (buffer)
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    if (usedBufLen)
        *usedBufLen = bytes.size();
    return converted;
}

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef, CFStringRef str, CFStringEncoding encoding,
                                               uint8_t lossByte)
{
    if (!toString(str))
        return nullptr;
    QByteArray bytes;
    if (!encodeString(qstr(str), encoding, lossByte, true, &bytes))
        return nullptr;
    return ZNCFDataCreate(bytes);
}

CFStringEncoding CFStringGetSystemEncoding()
{
    return kCFStringEncodingUTF8;
}

CFStringEncoding CFStringGetFastestEncoding(CFStringRef)
{
    return kCFStringEncodingUnicode;
}

// ---------------------------------------------------------------------------
// Comparing and searching

namespace {

QString foldForCompare(QString s, CFStringCompareFlags options)
{
    if (options & kCFCompareWidthInsensitive)
        s = s.normalized(QString::NormalizationForm_KC);
    if (options & kCFCompareDiacriticInsensitive) {
        s = s.normalized(QString::NormalizationForm_D);
        QString out;
        out.reserve(s.size());
        for (QChar c : std::as_const(s))
            if (c.category() != QChar::Mark_NonSpacing)
                out.append(c);
        s = out;
    }
    return s;
}

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Runs of digits compare by value ("file9" < "file10").
int compareNumerically(const QString &a, const QString &b, Qt::CaseSensitivity cs)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da.front() == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            if (int c = sign(da.compare(db)))
                return c;
            i = ei;
            j = ej;
            continue;
        }
        if (int c = sign(QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), cs)))
            return c;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

CFComparisonResult compareStrings(const QString &a0, const QString &b0, CFStringCompareFlags options)
{
    const QString a = foldForCompare(a0, options);
    const QString b = foldForCompare(b0, options);
    const Qt::CaseSensitivity cs = (options & kCFCompareCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    int r;
    if (options & kCFCompareNumerically)
        r = compareNumerically(a, b, cs);
    else if (options & kCFCompareLocalized)
        r = sign(cs == Qt::CaseInsensitive ? QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded())
                                            : QString::localeAwareCompare(a, b));
    else
        r = sign(a.compare(b, cs));
    // Forced ordering: strings equal under the options still get an order.
    if (r == 0 && (options & kCFCompareForcedOrdering))
        r = sign(a0.compare(b0));
    return CFComparisonResult(r);
}

} // namespace

CFComparisonResult CFStringCompare(CFStringRef str1, CFStringRef str2, CFStringCompareFlags options)
{
    return compareStrings(qstr(str1), qstr(str2), options);
}

CFComparisonResult CFStringCompareWithOptions(CFStringRef str1, CFStringRef str2, CFRange rangeToCompare,
                                              CFStringCompareFlags options)
{
    const QString &s = qstr(str1);
    if (!validRange(s, rangeToCompare))
        return kCFCompareLessThan;
    return compareStrings(s.mid(rangeToCompare.location, rangeToCompare.length), qstr(str2), options);
}

Boolean CFStringHasPrefix(CFStringRef str, CFStringRef prefix)
{
    const QString &p = qstr(prefix);
    return !p.isEmpty() && qstr(str).startsWith(p);
}

Boolean CFStringHasSuffix(CFStringRef str, CFStringRef suffix)
{
    const QString &p = qstr(suffix);
    return !p.isEmpty() && qstr(str).endsWith(p);
}

Boolean CFStringFindWithOptions(CFStringRef str, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange *result)
{
    const QString &s = qstr(str);
    const QString &f = qstr(stringToFind);
    if (f.isEmpty() || !validRange(s, rangeToSearch) || f.size() > rangeToSearch.length)
        return false;
    const Qt::CaseSensitivity cs = (searchOptions & kCFCompareCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QStringView area = QStringView(s).mid(rangeToSearch.location, rangeToSearch.length);
    qsizetype at;
    if (searchOptions & kCFCompareAnchored) {
        at = (searchOptions & kCFCompareBackwards) ? area.size() - f.size() : 0;
        if (area.mid(at, f.size()).compare(f, cs) != 0)
            at = -1;
    } else if (searchOptions & kCFCompareBackwards) {
        at = area.lastIndexOf(f, -1, cs);
    } else {
        at = area.indexOf(f, 0, cs);
    }
    if (at < 0)
        return false;
    if (result)
        *result = CFRangeMake(rangeToSearch.location + at, f.size());
    return true;
}

CFRange CFStringFind(CFStringRef str, CFStringRef stringToFind, CFStringCompareFlags compareOptions)
{
    CFRange r = CFRangeMake(kCFNotFound, 0);
    CFStringFindWithOptions(str, stringToFind, CFRangeMake(0, CFStringGetLength(str)), compareOptions, &r);
    return r;
}

CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef str, CFStringRef separator)
{
    if (!toString(str) || !toString(separator))
        return nullptr;
    const QString &sep = qstr(separator);
    const QStringList parts = sep.isEmpty() ? QStringList{qstr(str)} : qstr(str).split(sep, Qt::KeepEmptyParts);
    CFMutableArrayRef array = CFArrayCreateMutable(alloc, 0, &kCFTypeArrayCallBacks);
    for (const QString &part : parts) {
        CFStringRef s = ZNCFStringCreate(part);
        CFArrayAppendValue(array, s);
        CFRelease(s);
    }
    return array;
}

CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef, CFArrayRef strings, CFStringRef separator)
{
    if (!strings)
        return nullptr;
    QString out;
    const CFIndex n = CFArrayGetCount(strings);
    for (CFIndex i = 0; i < n; ++i) {
        if (i)
            out += qstr(separator);
        out += qstr(static_cast<CFStringRef>(CFArrayGetValueAtIndex(strings, i)));
    }
    return ZNCFStringCreate(out);
}

// ---------------------------------------------------------------------------
// Numbers in text

int CFStringGetIntValue(CFStringRef str)
{
    const QString &s = qstr(str);
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9'; ++i) {
        value = value * 10 + (s.at(i).unicode() - '0');
        if (value > (long long)INT_MAX + 1)
            value = (long long)INT_MAX + 1;
    }
    if (negative)
        return int(-value < INT_MIN ? INT_MIN : -value);
    return int(value > INT_MAX ? INT_MAX : value);
}

double CFStringGetDoubleValue(CFStringRef str)
{
    const QString &s = qstr(str);
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    auto digit = [&](qsizetype k) { return k < s.size() && s.at(k) >= u'0' && s.at(k) <= u'9'; };
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+'))
        ++i;
    bool any = false;
    while (digit(i)) {
        ++i;
        any = true;
    }
    if (i < s.size() && s.at(i) == u'.') {
        ++i;
        while (digit(i)) {
            ++i;
            any = true;
        }
    }
    if (!any)
        return 0.0;
    if (i < s.size() && (s.at(i) == u'e' || s.at(i) == u'E')) {
        qsizetype k = i + 1;
        if (k < s.size() && (s.at(k) == u'-' || s.at(k) == u'+'))
            ++k;
        if (digit(k)) {
            while (digit(k))
                ++k;
            i = k;
        }
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(QStringView(s).mid(start, i - start), &ok);
    return ok ? v : 0.0;
}

// ---------------------------------------------------------------------------
// printf with "%@"

QString ZNCFFormatToQString(const char *format, va_list args)
{
    if (!format)
        return QString();
    QByteArray out;
    const char *p = format;
    char buf[512];
    while (*p) {
        if (*p != '%') {
            const char *q = std::strchr(p, '%');
            const size_t n = q ? size_t(q - p) : std::strlen(p);
            out.append(p, qsizetype(n));
            p += n;
            continue;
        }
        const char *directiveStart = p++;
        if (*p == '%') {
            out.append('%');
            ++p;
            continue;
        }
        // Flags, width, precision.
        std::string directive = "%";
        while (*p && std::strchr("-+ #0'", *p))
            directive += *p++;
        // A width or precision: "*" takes it from the arguments.
        auto takeCount = [&] {
            if (*p == '*') {
                directive += std::to_string(va_arg(args, int));
                ++p;
            } else {
                while (*p >= '0' && *p <= '9')
                    directive += *p++;
            }
        };
        takeCount();
        if (*p == '.') {
            directive += *p++;
            takeCount();
        }
        // Length; the two-letter ones come before their one-letter starts.
        enum Length { None, HH, H, L, LL, BigL, J, Z, T };
        static const struct {
            const char *text;
            Length length;
        } kLengths[] = {{"hh", HH}, {"h", H}, {"ll", LL}, {"l", L}, {"q", LL},
                        {"L", BigL}, {"j", J}, {"z", Z}, {"t", T}};
        Length len = None;
        for (const auto &m : kLengths) {
            const size_t k = std::strlen(m.text);
            if (std::strncmp(p, m.text, k) == 0) {
                len = m.length;
                p += k;
                break;
            }
        }
        const char conv = *p;
        if (!conv) {
            out.append(directiveStart);
            break;
        }
        ++p;
        auto put = [&](int n) {
            if (n > 0)
                out.append(buf, qMin<qsizetype>(n, qsizetype(sizeof(buf)) - 1));
        };
        switch (conv) {
        case '@': {
            CFTypeRef v = va_arg(args, CFTypeRef);
            out.append(ZNCFDescribe(v).toUtf8());
            break;
        }
        case 'd':
        case 'i':
        case 'D': {
            long long v;
            switch (len) {
            case HH: v = (signed char)va_arg(args, int); break;
            case H: v = (short)va_arg(args, int); break;
            case L: v = va_arg(args, long); break;
            case LL: case BigL: v = va_arg(args, long long); break;
            case J: v = va_arg(args, intmax_t); break;
            case Z: v = va_arg(args, ssize_t); break;
            case T: v = va_arg(args, ptrdiff_t); break;
            default: v = conv == 'D' ? va_arg(args, long) : va_arg(args, int); break;
            }
            put(std::snprintf(buf, sizeof(buf), (directive + "lld").c_str(), v));
            break;
        }
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'U':
        case 'O': {
            unsigned long long v;
            switch (len) {
            case HH: v = (unsigned char)va_arg(args, unsigned); break;
            case H: v = (unsigned short)va_arg(args, unsigned); break;
            case L: v = va_arg(args, unsigned long); break;
            case LL: case BigL: v = va_arg(args, unsigned long long); break;
            case J: v = va_arg(args, uintmax_t); break;
            case Z: v = va_arg(args, size_t); break;
            case T: v = (unsigned long long)va_arg(args, ptrdiff_t); break;
            default: v = (conv == 'U' || conv == 'O') ? va_arg(args, unsigned long) : va_arg(args, unsigned); break;
            }
            const char c = conv == 'U' ? 'u' : (conv == 'O' ? 'o' : conv);
            put(std::snprintf(buf, sizeof(buf), (directive + "ll" + c).c_str(), v));
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (len == BigL) {
                const long double v = va_arg(args, long double);
                put(std::snprintf(buf, sizeof(buf), (directive + 'L' + conv).c_str(), v));
            } else {
                const double v = va_arg(args, double);
                put(std::snprintf(buf, sizeof(buf), (directive + conv).c_str(), v));
            }
            break;
        case 'c':
            if (len == L) {
                const wchar_t w = wchar_t(va_arg(args, wint_t));
                out.append(QString::fromWCharArray(&w, 1).toUtf8());
            } else {
                put(std::snprintf(buf, sizeof(buf), (directive + 'c').c_str(), va_arg(args, int)));
            }
            break;
        case 'C': {
            const QChar c(ushort(va_arg(args, int)));
            out.append(QString(c).toUtf8());
            break;
        }
        case 's':
            if (len == L) {
                const wchar_t *w = va_arg(args, const wchar_t *);
                out.append(w ? QString::fromWCharArray(w).toUtf8() : QByteArray("(null)"));
            } else {
                const char *s = va_arg(args, const char *);
                if (!s)
                    s = "(null)";
                if (directive == "%") {
                    out.append(s);
                } else {
                    // Width and precision count bytes, as printf does.
                    const int n = std::snprintf(nullptr, 0, (directive + 's').c_str(), s);
                    if (n > 0) {
                        std::string tmp(size_t(n) + 1, '\0');
                        std::snprintf(tmp.data(), tmp.size(), (directive + 's').c_str(), s);
                        out.append(tmp.c_str(), n);
                    }
                }
            }
            break;
        case 'S': {
            const UniChar *u = va_arg(args, const UniChar *);
            if (!u) {
                out.append("(null)");
            } else {
                qsizetype n = 0;
                while (u[n])
                    ++n;
                out.append(QString(reinterpret_cast<const QChar *>(u), n).toUtf8());
            }
            break;
        }
        case 'p':
            put(std::snprintf(buf, sizeof(buf), (directive + 'p').c_str(), va_arg(args, void *)));
            break;
        case 'n':
            (void)va_arg(args, void *);
            break;
        default:
            // Unknown conversion: keep the text as written.
            out.append(directiveStart, qsizetype(p - directiveStart));
            break;
        }
    }
    return QString::fromUtf8(out);
}
