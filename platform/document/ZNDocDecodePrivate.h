#pragma once

// What the display reader (ZNDocImageReader) and the document reader
// (ZNImageFormatRead) share: recognising a file's kind by its content, and
// decoding the codecs' pixels at the depth the file stores them in.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

enum class ZNDocFileKind { Unknown, Jpeg, Png, Tiff, Heif, Webp, Raw };

// The kind of a file from its first 256 bytes. A TIFF-structured file is
// Raw when its suffix is a camera raw's or its header is a Canon raw's.
ZNDocFileKind ZNDocDetectFileKind(const QByteArray &head, const QString &suffix);
// exiv2 knows the container (a raw kind without a magic of its own).
bool ZNDocExiv2Recognises(const QString &path);

// Pixels as a file stores them: packed interleaved rows, 8 or 16 bits per
// sample (16-bit in the machine's byte order), RGB (grey expanded) or
// CMYK (0 is no ink), the alpha plane last.
struct ZNDocPixels {
    int code = 0;            // 0, 1003 damaged, 1025 not supported, 1007 cancelled
    QByteArray reason;       // for the log
    int width = 0;
    int height = 0;
    int depth = 8;
    int planes = 3;
    bool cmyk = false;
    bool alpha = false;
    std::vector<uint8_t> data;  // empty when only the header was read
    QByteArray icc;
    // The TIFF orientation tag (1 for other kinds, whose orientation the
    // callers take from the metadata).
    int orientation = 1;
};

// Asked between rows; true cancels the decoding (code 1007).
using ZNDocCancelCheck = std::function<bool()>;

// headerOnly: size, depth, planes and profile only, no pixel data.
// HEIF comes out turned upright by its container's rotation. threads
// bounds the decoders that work in parallel (HEIF); 0 lets them choose.
ZNDocPixels ZNDocDecodePixels(ZNDocFileKind kind, const uint8_t *data, size_t size, bool headerOnly,
                              const ZNDocCancelCheck &cancelled, int threads = 0);
// A TIFF file read by path (libtiff reads what it needs).
ZNDocPixels ZNDocDecodeTiffFile(const QString &path, bool headerOnly, const ZNDocCancelCheck &cancelled);
