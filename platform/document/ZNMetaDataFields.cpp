// The typed values of a metadata object, kept in its EXIF, IPTC and XMP
// values: EXIF is what the camera recorded, XMP what the user edited.
// Setters write both where both have a place for the value, so that every
// kind of file written later carries it.

#include "platform/document/ZNMetaData.h"
#include "platform/document/ZNMetaDataPrivate.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QRegularExpression>

#include <zlib.h>

#include <cmath>

using namespace ZNMetaDataInternal;

namespace {

const Exiv2::Exifdatum *exif(const Exiv2::ExifData &data, const char *key)
{
    const auto it = data.findKey(Exiv2::ExifKey(key));
    return it == data.end() || it->count() == 0 ? nullptr : &*it;
}

const Exiv2::Xmpdatum *xmp(const Exiv2::XmpData &data, const std::string &key)
{
    const auto it = data.findKey(Exiv2::XmpKey(key));
    return it == data.end() || it->count() == 0 ? nullptr : &*it;
}

double rationalValue(const Exiv2::Value &value, long n = 0)
{
    const Exiv2::Rational r = value.toRational(n);
    return r.second == 0 ? 0 : double(r.first) / double(r.second);
}

QString xmpText(const Exiv2::Xmpdatum *datum)
{
    if (!datum)
        return QString();
    if (datum->typeId() == Exiv2::langAlt)
        return trimmed(static_cast<const Exiv2::LangAltValue &>(datum->value()).toString(0));
    if (datum->typeId() == Exiv2::xmpSeq || datum->typeId() == Exiv2::xmpBag || datum->typeId() == Exiv2::xmpAlt)
        return trimmed(datum->toString(0));
    return trimmed(datum->toString());
}

QStringList xmpList(const Exiv2::Xmpdatum *datum)
{
    QStringList list;
    if (!datum)
        return list;
    for (long i = 0; i < datum->count(); ++i) {
        const QString word = trimmed(datum->toString(i));
        if (!word.isEmpty())
            list.append(word);
    }
    return list;
}

void eraseExif(Exiv2::ExifData &data, const char *key)
{
    const auto it = data.findKey(Exiv2::ExifKey(key));
    if (it != data.end())
        data.erase(it);
}

void eraseXmp(Exiv2::XmpData &data, const std::string &key)
{
    for (auto it = data.begin(); it != data.end();) {
        if (topLevel(it->key()) == key)
            it = data.erase(it);
        else
            ++it;
    }
}

void setXmpText(Exiv2::XmpData &data, const std::string &key, const QString &text)
{
    eraseXmp(data, key);
    if (!text.isEmpty())
        data[key] = std::string(text.toUtf8().constData());
}

void setXmpBag(Exiv2::XmpData &data, const std::string &key, const QStringList &words)
{
    eraseXmp(data, key);
    if (words.isEmpty())
        return;
    Exiv2::XmpArrayValue value(Exiv2::xmpBag);
    for (const QString &word : words)
        value.read(std::string(word.toUtf8().constData()));
    data.add(Exiv2::XmpKey(key), &value);
}

QStringList stringsOf(CFArrayRef array)
{
    QStringList list;
    if (!array)
        return list;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        const QString word = ZNCFStringToQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))).trimmed();
        if (!word.isEmpty())
            list.append(word);
    }
    return list;
}

CFArrayRef createArray(const QStringList &words)
{
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const QString &word : words) {
        CFStringRef string = createString(word);
        CFArrayAppendValue(array, string);
        CFRelease(string);
    }
    return array;
}

CFStringRef copyOrNull(const QString &text)
{
    return text.isEmpty() ? nullptr : createString(text);
}

std::string ownKey(const char *name)
{
    return std::string("Xmp.") + kNamespacePrefix + "." + name;
}

Exiv2::URational toRational(double value)
{
    // Resolutions are usually whole; keep three decimals of the others.
    if (value == std::floor(value) && value < 4e9)
        return Exiv2::URational(uint32_t(value), 1);
    return Exiv2::URational(uint32_t(std::lround(value * 1000)), 1000);
}

QStringList readKeywords(const ZNMetaData &m)
{
    QStringList words = xmpList(xmp(m.xmp, "Xmp.dc.subject"));
    if (!words.isEmpty())
        return words;
    const Exiv2::IptcKey wanted("Iptc.Application2.Keywords");
    for (const Exiv2::Iptcdatum &datum : m.iptc) {
        if (datum.tag() == wanted.tag() && datum.record() == wanted.record()) {
            const QString word = trimmed(datum.toString());
            if (!word.isEmpty())
                words.append(word);
        }
    }
    return words;
}

} // namespace

