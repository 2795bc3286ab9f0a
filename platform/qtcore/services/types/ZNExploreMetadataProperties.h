#pragma once

// The descriptive properties of a catalog photo: what the camera wrote into
// the file (camera, lens, exposure, dimensions, capture date, orientation,
// location) and what the user sets in the catalog (rating, colour label,
// like flag, keywords, title, caption). Reference counted; items hand out
// copies (ZNExploreBaseItem::metadataCopy), so a copy may be changed freely
// and given back with ZNExploreBaseItem::setMetadata.
//
// Each property is either set or unset. Getters of unset properties answer
// the "nothing known" value (kInvalidRating, 0, an empty or null string, an
// invalid date). When the catalog stores properties it merges them into
// what it holds: set properties replace, unset ones leave the stored value
// alone. To clear a label, set it to an empty text; to clear keywords, set
// an empty list.
//
// Fields are read and written under a ZNExploreMetadataLocker when the
// record is shared between threads.

#include "platform/core/CBaseCore.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct ZNMetaData;

class ZNExploreMetadataProperties : public CBaseCore {
public:
    static constexpr int kInvalidRating = -1;

    // Property names, as they appear in toJson.
    static const char *const kRating;
    static const char *const kLabel;
    static const char *const kUserFlag;
    static const char *const kKeywords;
    static const char *const kHierarchicalKeywords;
    static const char *const kTitle;
    static const char *const kCaption;
    static const char *const kCaptureDate;
    static const char *const kMake;
    static const char *const kModel;
    static const char *const kLensMake;
    static const char *const kLensModel;
    static const char *const kOrientation;
    static const char *const kCameraOrientation;
    static const char *const kWidth;
    static const char *const kHeight;
    static const char *const kExposureTime;
    static const char *const kFNumber;
    static const char *const kIso;
    static const char *const kFocalLength;
    static const char *const kExposureBias;
    static const char *const kFlash;
    static const char *const kLatitude;
    static const char *const kLongitude;
    static const char *const kAltitude;
    static const char *const kCopyright;
    static const char *const kCreator;
    static const char *const kSoftware;
    static const char *const kColorSpace;
    static const char *const kResolutionUnit;
    static const char *const kXResolution;
    static const char *const kYResolution;
    static const char *const kChangedDate;

    // The properties a user edits in the catalog (rating, label, like flag,
    // keywords, title, caption). Reading a file fills them only while the
    // catalog holds no value of its own.
    static bool isUserProperty(const QString &name);

    ZNExploreMetadataProperties() = default;
    explicit ZNExploreMetadataProperties(const QJsonObject &values) : mValues(values) {}

    // A new record with the same values, holding one reference.
    ZNExploreMetadataProperties *createCopy() const;
    static ZNExploreMetadataProperties *fromJson(const QJsonObject &object);
    const QJsonObject &toJson() const { return mValues; }

    QMutex *mutex() const { return &mMutex; }

    bool isSet(const char *name) const { return mValues.contains(QLatin1String(name)); }
    void unset(const char *name) { mValues.remove(QLatin1String(name)); }
    bool isEmpty() const { return mValues.isEmpty(); }
    bool equalTo(const ZNExploreMetadataProperties &other) const { return mValues == other.mValues; }

    // Copies other's set properties into this record: all of them when
    // overwrite, else only those this record lacks.
    void mergeMetadata(const ZNExploreMetadataProperties &other, bool overwrite);

    int rating() const;                 // 0..5, kInvalidRating when unset
    void setRating(int rating);         // clamped to 0..5; kInvalidRating unsets
    QString label() const;              // colour label name; null when unset, empty for "no label"
    void setLabel(const QString &label);
    int userFlag() const;               // like flag: 0 none, 2 rejected, 4 liked
    void setUserFlag(int flag);
    QStringList keywords() const;
    // Trims the words and drops empty and repeated ones (ignoring case)
    // when normalize.
    void setKeywords(const QStringList &keywords, bool normalize = true);
    // "Parent|Child" paths.
    QStringList hierarchicalKeywords() const;
    void setHierarchicalKeywords(const QStringList &keywords, bool normalize = true);
    QString title() const;
    void setTitle(const QString &title);
    QString caption() const;
    void setCaption(const QString &caption);

