#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNMetaData.h"

#include <QtCore/QJsonArray>
#include <QtCore/QVariantMap>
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

const char *const ZNExploreMetadataProperties::kDescriptionWriter = "descriptionWriter";
const char *const ZNExploreMetadataProperties::kCameraSN = "cameraSN";
const char *const ZNExploreMetadataProperties::kLens = "lens";
const char *const ZNExploreMetadataProperties::kJobTitle = "jobTitle";
const char *const ZNExploreMetadataProperties::kContactAddress = "contactAddress";
const char *const ZNExploreMetadataProperties::kContactCity = "contactCity";
const char *const ZNExploreMetadataProperties::kContactState = "contactState";
const char *const ZNExploreMetadataProperties::kContactPostalCode = "contactPostalCode";
const char *const ZNExploreMetadataProperties::kContactCountry = "contactCountry";
const char *const ZNExploreMetadataProperties::kContactPhone = "contactPhone";
const char *const ZNExploreMetadataProperties::kContactEmail = "contactEmail";
const char *const ZNExploreMetadataProperties::kContactWebsite = "contactWebsite";
const char *const ZNExploreMetadataProperties::kHeadline = "headline";
const char *const ZNExploreMetadataProperties::kIntellectualGenre = "intellectualGenre";
const char *const ZNExploreMetadataProperties::kSublocation = "sublocation";
const char *const ZNExploreMetadataProperties::kLocationCity = "locationCity";
const char *const ZNExploreMetadataProperties::kLocationState = "locationState";
const char *const ZNExploreMetadataProperties::kLocationCountry = "locationCountry";
const char *const ZNExploreMetadataProperties::kLocationISOCountryCode = "locationISOCountryCode";
const char *const ZNExploreMetadataProperties::kJobIdentifier = "jobIdentifier";
const char *const ZNExploreMetadataProperties::kInstructions = "instructions";
const char *const ZNExploreMetadataProperties::kCreditLine = "creditLine";
const char *const ZNExploreMetadataProperties::kSource = "source";
const char *const ZNExploreMetadataProperties::kCopyrightURL = "copyrightURL";
const char *const ZNExploreMetadataProperties::kUsageTerms = "usageTerms";
const char *const ZNExploreMetadataProperties::kLicensorURL = "licensorURL";
const char *const ZNExploreMetadataProperties::kWebstatementOfRights = "webstatementOfRights";
const char *const ZNExploreMetadataProperties::kUserComments = "userComments";
const char *const ZNExploreMetadataProperties::kArtists = "artists";
const char *const ZNExploreMetadataProperties::kSubjectCode = "subjectCode";
const char *const ZNExploreMetadataProperties::kSceneCode = "sceneCode";
const char *const ZNExploreMetadataProperties::kExposureProgram = "exposureProgram";
const char *const ZNExploreMetadataProperties::kMeteringMode = "meteringMode";
const char *const ZNExploreMetadataProperties::kWhiteBalance = "whiteBalance";
const char *const ZNExploreMetadataProperties::kFocusDistance = "focusDistance";

