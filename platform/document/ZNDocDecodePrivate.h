#pragma once

// What the display reader (ZNDocImageReader) and the document reader
// (ZNImageFormatRead) share: recognising a file's kind by its content, and
// one decoder per codec. The decoders are parameterised by what each
// reader needs (a reduced size, 8 bits, CMYK shown as RGB, PNG gamma for
// the screen); the document reader takes the pixels as the file stores
// them.

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNProgressRef.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

enum class ZNDocFileKind { Unknown, Jpeg, Png, Tiff, Heif, Webp, Raw, Jp2, Jxl };

// The kind of a file from its first 256 bytes. A TIFF-structured file is
// Raw when its suffix is a camera raw's or its header is a Canon raw's.
ZNDocFileKind ZNDocDetectFileKind(const QByteArray &head, const QString &suffix);
// exiv2 knows the container (a raw kind without a magic of its own).
bool ZNDocExiv2Recognises(const QString &path);
// A profile of a file's embedded ICC bytes; null for none or bytes that are
// no profile.
ZNColorProfileRef ZNDocProfileFromICC(const QByteArray &icc);

// What a caller wants of a decoder.
struct ZNDocDecodeRequest {
    // Size, depth, planes, profile, orientation and resolution only.
    bool headerOnly = false;
    // The box the caller will fit the picture into (0 x 0: none). Codecs
    // that can reduce while decoding (JPEG by its DCT scaling, WebP by its
    // scaler, HEIF through a stored thumbnail) stop at the smallest size
    // that still covers the picture fitted into the box; the caller does
    // the final fit. Others decode at full size.
    int boxWidth = 0;
    int boxHeight = 0;
    // The box is meant for the upright picture: turned when the picture's
    // orientation lies on its side (5 to 8).
    bool boxIsUpright = false;
    // The orientation the picture is known by (a raw's, for its embedded
    // preview); 0 takes the file's own.
    int forcedOrientation = 0;
    // Samples deeper than 8 bits (16-bit, float) narrowed to 8.
    bool eightBit = false;
    // CMYK inks turned into RGB by the plain complement, for the screen.
    bool cmykAsRgb = false;
    // A PNG's gAMA chunk applied for a screen of sRGB's gamma (2.2), as the
    // PNG rules ask of viewers; a file with an ICC or sRGB chunk is left to
    // its profile.
    bool pngGamma = false;
    // Bounds the decoders that work in parallel (HEIF); 0 lets them choose.
    int threads = 0;
    // Told how the decoding advances (a stage of its own); its cancel
    // stops the decoding with 1007. May be null.
    ZNProgressRef progress = nullptr;
};

// Large pixel buffers come in huge pages where the system offers them:
// decoding a photo otherwise spends a good part of its time faulting in
// thousands of small pages.
void *ZNDocAllocatePixels(size_t bytes);
void ZNDocFreePixels(void *memory);

// Pixel buffers are not zeroed when they grow: every decoder writes each
// byte, and clearing a large photo's buffer first costs a pass of its own.
template <typename T>
struct ZNDocUninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = ZNDocUninitialisedAllocator<U>;
    };
    using std::allocator<T>::allocator;
    T *allocate(size_t count)
    {
        void *memory = ZNDocAllocatePixels(count * sizeof(T));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T *>(memory);
    }
    void deallocate(T *memory, size_t) noexcept { ZNDocFreePixels(memory); }
    template <typename U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
using ZNDocPixelBuffer = std::vector<uint8_t, ZNDocUninitialisedAllocator<uint8_t>>;

// Density units of a decoded file, as documents keep them.
enum : int {
    kZNDocPixelsDensityUnknown = -1,  // the file says nothing usable
    kZNDocPixelsDensityNone = 0,      // an aspect ratio without unit
    kZNDocPixelsDensityInch = 1,
    kZNDocPixelsDensityCentimeter = 2,
};

// Pixels as a decoder delivers them: packed interleaved rows, 8 or 16 bits
// per sample (16-bit in the machine's byte order), RGB (grey expanded) or
// CMYK (0 is no ink), the alpha plane last.
struct ZNDocPixels {
    int code = 0;            // 0, 1003 damaged, 1025 not supported, 1007 cancelled
    QByteArray reason;       // for the log
    int width = 0;           // of the data (reduced when a box asked so)
    int height = 0;
    int fullWidth = 0;       // of the picture the file stores
    int fullHeight = 0;
    int depth = 8;
    int planes = 3;
    bool cmyk = false;
    bool alpha = false;
    ZNDocPixelBuffer data;      // empty when only the header was read
    QByteArray icc;
    // The orientation that turns the pixels upright: the TIFF tag, the
    // EXIF orientation of JPEG, PNG and WebP, the forced one when given;
    // 1 for HEIF, which its decoder has already turned.
    int orientation = 1;
    // The file's own resolution fields (JFIF, pHYs, the TIFF tags).
    int densityUnit = kZNDocPixelsDensityUnknown;
    double densityX = 0;
    double densityY = 0;
};

ZNDocPixels ZNDocDecodePixels(ZNDocFileKind kind, const uint8_t *data, size_t size, const ZNDocDecodeRequest &request);
// A TIFF file read by path (libtiff reads what it needs).
ZNDocPixels ZNDocDecodeTiffFile(const QString &path, const ZNDocDecodeRequest &request);
// The largest embedded preview of a camera raw that decodes (JPEGs first),
// found with exiv2; its orientation is the raw's own. Codes: 0; 1068 no
// usable preview (none, or only stand-ins of a few pixels); 1003 previews
// there but none decodes; 1025 a container exiv2 does not know; 1007.
ZNDocPixels ZNDocDecodeRawPreview(const QString &path, const ZNDocDecodeRequest &request);

// The EXIF orientation in a TIFF-structured EXIF block, with or without
// JPEG's "Exif\0\0" prefix; 1 when absent or damaged.
int ZNDocExifOrientation(const uint8_t *data, size_t size);

// One stage of reading or writing reported on the caller's progress. The
// caller's own stage (its number, name, count and value) is put back when
// this one ends, so that a read or write inside a longer run does not
// take over the run's display. Every call is a no-op without a progress.
class ZNDocProgressStage
{
public:
    ZNDocProgressStage(ZNProgressRef progress, const QString &name, int count);
    ~ZNDocProgressStage();
    ZNDocProgressStage(const ZNDocProgressStage &) = delete;
    ZNDocProgressStage &operator=(const ZNDocProgressStage &) = delete;

    // Reports value (of count) now and then; true once the progress is
    // cancelled, so that the work stops with 1007.
    bool advance(int value);
    // The count once it is known (a decoder learns it from the header).
    void setCount(int count);
    bool cancelled() const;

private:
    ZNProgressRef mProgress;
    int mCount;
    int mStep;
    int mNextReport = 0;
    bool mRestore = false;
    int mSavedStage = 0;
    int mSavedCount = 0;
    int mSavedValue = 0;
    QString mSavedName;
};
