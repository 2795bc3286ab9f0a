#include "platform/qtcore/services/explore/ZNExploreMetadataReader.h"

#include "platform/document/ZNDocImageReader.h"

#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <mutex>

namespace {

// Formats whose metadata the reader knows: a failure to read one of these
// means the file is damaged, not that the format is unknown.
bool isKnownFormat(const QString &suffix)
{
    static const QSet<QString> known = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif"),
        QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("dng"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("webp"),
        QStringLiteral("psd"), QStringLiteral("cr2"), QStringLiteral("nef"), QStringLiteral("arw"),
        QStringLiteral("orf"), QStringLiteral("rw2"), QStringLiteral("raf"), QStringLiteral("pef"),
        QStringLiteral("crw"), QStringLiteral("mrw"), QStringLiteral("srw"), QStringLiteral("gif"),
        QStringLiteral("bmp")};
    return known.contains(suffix.toLower());
}

QString trimmed(const std::string &text)
{
    // Cameras pad their strings with blanks and NULs.
    QString value = QString::fromUtf8(text.c_str());
    return value.trimmed();
}

const Exiv2::Exifdatum *exif(const Exiv2::ExifData &data, const char *key)
{
    const auto it = data.findKey(Exiv2::ExifKey(key));
    return it == data.end() || it->count() == 0 ? nullptr : &*it;
}

const Exiv2::Xmpdatum *xmp(const Exiv2::XmpData &data, const char *key)
{
    const auto it = data.findKey(Exiv2::XmpKey(key));
    return it == data.end() ? nullptr : &*it;
}

double rationalValue(const Exiv2::Value &value, long n = 0)
{
    const Exiv2::Rational r = value.toRational(n);
    if (r.second == 0)
        return 0;
    return double(r.first) / double(r.second);
}

QStringList xmpList(const Exiv2::Xmpdatum *datum)
{
    QStringList list;
    if (!datum)
        return list;
    const long count = datum->count();
    for (long i = 0; i < count; ++i) {
        const QString word = trimmed(datum->toString(i));
        if (!word.isEmpty())
            list.append(word);
    }
    return list;
}

QString xmpText(const Exiv2::Xmpdatum *datum)
{
    if (!datum || datum->count() == 0)
        return QString();
    if (datum->typeId() == Exiv2::langAlt)
        return trimmed(static_cast<const Exiv2::LangAltValue &>(datum->value()).toString(0));
    if (datum->typeId() == Exiv2::xmpSeq || datum->typeId() == Exiv2::xmpBag)
        return trimmed(datum->toString(0));
    return trimmed(datum->toString());
}

QStringList iptcList(const Exiv2::IptcData &data, const char *key)
{
    QStringList list;
    const Exiv2::IptcKey wanted(key);
    for (const Exiv2::Iptcdatum &datum : data) {
        if (datum.tag() == wanted.tag() && datum.record() == wanted.record()) {
            const QString word = trimmed(datum.toString());
            if (!word.isEmpty())
                list.append(word);
        }
    }
    return list;
}

// "2013:08:27 19:45:23" with optional sub-seconds and "+02:00" offset.
QDateTime exifDate(const QString &text, const QString &subSeconds, const QString &offset)
{
    QDateTime date = QDateTime::fromString(text.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!date.isValid())
        return QDateTime();
    if (!subSeconds.isEmpty()) {
        const QString digits = (subSeconds + QStringLiteral("00")).left(3);
        bool ok = false;
        const int ms = digits.toInt(&ok);
        if (ok)
            date = date.addMSecs(ms);
    }
    if (offset.size() == 6 && (offset[0] == QLatin1Char('+') || offset[0] == QLatin1Char('-'))) {
        const int sign = offset[0] == QLatin1Char('-') ? -1 : 1;
        const int seconds = sign * (offset.mid(1, 2).toInt() * 3600 + offset.mid(4, 2).toInt() * 60);
        date.setOffsetFromUtc(seconds);
    }
    return date;
}

double gpsDegrees(const Exiv2::Exifdatum *value, const Exiv2::Exifdatum *ref, const char negative)
{
    if (!value || value->count() < 1)
        return NAN;
    double degrees = 0;
    double scale = 1;
    for (long i = 0; i < value->count() && i < 3; ++i) {
        degrees += rationalValue(value->value(), i) / scale;
        scale *= 60;
    }
    if (ref && !ref->toString().empty() && ref->toString()[0] == negative)
        degrees = -degrees;
    return degrees;
}

void readExif(const Exiv2::ExifData &data, ZNExploreMetadataProperties &props)
{
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Image.Make"))
        props.setMake(trimmed(d->toString()));
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Image.Model"))
        props.setModel(trimmed(d->toString()));
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Photo.LensMake"))
        props.setLensMake(trimmed(d->toString()));
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Photo.LensModel")) {
        props.setLensModel(trimmed(d->toString()));
    } else {
        const auto lens = Exiv2::lensName(data);
        if (lens != data.end()) {
            const QString name = trimmed(lens->print(&data));
            // Unknown lens ids print as a bare number.
            bool isNumber = false;
            name.toDouble(&isNumber);
            if (!name.isEmpty() && !isNumber)
                props.setLensModel(name);
        }
    }
    const auto orientation = Exiv2::orientation(data);
    if (orientation != data.end() && orientation->count() > 0) {
        const long value = orientation->toLong();
        if (value >= 1 && value <= 8) {
            props.setOrientation(int(value));
            props.setCameraOrientation(int(value));
        }
    }
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Photo.ExposureTime"))
        props.setExposureTime(rationalValue(d->value()));
    const auto fNumber = Exiv2::fNumber(data);
    if (fNumber != data.end() && fNumber->count() > 0) {
        const double value = fNumber->key() == "Exif.Photo.ApertureValue"
                                 ? std::pow(2.0, rationalValue(fNumber->value()) / 2.0)
                                 : rationalValue(fNumber->value());
        if (value > 0)
            props.setFNumber(std::round(value * 10) / 10);
    }
    const auto iso = Exiv2::isoSpeed(data);
    if (iso != data.end() && iso->count() > 0 && iso->toLong() > 0)
        props.setIso(int(iso->toLong()));
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Photo.FocalLength"))
        props.setFocalLength(rationalValue(d->value()));
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Photo.ExposureBiasValue"))
        props.setExposureBias(rationalValue(d->value()));
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Photo.Flash"))
        props.setFlash(int(d->toLong()));