QString ZNExploreMetadataProperties::descriptionWriter() const { return text(kDescriptionWriter); }
void ZNExploreMetadataProperties::setDescriptionWriter(const QString &value) { setText(kDescriptionWriter, value); }
QString ZNExploreMetadataProperties::cameraSN() const { return text(kCameraSN); }
void ZNExploreMetadataProperties::setCameraSN(const QString &value) { setText(kCameraSN, value); }
QString ZNExploreMetadataProperties::lens() const { return text(kLens); }
void ZNExploreMetadataProperties::setLens(const QString &value) { setText(kLens, value); }
QString ZNExploreMetadataProperties::jobTitle() const { return text(kJobTitle); }
void ZNExploreMetadataProperties::setJobTitle(const QString &value) { setText(kJobTitle, value); }
QString ZNExploreMetadataProperties::contactAddress() const { return text(kContactAddress); }
void ZNExploreMetadataProperties::setContactAddress(const QString &value) { setText(kContactAddress, value); }
QString ZNExploreMetadataProperties::contactCity() const { return text(kContactCity); }
void ZNExploreMetadataProperties::setContactCity(const QString &value) { setText(kContactCity, value); }
QString ZNExploreMetadataProperties::contactState() const { return text(kContactState); }
void ZNExploreMetadataProperties::setContactState(const QString &value) { setText(kContactState, value); }
QString ZNExploreMetadataProperties::contactPostalCode() const { return text(kContactPostalCode); }
void ZNExploreMetadataProperties::setContactPostalCode(const QString &value) { setText(kContactPostalCode, value); }
QString ZNExploreMetadataProperties::contactCountry() const { return text(kContactCountry); }
void ZNExploreMetadataProperties::setContactCountry(const QString &value) { setText(kContactCountry, value); }
QString ZNExploreMetadataProperties::contactPhone() const { return text(kContactPhone); }
void ZNExploreMetadataProperties::setContactPhone(const QString &value) { setText(kContactPhone, value); }
QString ZNExploreMetadataProperties::contactEmail() const { return text(kContactEmail); }
void ZNExploreMetadataProperties::setContactEmail(const QString &value) { setText(kContactEmail, value); }
QString ZNExploreMetadataProperties::contactWebsite() const { return text(kContactWebsite); }
void ZNExploreMetadataProperties::setContactWebsite(const QString &value) { setText(kContactWebsite, value); }
QString ZNExploreMetadataProperties::headline() const { return text(kHeadline); }
void ZNExploreMetadataProperties::setHeadline(const QString &value) { setText(kHeadline, value); }
QString ZNExploreMetadataProperties::intellectualGenre() const { return text(kIntellectualGenre); }
void ZNExploreMetadataProperties::setIntellectualGenre(const QString &value) { setText(kIntellectualGenre, value); }
QString ZNExploreMetadataProperties::sublocation() const { return text(kSublocation); }
void ZNExploreMetadataProperties::setSublocation(const QString &value) { setText(kSublocation, value); }
QString ZNExploreMetadataProperties::locationCity() const { return text(kLocationCity); }
void ZNExploreMetadataProperties::setLocationCity(const QString &value) { setText(kLocationCity, value); }
QString ZNExploreMetadataProperties::locationState() const { return text(kLocationState); }
void ZNExploreMetadataProperties::setLocationState(const QString &value) { setText(kLocationState, value); }
QString ZNExploreMetadataProperties::locationCountry() const { return text(kLocationCountry); }
void ZNExploreMetadataProperties::setLocationCountry(const QString &value) { setText(kLocationCountry, value); }
QString ZNExploreMetadataProperties::locationISOCountryCode() const { return text(kLocationISOCountryCode); }
void ZNExploreMetadataProperties::setLocationISOCountryCode(const QString &value) { setText(kLocationISOCountryCode, value); }
QString ZNExploreMetadataProperties::jobIdentifier() const { return text(kJobIdentifier); }
void ZNExploreMetadataProperties::setJobIdentifier(const QString &value) { setText(kJobIdentifier, value); }
QString ZNExploreMetadataProperties::instructions() const { return text(kInstructions); }
void ZNExploreMetadataProperties::setInstructions(const QString &value) { setText(kInstructions, value); }
QString ZNExploreMetadataProperties::creditLine() const { return text(kCreditLine); }
void ZNExploreMetadataProperties::setCreditLine(const QString &value) { setText(kCreditLine, value); }
QString ZNExploreMetadataProperties::source() const { return text(kSource); }
void ZNExploreMetadataProperties::setSource(const QString &value) { setText(kSource, value); }
QString ZNExploreMetadataProperties::copyrightURL() const { return text(kCopyrightURL); }
void ZNExploreMetadataProperties::setCopyrightURL(const QString &value) { setText(kCopyrightURL, value); }
QString ZNExploreMetadataProperties::usageTerms() const { return text(kUsageTerms); }
void ZNExploreMetadataProperties::setUsageTerms(const QString &value) { setText(kUsageTerms, value); }
QString ZNExploreMetadataProperties::licensorURL() const { return text(kLicensorURL); }
void ZNExploreMetadataProperties::setLicensorURL(const QString &value) { setText(kLicensorURL, value); }
QString ZNExploreMetadataProperties::webstatementOfRights() const { return text(kWebstatementOfRights); }
void ZNExploreMetadataProperties::setWebstatementOfRights(const QString &value) { setText(kWebstatementOfRights, value); }
QString ZNExploreMetadataProperties::userComments() const { return text(kUserComments); }
void ZNExploreMetadataProperties::setUserComments(const QString &value) { setText(kUserComments, value); }
QStringList ZNExploreMetadataProperties::artists() const { return toStringList(mValues.value(QLatin1String(kArtists))); }
void ZNExploreMetadataProperties::setArtists(const QStringList &values)
{
    mValues.insert(QLatin1String(kArtists), QJsonArray::fromStringList(values));
}
QStringList ZNExploreMetadataProperties::subjectCode() const { return toStringList(mValues.value(QLatin1String(kSubjectCode))); }
void ZNExploreMetadataProperties::setSubjectCode(const QStringList &values)
{
    mValues.insert(QLatin1String(kSubjectCode), QJsonArray::fromStringList(values));
}
QStringList ZNExploreMetadataProperties::sceneCode() const { return toStringList(mValues.value(QLatin1String(kSceneCode))); }
void ZNExploreMetadataProperties::setSceneCode(const QStringList &values)
{
    mValues.insert(QLatin1String(kSceneCode), QJsonArray::fromStringList(values));
}
int ZNExploreMetadataProperties::exposureProgram() const { return int(number(kExposureProgram)); }
void ZNExploreMetadataProperties::setExposureProgram(int value) { setNumber(kExposureProgram, value); }
int ZNExploreMetadataProperties::meteringMode() const { return int(number(kMeteringMode)); }
void ZNExploreMetadataProperties::setMeteringMode(int value) { setNumber(kMeteringMode, value); }
int ZNExploreMetadataProperties::whiteBalance() const { return int(number(kWhiteBalance)); }
void ZNExploreMetadataProperties::setWhiteBalance(int value) { setNumber(kWhiteBalance, value); }
double ZNExploreMetadataProperties::focusDistance() const { return number(kFocusDistance); }
void ZNExploreMetadataProperties::setFocusDistance(double value) { setNumber(kFocusDistance, value); }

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

