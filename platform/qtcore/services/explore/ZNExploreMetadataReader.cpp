#include "platform/qtcore/services/explore/ZNExploreMetadataReader.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNMetaData.h"

#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>

#include <cmath>
#include <initializer_list>

namespace {

// Owns one reference of a CF value or a metadata object.
template <typename T, void (*Free)(T)> class Owned {
public:
    explicit Owned(T ref = nullptr) : mRef(ref) {}
    ~Owned()
    {
        if (mRef)
            Free(mRef);
    }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    T get() const { return mRef; }
    T *out() { return &mRef; }

private:
    T mRef;
};

void releaseCF(CFTypeRef ref)
{
    CFRelease(ref);
}
using MetaData = Owned<ZNMetaDataRef, ZNMetaDataRelease>;
using URL = Owned<CFTypeRef, releaseCF>;

CFURLRef createFileURL(const QString &path)
{
    CFStringRef text = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
    CFRelease(text);
    return url;
}

QString take(CFStringRef text)
{
    const QString result = ZNCFStringToQString(text);
    if (text)
        CFRelease(text);
    return result;
}

QStringList take(CFArrayRef array)
{
    QStringList list;
    if (!array)
        return list;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        list.append(ZNCFStringToQString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
    CFRelease(array);
    return list;
}

// The value of a key, false when the object has none. XMP values come in
// the form people read (the default language of a text in several), the
// others as stored.
bool valueOf(ZNMetaDataRef metaData, const char *key, QString &out)
{
    const int form = QLatin1String(key).startsWith(QLatin1String("Xmp.")) ? kZNMetaDataValueText
                                                                          : kZNMetaDataValueStored;
    CFStringRef text = nullptr;
    if (!ZNMetaDataGetStringValue(metaData, key, form, &text))
        return false;
    out = take(text);
    return true;
}

// The first non-empty value among keys, in their order; empty when none.
QString firstText(ZNMetaDataRef metaData, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        QString text;
        if (valueOf(metaData, key, text) && !text.trimmed().isEmpty())
            return text.trimmed();
    }
    return QString();
}

void readUserValues(ZNMetaDataRef metaData, ZNExploreMetadataProperties &props)
{
    QString text;
    if (valueOf(metaData, "Xmp.xmp.Rating", text) || valueOf(metaData, "Exif.Image.Rating", text)) {
        const int rating = ZNMetaDataGetRating(metaData);
        if (rating < 0)
            props.setUserFlag(kZNMetaDataUserFlagRejected);   // XMP marks a rejected photo with rating -1
        else
            props.setRating(rating);
    }
    // An empty label is a value: the photo has none.
    if (valueOf(metaData, "Xmp.xmp.Label", text))
        props.setLabel(text.trimmed());
    const QStringList keywords = take(ZNMetaDataGetKeywordsCopy(metaData));
    if (!keywords.isEmpty())
        props.setKeywords(keywords);
    const QStringList hierarchical = take(ZNMetaDataGetHierarchicalKeywordsCopy(metaData));
    if (!hierarchical.isEmpty())
        props.setHierarchicalKeywords(hierarchical);

    struct Text {
        void (ZNExploreMetadataProperties::*set)(const QString &);
        std::initializer_list<const char *> keys;   // XMP first: what the user edited last
    };
    const Text texts[] = {
        {&ZNExploreMetadataProperties::setTitle, {"Xmp.dc.title", "Iptc.Application2.ObjectName"}},
        {&ZNExploreMetadataProperties::setCaption, {"Xmp.dc.description", "Iptc.Application2.Caption"}},
        {&ZNExploreMetadataProperties::setCreator, {"Xmp.dc.creator", "Iptc.Application2.Byline", "Exif.Image.Artist"}},
        {&ZNExploreMetadataProperties::setCopyright,
         {"Xmp.dc.rights", "Iptc.Application2.Copyright", "Exif.Image.Copyright"}},
        {&ZNExploreMetadataProperties::setSoftware, {"Exif.Image.Software"}},
        {&ZNExploreMetadataProperties::setLensMake, {"Exif.Photo.LensMake"}},
        {&ZNExploreMetadataProperties::setHeadline, {"Xmp.photoshop.Headline", "Iptc.Application2.Headline"}},
        {&ZNExploreMetadataProperties::setCreditLine, {"Xmp.photoshop.Credit", "Iptc.Application2.Credit"}},
        {&ZNExploreMetadataProperties::setSource, {"Xmp.photoshop.Source", "Iptc.Application2.Source"}},
        {&ZNExploreMetadataProperties::setInstructions,
         {"Xmp.photoshop.Instructions", "Iptc.Application2.SpecialInstructions"}},
        {&ZNExploreMetadataProperties::setLocationCity, {"Xmp.photoshop.City", "Iptc.Application2.City"}},
        {&ZNExploreMetadataProperties::setLocationState, {"Xmp.photoshop.State", "Iptc.Application2.ProvinceState"}},
        {&ZNExploreMetadataProperties::setLocationCountry,
         {"Xmp.photoshop.Country", "Iptc.Application2.CountryName"}},
        {&ZNExploreMetadataProperties::setJobIdentifier,
         {"Xmp.photoshop.TransmissionReference", "Iptc.Application2.TransmissionReference"}},
        {&ZNExploreMetadataProperties::setDescriptionWriter,
         {"Xmp.photoshop.CaptionWriter", "Iptc.Application2.Writer"}},
        {&ZNExploreMetadataProperties::setJobTitle, {"Xmp.photoshop.AuthorsPosition", "Iptc.Application2.BylineTitle"}},
        {&ZNExploreMetadataProperties::setSublocation, {"Xmp.iptc.Location", "Iptc.Application2.SubLocation"}},
        {&ZNExploreMetadataProperties::setLocationISOCountryCode,
         {"Xmp.iptc.CountryCode", "Iptc.Application2.CountryCode"}},
        {&ZNExploreMetadataProperties::setIntellectualGenre, {"Xmp.iptc.IntellectualGenre"}},
        {&ZNExploreMetadataProperties::setContactCity, {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCity"}},
        {&ZNExploreMetadataProperties::setContactEmail, {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiEmailWork"}},
        {&ZNExploreMetadataProperties::setCameraSN, {"Exif.Photo.BodySerialNumber"}},
        {&ZNExploreMetadataProperties::setUserComments, {"Exif.Photo.UserComment"}},
    };
    for (const Text &entry : texts) {
        const QString value = firstText(metaData, entry.keys);
        if (!value.isEmpty())
            (props.*entry.set)(value);
    }
}

void readCameraValues(ZNMetaDataRef metaData, ZNExploreMetadataProperties &props)
{
    const QString make = take(ZNMetaDataGetMakeCopy(metaData)).trimmed();
    if (!make.isEmpty())
        props.setMake(make);
    const QString model = take(ZNMetaDataGetModelCopy(metaData)).trimmed();
    if (!model.isEmpty())
        props.setModel(model);
    const QString lens = take(ZNMetaDataGetLensModelCopy(metaData)).trimmed();
    if (!lens.isEmpty())
        props.setLensModel(lens);

    const int orientation = ZNMetaDataGetOrientation(metaData);
    if (orientation != kZNMetaDataOrientationUnknown) {
        props.setOrientation(orientation);
        props.setCameraOrientation(orientation);
    }
    int32_t width = 0, height = 0;
    if (ZNMetaDataGetDimensions(metaData, &width, &height))
        props.setDimensions(QSize(width, height));

    ZNMetaDataExposure exposure;
    if (ZNMetaDataGetExposure(metaData, &exposure)) {
        if (exposure.exposureTime > 0)
            props.setExposureTime(exposure.exposureTime);
        if (exposure.fNumber > 0)
            props.setFNumber(exposure.fNumber);
        if (exposure.iso > 0)
            props.setIso(exposure.iso);
        if (exposure.focalLength > 0)
            props.setFocalLength(exposure.focalLength);
        if (exposure.hasExposureBias)
            props.setExposureBias(exposure.exposureBias);
    }
    QString flash;
    bool isNumber = false;
    if (valueOf(metaData, "Exif.Photo.Flash", flash)) {
        const int word = flash.toInt(&isNumber);
        if (isNumber)
            props.setFlash(word);
    }

    ZNMetaDataDateTime taken;
    if (ZNMetaDataGetDateTime(metaData, &taken)) {
        QDateTime date(QDate(taken.year, taken.month, taken.day),
                       QTime(taken.hour, taken.minute, taken.second, taken.millisecond));
        int32_t offset = 0;
        if (date.isValid() && ZNMetaDataGetDateTimeOffset(metaData, &offset))
            date.setOffsetFromUtc(offset);
        if (date.isValid())
            props.setCaptureDate(date);
    }

    double latitude = 0, longitude = 0, altitude = NAN;
    if (ZNMetaDataGetGPS(metaData, &latitude, &longitude, &altitude)) {
        props.setLocation(latitude, longitude);
        if (!std::isnan(altitude))
            props.setAltitude(altitude);
    }

    switch (ZNMetaDataGetColorSpace(metaData)) {
    case kZNColorProfileStandardSRGB:
        props.setColorSpace(QStringLiteral("srgb"));
        break;
    case kZNColorProfileStandardAdobeRGB:
        props.setColorSpace(QStringLiteral("1998"));
        break;
    default:
        break;
    }
    double x = 0, y = 0;
    if (ZNMetaDataGetResolution(metaData, &x, &y))
        props.setResolution(ZNMetaDataGetResolutionUnits(metaData), x, y);
}

} // namespace

int ZNExploreMetadataReader::fromMetaData(ZNMetaData *metaData, ZNExploreMetadataProperties &props)
{
    if (!metaData)
        return ZNExploreResult::kBadArgument;
    readCameraValues(metaData, props);
    readUserValues(metaData, props);
    return 0;
}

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

    MetaData metaData;
    {
        URL url(createFileURL(path));
        switch (ZNMetaDataCreateFromFile(static_cast<CFURLRef>(url.get()), metaData.out())) {
        case 0:
            break;
        case ZNExploreResult::kFileNotFound:
            return ZNExploreResult::kFileNotFound;
        case ZNExploreResult::kNotSupported:
            return ZNExploreResult::kNotSupported;
        default:
            return ZNExploreResult::kCorruptImage;
        }
    }
    // What the camera recorded, before a sidecar turns the photo.
    const int cameraOrientation = ZNMetaDataGetOrientation(metaData.get());

    // A sidecar that cannot be read leaves the file's own values.
    const QString sidecar = sidecarPath(path);
    if (!sidecar.isEmpty()) {
        URL url(createFileURL(sidecar));
        ZNMetaDataReadXMPSidecar(metaData.get(), static_cast<CFURLRef>(url.get()));
    }

    ZNExploreMetadataProperties read;
    fromMetaData(metaData.get(), read);
    if (cameraOrientation != kZNMetaDataOrientationUnknown)
        read.setCameraOrientation(cameraOrientation);
    else
        read.unset(ZNExploreMetadataProperties::kCameraOrientation);
    props.mergeMetadata(read, true);
    return 0;
}
