#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

const char *const ZNExploreMetadataProperties::kRating = "rating";
const char *const ZNExploreMetadataProperties::kLabel = "label";
const char *const ZNExploreMetadataProperties::kUserFlag = "userFlag";
const char *const ZNExploreMetadataProperties::kKeywords = "keywords";
const char *const ZNExploreMetadataProperties::kHierarchicalKeywords = "hierarchicalKeywords";
const char *const ZNExploreMetadataProperties::kTitle = "title";
const char *const ZNExploreMetadataProperties::kCaption = "caption";
const char *const ZNExploreMetadataProperties::kCaptureDate = "captureDate";
const char *const ZNExploreMetadataProperties::kMake = "make";
const char *const ZNExploreMetadataProperties::kModel = "model";
const char *const ZNExploreMetadataProperties::kLensMake = "lensMake";
const char *const ZNExploreMetadataProperties::kLensModel = "lensModel";
const char *const ZNExploreMetadataProperties::kOrientation = "orientation";
const char *const ZNExploreMetadataProperties::kCameraOrientation = "cameraOrientation";
const char *const ZNExploreMetadataProperties::kWidth = "width";
const char *const ZNExploreMetadataProperties::kHeight = "height";
const char *const ZNExploreMetadataProperties::kExposureTime = "exposureTime";
const char *const ZNExploreMetadataProperties::kFNumber = "fNumber";
const char *const ZNExploreMetadataProperties::kIso = "iso";
const char *const ZNExploreMetadataProperties::kFocalLength = "focalLength";
const char *const ZNExploreMetadataProperties::kExposureBias = "exposureBias";
const char *const ZNExploreMetadataProperties::kFlash = "flash";
const char *const ZNExploreMetadataProperties::kLatitude = "latitude";
const char *const ZNExploreMetadataProperties::kLongitude = "longitude";
const char *const ZNExploreMetadataProperties::kAltitude = "altitude";
const char *const ZNExploreMetadataProperties::kCopyright = "copyright";
const char *const ZNExploreMetadataProperties::kCreator = "creator";
const char *const ZNExploreMetadataProperties::kSoftware = "software";
const char *const ZNExploreMetadataProperties::kColorSpace = "colorSpace";
const char *const ZNExploreMetadataProperties::kResolutionUnit = "resolutionUnit";
const char *const ZNExploreMetadataProperties::kXResolution = "xResolution";
const char *const ZNExploreMetadataProperties::kYResolution = "yResolution";
const char *const ZNExploreMetadataProperties::kChangedDate = "changedDate";

namespace {

QStringList toStringList(const QJsonValue &value)
{
    QStringList list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue &v : array)
        list.append(v.toString());
    return list;
}

QStringList normalized(const QStringList &words)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &word : words) {
        const QString trimmed = word.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString folded = trimmed.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        out.append(trimmed);
    }
    return out;
}

} // namespace

bool ZNExploreMetadataProperties::isUserProperty(const QString &name)
{
    static const QSet<QString> names = {QLatin1String(kRating),   QLatin1String(kLabel),
                                        QLatin1String(kUserFlag), QLatin1String(kKeywords),
                                        QLatin1String(kHierarchicalKeywords), QLatin1String(kTitle),
                                        QLatin1String(kCaption)};
    return names.contains(name);
}

ZNExploreMetadataProperties *ZNExploreMetadataProperties::createCopy() const
{
    return new ZNExploreMetadataProperties(mValues);
}

ZNExploreMetadataProperties *ZNExploreMetadataProperties::fromJson(const QJsonObject &object)
{
    return new ZNExploreMetadataProperties(object);
}

void ZNExploreMetadataProperties::mergeMetadata(const ZNExploreMetadataProperties &other, bool overwrite)
{
    for (auto it = other.mValues.constBegin(); it != other.mValues.constEnd(); ++it) {
        if (overwrite || !mValues.contains(it.key()))
            mValues.insert(it.key(), it.value());
    }
}

QString ZNExploreMetadataProperties::text(const char *name) const
{
    const QJsonValue value = mValues.value(QLatin1String(name));
    return value.isString() ? value.toString() : QString();
}