    const Exiv2::Exifdatum *original = exif(data, "Exif.Photo.DateTimeOriginal");
    const Exiv2::Exifdatum *subSec = exif(data, "Exif.Photo.SubSecTimeOriginal");
    const Exiv2::Exifdatum *offset = exif(data, "Exif.Photo.OffsetTimeOriginal");
    if (!original) {
        original = exif(data, "Exif.Image.DateTimeOriginal");
        subSec = nullptr;
    }
    if (!original) {
        original = exif(data, "Exif.Image.DateTime");
        subSec = exif(data, "Exif.Photo.SubSecTime");
        offset = exif(data, "Exif.Photo.OffsetTime");
    }
    if (original) {
        const QDateTime date = exifDate(trimmed(original->toString()), subSec ? trimmed(subSec->toString()) : QString(),
                                        offset ? trimmed(offset->toString()) : QString());
        if (date.isValid())
            props.setCaptureDate(date);
    }

    const double latitude = gpsDegrees(exif(data, "Exif.GPSInfo.GPSLatitude"), exif(data, "Exif.GPSInfo.GPSLatitudeRef"), 'S');
    const double longitude =
        gpsDegrees(exif(data, "Exif.GPSInfo.GPSLongitude"), exif(data, "Exif.GPSInfo.GPSLongitudeRef"), 'W');
    if (!std::isnan(latitude) && !std::isnan(longitude))
        props.setLocation(latitude, longitude);
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.GPSInfo.GPSAltitude")) {
        double metres = rationalValue(d->value());
        const Exiv2::Exifdatum *ref = exif(data, "Exif.GPSInfo.GPSAltitudeRef");
        if (ref && ref->toLong() == 1)
            metres = -metres;
        props.setAltitude(metres);
    }

    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Image.Copyright")) {
        const QString text = trimmed(d->toString());
        if (!text.isEmpty())
            props.setCopyright(text);
    }
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Image.Artist")) {
        const QString text = trimmed(d->toString());
        if (!text.isEmpty())
            props.setCreator(text);
    }
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Image.Software")) {
        const QString text = trimmed(d->toString());
        if (!text.isEmpty())
            props.setSoftware(text);
    }
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Photo.ColorSpace")) {
        if (d->toLong() == 1) {
            props.setColorSpace(QStringLiteral("srgb"));
        } else if (const Exiv2::Exifdatum *index = exif(data, "Exif.Iop.InteroperabilityIndex")) {
            if (trimmed(index->toString()) == QLatin1String("R03"))
                props.setColorSpace(QStringLiteral("1998"));
        }
    }
    const Exiv2::Exifdatum *xres = exif(data, "Exif.Image.XResolution");
    const Exiv2::Exifdatum *yres = exif(data, "Exif.Image.YResolution");
    if (xres && yres) {
        const Exiv2::Exifdatum *unit = exif(data, "Exif.Image.ResolutionUnit");
        props.setResolution(unit ? int(unit->toLong()) : 2, rationalValue(xres->value()), rationalValue(yres->value()));
    }
    if (const Exiv2::Exifdatum *d = exif(data, "Exif.Image.Rating")) {
        const long rating = d->toLong();
        if (rating >= 0 && rating <= 5)
            props.setRating(int(rating));
    }
}

