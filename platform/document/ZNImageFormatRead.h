#pragma once

// Reading photo files into documents: the format of a file or of bytes,
// documents from files (full, previews, structure or metadata only),
// images from bytes, and the questions about raw files.
//
// A document from a file holds the pixels as the file stores them: its
// depth (8 or 16 bits), colour-space type 2 (RGB; grey files open as RGB)
// or 3 (CMYK), the file's ICC profile as the document's colour profile
// without any conversion, its resolution, its metadata, its path (a file
// URL) and name (the file name). A full read gives one layer over the
// whole document whose image is the pixels; ZNDocGetBestPreview and
// ZNDocGetCompositeOrFirstLayerImage find it. The pixels are not turned:
// the metadata keep the orientation that turns them upright. HEIF is the
// exception: its decoder turns the picture by the container's rotation,
// so its document reports orientation 1.
//
// Camera raws open through their largest embedded JPEG preview with the
// raw's own metadata, unless a raw provider (ZNImageFormatSetRawProvider)
// decodes the sensor data.
//
// Every function is reentrant: decoders keep their error state per call,
// and a damaged file never ends the process. Each file read is bracketed
// for the crash record (ZNDocInProgress.h).
//
// Result codes: 0; 1003 the file is damaged or truncated; 1005 a null
// argument; 1007 cancelled through the progress; 1025 not an image, or a
// kind this library does not read; 1059 nothing (or a folder) at the path;
// 1068 a raw without a usable embedded preview (or a camera the raw
// provider does not support).

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatType.h"

#include <QtCore/QHash>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <functional>

// --- Format --------------------------------------------------------------------------

// The type of the bytes, by their content (kZNImageFormatTypeUnknown and
// 1025 when they are none this library reads).
int ZNImageFormatTypeFromData(CFDataRef data, ZNImageFormatType *outType);
// The type of a file by its content; a TIFF-structured file is a DNG or
// a camera raw when its name or header says so.
int ZNImageFormatTypeFromFile(CFURLRef fileURL, ZNImageFormatType *outType);

// --- Documents from files --------------------------------------------------------------

// Reads the file into a new document (one reference for the caller).
// progress and options may be null (a full read). progress is asked for
// a cancel while the pixels are decoded.
int ZNImageFormatCreateDocFromFile(CFURLRef fileURL, ZNProgressRef progress, ZNImageFormatOptionsRef options,
                                   ZNDocRef *outDoc);
int ZNImageFormatCreateDocFromFile(const QString &path, ZNProgressRef progress, ZNImageFormatOptionsRef options,
                                   ZNDocRef *outDoc);

// A document of the file's previews as the options' preview types ask
// (with none asked, the best preview): no layers, the pictures among the
// document's previews, composite or thumbnail.
int ZNImageFormatGetPreviews2(CFURLRef fileURL, ZNImageFormatOptionsRef options, ZNProgressRef progress,
                              ZNDocRef *outDoc);
// The same with options made of the preview types and a requested size
// (the longer side; 0 for none).
int ZNImageFormatGetPreviews(CFURLRef fileURL, int previewTypes, int requestedSize, ZNProgressRef progress,
                             ZNDocRef *outDoc);

// --- Images from bytes -----------------------------------------------------------------

// Decodes a JPEG, PNG, TIFF, HEIF or WebP in memory into a new image in
// the depth it was stored in. type may be kZNImageFormatTypeUnknown (found
// from the content). *outProfile (may be null) gets the embedded ICC
// profile (one reference) or null.
int ZNImageFormatCreateImageFromData2(CFDataRef data, ZNImageFormatType type, ZNImageFormatOptionsRef options,
                                      ZNImageRef *outImage, ZNColorProfileRef *outProfile);
// option 2: the image in 8 bits.
enum : int { kZNImageFormatImageFrom8Bit = 2 };
int ZNImageFormatCreateImageFromData(CFDataRef data, int option, ZNImageRef *outImage);

// --- Raw files -------------------------------------------------------------------------

// True when the DNG holds sensor data: one of its images (the main one or a
// sub-image) is a colour-filter mosaic or linear raw. A DNG that only
// wraps an ordinary picture is false. 1025 for a file that is not TIFF-
// structured.
int ZNImageFormatIsDNGRaw(CFURLRef fileURL, bool *outIsRaw);
// Whether the raw provider develops this camera's files itself; false
// without a provider.
int ZNImageFormatIsTier1(CFStringRef make, CFStringRef model, bool *outIsTier1);

// Lens data of a raw file for lens correction, from the raw provider.
struct ZNImageFormatLensCorrectionData {
    QString lensMake;
    QString lensModel;
    QString cameraModel;
    double focalLength = 0;  // millimetres
    double aperture = 0;     // f-number
    double distance = 0;     // focus distance in metres; 0 unknown
};
// 1016 without a provider (or when it has no data for the file).
int ZNImageFormatGetLensCorrectionData(CFURLRef fileURL, ZNImageFormatLensCorrectionData *outData);

// What the raw provider's decoder hands back for a document. The image
// (one reference) becomes the document's layer; the raw data (handed over
// with releaseRawData, which the document calls when it goes) are what
// ZNDocGetRawData gives; fullFrame is the sensor's picture area before any
// crop; profile (one reference, may be null) the working space of image.
struct ZNImageFormatRawDecodeResult {
    ZNImageRef image = nullptr;
    ZNDocRawDataRef rawData = nullptr;
    void (*releaseRawData)(ZNDocRawDataRef) = nullptr;
    ZNRect fullFrame;
    ZNColorProfileRef profile = nullptr;
};

// The raw configuration the program set with the calls of
// ZNImageFormat.h, in the terms a provider works with.
struct ZNImageFormatRawConfig {
    // The camera list, camera specs and ISO specs files; empty until set.
    QString cameraList;
    QString cameraSpecs;
    QString isoSpecs;
    bool matchReferenceDisabled = false;
    // Camera name -> default crop size (the table's "x" and "y").
    QHash<QString, QSize> defaultCropSizes;
};
// The configuration as it stands.
ZNImageFormatRawConfig ZNImageFormatGetRawConfig();

// Added for this program (the document library had no such hook): the raw
// engine registers itself here so that full reads of raw files go to it.
// Every member may be empty.
struct ZNImageFormatRawProvider {
    // The provider reads this file (by content or name).
    std::function<bool(const QString &path)> recognises;
    // The provider develops this camera's files itself (ZNImageFormatIsTier1).
    std::function<bool(const QString &make, const QString &model)> cameraSupported;
    // Decodes the file for a document. 1068 (camera or kind not supported)
    // lets the reader fall back to the embedded preview; other failures are
    // returned as they are.
    std::function<int(const QString &path, ZNImageFormatOptionsRef options, ZNProgressRef progress,
                      ZNImageFormatRawDecodeResult *out)>
        decode;
    std::function<QString()> version;
    std::function<int(const QString &path, ZNImageFormatLensCorrectionData *out)> lensData;
    // Told the raw configuration when the provider is installed and again
    // after every raw configuration call, on the thread that made it.
    std::function<void(const ZNImageFormatRawConfig &config)> configure;
};
// Copies the provider; null removes it. Reads already under way keep the
// provider they started with.
void ZNImageFormatSetRawProvider(const ZNImageFormatRawProvider *provider);
// Tells the installed provider the raw configuration (the raw
// configuration calls of ZNImageFormat.h call it after each change).
void ZNImageFormatRawConfigChanged();
// The provider's version text; empty without one (ZNImageFormatCreate-
// ZNRawVersion then names the library's own).
QString ZNImageFormatRawProviderVersion();