namespace ZNMetaDataInternal {

QStringList hierarchicalKeywords(const ZNMetaData &m)
{
    return xmpList(xmp(m.xmp, "Xmp.lr.hierarchicalSubject"));
}

QStringList keywords(const ZNMetaData &m)
{
    return readKeywords(m);
}

void writeKeywords(ZNMetaData &m, const QStringList &words)
{
    setXmpBag(m.xmp, "Xmp.dc.subject", words);
    const Exiv2::IptcKey key("Iptc.Application2.Keywords");
    for (auto it = m.iptc.begin(); it != m.iptc.end();) {
        if (it->key() == key.key())
            it = m.iptc.erase(it);
        else
            ++it;
    }
    for (const QString &word : words) {
        Exiv2::StringValue value(std::string(word.toUtf8().constData()));
        m.iptc.add(key, &value);
    }
}

void syncOrientationFromXmp(ZNMetaData &m)
{
    if (const Exiv2::Xmpdatum *d = xmp(m.xmp, "Xmp.tiff.Orientation")) {
        const long value = d->toLong();
        if (value >= 1 && value <= 8)
            m.exif["Exif.Image.Orientation"] = uint16_t(value);
    }
}

} // namespace ZNMetaDataInternal

// ---------------------------------------------------------------------------
// Camera

CFStringRef ZNMetaDataGetMakeCopy(ZNMetaDataRef metaData)
{
    if (!metaData)
        return nullptr;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    if (const Exiv2::Exifdatum *d = exif(metaData->exif, "Exif.Image.Make"))
        return copyOrNull(trimmed(d->toString()));
    return copyOrNull(xmpText(xmp(metaData->xmp, "Xmp.tiff.Make")));
}

CFStringRef ZNMetaDataGetModelCopy(ZNMetaDataRef metaData)
{
    if (!metaData)
        return nullptr;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    if (const Exiv2::Exifdatum *d = exif(metaData->exif, "Exif.Image.Model"))
        return copyOrNull(trimmed(d->toString()));
    return copyOrNull(xmpText(xmp(metaData->xmp, "Xmp.tiff.Model")));
}

CFStringRef ZNMetaDataGetLensModelCopy(ZNMetaDataRef metaData)
{
    if (!metaData)
        return nullptr;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    if (const Exiv2::Exifdatum *d = exif(metaData->exif, "Exif.Photo.LensModel"))
        return copyOrNull(trimmed(d->toString()));
    const QString lens = xmpText(xmp(metaData->xmp, "Xmp.aux.Lens"));
    if (!lens.isEmpty())
        return createString(lens);
    try {
        const auto it = Exiv2::lensName(metaData->exif);
        if (it != metaData->exif.end()) {
            const auto printing = lockPrinting();
            const QString name = trimmed(it->print(&metaData->exif));
            bool isNumber = false;
            name.toDouble(&isNumber);   // unknown lens ids print as a bare number
            if (!isNumber)
                return copyOrNull(name);
        }
    } catch (...) {
    }
    return nullptr;
}

void ZNMetaDataSetMake(ZNMetaDataRef metaData, CFStringRef make)
{
    if (!metaData)
        return;
    const QString text = ZNCFStringToQString(make).trimmed();
    std::lock_guard<std::mutex> lock(metaData->mutex);
    eraseExif(metaData->exif, "Exif.Image.Make");
    if (!text.isEmpty())
        metaData->exif["Exif.Image.Make"] = std::string(text.toUtf8().constData());
    setXmpText(metaData->xmp, "Xmp.tiff.Make", text);
}

void ZNMetaDataSetModel(ZNMetaDataRef metaData, CFStringRef model)
{
    if (!metaData)
        return;
    const QString text = ZNCFStringToQString(model).trimmed();
    std::lock_guard<std::mutex> lock(metaData->mutex);
    eraseExif(metaData->exif, "Exif.Image.Model");
    if (!text.isEmpty())
        metaData->exif["Exif.Image.Model"] = std::string(text.toUtf8().constData());
    setXmpText(metaData->xmp, "Xmp.tiff.Model", text);
}

namespace {

bool readExposure(const Exiv2::ExifData &data, ZNMetaDataExposure *out)
{
    bool any = false;
    try {
        if (const Exiv2::Exifdatum *d = exif(data, "Exif.Photo.ExposureTime")) {
            out->exposureTime = rationalValue(d->value());
            any = true;
        }
        const auto fNumber = Exiv2::fNumber(data);
        if (fNumber != data.end() && fNumber->count() > 0) {
            // The aperture value is in APEX steps; the f-number is direct.
            const double value = fNumber->key() == "Exif.Photo.ApertureValue"
                                     ? std::pow(2.0, rationalValue(fNumber->value()) / 2.0)
                                     : rationalValue(fNumber->value());
            if (value > 0) {
                out->fNumber = std::round(value * 10) / 10;
                any = true;
            }
        }
        const auto iso = Exiv2::isoSpeed(data);
        if (iso != data.end() && iso->count() > 0 && iso->toLong() > 0) {
            out->iso = int32_t(iso->toLong());
            any = true;
        }
    } catch (...) {
    }
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Photo.FocalLength")) {
        out->focalLength = rationalValue(d->value());
        any = true;
    }
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Photo.ExposureBiasValue")) {
        out->exposureBias = rationalValue(d->value());
        out->hasExposureBias = true;
        any = true;
    }
    return any;
}

} // namespace