void ZNExploreMetadataProperties::clearGPS()
{
    unset(kLatitude);
    unset(kLongitude);
    unset(kAltitude);
}

void ZNExploreMetadataProperties::mergeLocked(const ZNExploreMetadataProperties &other, bool replaceLists,
                                              bool includeEmpty)
{
    if (&other == this)
        return;
    // Copy the template's values first so that the two locks are never held
    // together (another thread may merge the other way round).
    QJsonObject values;
    {
        QMutexLocker lock(other.mutex());
        values = other.mValues;
    }
    QMutexLocker lock(mutex());
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QJsonValue &value = it.value();
        if (value.isArray()) {
            const QStringList words = toStringList(value);
            if (words.isEmpty() && !includeEmpty)
                continue;
            if (replaceLists || !mValues.value(it.key()).isArray()) {
                mValues.insert(it.key(), value);
                continue;
            }
            QStringList merged = toStringList(mValues.value(it.key()));
            for (const QString &word : words) {
                if (!merged.contains(word, Qt::CaseInsensitive))
                    merged.append(word);
            }
            mValues.insert(it.key(), QJsonArray::fromStringList(merged));
        } else if (value.isString() && value.toString().isEmpty() && !includeEmpty) {
            continue;
        } else {
            mValues.insert(it.key(), value);
        }
    }
}