// User properties from IPTC; XMP, read afterwards, wins where both have one.
void readIptc(const Exiv2::IptcData &data, ZNExploreMetadataProperties &props)
{
    const QStringList keywords = iptcList(data, "Iptc.Application2.Keywords");
    if (!keywords.isEmpty())
        props.setKeywords(keywords);
    const QStringList title = iptcList(data, "Iptc.Application2.ObjectName");
    if (!title.isEmpty())
        props.setTitle(title.first());
    const QStringList caption = iptcList(data, "Iptc.Application2.Caption");
    if (!caption.isEmpty())
        props.setCaption(caption.first());
    const QStringList byline = iptcList(data, "Iptc.Application2.Byline");
    if (!byline.isEmpty())
        props.setCreator(byline.first());
    const QStringList copyright = iptcList(data, "Iptc.Application2.Copyright");
    if (!copyright.isEmpty())
        props.setCopyright(copyright.first());
}

void readXmp(const Exiv2::XmpData &data, ZNExploreMetadataProperties &props)
{
    if (const Exiv2::Xmpdatum *d = xmp(data, "Xmp.xmp.Rating")) {
        const long rating = d->toLong();
        if (rating == -1)
            props.setUserFlag(2);   // XMP marks a rejected photo with rating -1
        else if (rating >= 0 && rating <= 5)
            props.setRating(int(rating));
    }
    if (const Exiv2::Xmpdatum *d = xmp(data, "Xmp.xmp.Label"))
        props.setLabel(xmpText(d));
    const QStringList subjects = xmpList(xmp(data, "Xmp.dc.subject"));
    if (!subjects.isEmpty()) {
        // IPTC and XMP usually repeat each other; keep the union.
        props.setKeywords(props.keywords() + subjects);
    }
    const QStringList hierarchical = xmpList(xmp(data, "Xmp.lr.hierarchicalSubject"));
    if (!hierarchical.isEmpty())
        props.setHierarchicalKeywords(hierarchical);
    const QString title = xmpText(xmp(data, "Xmp.dc.title"));
    if (!title.isEmpty())
        props.setTitle(title);
    const QString caption = xmpText(xmp(data, "Xmp.dc.description"));
    if (!caption.isEmpty())
        props.setCaption(caption);
    const QString creator = xmpText(xmp(data, "Xmp.dc.creator"));
    if (!creator.isEmpty())
        props.setCreator(creator);
    const QString rights = xmpText(xmp(data, "Xmp.dc.rights"));
    if (!rights.isEmpty())
        props.setCopyright(rights);
    if (!props.isSet(ZNExploreMetadataProperties::kCaptureDate)) {
        for (const char *key : {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
            const QDateTime date = QDateTime::fromString(xmpText(xmp(data, key)), Qt::ISODate);
            if (date.isValid()) {
                props.setCaptureDate(date);
                break;
            }
        }
    }
}

int readSidecar(const QString &sidecar, ZNExploreMetadataProperties &props)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(sidecar).constData()));
        if (!image.get())
            return ZNExploreResult::kCorruptImage;
        image->readMetadata();
        readXmp(image->xmpData(), props);
        return 0;
    } catch (...) {
        return ZNExploreResult::kCorruptImage;
    }
}

} // namespace

QString ZNExploreMetadataReader::sidecarPath(const QString &path)
{
    const QFileInfo info(path);
    const QString withoutSuffix = info.path() + QLatin1Char('/') + info.completeBaseName();
    for (const QString &candidate : {withoutSuffix + QStringLiteral(".xmp"), withoutSuffix + QStringLiteral(".XMP"),
                                     path + QStringLiteral(".xmp")}) {
        if (candidate != path && QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

int ZNExploreMetadataReader::read(const QString &path, ZNExploreMetadataProperties &props)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ZNExploreResult::kFileNotFound;
    if (!info.isFile())
        return ZNExploreResult::kNotAPhoto;
    ZNDocSetUpExiv2();

    ZNExploreMetadataProperties read;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        if (!image.get())
            return ZNExploreResult::kCorruptImage;
        image->readMetadata();
        readExif(image->exifData(), read);
        readIptc(image->iptcData(), read);
        readXmp(image->xmpData(), read);
        QSize size(int(image->pixelWidth()), int(image->pixelHeight()));
        if (size.isEmpty()) {
            const Exiv2::Exifdatum *w = exif(image->exifData(), "Exif.Photo.PixelXDimension");
            const Exiv2::Exifdatum *h = exif(image->exifData(), "Exif.Photo.PixelYDimension");
            if (w && h)
                size = QSize(int(w->toLong()), int(h->toLong()));
        }
        if (!size.isEmpty())
            read.setDimensions(size);
    } catch (const Exiv2::AnyError &error) {
        if (error.code() == Exiv2::kerFileContainsUnknownImageType && !isKnownFormat(info.suffix()))
            return ZNExploreResult::kNotSupported;
        return ZNExploreResult::kCorruptImage;
    } catch (...) {
        return ZNExploreResult::kCorruptImage;
    }

    const QString sidecar = sidecarPath(path);
    if (!sidecar.isEmpty())
        readSidecar(sidecar, read);
    props.mergeMetadata(read, true);
    return 0;
}