namespace ZNMetaDataInternal {

Exiv2::ExifData exifFromXmp(const Exiv2::XmpData &xmp)
{
    Exiv2::ExifData converted;
    try {
        Exiv2::copyXmpToExif(xmp, converted);
    } catch (...) {
        converted.clear();
    }
    return converted;
}

} // namespace ZNMetaDataInternal

bool ZNMetaDataGetExposure(ZNMetaDataRef metaData, ZNMetaDataExposure *out)
{
    if (!metaData || !out)
        return false;
    *out = ZNMetaDataExposure();
    std::lock_guard<std::mutex> lock(metaData->mutex);
    if (readExposure(metaData->exif, out))
        return true;
    *out = ZNMetaDataExposure();
    return !metaData->xmp.empty() && readExposure(exifFromXmp(metaData->xmp), out);
}

// ---------------------------------------------------------------------------
// Capture time

namespace {

bool parseOffset(const QString &text, int32_t *seconds)
{
    static const QRegularExpression pattern(QStringLiteral("^([+-])(\\d\\d):?(\\d\\d)$"));
    if (text == QLatin1String("Z")) {
        *seconds = 0;
        return true;
    }
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const int sign = match.captured(1) == QLatin1String("-") ? -1 : 1;
    *seconds = sign * (match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60);
    return true;
}

int millisecondsOf(const QString &fraction)
{
    if (fraction.isEmpty())
        return 0;
    return (fraction + QStringLiteral("00")).left(3).toInt();
}

struct Capture {
    ZNMetaDataDateTime time;
    bool hasOffset = false;
    int32_t offset = 0;
};

// "2013:08:27 19:45:23" (EXIF) or "2013-08-27T19:45:23.12+02:00" (XMP).
bool parseDate(const QString &text, Capture &out)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})[:-](\\d\\d)[:-](\\d\\d)(?:[ T](\\d\\d):(\\d\\d)(?::(\\d\\d)(?:\\.(\\d+))?)?)?(Z|[+-]\\d\\d:?\\d\\d)?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    out.time.year = match.captured(1).toInt();
    out.time.month = match.captured(2).toInt();
    out.time.day = match.captured(3).toInt();
    if (out.time.year == 0 || out.time.month < 1 || out.time.month > 12 || out.time.day < 1 || out.time.day > 31)
        return false;
    out.time.hour = match.captured(4).toInt();
    out.time.minute = match.captured(5).toInt();
    out.time.second = match.captured(6).toInt();
    out.time.millisecond = millisecondsOf(match.captured(7));
    out.hasOffset = parseOffset(match.captured(8), &out.offset);
    return true;
}

bool readCapture(const ZNMetaData &m, Capture &out)
{
    struct Source {
        const char *date, *subSeconds, *offset;
    };
    static const Source sources[] = {
        {"Exif.Photo.DateTimeOriginal", "Exif.Photo.SubSecTimeOriginal", "Exif.Photo.OffsetTimeOriginal"},
        // Some TIFF-based raws record it in their first directory.
        {"Exif.Image.DateTimeOriginal", "Exif.Photo.SubSecTimeOriginal", "Exif.Photo.OffsetTimeOriginal"},
        {"Exif.Photo.DateTimeDigitized", "Exif.Photo.SubSecTimeDigitized", "Exif.Photo.OffsetTimeDigitized"},
        {"Exif.Image.DateTime", "Exif.Photo.SubSecTime", "Exif.Photo.OffsetTime"},
    };
    for (const Source &source : sources) {
        const Exiv2::Exifdatum *date = exif(m.exif, source.date);
        if (!date || !parseDate(trimmed(date->toString()), out))
            continue;
        if (const Exiv2::Exifdatum *sub = exif(m.exif, source.subSeconds))
            out.time.millisecond = millisecondsOf(trimmed(sub->toString()));
        if (const Exiv2::Exifdatum *offset = exif(m.exif, source.offset))
            out.hasOffset = parseOffset(trimmed(offset->toString()), &out.offset);
        return true;
    }
    for (const char *key : {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
        if (parseDate(xmpText(xmp(m.xmp, key)), out))
            return true;
    }
    return false;
}

} // namespace

bool ZNMetaDataGetDateTime(ZNMetaDataRef metaData, ZNMetaDataDateTime *out)
{
    if (!metaData || !out)
        return false;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    Capture capture;
    if (!readCapture(*metaData, capture))
        return false;
    *out = capture.time;
    return true;
}

bool ZNMetaDataGetDateTimeOffset(ZNMetaDataRef metaData, int32_t *outSeconds)
{
    if (!metaData)
        return false;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    Capture capture;
    if (!readCapture(*metaData, capture) || !capture.hasOffset)
        return false;
    if (outSeconds)
        *outSeconds = capture.offset;
    return true;
}

