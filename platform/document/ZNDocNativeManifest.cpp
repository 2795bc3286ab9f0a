// The small value forms of the native document's manifest: the format
// version, rectangles, entry names and blend modes.

#include "platform/document/ZNDocNativePrivate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStringList>

#include <cmath>
#include <limits>

const char *const kZNDocNativeMimeType = "application/x-hushdesk-znphoto";
const char *const kZNDocNativeFormatVersion = "1.0";

namespace ZNDocNative {

bool parseFormatVersion(const QString &text, int *major, int *minor)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    bool okMajor = false, okMinor = false;
    const int a = parts[0].toInt(&okMajor);
    const int b = parts[1].toInt(&okMinor);
    if (!okMajor || !okMinor || a < 0 || b < 0)
        return false;
    *major = a;
    *minor = b;
    return true;
}

QJsonArray rectToJson(const ZNRect &rect)
{
    return QJsonArray{rect.x, rect.y, rect.width, rect.height};
}

namespace {

// A whole number that fits 32 bits.
bool intOf(const QJsonValue &value, int32_t *out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (!(d >= double(std::numeric_limits<int32_t>::min()) && d <= double(std::numeric_limits<int32_t>::max()))
        || d != std::floor(d))
        return false;
    *out = int32_t(d);
    return true;
}

} // namespace

bool rectFromJson(const QJsonValue &value, ZNRect *out)
{
    if (!value.isArray())
        return false;
    const QJsonArray a = value.toArray();
    if (a.size() != 4)
        return false;
    ZNRect r;
    if (!intOf(a[0], &r.x) || !intOf(a[1], &r.y) || !intOf(a[2], &r.width) || !intOf(a[3], &r.height))
        return false;
    if (r.width < 0 || r.height < 0)
        return false;
    *out = r;
    return true;
}

bool validEntryName(const QString &name)
{
    return !name.isEmpty() && name.toUtf8().size() <= 255 && !name.contains(QChar(0));
}

QString blendToText(uint32_t blend)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((blend >> shift) & 0xff);
        if (c < 0x20 || c > 0x7e)
            return QString();
        text.append(QLatin1Char(c));
    }
    return text;
}

bool blendFromJson(const QJsonValue &value, uint32_t *out)
{
    if (value.isString()) {
        const QByteArray text = value.toString().toLatin1();
        if (text.size() != 4)
            return false;
        uint32_t blend = 0;
        for (char c : text)
            blend = (blend << 8) | uint8_t(c);
        *out = blend;
        return true;
    }
    const double d = value.toDouble(-1);
    if (d < 0 || d > 4294967295.0 || d != std::floor(d))
        return false;
    *out = uint32_t(d);
    return true;
}

} // namespace ZNDocNative