void ZNExploreMetadataProperties::setText(const char *name, const QString &value)
{
    mValues.insert(QLatin1String(name), value.isNull() ? QString(QLatin1String("")) : value);
}

double ZNExploreMetadataProperties::number(const char *name, double unset) const
{
    const QJsonValue value = mValues.value(QLatin1String(name));
    return value.isDouble() ? value.toDouble() : unset;
}

void ZNExploreMetadataProperties::setNumber(const char *name, double value)
{
    mValues.insert(QLatin1String(name), value);
}

int ZNExploreMetadataProperties::rating() const
{
    return int(number(kRating, kInvalidRating));
}

void ZNExploreMetadataProperties::setRating(int rating)
{
    if (rating == kInvalidRating)
        unset(kRating);
    else
        setNumber(kRating, std::clamp(rating, 0, 5));
}

QString ZNExploreMetadataProperties::label() const
{
    const QJsonValue value = mValues.value(QLatin1String(kLabel));
    return value.isString() ? value.toString() : QString();
}

void ZNExploreMetadataProperties::setLabel(const QString &label) { setText(kLabel, label); }
int ZNExploreMetadataProperties::userFlag() const { return int(number(kUserFlag)); }
void ZNExploreMetadataProperties::setUserFlag(int flag) { setNumber(kUserFlag, flag); }

QStringList ZNExploreMetadataProperties::keywords() const
{
    return toStringList(mValues.value(QLatin1String(kKeywords)));
}

void ZNExploreMetadataProperties::setKeywords(const QStringList &keywords, bool normalize)
{
    mValues.insert(QLatin1String(kKeywords), QJsonArray::fromStringList(normalize ? normalized(keywords) : keywords));
}

QStringList ZNExploreMetadataProperties::hierarchicalKeywords() const
{
    return toStringList(mValues.value(QLatin1String(kHierarchicalKeywords)));
}

void ZNExploreMetadataProperties::setHierarchicalKeywords(const QStringList &keywords, bool normalize)
{
    mValues.insert(QLatin1String(kHierarchicalKeywords),
                   QJsonArray::fromStringList(normalize ? normalized(keywords) : keywords));
}

QString ZNExploreMetadataProperties::title() const { return text(kTitle); }
void ZNExploreMetadataProperties::setTitle(const QString &title) { setText(kTitle, title); }
QString ZNExploreMetadataProperties::caption() const { return text(kCaption); }
void ZNExploreMetadataProperties::setCaption(const QString &caption) { setText(kCaption, caption); }

QDateTime ZNExploreMetadataProperties::captureDate() const
{
    return QDateTime::fromString(text(kCaptureDate), Qt::ISODateWithMs);
}

void ZNExploreMetadataProperties::setCaptureDate(const QDateTime &date)
{
    if (!date.isValid())
        unset(kCaptureDate);
    else
        setText(kCaptureDate, date.toString(Qt::ISODateWithMs));
}

QString ZNExploreMetadataProperties::make() const { return text(kMake); }
void ZNExploreMetadataProperties::setMake(const QString &make) { setText(kMake, make); }
QString ZNExploreMetadataProperties::model() const { return text(kModel); }
void ZNExploreMetadataProperties::setModel(const QString &model) { setText(kModel, model); }
QString ZNExploreMetadataProperties::lensMake() const { return text(kLensMake); }
void ZNExploreMetadataProperties::setLensMake(const QString &make) { setText(kLensMake, make); }
QString ZNExploreMetadataProperties::lensModel() const { return text(kLensModel); }
void ZNExploreMetadataProperties::setLensModel(const QString &model) { setText(kLensModel, model); }
int ZNExploreMetadataProperties::orientation() const { return int(number(kOrientation)); }
void ZNExploreMetadataProperties::setOrientation(int orientation) { setNumber(kOrientation, orientation); }
int ZNExploreMetadataProperties::cameraOrientation() const { return int(number(kCameraOrientation)); }
void ZNExploreMetadataProperties::setCameraOrientation(int orientation) { setNumber(kCameraOrientation, orientation); }

QSize ZNExploreMetadataProperties::dimensions() const
{
    return QSize(int(number(kWidth)), int(number(kHeight)));
}