void ZNMetaDataSetDateTime(ZNMetaDataRef metaData, const ZNMetaDataDateTime &t, bool hasOffset, int32_t offsetSeconds)
{
    if (!metaData)
        return;
    char date[32], sub[8], offset[8] = "";
    std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::snprintf(sub, sizeof sub, "%03d", t.millisecond);
    if (hasOffset) {
        const int32_t magnitude = std::abs(offsetSeconds);
        std::snprintf(offset, sizeof offset, "%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', magnitude / 3600,
                      magnitude % 3600 / 60);
    }
    char iso[48];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond, offset);
    std::lock_guard<std::mutex> lock(metaData->mutex);
    Exiv2::ExifData &data = metaData->exif;
    data["Exif.Photo.DateTimeOriginal"] = std::string(date);
    data["Exif.Photo.SubSecTimeOriginal"] = std::string(sub);
    eraseExif(data, "Exif.Photo.OffsetTimeOriginal");
    if (hasOffset)
        data["Exif.Photo.OffsetTimeOriginal"] = std::string(offset);
    setXmpText(metaData->xmp, "Xmp.exif.DateTimeOriginal", QString::fromLatin1(iso));
}

// ---------------------------------------------------------------------------
// Position

namespace {

double gpsDegrees(const Exiv2::Exifdatum *value, const Exiv2::Exifdatum *ref, char negative)
{
    if (!value)
        return NAN;
    double degrees = 0, scale = 1;
    for (long i = 0; i < value->count() && i < 3; ++i) {
        degrees += rationalValue(value->value(), i) / scale;
        scale *= 60;
    }
    if (ref && !ref->toString().empty() && ref->toString()[0] == negative)
        degrees = -degrees;
    return degrees;
}

std::string gpsRationals(double degrees)
{
    degrees = std::fabs(degrees);
    const int whole = int(degrees);
    const double minutes = (degrees - whole) * 60;
    const int wholeMinutes = int(minutes);
    const long hundredthsOfSeconds = std::lround((minutes - wholeMinutes) * 60 * 100);
    return std::to_string(whole) + "/1 " + std::to_string(wholeMinutes) + "/1 " +
           std::to_string(hundredthsOfSeconds) + "/100";
}

} // namespace

bool ZNMetaDataGetGPS(ZNMetaDataRef metaData, double *latitude, double *longitude, double *altitude)
{
    if (altitude)
        *altitude = NAN;
    if (!metaData)
        return false;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    const bool hasOwn = exif(metaData->exif, "Exif.GPSInfo.GPSLatitude") != nullptr;
    const Exiv2::ExifData converted = hasOwn ? Exiv2::ExifData() : exifFromXmp(metaData->xmp);
    const Exiv2::ExifData &data = hasOwn ? metaData->exif : converted;
    const double lat = gpsDegrees(exif(data, "Exif.GPSInfo.GPSLatitude"), exif(data, "Exif.GPSInfo.GPSLatitudeRef"), 'S');
    const double lon =
        gpsDegrees(exif(data, "Exif.GPSInfo.GPSLongitude"), exif(data, "Exif.GPSInfo.GPSLongitudeRef"), 'W');
    if (std::isnan(lat) || std::isnan(lon))
        return false;
    if (latitude)
        *latitude = lat;
    if (longitude)
        *longitude = lon;
    if (altitude) {
        if (const Exiv2::Exifdatum *d = exif(data, "Exif.GPSInfo.GPSAltitude")) {
            const Exiv2::Exifdatum *ref = exif(data, "Exif.GPSInfo.GPSAltitudeRef");
            *altitude = rationalValue(d->value()) * (ref && ref->toLong() == 1 ? -1 : 1);
        }
    }
    return true;
}

CFStringRef ZNMetaDataGetGPSCopy(ZNMetaDataRef metaData, int32_t format)
{
    (void)format;   // one format so far
    double latitude = 0, longitude = 0;
    if (!ZNMetaDataGetGPS(metaData, &latitude, &longitude, nullptr))
        return nullptr;
    return createString(QStringLiteral("%1, %2").arg(latitude, 0, 'f', 6).arg(longitude, 0, 'f', 6));
}

void ZNMetaDataSetGPS(ZNMetaDataRef metaData, double latitude, double longitude)
{
    if (!metaData)
        return;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    Exiv2::ExifData &data = metaData->exif;
    data["Exif.GPSInfo.GPSVersionID"] = std::string("2 3 0 0");
    data["Exif.GPSInfo.GPSLatitudeRef"] = std::string(latitude < 0 ? "S" : "N");
    data["Exif.GPSInfo.GPSLatitude"] = gpsRationals(latitude);
    data["Exif.GPSInfo.GPSLongitudeRef"] = std::string(longitude < 0 ? "W" : "E");
    data["Exif.GPSInfo.GPSLongitude"] = gpsRationals(longitude);
}

// ---------------------------------------------------------------------------
// Orientation, colour space, rating, label

