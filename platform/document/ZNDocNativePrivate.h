#pragma once

// What the parts of the native-document reader and writer share: pixel
// entries, the manifest's records, metadata as entries, and the calls the
// image-format reader and writer dispatch to.

#include "platform/document/ZNDocNative.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNStream.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNMetaData.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ZNDocNative {

enum : int {
    kOK = 0,
    kCodecFailed = 1002,
    kCorrupt = 1003,
    kNullArgument = 1005,
    kCancelled = 1007,
    kNotSupported = 1025,
};

// The most pixels one image of an archive may declare (the decoders' own
// limit) and the most bytes of one entry of any kind.
constexpr int64_t kMaxPixels = int64_t(1) << 28;
constexpr int64_t kMaxEntryBytes = (int64_t(1) << 31) - 1;
// Deflate expands its input at most about 1032 times; the slack covers a
// stream's own few bytes.
constexpr int64_t kMaxDeflateRatio = 1040;
// A JPEG 2000 codestream may declare at most this many times its own size
// in samples (at least kJ2KMinBudget bytes): enough for any photograph at
// the qualities proxies use, and a bound on what a crafted codestream can
// make the decoder allocate. The writer keeps an image the codestream
// would not cover with codec 0 instead.
constexpr int64_t kMaxJ2KRatio = 4096;
constexpr int64_t kJ2KMinBudget = int64_t(16) << 20;

// --- What a read asks for ----------------------------------------------------

// The longer side of a thumbnail when no preview size was asked for.
constexpr int32_t kThumbnailSide = 256;

// The image-format reader's request too, which adds what only it reads.
struct Request {
    int previewTypes = 0;
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;
    bool metaDataOnly = false;
    bool noMetaData = false;
    bool compositeOnly = false;
    int threads = 0;

    bool wants(int bit) const { return (previewTypes & bit) != 0; }
    bool structureOnly() const { return wants(kZNImageFormatPreviewStructureOnly); }
    bool preview() const
    {
        return wants(kZNImageFormatPreviewBest) || wants(kZNImageFormatPreviewEmbedded)
               || wants(kZNImageFormatPreviewEmbeddedOnly);
    }
    bool thumbnail() const { return wants(kZNImageFormatPreviewThumbnail); }
    // The file's pixels in full: no preview, thumbnail or structure asked.
    bool full() const { return !preview() && !thumbnail() && !structureOnly() && !metaDataOnly; }
    // The box of a thumbnail: the requested size, at most kThumbnailSide a
    // side.
    int32_t thumbnailWidth() const { return previewWidth > 0 ? std::min(previewWidth, kThumbnailSide) : kThumbnailSide; }
    int32_t thumbnailHeight() const
    {
        return previewHeight > 0 ? std::min(previewHeight, kThumbnailSide) : kThumbnailSide;
    }
};

Request requestFrom(ZNImageFormatOptionsRef options);

// Reads the archive at path (url becomes the document's path) or in memory
// (url null). The document is handed out whole or not at all.
int readFile(const QString &path, CFURLRef url, const Request &request, ZNProgressRef progress, ZNDocRef *outDoc);
int readData(const uint8_t *data, size_t size, const Request &request, ZNProgressRef progress, ZNDocRef *outDoc);

// Writes doc to exactly target (through a temporary file beside it that a
// failure or a cancel removes) or to the stream (which gets the whole
// archive or nothing).
int writeFile(const QString &target, ZNDocRef doc, ZNImageFormatOptionsRef options, ZNProgressRef progress);
int writeStream(ZNStreamRef stream, ZNDocRef doc, ZNImageFormatOptionsRef options, ZNProgressRef progress);

// --- Pixel entries -------------------------------------------------------------

// What the manifest says of one image.
struct PixelRecord {
    QString entry;
    ZNRect bounds;
    int planes = 0;
    int depth = 0;
    int colorModel = 0;
    bool transparency = false;

    int64_t bytes() const { return int64_t(bounds.width) * bounds.height * planes * (depth / 8); }
};

PixelRecord recordOf(ZNImageRef image, const QString &entry);
QJsonObject pixelRecordToJson(const PixelRecord &record);
// False when the record is malformed or outside the limits (sizes, depth,
// planes, model).
bool pixelRecordFromJson(const QJsonValue &value, PixelRecord *out);

// The picture fitted into width x height (never enlarged, aspect kept): a
// new image, or the image itself retained when it fits; null on failure.
ZNImageRef fittedCopy(ZNImageRef image, int32_t width, int32_t height);

// An image to encode and, once encoded, its entry.
struct PixelJob {
    ZNImageRef image = nullptr;  // not owned
    int codec = kZNDocNativeCodecDeflate;
    int quality = 90;
    QByteArray entry;
    int result = 0;
};

// Encodes every job, their bands and codestreams in parallel; the first
// failure's code (0 when all went well). cancelled is asked between
// pieces of work.
int encodePixelJobs(std::vector<PixelJob> &jobs, int threads, const std::function<bool()> &cancelled);

// A new image (one reference) of the entry's samples, checked against the
// record: 1003 for anything that does not match.
int decodePixelEntry(const QByteArray &entry, const PixelRecord &record, int threads, ZNImageRef *outImage);

// --- Metadata ------------------------------------------------------------------

// The metadata's values as entries (name -> bytes) and their description
// for the manifest.
void metaDataToEntries(ZNMetaDataRef metaData, std::map<QString, QByteArray> &entries, QJsonObject *outJson);
// A new metadata object (one reference) of the entries the description
// names; fetch reads an entry (false when it is missing or broken).
int metaDataFromEntries(const QJsonObject &json, const std::function<int(const QString &, QByteArray *)> &fetch,
                        ZNMetaDataRef *outMetaData);

// --- Manifest ------------------------------------------------------------------

// "major.minor"; false when the text is not of that form.
bool parseFormatVersion(const QString &text, int *major, int *minor);
QJsonArray rectToJson(const ZNRect &rect);
bool rectFromJson(const QJsonValue &value, ZNRect *out);
// Entry names a manifest may use: not empty, at most 255 bytes, no NUL.
bool validEntryName(const QString &name);
QString blendToText(uint32_t blend);
bool blendFromJson(const QJsonValue &value, uint32_t *out);

} // namespace ZNDocNative