void ZNExploreMetadataProperties::setDimensions(const QSize &size)
{
    setNumber(kWidth, size.width());
    setNumber(kHeight, size.height());
}

double ZNExploreMetadataProperties::exposureTime() const { return number(kExposureTime); }
void ZNExploreMetadataProperties::setExposureTime(double seconds) { setNumber(kExposureTime, seconds); }
double ZNExploreMetadataProperties::fNumber() const { return number(kFNumber); }
void ZNExploreMetadataProperties::setFNumber(double fNumber) { setNumber(kFNumber, fNumber); }
int ZNExploreMetadataProperties::iso() const { return int(number(kIso)); }
void ZNExploreMetadataProperties::setIso(int iso) { setNumber(kIso, iso); }
double ZNExploreMetadataProperties::focalLength() const { return number(kFocalLength); }
void ZNExploreMetadataProperties::setFocalLength(double mm) { setNumber(kFocalLength, mm); }

QString ZNExploreMetadataProperties::focalLengthString() const
{
    const double mm = focalLength();
    if (mm <= 0)
        return QString();
    return QStringLiteral("%1 mm").arg(mm, 0, 'g', 4);
}

double ZNExploreMetadataProperties::exposureBias() const { return number(kExposureBias); }
void ZNExploreMetadataProperties::setExposureBias(double ev) { setNumber(kExposureBias, ev); }
int ZNExploreMetadataProperties::flash() const { return int(number(kFlash, -1)); }
void ZNExploreMetadataProperties::setFlash(int flash) { setNumber(kFlash, flash); }

bool ZNExploreMetadataProperties::hasLocation() const
{
    return isSet(kLatitude) && isSet(kLongitude);
}

double ZNExploreMetadataProperties::latitude() const { return number(kLatitude); }
double ZNExploreMetadataProperties::longitude() const { return number(kLongitude); }

void ZNExploreMetadataProperties::setLocation(double latitude, double longitude)
{
    setNumber(kLatitude, latitude);
    setNumber(kLongitude, longitude);
}

double ZNExploreMetadataProperties::altitude() const { return number(kAltitude); }
void ZNExploreMetadataProperties::setAltitude(double metres) { setNumber(kAltitude, metres); }

QString ZNExploreMetadataProperties::gps() const
{
    if (!hasLocation())
        return QString();
    return QStringLiteral("%1,%2").arg(latitude(), 0, 'f', 6).arg(longitude(), 0, 'f', 6);
}

QString ZNExploreMetadataProperties::copyright() const { return text(kCopyright); }
void ZNExploreMetadataProperties::setCopyright(const QString &text) { setText(kCopyright, text); }
QString ZNExploreMetadataProperties::creator() const { return text(kCreator); }
void ZNExploreMetadataProperties::setCreator(const QString &text) { setText(kCreator, text); }
QString ZNExploreMetadataProperties::software() const { return text(kSoftware); }
void ZNExploreMetadataProperties::setSoftware(const QString &text) { setText(kSoftware, text); }
QString ZNExploreMetadataProperties::colorSpace() const { return text(kColorSpace); }
void ZNExploreMetadataProperties::setColorSpace(const QString &space) { setText(kColorSpace, space); }

bool ZNExploreMetadataProperties::resolution(int &unit, double &x, double &y) const
{
    if (!isSet(kXResolution) || !isSet(kYResolution))
        return false;
    unit = int(number(kResolutionUnit));
    x = number(kXResolution);
    y = number(kYResolution);
    return true;
}

void ZNExploreMetadataProperties::setResolution(int unit, double x, double y)
{
    setNumber(kResolutionUnit, unit);
    setNumber(kXResolution, x);
    setNumber(kYResolution, y);
}

QDateTime ZNExploreMetadataProperties::changedDate() const
{
    return QDateTime::fromString(text(kChangedDate), Qt::ISODateWithMs);
}

void ZNExploreMetadataProperties::setChangedDate(const QDateTime &date)
{
    if (!date.isValid())
        unset(kChangedDate);
    else
        setText(kChangedDate, date.toString(Qt::ISODateWithMs));
}