    // When the photo was taken, with the camera's UTC offset when known
    // (otherwise local time). Invalid when unset.
    QDateTime captureDate() const;
    void setCaptureDate(const QDateTime &date);
    QString make() const;
    void setMake(const QString &make);
    QString model() const;
    void setModel(const QString &model);
    QString lensMake() const;
    void setLensMake(const QString &make);
    QString lensModel() const;
    void setLensModel(const QString &model);
    // EXIF orientation 1..8; 0 when unset.
    int orientation() const;
    void setOrientation(int orientation);
    int cameraOrientation() const;
    void setCameraOrientation(int orientation);
    // Stored pixel size (before orientation is applied).
    QSize dimensions() const;
    void setDimensions(const QSize &size);
    bool dimensionsEmpty() const { return dimensions().isEmpty(); }
    double exposureTime() const;        // seconds; 0 when unset
    void setExposureTime(double seconds);
    double fNumber() const;
    void setFNumber(double fNumber);
    int iso() const;
    void setIso(int iso);
    double focalLength() const;         // millimetres
    void setFocalLength(double mm);
    QString focalLengthString() const;  // "17 mm", empty when unset
    double exposureBias() const;        // EV
    void setExposureBias(double ev);
    int flash() const;                  // the EXIF flash word; -1 when unset
    void setFlash(int flash);
    // Location in decimal degrees (north and east positive).
    bool hasLocation() const;
    double latitude() const;
    double longitude() const;
    void setLocation(double latitude, double longitude);
    double altitude() const;
    void setAltitude(double metres);
    // "lat,lon" with six decimals; empty without a location.
    QString gps() const;
    QString copyright() const;
    void setCopyright(const QString &text);
    QString creator() const;
    void setCreator(const QString &text);
    QString software() const;
    void setSoftware(const QString &text);
    // "srgb", "1998" or empty.
    QString colorSpace() const;
    void setColorSpace(const QString &space);
    // Unit 0 unknown, 2 inch, 3 centimetre. False when unset.
    bool resolution(int &unit, double &x, double &y) const;
    void setResolution(int unit, double x, double y);
    // When the catalog's copy of these properties last changed.
    QDateTime changedDate() const;
    void setChangedDate(const QDateTime &date);

    // ---- Descriptive, contact and rights values (IPTC), and the camera
    // values that exports may strip. Setters take an empty text or list to
    // clear a value the catalog holds; the clear operations unset a value.
    static const char *const kDescriptionWriter;
    static const char *const kCameraSN;
    static const char *const kLens;
    static const char *const kJobTitle;
    static const char *const kContactAddress;
    static const char *const kContactCity;
    static const char *const kContactState;
    static const char *const kContactPostalCode;
    static const char *const kContactCountry;
    static const char *const kContactPhone;
    static const char *const kContactEmail;
    static const char *const kContactWebsite;
    static const char *const kHeadline;
    static const char *const kIntellectualGenre;
    static const char *const kSublocation;
    static const char *const kLocationCity;
    static const char *const kLocationState;
    static const char *const kLocationCountry;
    static const char *const kLocationISOCountryCode;
    static const char *const kJobIdentifier;
    static const char *const kInstructions;
    static const char *const kCreditLine;
    static const char *const kSource;
    static const char *const kCopyrightURL;
    static const char *const kUsageTerms;
    static const char *const kLicensorURL;
    static const char *const kWebstatementOfRights;
    static const char *const kUserComments;
    static const char *const kArtists;
    static const char *const kSubjectCode;
    static const char *const kSceneCode;
    static const char *const kExposureProgram;
    static const char *const kMeteringMode;
    static const char *const kWhiteBalance;
    static const char *const kFocusDistance;

