#include "platform/corefoundation/CFURL.h"

#include "platform/corefoundation/CFRuntime.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QDir>
#include <QtCore/QHashFunctions>
#include <QtCore/QUrl>

#include <cstring>

__CFURL::__CFURL(const QString &t, CFURLRef b)
    : CFObject(kZNCFTypeIDURL), text(t), cfText(ZNCFStringCreate(t)), base(static_cast<CFURLRef>(CFRetain(b)))
{
}

__CFURL::~__CFURL()
{
    CFRelease(cfText);
    CFRelease(base);
}

bool __CFURL::equals(const CFObject *other) const
{
    const auto *o = static_cast<const __CFURL *>(other);
    return text == o->text && CFEqual(base, o->base);
}

CFHashCode __CFURL::hash() const
{
    return CFHashCode(qHash(text, 0));
}

namespace {

const __CFURL *toURL(CFTypeRef cf)
{
    return ZNCFCast<__CFURL>(cf, kZNCFTypeIDURL);
}

const QString &qstr(CFStringRef s)
{
    static const QString empty;
    const __CFString *p = ZNCFCast<__CFString>(s, kZNCFTypeIDString);
    return p ? p->str : empty;
}

// The URL resolved against its base chain.
QUrl absolute(const __CFURL *u)
{
    const QUrl self(u->text, QUrl::TolerantMode);
    if (!u->base)
        return self;
    return absolute(toURL(u->base)).resolved(self);
}

CFURLRef makeURL(const QUrl &u)
{
    return new __CFURL(u.toString(QUrl::FullyEncoded), nullptr);
}

// The decoded path, without its trailing "/" unless it is the root.
QString plainPath(const QUrl &u)
{
    QString p = u.path(QUrl::FullyDecoded);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// One part of the resolved URL as a new string; null without a URL or when
// the part is empty.
template <typename Part>
CFStringRef copyAbsolutePart(CFURLRef url, Part part)
{
    const __CFURL *u = toURL(url);
    if (!u)
        return nullptr;
    const QString s = part(absolute(u));
    return s.isEmpty() ? nullptr : ZNCFStringCreate(s);
}

bool isFileLike(const QUrl &u)
{
    return u.scheme().isEmpty() || u.isLocalFile() || u.scheme() == QLatin1String("file");
}

} // namespace

CFTypeID CFURLGetTypeID()
{
    return kZNCFTypeIDURL;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef baseURL)
{
    if (!ZNCFCast<__CFString>(URLString, kZNCFTypeIDString))
        return nullptr;
    const QString &text = qstr(URLString);
    const QUrl check(text, QUrl::StrictMode);
    if (!check.isValid() || (text.isEmpty() && !baseURL))
        return nullptr;
    return new __CFURL(text, toURL(baseURL) ? baseURL : nullptr);
}

CFURLRef CFURLCreateWithBytes(CFAllocatorRef alloc, const uint8_t *URLBytes, CFIndex length,
                              CFStringEncoding encoding, CFURLRef baseURL)
{
    CFStringRef s = CFStringCreateWithBytes(alloc, URLBytes, length, encoding, false);
    if (!s)
        return nullptr;
    CFURLRef url = CFURLCreateWithString(alloc, s, baseURL);
    CFRelease(s);
    return url;
}

static CFURLRef urlFromPath(QString path, CFURLPathStyle style, bool isDirectory)
{
    if (style == kCFURLWindowsPathStyle)
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return nullptr;
    if (!path.startsWith(QLatin1Char('/')))
        path = QDir::currentPath() + QLatin1Char('/') + path;
    if (isDirectory && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QUrl u;
    u.setScheme(QStringLiteral("file"));
    u.setPath(path, QUrl::DecodedMode);
    return makeURL(u);
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory)
{
    if (!ZNCFCast<__CFString>(filePath, kZNCFTypeIDString))
        return nullptr;
    return urlFromPath(qstr(filePath), pathStyle, isDirectory);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const uint8_t *buffer, CFIndex bufLen,
                                                 Boolean isDirectory)
{
    if (!buffer || bufLen < 0)
        return nullptr;
    return urlFromPath(QString::fromUtf8(reinterpret_cast<const char *>(buffer), bufLen), kCFURLPOSIXPathStyle,
                       isDirectory);
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL)
{
    const __CFURL *u = toURL(relativeURL);
    if (!u)
        return nullptr;
    if (!u->base)
        return static_cast<CFURLRef>(CFRetain(relativeURL));
    return makeURL(absolute(u));
}

CFStringRef CFURLGetString(CFURLRef url)
{
    const __CFURL *u = toURL(url);
    return u ? u->cfText : nullptr;
}

CFURLRef CFURLGetBaseURL(CFURLRef url)
{
    const __CFURL *u = toURL(url);
    return u ? u->base : nullptr;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle)
{
    const __CFURL *u = toURL(url);
    if (!u)
        return nullptr;
    QString p = plainPath(absolute(u));
    if (pathStyle == kCFURLWindowsPathStyle)
        p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return ZNCFStringCreate(p);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, uint8_t *buffer, CFIndex maxBufLen)
{
    const __CFURL *u = toURL(url);
    if (!u || !buffer || maxBufLen <= 0)
        return false;
    const QUrl abs = absolute(u);
    if (!isFileLike(abs))
        return false;
    const QByteArray bytes = plainPath(abs).toUtf8();
    if (bytes.isEmpty() || bytes.size() + 1 > maxBufLen)
        return false;
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = 0;
    return true;
}

CFStringRef CFURLCopyScheme(CFURLRef url)
{
    return copyAbsolutePart(url, [](const QUrl &u) { return u.scheme(); });
}

CFStringRef CFURLCopyHostName(CFURLRef url)
{
    return copyAbsolutePart(url, [](const QUrl &u) { return u.host(); });
}

int32_t CFURLGetPortNumber(CFURLRef url)
{
    const __CFURL *u = toURL(url);
    return u ? absolute(u).port(-1) : -1;
}

CFStringRef CFURLCopyPath(CFURLRef url)
{
    const __CFURL *u = toURL(url);
    return u ? ZNCFStringCreate(QUrl(u->text, QUrl::TolerantMode).path(QUrl::FullyEncoded)) : nullptr;
}

CFStringRef CFURLCopyQueryString(CFURLRef url, CFStringRef)
{
    const __CFURL *u = toURL(url);
    if (!u)
        return nullptr;
    const QUrl q(u->text, QUrl::TolerantMode);
    return q.hasQuery() ? ZNCFStringCreate(q.query(QUrl::FullyEncoded)) : nullptr;
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url)
{
    const __CFURL *u = toURL(url);
    if (!u)
        return nullptr;
    const QString p = plainPath(absolute(u));
    if (p == QLatin1String("/"))
        return ZNCFStringCreate(p);
    return ZNCFStringCreate(p.mid(p.lastIndexOf(QLatin1Char('/')) + 1));
}

CFStringRef CFURLCopyPathExtension(CFURLRef url)
{
    CFStringRef last = CFURLCopyLastPathComponent(url);
    if (!last)
        return nullptr;
    const QString name = qstr(last);
    CFRelease(last);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return nullptr;
    return ZNCFStringCreate(name.mid(dot + 1));
}

Boolean CFURLHasDirectoryPath(CFURLRef url)
{
    const __CFURL *u = toURL(url);
    return u && absolute(u).path(QUrl::FullyEncoded).endsWith(QLatin1Char('/'));
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory)
{
    const __CFURL *u = toURL(url);
    if (!u || !ZNCFCast<__CFString>(pathComponent, kZNCFTypeIDString))
        return nullptr;
    QUrl abs = absolute(u);
    QString p = abs.path(QUrl::FullyDecoded);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    QString add = qstr(pathComponent);
    while (add.startsWith(QLatin1Char('/')))
        add.remove(0, 1);
    p += add;
    if (isDirectory && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    abs.setPath(p, QUrl::DecodedMode);
    return makeURL(abs);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url)
{
    const __CFURL *u = toURL(url);
    if (!u)
        return nullptr;
    QUrl abs = absolute(u);
    const QString p = plainPath(abs);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    abs.setPath(slash < 0 ? QStringLiteral("./") : p.left(slash + 1), QUrl::DecodedMode);
    return makeURL(abs);
}

CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef url, CFStringRef extension)
{
    const __CFURL *u = toURL(url);
    if (!u || qstr(extension).isEmpty())
        return nullptr;
    QUrl abs = absolute(u);
    const bool dir = abs.path().endsWith(QLatin1Char('/'));
    QString p = plainPath(abs) + QLatin1Char('.') + qstr(extension);
    if (dir)
        p += QLatin1Char('/');
    abs.setPath(p, QUrl::DecodedMode);
    return makeURL(abs);
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef url)
{
    const __CFURL *u = toURL(url);
    if (!u)
        return nullptr;
    QUrl abs = absolute(u);
    const bool dir = abs.path().endsWith(QLatin1Char('/')) && abs.path().size() > 1;
    QString p = plainPath(abs);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
    if (dot > slash + 1)
        p.truncate(dot);
    if (dir)
        p += QLatin1Char('/');
    abs.setPath(p, QUrl::DecodedMode);
    return makeURL(abs);
}

CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef, CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding)
{
    if (!ZNCFCast<__CFString>(originalString, kZNCFTypeIDString))
        return nullptr;
    if (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII)
        encoding = kCFStringEncodingUTF8;
    // Characters that may stand in a URL as they are; "%" is escaped too so
    // that the result always decodes back to the original.
    static const QByteArray legal = QByteArrayLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=");
    const QString &leave = qstr(charactersToLeaveUnescaped);
    const QString &escape = qstr(legalURLCharactersToBeEscaped);
    const QString &in = qstr(originalString);
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < in.size() && in.at(i + 1).isLowSurrogate();
        const QString ch = pair ? in.mid(i, 2) : QString(c);
        if (pair)
            ++i;
        const bool isLegal = c.unicode() < 0x80 && legal.contains(char(c.unicode()));
        const bool keep = leave.contains(ch) || (isLegal && !escape.contains(ch));
        if (keep) {
            out += ch;
            continue;
        }
        for (unsigned char b : ch.toUtf8())
            out += QStringLiteral("%%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return ZNCFStringCreate(out);
}

CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef, CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped)
{
    if (!ZNCFCast<__CFString>(originalString, kZNCFTypeIDString))
        return nullptr;
    const QString &in = qstr(originalString);
    // Null leaves every escape as it is.
    if (!charactersToLeaveEscaped)
        return static_cast<CFStringRef>(CFRetain(originalString));
    const QString &leave = qstr(charactersToLeaveEscaped);
    auto hex = [](QChar c) -> int {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    QString out;
    qsizetype i = 0;
    while (i < in.size()) {
        if (in.at(i) != QLatin1Char('%')) {
            out += in.at(i++);
            continue;
        }
        // A run of escapes forms UTF-8 bytes.
        QByteArray bytes;
        const qsizetype start = i;
        while (i < in.size() && in.at(i) == QLatin1Char('%')) {
            if (i + 2 >= in.size())
                return nullptr;
            const int hi = hex(in.at(i + 1)), lo = hex(in.at(i + 2));
            if (hi < 0 || lo < 0)
                return nullptr;
            bytes.append(char(hi * 16 + lo));
            i += 3;
        }
        const QString decoded = QString::fromUtf8(bytes);
        if (decoded.toUtf8() != bytes)
            return nullptr;
        if (leave.isEmpty()) {
            out += decoded;
            continue;
        }
        // Keep the escapes of characters that must stay escaped.
        qsizetype pos = start;
        for (qsizetype k = 0; k < decoded.size(); ++k) {
            const bool pair = decoded.at(k).isHighSurrogate() && k + 1 < decoded.size();
            const QString ch = pair ? decoded.mid(k, 2) : QString(decoded.at(k));
            const qsizetype escLen = ch.toUtf8().size() * 3;
            out += leave.contains(ch) ? in.mid(pos, escLen) : ch;
            pos += escLen;
            if (pair)
                ++k;
        }
    }
    return ZNCFStringCreate(out);
}
