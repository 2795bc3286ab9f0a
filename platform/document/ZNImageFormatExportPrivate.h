#pragma once

// The writers of JPEG 2000 (6), DNG (9), HEIC (11) and JPEG XL (13) files,
// and the readers of JPEG 2000 and JPEG XL, behind the dispatch of
// ZNImageFormatWrite.cpp and ZNDocDecode.cpp.
//
// What every writer shares lives here: the document's pixels in the depth
// written, its colour profile, the metadata blocks the file is to carry,
// the options, and the file the bytes go to. Encoders keep all their
// codec state in the call, so that export pools and preview threads may
// write and read at the same time.

#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/core/ZNStream.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNImageFormatOptions.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace ZNImageFormatExport {

enum : int {
    kOK = 0,
    kUnwritable = 1001,
    kCodecFailed = 1002,
    kCorrupt = 1003,
    kNullHandle = 1005,
    kCancelled = 1007,
    kNotSupported = 1025,
    kTooLarge = 1029,
};

// True for the file types written here.
bool writes(int fileType);

// Writes doc to exactly target in the format of fileType through a
// temporary file beside it (renamed at the end, removed on any failure).
int writeFile(const QString &target, int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc,
              ZNProgressRef progress);
// The same file into a stream: all of it, or nothing on failure.
int writeStream(ZNStreamRef stream, int fileType, ZNImageFormatOptionsRef options, ZNDocRef doc,
                ZNProgressRef progress);

// Where an encoder's bytes go: a file opened for writing, with the errno
// of the first failed write kept for the disk-full code.
struct Output {
    FILE *file = nullptr;
    int error = 0;
    bool write(const void *data, size_t size);
    void noteError();
    // The errno's code when a write failed, fallback otherwise.
    int failure(int fallback) const;
};

// What one write needs of the document.
struct Source {
    ZNDocRef doc = nullptr;
    ZNImageRef image = nullptr;   // one reference; RGB or grey, in `depth`
    ZNRect bounds;
    int depth = 8;                // of image
    int colorPlanes = 3;          // of image: 1 grey, 3 RGB
    bool alpha = false;           // the image's last plane is written as alpha
    QByteArray icc;               // the document's profile, empty for none
    bool srgb = false;            // that profile is sRGB, which codecs can name
    int quality = 90;             // 1..100
    int threads = 0;              // 0 lets the codec choose
    int orientation = 1;          // EXIF orientation of the document's metadata
    // The metadata blocks of the document for the formats that embed them
    // at encoding time: a TIFF-structured Exif block, an XMP packet and
    // the IPTC records (each empty when there is nothing to carry).
    std::string exif;
    std::string xmp;
    std::string iptc;             // IPTC records, for the DNG's IFD 0
    ZNDocProgressStage *stage = nullptr;

    Source() = default;
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;
    ~Source();

    // Interleaved RGB (+ alpha when `alpha`) rows first..first+count-1 of
    // the image in its depth (16-bit in the machine's order); grey is
    // spread to RGB. buffer holds count * rowBytes().
    int readRows(int32_t first, int32_t count, void *buffer) const;
    int planes() const { return 3 + (alpha ? 1 : 0); }
    size_t rowBytes() const { return size_t(bounds.width) * size_t(planes()) * size_t(depth / 8); }
    // Reports the rows done; true when the caller cancelled.
    bool cancelled(int32_t rows) const;
};

// The encoders: the whole file into out. Each returns 0 or a result code
// of ZNImageFormatWrite.h.
int encodeJp2(const Source &source, Output &out);
int encodeJxl(const Source &source, Output &out);
int encodeHeic(const Source &source, Output &out);
int encodeDng(const Source &source, Output &out);

// The decoders of the document reader (ZNDocDecodePrivate.h conventions):
// 1003 damaged or truncated, 1025 a kind of the format not read here,
// 1029 dimensions past the cap.
ZNDocPixels decodeJp2(const uint8_t *data, size_t size, const ZNDocDecodeRequest &request);
ZNDocPixels decodeJxl(const uint8_t *data, size_t size, const ZNDocDecodeRequest &request);

// The kind of a file by its first bytes: Jp2 for a JPEG 2000 file or
// codestream, Jxl for a JPEG XL container or codestream, else Unknown.
ZNDocFileKind detectKind(const QByteArray &head);

// The Exif and XMP blocks of a JPEG XL container (its "Exif" box without
// the offset word's meaning applied, its "xml " box); false when the
// bytes are no JPEG XL file. Boxes compressed with "brob" are left out.
bool jxlMetadataBoxes(const uint8_t *data, size_t size, std::string *exif, std::string *xmp);

// Calls visit(type, payload, length) for each ISO BMFF box of the bytes in
// order, until it returns false or a box's length runs past the end (each
// length is checked before the payload is handed out).
void forEachBox(const uint8_t *data, size_t size,
                const std::function<bool(const char *type, const uint8_t *payload, size_t length)> &visit);

// Most pixels a reader accepts (134 MP, past the largest camera sensors):
// larger claims give 1029 before anything is allocated. The codecs hold a
// decoded picture in 32-bit samples per channel, so this is also what
// keeps one read within a few GiB.
constexpr int64_t kMaxReadPixels = int64_t(1) << 27;

} // namespace ZNImageFormatExport
