#pragma once

// The inside of a metadata object, shared by the files that implement it.

#include "platform/document/ZNMetaData.h"
#include "platform/core/CBaseCore.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocURLPath.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exiv2/exiv2.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>

struct ZNMetaData : CBaseCore {
    ~ZNMetaData();

    std::mutex mutex;   // guards everything below

    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    int width = 0;      // pixel size of the file read, 0 when unknown
    int height = 0;
    std::map<int32_t, CFDataRef> rawXmp;   // one reference each
    // A JPEG that written files carry as their EXIF thumbnail (set with
    // ZNMetaDataSetThumbnail); empty when none was set. Kept apart from the
    // EXIF values, whose thumbnail tags describe the file they were read from.
    std::string thumbnailJpeg;

    // Set by reading a sidecar over the values: the keyword hierarchy the
    // values had before, for ZNMetaDataReconcile.
    bool sidecarRead = false;
    QStringList replacedHierarchy;
};

namespace ZNMetaDataInternal {

enum : int {
    kUnwritable = 1001,
    kCorrupt = 1003,
    kNullHandle = 1005,
    kUnsupported = 1025,
    kMissing = 1059,
};

// The values needed to write a file, copied out under the object's lock.
struct Snapshot {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    std::string rawForFile;   // the kind 4 packet, empty when none
    std::string thumbnailJpeg;
};

// exiv2 set up for the process, and our own XMP namespace registered.
void setUp();
extern const char *const kNamespacePrefix;

// Held while exiv2 prints values as text. Printing maker-note values (lens
// names and the like) looks them up in exiv2's configuration file, whose
// path comes from getpwuid(): process-wide state that is not reentrant.
std::unique_lock<std::mutex> lockPrinting();

// The XMP a written document carries: the raw file's packet (when the values
// came from one), then the values' own XMP, and only a smart photo's own
// settings (smartSettings; null for none), never ones carried over from the
// file the values were read from.
void overlayDocumentXmp(Exiv2::XmpData &xmp, const std::string &rawForFile, const Exiv2::XmpData &values,
                        ZNDocPhotoSettingsRef smartSettings);

// Writes the three sets of values into image and, when bytes is given
// (an image opened in memory), reads the rewritten file back into it.
// False when the read-back fails; exiv2's exceptions pass through.
bool storeMetadata(Exiv2::Image &image, const Exiv2::ExifData &exif, const Exiv2::IptcData &iptc,
                   const Exiv2::XmpData &xmp, QByteArray *bytes);

// Puts the thumbnail (a JPEG; empty: nothing) into EXIF values as their
// thumbnail, replacing the one they had.
void applyThumbnail(Exiv2::ExifData &exif, const std::string &jpeg);

std::string nativePath(const QString &path);
QString trimmed(const std::string &text);
CFStringRef createString(const QString &text);

// Values of source replace those of target with the same key; for XMP a
// whole property (with its members) is replaced.
void overlayXmp(Exiv2::XmpData &target, const Exiv2::XmpData &source);
void overlayExif(Exiv2::ExifData &target, const Exiv2::ExifData &source);
void overlayIptc(Exiv2::IptcData &target, const Exiv2::IptcData &source);

// False when the packet is not XMP.
bool decodeXmp(const std::string &packet, Exiv2::XmpData &out);
// A packet with its wrapper, or (sidecar) a file's text without it.
bool encodeXmp(const Exiv2::XmpData &data, std::string &out, bool sidecar);

// "Xmp.dc.subject" for that key and for the members below it.
std::string topLevel(const std::string &key);

// Keyword values (the caller holds the object's lock).
QStringList keywords(const ZNMetaData &metaData);
QStringList hierarchicalKeywords(const ZNMetaData &metaData);
void writeKeywords(ZNMetaData &metaData, const QStringList &words);
// An orientation read from XMP is also the EXIF one.
void syncOrientationFromXmp(ZNMetaData &metaData);
// The camera values of an XMP packet's exif and tiff namespaces in EXIF
// form: where values read from a sidecar alone are found.
Exiv2::ExifData exifFromXmp(const Exiv2::XmpData &xmp);

// A smart photo's settings as files carry them in their XMP.
struct SmartPhotoSettings {
    std::string archive;
    QString version;
    double modified = 0;  // seconds since 2001-01-01 UTC
};
// Replaces the settings in xmp.
void putSmartPhotoSettings(Exiv2::XmpData &xmp, const SmartPhotoSettings &settings);
void removeSmartPhotoSettings(Exiv2::XmpData &xmp);
// False when xmp has none or they are damaged.
bool smartPhotoSettingsOf(const Exiv2::XmpData &xmp, SmartPhotoSettings *out);

std::string bytesOf(CFDataRef data);
CFDataRef createData(const std::string &bytes);
Snapshot snapshot(ZNMetaDataRef metaData);

} // namespace ZNMetaDataInternal