ZNMetaDataOrientation ZNMetaDataGetOrientation(ZNMetaDataRef metaData)
{
    if (!metaData)
        return kZNMetaDataOrientationUnknown;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    long value = 0;
    if (const Exiv2::Exifdatum *d = exif(metaData->exif, "Exif.Image.Orientation"))
        value = d->toLong();
    else if (const Exiv2::Xmpdatum *x = xmp(metaData->xmp, "Xmp.tiff.Orientation"))
        value = x->toLong();
    return value >= 1 && value <= 8 ? ZNMetaDataOrientation(value) : kZNMetaDataOrientationUnknown;
}

void ZNMetaDataSetOrientation(ZNMetaDataRef metaData, ZNMetaDataOrientation orientation)
{
    if (!metaData)
        return;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    if (orientation < 1 || orientation > 8) {
        eraseExif(metaData->exif, "Exif.Image.Orientation");
        eraseXmp(metaData->xmp, "Xmp.tiff.Orientation");
        return;
    }
    metaData->exif["Exif.Image.Orientation"] = uint16_t(orientation);
    setXmpText(metaData->xmp, "Xmp.tiff.Orientation", QString::number(int(orientation)));
}

uint32_t ZNMetaDataGetColorSpace(ZNMetaDataRef metaData)
{
    if (!metaData)
        return 0;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    if (const Exiv2::Exifdatum *d = exif(metaData->exif, "Exif.Photo.ColorSpace")) {
        if (d->toLong() == 1)
            return kZNColorProfileStandardSRGB;
        // Adobe RGB has no EXIF value of its own: uncalibrated, with the
        // interoperability index naming it.
        const Exiv2::Exifdatum *index = exif(metaData->exif, "Exif.Iop.InteroperabilityIndex");
        if (index && trimmed(index->toString()) == QLatin1String("R03"))
            return kZNColorProfileStandardAdobeRGB;
    }
    const QString profile = xmpText(xmp(metaData->xmp, "Xmp.photoshop.ICCProfile"));
    if (profile.startsWith(QLatin1String("sRGB"), Qt::CaseInsensitive))
        return kZNColorProfileStandardSRGB;
    if (profile.startsWith(QLatin1String("Adobe RGB"), Qt::CaseInsensitive))
        return kZNColorProfileStandardAdobeRGB;
    if (const Exiv2::Xmpdatum *x = xmp(metaData->xmp, "Xmp.exif.ColorSpace")) {
        if (x->toLong() == 1)
            return kZNColorProfileStandardSRGB;
    }
    return 0;
}

void ZNMetaDataSetColorSpace(ZNMetaDataRef metaData, uint32_t standardCode)
{
    if (!metaData)
        return;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    Exiv2::ExifData &data = metaData->exif;
    eraseExif(data, "Exif.Iop.InteroperabilityIndex");
    QString profile;
    if (standardCode == kZNColorProfileStandardSRGB) {
        data["Exif.Photo.ColorSpace"] = uint16_t(1);
        data["Exif.Iop.InteroperabilityIndex"] = std::string("R98");
        profile = QStringLiteral("sRGB IEC61966-2.1");
    } else {
        data["Exif.Photo.ColorSpace"] = uint16_t(0xFFFF);
        if (standardCode == kZNColorProfileStandardAdobeRGB) {
            data["Exif.Iop.InteroperabilityIndex"] = std::string("R03");
            profile = QStringLiteral("Adobe RGB (1998)");
        }
    }
    setXmpText(metaData->xmp, "Xmp.exif.ColorSpace",
               standardCode == kZNColorProfileStandardSRGB ? QStringLiteral("1") : QStringLiteral("65535"));
    setXmpText(metaData->xmp, "Xmp.photoshop.ICCProfile", profile);
}

int32_t ZNMetaDataGetRating(ZNMetaDataRef metaData)
{
    if (!metaData)
        return 0;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    long rating = 0;
    if (const Exiv2::Xmpdatum *x = xmp(metaData->xmp, "Xmp.xmp.Rating"))
        rating = std::lround(std::strtod(x->toString().c_str(), nullptr));
    else if (const Exiv2::Exifdatum *d = exif(metaData->exif, "Exif.Image.Rating"))
        rating = d->toLong();
    return rating >= -1 && rating <= 5 ? int32_t(rating) : 0;
}

void ZNMetaDataSetRating(ZNMetaDataRef metaData, int32_t rating)
{
    if (!metaData)
        return;
    rating = std::clamp(rating, -1, 5);
    std::lock_guard<std::mutex> lock(metaData->mutex);
    setXmpText(metaData->xmp, "Xmp.xmp.Rating", QString::number(rating));
    eraseExif(metaData->exif, "Exif.Image.Rating");
}

CFStringRef ZNMetaDataGetLabelCopy(ZNMetaDataRef metaData)
{
    if (!metaData)
        return nullptr;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    return copyOrNull(xmpText(xmp(metaData->xmp, "Xmp.xmp.Label")));
}