ZNMetaData *ZNExploreMetadataProperties::makeZNMetadataCopy(bool withUser) const
{
    ZNMetaDataRef meta = ZNMetaDataCreate();
    if (!meta)
        return nullptr;
    const auto cfText = [](const QString &text) { return ZNCFStringCreateFromQString(text); };
    const auto setString = [&](void (*set)(ZNMetaDataRef, CFStringRef), const char *name) {
        if (!isSet(name))
            return;
        CFStringRef value = cfText(text(name));
        set(meta, value);
        CFRelease(value);
    };
    const auto setList = [&](void (*set)(ZNMetaDataRef, CFArrayRef), const char *name) {
        if (!isSet(name))
            return;
        CFArrayRef list = static_cast<CFArrayRef>(
            ZNCFCreateFromVariant(QVariant(toStringList(mValues.value(QLatin1String(name))))));
        if (list) {
            set(meta, list);
            CFRelease(list);
        }
    };
    setString(&ZNMetaDataSetMake, kMake);
    setString(&ZNMetaDataSetModel, kModel);
    if (isSet(kOrientation) && orientation() >= 1 && orientation() <= 8)
        ZNMetaDataSetOrientation(meta, ZNMetaDataOrientation(orientation()));
    if (isSet(kWidth) && isSet(kHeight))
        ZNMetaDataSetDimensions(meta, int32_t(number(kWidth)), int32_t(number(kHeight)));
    if (hasLocation())
        ZNMetaDataSetGPS(meta, latitude(), longitude());
    if (withUser) {
        if (isSet(kRating))
            ZNMetaDataSetRating(meta, rating());
        setString(&ZNMetaDataSetLabel, kLabel);
        setList(&ZNMetaDataSetKeywords, kKeywords);
        setList(&ZNMetaDataSetHierarchicalKeywords, kHierarchicalKeywords);
    }

    // The IPTC values travel as XMP properties of their two namespaces.
    const auto fill = [&](QVariantMap &map, const char *property, const char *name) {
        if (!isSet(name))
            return;
        const QJsonValue value = mValues.value(QLatin1String(name));
        if (value.isArray())
            map.insert(QLatin1String(property), toStringList(value));
        else
            map.insert(QLatin1String(property), value.toString());
    };
    QVariantMap photoshop;
    fill(photoshop, "Headline", kHeadline);
    fill(photoshop, "Credit", kCreditLine);
    fill(photoshop, "Source", kSource);
    fill(photoshop, "Instructions", kInstructions);
    fill(photoshop, "City", kLocationCity);
    fill(photoshop, "State", kLocationState);
    fill(photoshop, "Country", kLocationCountry);
    fill(photoshop, "TransmissionReference", kJobIdentifier);
    fill(photoshop, "CaptionWriter", kDescriptionWriter);
    fill(photoshop, "AuthorsPosition", kJobTitle);
    QVariantMap core;
    fill(core, "Location", kSublocation);
    fill(core, "CountryCode", kLocationISOCountryCode);
    fill(core, "IntellectualGenre", kIntellectualGenre);
    fill(core, "Scene", kSceneCode);
    fill(core, "SubjectCode", kSubjectCode);
    QVariantMap contact;
    fill(contact, "CiAdrExtadr", kContactAddress);
    fill(contact, "CiAdrCity", kContactCity);
    fill(contact, "CiAdrRegion", kContactState);
    fill(contact, "CiAdrPcode", kContactPostalCode);
    fill(contact, "CiAdrCtry", kContactCountry);
    fill(contact, "CiTelWork", kContactPhone);
    fill(contact, "CiEmailWork", kContactEmail);
    fill(contact, "CiUrlWork", kContactWebsite);
    if (!contact.isEmpty())
        core.insert(QStringLiteral("CreatorContactInfo"), contact);
    const auto load = [&](const QVariantMap &map, int32_t kind) {
        if (map.isEmpty())
            return;
        CFDictionaryRef dictionary = static_cast<CFDictionaryRef>(ZNCFCreateFromVariant(QVariant(map)));
        if (dictionary) {
            ZNMetaDataLoadCFDictionary(meta, dictionary, kind);
            CFRelease(dictionary);
        }
    };
    load(photoshop, kZNMetaDataDictionaryPhotoshop);
    load(core, kZNMetaDataDictionaryIptc);
    return meta;
}