    QString descriptionWriter() const;
    void setDescriptionWriter(const QString &value);
    QString cameraSN() const;
    void setCameraSN(const QString &value);
    QString lens() const;
    void setLens(const QString &value);
    QString jobTitle() const;
    void setJobTitle(const QString &value);
    QString contactAddress() const;
    void setContactAddress(const QString &value);
    QString contactCity() const;
    void setContactCity(const QString &value);
    QString contactState() const;
    void setContactState(const QString &value);
    QString contactPostalCode() const;
    void setContactPostalCode(const QString &value);
    QString contactCountry() const;
    void setContactCountry(const QString &value);
    QString contactPhone() const;
    void setContactPhone(const QString &value);
    QString contactEmail() const;
    void setContactEmail(const QString &value);
    QString contactWebsite() const;
    void setContactWebsite(const QString &value);
    QString headline() const;
    void setHeadline(const QString &value);
    QString intellectualGenre() const;
    void setIntellectualGenre(const QString &value);
    QString sublocation() const;
    void setSublocation(const QString &value);
    QString locationCity() const;
    void setLocationCity(const QString &value);
    QString locationState() const;
    void setLocationState(const QString &value);
    QString locationCountry() const;
    void setLocationCountry(const QString &value);
    QString locationISOCountryCode() const;
    void setLocationISOCountryCode(const QString &value);
    QString jobIdentifier() const;
    void setJobIdentifier(const QString &value);
    QString instructions() const;
    void setInstructions(const QString &value);
    QString creditLine() const;
    void setCreditLine(const QString &value);
    QString source() const;
    void setSource(const QString &value);
    QString copyrightURL() const;
    void setCopyrightURL(const QString &value);
    QString usageTerms() const;
    void setUsageTerms(const QString &value);
    QString licensorURL() const;
    void setLicensorURL(const QString &value);
    QString webstatementOfRights() const;
    void setWebstatementOfRights(const QString &value);
    QString userComments() const;
    void setUserComments(const QString &value);
    QStringList artists() const;
    void setArtists(const QStringList &values);
    QStringList subjectCode() const;
    void setSubjectCode(const QStringList &values);
    QStringList sceneCode() const;
    void setSceneCode(const QStringList &values);
    // The exposure program, metering mode and white balance as EXIF
    // numbers, the focus distance in metres; 0 when unset.
    int exposureProgram() const;
    void setExposureProgram(int value);
    int meteringMode() const;
    void setMeteringMode(int value);
    int whiteBalance() const;
    void setWhiteBalance(int value);
    double focusDistance() const;
    void setFocusDistance(double value);
    // The description is the caption under its IPTC name.
    QString description() const { return caption(); }
    void setDescription(const QString &value) { setCaption(value); }

    // Clearing for exports: each unsets its values.
    void clearRating() { unset(kRating); }
    void setLabelToNull() { setLabel(QString()); }
    void clearUserComments() { unset(kUserComments); }
    void clearGPS();
    void clearShutterSpeed() { unset(kExposureTime); }
    void clearExposureProgram() { unset(kExposureProgram); }
    void clearISO() { unset(kIso); }
    void clearExposureBias() { unset(kExposureBias); }
    void clearFocalLength() { unset(kFocalLength); }
    void clearAperture() { unset(kFNumber); }
    void clearFlash() { unset(kFlash); }
    void clearMeteringMode() { unset(kMeteringMode); }
    void clearWhiteBalance() { unset(kWhiteBalance); }
    void clearFocusDistance() { unset(kFocusDistance); }

    // Lays a template's values over this record, each record under its own
    // lock (never both at once): a set, non-empty text or number of other
    // replaces this record's; lists are added to this record's words unless
    // replaceLists; empty texts and lists of other are taken only when
    // includeEmpty (so an empty template field does not wipe a value).
    void mergeLocked(const ZNExploreMetadataProperties &other, bool replaceLists, bool includeEmpty);

    // A new document-library metadata object with these values (one
    // reference for the caller; unset values are not written): camera,
    // orientation, size, location and the IPTC values above. withUser also
    // writes rating, label and keywords. Title, caption, creator and the
    // rights texts have no setter in the document library and stay out.
    ZNMetaData *makeZNMetadataCopy(bool withUser) const;

private:
    QString text(const char *name) const;
    void setText(const char *name, const QString &value);
    double number(const char *name, double unset = 0) const;
    void setNumber(const char *name, double value);

    mutable QMutex mMutex;
    QJsonObject mValues;
};