void ZNMetaDataSetLabel(ZNMetaDataRef metaData, CFStringRef label)
{
    if (!metaData)
        return;
    const QString text = ZNCFStringToQString(label).trimmed();
    std::lock_guard<std::mutex> lock(metaData->mutex);
    setXmpText(metaData->xmp, "Xmp.xmp.Label", text);
}

// ---------------------------------------------------------------------------
// Keywords

CFArrayRef ZNMetaDataGetKeywordsCopy(ZNMetaDataRef metaData)
{
    if (!metaData)
        return createArray({});
    std::lock_guard<std::mutex> lock(metaData->mutex);
    return createArray(readKeywords(*metaData));
}

void ZNMetaDataSetKeywords(ZNMetaDataRef metaData, CFArrayRef keywords)
{
    if (!metaData)
        return;
    const QStringList words = stringsOf(keywords);
    std::lock_guard<std::mutex> lock(metaData->mutex);
    writeKeywords(*metaData, words);
}

CFArrayRef ZNMetaDataGetHierarchicalKeywordsCopy(ZNMetaDataRef metaData)
{
    if (!metaData)
        return createArray({});
    std::lock_guard<std::mutex> lock(metaData->mutex);
    return createArray(hierarchicalKeywords(*metaData));
}

void ZNMetaDataSetHierarchicalKeywords(ZNMetaDataRef metaData, CFArrayRef keywords)
{
    if (!metaData)
        return;
    const QStringList paths = stringsOf(keywords);
    std::lock_guard<std::mutex> lock(metaData->mutex);
    setXmpBag(metaData->xmp, "Xmp.lr.hierarchicalSubject", paths);
}

// ---------------------------------------------------------------------------
// Size and resolution

bool ZNMetaDataGetDimensions(ZNMetaDataRef metaData, int32_t *width, int32_t *height)
{
    int32_t w = 0, h = 0;
    if (metaData) {
        std::lock_guard<std::mutex> lock(metaData->mutex);
        const Exiv2::Exifdatum *x = exif(metaData->exif, "Exif.Photo.PixelXDimension");
        const Exiv2::Exifdatum *y = exif(metaData->exif, "Exif.Photo.PixelYDimension");
        if (metaData->width > 0 && metaData->height > 0) {
            w = metaData->width;
            h = metaData->height;
        } else if (x && y) {
            w = int32_t(x->toLong());
            h = int32_t(y->toLong());
        } else {
            const Exiv2::Xmpdatum *xw = xmp(metaData->xmp, "Xmp.exif.PixelXDimension");
            const Exiv2::Xmpdatum *xh = xmp(metaData->xmp, "Xmp.exif.PixelYDimension");
            if (xw && xh) {
                w = int32_t(xw->toLong());
                h = int32_t(xh->toLong());
            }
        }
    }
    if (w <= 0 || h <= 0)
        w = h = 0;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return w > 0;
}

void ZNMetaDataSetDimensions(ZNMetaDataRef metaData, int32_t width, int32_t height)
{
    if (!metaData)
        return;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    metaData->width = std::max(width, 0);
    metaData->height = std::max(height, 0);
    metaData->exif["Exif.Photo.PixelXDimension"] = uint32_t(metaData->width);
    metaData->exif["Exif.Photo.PixelYDimension"] = uint32_t(metaData->height);
    setXmpText(metaData->xmp, "Xmp.exif.PixelXDimension", QString::number(metaData->width));
    setXmpText(metaData->xmp, "Xmp.exif.PixelYDimension", QString::number(metaData->height));
}

bool ZNMetaDataGetResolution(ZNMetaDataRef metaData, double *x, double *y)
{
    if (!metaData)
        return false;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    const Exiv2::Exifdatum *dx = exif(metaData->exif, "Exif.Image.XResolution");
    const Exiv2::Exifdatum *dy = exif(metaData->exif, "Exif.Image.YResolution");
    if (!dx || !dy)
        return false;
    if (x)
        *x = rationalValue(dx->value());
    if (y)
        *y = rationalValue(dy->value());
    return true;
}

void ZNMetaDataSetResolution(ZNMetaDataRef metaData, double x, double y)
{
    if (!metaData || !(x > 0) || !(y > 0))
        return;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    const Exiv2::URational rx = toRational(x), ry = toRational(y);
    metaData->exif["Exif.Image.XResolution"] = rx;
    metaData->exif["Exif.Image.YResolution"] = ry;
    setXmpText(metaData->xmp, "Xmp.tiff.XResolution", QStringLiteral("%1/%2").arg(rx.first).arg(rx.second));
    setXmpText(metaData->xmp, "Xmp.tiff.YResolution", QStringLiteral("%1/%2").arg(ry.first).arg(ry.second));
}

int32_t ZNMetaDataGetResolutionUnits(ZNMetaDataRef metaData)
{
    if (!metaData)
        return kZNMetaDataResolutionUnitInch;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    const Exiv2::Exifdatum *d = exif(metaData->exif, "Exif.Image.ResolutionUnit");
    const long unit = d ? d->toLong() : kZNMetaDataResolutionUnitInch;
    return unit >= 1 && unit <= 3 ? int32_t(unit) : kZNMetaDataResolutionUnitInch;
}

void ZNMetaDataSetResolutionUnits(ZNMetaDataRef metaData, int32_t units)
{
    if (!metaData || units < 1 || units > 3)
        return;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    metaData->exif["Exif.Image.ResolutionUnit"] = uint16_t(units);
    setXmpText(metaData->xmp, "Xmp.tiff.ResolutionUnit", QString::number(units));
}

// ---------------------------------------------------------------------------
// Our own values

void ZNMetaDataSetExportData(ZNMetaDataRef metaData, CFStringRef exportData)
{
    if (!metaData)
        return;
    setUp();
    const QString text = ZNCFStringToQString(exportData);
    std::lock_guard<std::mutex> lock(metaData->mutex);
    setXmpText(metaData->xmp, ownKey("ExportData"), text);
}

CFStringRef ZNMetaDataGetExportDataCopy(ZNMetaDataRef metaData)
{
    if (!metaData)
        return nullptr;
    setUp();
    std::lock_guard<std::mutex> lock(metaData->mutex);
    return copyOrNull(xmpText(xmp(metaData->xmp, ownKey("ExportData"))));
}

void ZNMetaDataSetCorvelRef(ZNMetaDataRef metaData, CFStringRef catalogGuid)
{
    if (!metaData)
        return;
    setUp();
    const QString text = ZNCFStringToQString(catalogGuid).trimmed();
    std::lock_guard<std::mutex> lock(metaData->mutex);
    setXmpText(metaData->xmp, ownKey("CorvelRef"), text);
}

CFStringRef ZNMetaDataGetCorvelRefCopy(ZNMetaDataRef metaData)
{
    if (!metaData)
        return nullptr;
    setUp();
    std::lock_guard<std::mutex> lock(metaData->mutex);
    return copyOrNull(xmpText(xmp(metaData->xmp, ownKey("CorvelRef"))));
}

// ---------------------------------------------------------------------------
// Smart-photo settings: the archive deflated (zlib) and in Base64, with its
// version text and date, in our own namespace.

namespace {

const char *const kSmartSettingsKey = "SmartPhotoSettings";
const char *const kSmartVersionKey = "SmartPhotoSettingsVersion";
const char *const kSmartModifiedKey = "SmartPhotoSettingsModified";
// What a packet may unpack to: settings archives are small, and a damaged
// or crafted packet must not make the reader allocate much.
constexpr uLong kMaxSmartSettingsBytes = 64ul << 20;
constexpr uLong kMaxInflateRatio = 1040;

} // namespace

namespace ZNMetaDataInternal {

void putSmartPhotoSettings(Exiv2::XmpData &xmp, const SmartPhotoSettings &settings)
{
    setUp();
    removeSmartPhotoSettings(xmp);
    const uLong size = uLong(settings.archive.size());
    std::string packed(4 + compressBound(size), '\0');
    uLongf packedSize = uLongf(packed.size() - 4);
    if (compress2(reinterpret_cast<Bytef *>(&packed[4]), &packedSize,
                  reinterpret_cast<const Bytef *>(settings.archive.data()), size, Z_BEST_COMPRESSION)
        != Z_OK)
        return;
    for (int i = 0; i < 4; ++i)
        packed[size_t(i)] = char((size >> (8 * i)) & 0xff);
    packed.resize(4 + packedSize);
    const QByteArray base64 = QByteArray(packed.data(), qsizetype(packed.size())).toBase64();
    setXmpText(xmp, ownKey(kSmartSettingsKey), QString::fromLatin1(base64));
    setXmpText(xmp, ownKey(kSmartVersionKey), settings.version);
    setXmpText(xmp, ownKey(kSmartModifiedKey), QString::number(settings.modified, 'g', 17));
}

void removeSmartPhotoSettings(Exiv2::XmpData &xmp)
{
    setUp();
    eraseXmp(xmp, ownKey(kSmartSettingsKey));
    eraseXmp(xmp, ownKey(kSmartVersionKey));
    eraseXmp(xmp, ownKey(kSmartModifiedKey));
}

bool smartPhotoSettingsOf(const Exiv2::XmpData &data, SmartPhotoSettings *out)
{
    setUp();
    const QString text = xmpText(xmp(data, ownKey(kSmartSettingsKey)));
    if (text.isEmpty())
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < 4)
        return false;
    const QByteArray &packed = decoded.decoded;
    uLong size = 0;
    for (int i = 0; i < 4; ++i)
        size |= uLong(uint8_t(packed[i])) << (8 * i);
    const uLong packedSize = uLong(packed.size() - 4);
    if (size > kMaxSmartSettingsBytes || size > packedSize * kMaxInflateRatio)
        return false;
    std::string archive(size, '\0');
    uLongf unpacked = size;
    if (uncompress(reinterpret_cast<Bytef *>(archive.data()), &unpacked,
                   reinterpret_cast<const Bytef *>(packed.constData() + 4), packedSize)
            != Z_OK
        || unpacked != size)
        return false;
    out->archive = std::move(archive);
    out->version = xmpText(xmp(data, ownKey(kSmartVersionKey)));
    out->modified = xmpText(xmp(data, ownKey(kSmartModifiedKey))).toDouble();
    return true;
}

} // namespace ZNMetaDataInternal

bool ZNMetaDataCopySmartPhotoSettings(ZNMetaDataRef metaData, CFDataRef *outData, CFStringRef *outVersion,
                                      double *outModified)
{
    if (outData)
        *outData = nullptr;
    if (outVersion)
        *outVersion = nullptr;
    if (outModified)
        *outModified = 0;
    if (!metaData)
        return false;
    SmartPhotoSettings settings;
    {
        std::lock_guard<std::mutex> lock(metaData->mutex);
        if (!smartPhotoSettingsOf(metaData->xmp, &settings))
            return false;
    }
    if (outData)
        *outData = createData(settings.archive);
    if (outVersion)
        *outVersion = createString(settings.version);
    if (outModified)
        *outModified = settings.modified;
    return true;
}

void ZNMetaDataRemoveSmartPhotoSettings(ZNMetaDataRef metaData)
{
    if (!metaData)
        return;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    removeSmartPhotoSettings(metaData->xmp);
}

// ---------------------------------------------------------------------------
// Colour labels

int ZNMetaDataGetColorFromString(CFStringRef name, int32_t *red, int32_t *green, int32_t *blue, int32_t *alpha)
{
    if (!name)
        return kNullHandle;
    static const struct {
        const char *name;
        int32_t r, g, b;
    } colours[] = {
        {"red", 229, 57, 53}, {"yellow", 247, 201, 39}, {"green", 76, 175, 80},
        {"blue", 51, 122, 230}, {"purple", 149, 87, 204},
    };
    const QString wanted = ZNCFStringToQString(name).trimmed().toLower();
    for (const auto &colour : colours) {
        if (wanted != QLatin1String(colour.name))
            continue;
        if (red)
            *red = colour.r;
        if (green)
            *green = colour.g;
        if (blue)
            *blue = colour.b;
        if (alpha)
            *alpha = 255;
        return 0;
    }
    return kUnsupported;
}

// ---------------------------------------------------------------------------
// Values by key

const char *const kZNMetaDataIsMergedPanorama = "Xmp.crs.IsMergedPanorama";

bool ZNMetaDataGetStringValue(ZNMetaDataRef metaData, const char *key, int32_t form, CFStringRef *outValue)
{
    if (outValue)
        *outValue = nullptr;
    if (!metaData || !key || !outValue)
        return false;
    setUp();
    const std::string name(key);
    QString value;
    bool found = false;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    const auto printing = lockPrinting();
    try {
        if (name.rfind("Exif.", 0) == 0) {
            if (const Exiv2::Exifdatum *d = exif(metaData->exif, key)) {
                value = trimmed(form == kZNMetaDataValueText ? d->print(&metaData->exif) : d->toString());
                found = true;
            }
        } else if (name.rfind("Iptc.", 0) == 0) {
            const auto it = metaData->iptc.findKey(Exiv2::IptcKey(name));
            if (it != metaData->iptc.end()) {
                value = trimmed(form == kZNMetaDataValueText ? it->print() : it->toString());
                found = true;
            }
        } else if (name.rfind("Xmp.", 0) == 0) {
            if (const Exiv2::Xmpdatum *d = xmp(metaData->xmp, name)) {
                value = form == kZNMetaDataValueText ? xmpText(d) : trimmed(d->toString());
                found = true;
            }
        }
    } catch (...) {
        return false;   // not a key exiv2 knows
    }
    if (found)
        *outValue = createString(value);
    return found;
}

CFStringRef ZNMetaDataShowCopy(ZNMetaDataRef metaData, int32_t form)
{
    if (!metaData)
        return nullptr;
    const bool text = form == kZNMetaDataValueText;
    QString out;
    auto line = [&out](const std::string &key, const std::string &value) {
        out += QString::fromStdString(key) + QStringLiteral(": ") + trimmed(value) + QLatin1Char('\n');
    };
    std::lock_guard<std::mutex> lock(metaData->mutex);
    const auto printing = lockPrinting();
    for (const Exiv2::Exifdatum &d : metaData->exif) {
        // Maker notes and binary blobs print as long byte lists.
        if (d.typeId() == Exiv2::undefined && d.size() > 64)
            continue;
        try {
            line(d.key(), text ? d.print(&metaData->exif) : d.toString());
        } catch (...) {
        }
    }
    for (const Exiv2::Iptcdatum &d : metaData->iptc)
        line(d.key(), text ? d.print() : d.toString());
    for (const Exiv2::Xmpdatum &d : metaData->xmp)
        line(d.key(), d.toString());
    return createString(out);
}
